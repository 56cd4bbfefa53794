#include "BatchSteps.h"
#include "KilledChild.h"
#include "Main.h"
#include "PrintService.h"
#include "PrintServiceStandIns.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"
#include "TestSupport.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QMessageBox>
#include <gtest/gtest.h>

// The scheduler takes a waybill's whole document, and its answer never comes (a proxy in front of the
// tests' scheduler passes the document on and swallows the answer). The scheduler prints the job all
// the same, so the waybill keeps its history row and its number: the next waybill gets the next
// number, never the same one, and the box says the outcome is unknown: the waybill may or may not
// have printed, naming its number and the printer. As after a printed page the bound rows move on, so
// "打印" again prints the next parcel. A run stops after it.

namespace {

constexpr qint64 BoundMs = (PrintServiceSilenceSeconds + 5) * 1000LL;

QString Number(qint64 offset)
{
    return QString::number(BatchFirstNumber + offset);
}

} // namespace

TEST(LostAnswer, APageWhoseAnswerNeverCameKeepsItsNumberAndRowAndMovesOn)
{
    TSpoolerRoad road(2);
    ASSERT_TRUE(road.Start());
    TAnswerSwallowingProxy proxy(road.Cups.Socket());
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    const QString queue = TPrivateCups::PdfQueue;
    TFrmMain *main = road.Program.Window();
    ASSERT_TRUE(SetChecked(main->NextRecordCheck));
    ASSERT_EQ(main->ExcelTabel2->RecNo(), 1);

    // "打印" of the first row: the answer is swallowed. One box, which says the outcome is unknown;
    // none says the data was not kept.
    proxy.SwallowAfterDocument(true);
    QElapsedTimer clock;
    clock.start();
    auto printers = AnswerPrinterList(nullptr, queue);
    auto box = AnswerNextBox(QMessageBox::Ok);
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
    EXPECT_TRUE(printers->Wait(QStringLiteral("the printer list")));
    EXPECT_TRUE(box->Wait(QStringLiteral("the box of the lost answer"), int(BoundMs)));
    const qint64 ms = clock.elapsed();
    proxy.SwallowAfterDocument(false);
    EXPECT_EQ(proxy.Swallowed(), 1);
    EXPECT_LE(ms, BoundMs);
    EXPECT_EQ(box->Title(), AnswerLostCaption);
    const QString text = box->Text();
    EXPECT_TRUE(text.startsWith(AnswerLostFirstLine + QStringLiteral("\r\n") + JobAnswerLostText.arg(queue)))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("打印失败"))) << text.toStdString();
    EXPECT_TRUE(text.contains(Number(0))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("历史记录查询统计"))) << text.toStdString();
    // The scheduler had the whole document and printed it.
    EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, 1));
    EXPECT_EQ(road.Numbers(), QStringList{Number(1)});
    // As after a printed page, the rows moved on: the next "打印" is the next parcel.
    EXPECT_EQ(main->ExcelTabel2->RecNo(), 2);

    // The next waybill carries the next number and the next row's parcel.
    road.PrintOnce();
    EXPECT_TRUE(road.Failures.isEmpty()) << road.Failures.join('\n').toStdString();
    EXPECT_TRUE(road.Notices.isEmpty()) << road.Notices.join('\n').toStdString();
    EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, 2));
    PointCupsAt(road.Cups.Socket());
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 2);
    EXPECT_EQ(history.Numbers, (QStringList{Number(0), Number(1)}));
    EXPECT_EQ(history.Names, (QStringList{BatchRecipientName(1), BatchRecipientName(2)}));
}

