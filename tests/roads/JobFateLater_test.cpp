#include "BatchSteps.h"
#include "JobFate.h"
#include "JobFateSupport.h"
#include "LoginAskingProxy.h"
#include "Main.h"
#include "PrintServiceLogin.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

// What becomes of a job later than at once, on queues of the tests' scheduler whose device is a
// backend of the test's own: a job the backend cancels 22 seconds after it took it is told, with
// the waybill's number, the printer and the backend's words; a job whose failure stops its queue (the
// scheduler's stop-printer policy: the job waits, the printer stopped with the backend's message) is
// told once, as waiting for the printer to be resumed; and behind a print service that wants a login
// for every request, the watch sends the login the session keeps and learns the fate.

namespace {

const QString User = QStringLiteral("qelv");
const QString Password = QStringLiteral("s3cret");

QString Number(int offset)
{
    return QString::number(BatchFirstNumber + offset);
}

// "打印" on `queue`; the boxes that come until `told` of them came, at most `timeoutMs` after the
// print, each answered; the login question answered right.
QStringList PrintAndWaitForWords(TSpoolerRoad &road, const QString &queue, int timeoutMs, qint64 *toldAfterMs = nullptr)
{
    TPrintRoadAnswers answers(6);
    answers.Printer = queue;
    answers.TakeFirst = [](QWidget *window) {
        if (window->windowTitle() != PrintServiceLoginTitle)
            return false;
        auto *user = window->findChild<QLineEdit *>(QStringLiteral("PrintServiceLoginUser"));
        auto *password = window->findChild<QLineEdit *>(QStringLiteral("PrintServiceLoginPassword"));
        EXPECT_TRUE(user && password && TypeInto(user, User) && TypeInto(password, Password));
        EXPECT_TRUE(ClickCaption(window, QStringLiteral("确定")));
        return true;
    };
    answers.Clock.start();
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.Told.isEmpty(); }, timeoutMs)) << "no word of the job's fate";
    if (toldAfterMs && !answers.ToldMs.isEmpty())
        *toldAfterMs = answers.ToldMs.first();
    return answers.Told;
}

void ExpectWords(const QString &text, const QStringList &parts)
{
    for (const QString &part : parts)
        EXPECT_TRUE(text.contains(part)) << "no \"" << part.toStdString() << "\" in: " << text.toStdString();
}

} // namespace

TEST(JobFateLater, AJobCancelledAfterTwentySecondsIsTold)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    const QString queue = QStringLiteral("QelvLate");
    ASSERT_TRUE(AddScriptedQueue(road.Cups, queue, 22, 5, QStringLiteral("paper jam at the fuser")));
    qint64 toldAfterMs = -1;
    const QStringList told = PrintAndWaitForWords(road, queue, 45000, &toldAfterMs);
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_GE(toldAfterMs, 20000) << "told before the backend cancelled the job";
    ExpectWords(told.first(), {QStringLiteral("运单(编号%1)").arg(Number(0)), QStringLiteral("打印机[%1]").arg(queue),
                               QStringLiteral("取消"), QStringLiteral("paper jam at the fuser"),
                               QStringLiteral("\"历史记录查询统计\"")});
    EXPECT_TRUE(QTest::qWaitFor([] { return WatchedJobs() == 0; }, 10000));
}

TEST(JobFateLater, AQueueStoppedByItsJobIsToldOnce)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    const QString queue = QStringLiteral("QelvStops");
    ASSERT_TRUE(AddScriptedQueue(road.Cups, queue, 0.5, 1, QStringLiteral("the fuser is too hot"),
                                 {QStringLiteral("printer-error-policy=stop-printer")}));
    const QStringList told = PrintAndWaitForWords(road, queue, 20000);
    TPrintRoadAnswers later(3);
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    ExpectWords(told.first(), {QStringLiteral("打印机[%1]已停止").arg(queue), QStringLiteral("运单(编号%1)").arg(Number(0)),
                               QStringLiteral("恢复打印机后会打印出来"), QStringLiteral("the fuser is too hot")});
    // The job waits in the stopped queue, still watched, and nothing more is told of it.
    QTest::qWait(5000);
    EXPECT_TRUE(later.Told.isEmpty()) << later.Told.join('|').toStdString();
    EXPECT_EQ(road.Cups.PendingJobs(queue).size(), 1);
    EXPECT_EQ(WatchedJobs(), 1);
}

TEST(JobFateLater, TheWatchSendsTheLoginTheSessionKeeps)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    const QString queue = QStringLiteral("QelvCancels");
    ASSERT_TRUE(AddScriptedQueue(road.Cups, queue, 1, 5, QStringLiteral("out of toner")));
    TLoginAskingProxy proxy(road.Cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    const QStringList told = PrintAndWaitForWords(road, queue, 20000);
    PointCupsAt(road.Cups.Socket());
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    ExpectWords(told.first(), {QStringLiteral("运单(编号%1)").arg(Number(0)), QStringLiteral("out of toner")});
    EXPECT_EQ(proxy.WrongLogins(), 0);
}
