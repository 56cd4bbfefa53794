#include "JobFate.h"
#include "JobFateSupport.h"
#include "PrintService.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A job held by a paused queue is watched for as long as the program runs; the program's end ends
// the watch at once: its thread is gone within a moment and the service is asked nothing more. Its
// own test program, since the end of the waits is for the rest of the process.
TEST(JobFateEnd, TheProgramsEndEndsTheWatchAtOnce)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    const QString queue = TPrivateCups::PdfQueue;
    ASSERT_TRUE(cups.Pause(queue));
    TJobQuestionProxy proxy(cups);
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString document = folder.filePath(QStringLiteral("waybill.txt"));
    ASSERT_TRUE(WriteFileBytes(document, "waybill\n"));
    QByteArray out;
    ASSERT_EQ(RunProgram(QStringLiteral("lp"), {QStringLiteral("-h"), cups.Socket(), QStringLiteral("-d"), queue, document},
                         QByteArray(), &out, 30000, {QStringLiteral("LC_ALL=C.UTF-8")}),
              0)
        << out.toStdString();
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("-([0-9]+) ")).match(QString::fromUtf8(out));
    ASSERT_TRUE(id.hasMatch()) << out.toStdString();

    WatchJobFate(queue, id.captured(1).toInt());
    // Watched on: the queue holds the job, and the service is asked again and again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return proxy.JobQuestions() >= 3; }, 20000)) << proxy.JobQuestions();
    EXPECT_EQ(ThreadsNamed("QelvJobWatch"), 1);
    EXPECT_EQ(WatchedJobs(), 1);

    EndPrintServiceWaits();
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    EXPECT_TRUE(QTest::qWaitFor([] { return ThreadsNamed("QelvJobWatch") == 0; }, 5000))
        << "the watch's thread outlived the program's end";
    EXPECT_LT(sinceEnd.elapsed(), 1000) << "the watch's thread ended only " << sinceEnd.elapsed() << " ms after the end";
    const int asked = proxy.JobQuestions();
    QTest::qWait(3000);
    EXPECT_EQ(proxy.JobQuestions(), asked) << "the service was asked after the program's end";
    EXPECT_EQ(WatchedJobs(), 0);
    EXPECT_EQ(cups.PendingJobs(queue).size(), 1);
}