TEST(LostAnswer, ARunStopsAfterThePageWhoseAnswerNeverCame)
{
    TSpoolerRoad road(3);
    ASSERT_TRUE(road.Start());
    TAnswerSwallowingProxy proxy(road.Cups.Socket());
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    const QString queue = TPrivateCups::PdfQueue;

    // The second page's answer is swallowed.
    road.PrintRun([&](int pause) { proxy.SwallowAfterDocument(pause == 1); });
    proxy.SwallowAfterDocument(false);
    EXPECT_EQ(proxy.Swallowed(), 1);
    // The run's one box says the second row's outcome is unknown, not that it failed.
    EXPECT_TRUE(road.Failures.isEmpty()) << road.Failures.join('\n').toStdString();
    ASSERT_EQ(road.Notices.size(), 1) << road.Notices.join('\n').toStdString();
    const QString box = road.Notices.first();
    EXPECT_TRUE(box.startsWith(QStringLiteral("连续打印已停止: 无法确认第2行的运单是否已经打印；第3行的运单未打印，当前数据停在第3行")))
        << box.toStdString();
    EXPECT_TRUE(box.contains(JobAnswerLostText.arg(queue))) << box.toStdString();
    EXPECT_TRUE(box.contains(Number(1))) << box.toStdString();
    EXPECT_EQ(road.Program.Window()->ExcelTabel2->RecNo(), 3);

    // From the selected row the run prints the third waybill with the next number.
    road.Notices.clear();
    road.PrintRun(nullptr, TBatchStart::SelectedRow);
    EXPECT_TRUE(road.Failures.isEmpty()) << road.Failures.join('\n').toStdString();
    EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, 3));
    PointCupsAt(road.Cups.Socket());
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 3);
    EXPECT_EQ(history.Numbers, (QStringList{Number(0), Number(1), Number(2)}));
    EXPECT_EQ(history.Names, (QStringList{BatchRecipientName(1), BatchRecipientName(2), BatchRecipientName(3)}));
}

namespace {

// The child: "打印" of one page on the PDF queue, through the parent's proxy; the parent kills it while
// the question whether the queue is paused waits for its answer.
void RunKilledInPausedQuestion(const QString &out)
{
    PointCupsAt(qEnvironmentVariable("QELV_PAUSEDWAIT_CUPS"));
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    RoadBoundBatchTemplate(*program, WriteBatchRecipients(program->Folder(), QStringLiteral(".xlsx"), 1), 1);
    if (testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(BatchWaybillNumber(), QString::number(BatchFirstNumber)));
    ASSERT_TRUE(WriteFileBytes(out + QStringLiteral("/folder"), program->Folder().toUtf8()));
    auto printers = AnswerPrinterList(nullptr, TPrivateCups::PdfQueue);
    RoadRibbonCommand(*program, QStringLiteral("打印"), QStringLiteral("打印"));
    ADD_FAILURE() << "the print ended before it was killed";
}

} // namespace

// The scheduler takes the job and answers, then answers nothing more: the program asks whether the
// queue is paused only once the page's row and number are committed, so a kill while that question
// waits leaves them, with the job on its way to paper.
TEST(LostAnswer, AKillWhileThePausedQuestionWaitsKeepsTheRow)
{
    if (const QString out = qEnvironmentVariable("QELV_PAUSEDWAIT_CHILD"); !out.isEmpty()) {
        RunKilledInPausedQuestion(out);
        return;
    }
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running()) << cups.Error().toStdString();
    TAnswerSwallowingProxy proxy(cups.Socket());
    ASSERT_TRUE(proxy.Listening());
    proxy.SilenceAfterDocument(true);
    TKilledChild child;
    child.Start(QStringLiteral("QELV_PAUSEDWAIT"), QStringLiteral("LostAnswer.AKillWhileThePausedQuestionWaitsKeepsTheRow"),
                0, proxy.Socket());
    // The document's answer went through; a question after it waits for one that does not come.
    const bool waiting = QTest::qWaitFor([&] { return proxy.Held() >= 1 || child.Process.state() == QProcess::NotRunning; },
                                         180000);
    EXPECT_TRUE(waiting && proxy.Held() >= 1) << "no question came after the job";
    child.Process.kill();
    const QString folder = child.Finish();
    ASSERT_FALSE(folder.isEmpty()) << "the child named no program folder";
    EXPECT_TRUE(cups.WaitForCompletedJobs(TPrivateCups::PdfQueue, 1));
    const TBatchHistory history = ReadBatchHistory(folder + QStringLiteral("db/QELV_DATA3.FDB"));
    EXPECT_EQ(history.Pages, 1);
    EXPECT_EQ(history.Numbers, QStringList{Number(0)});
    EXPECT_EQ(StoredWaybillNumbers(folder), QStringList{Number(1)});
}
