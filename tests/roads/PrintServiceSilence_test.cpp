#include "Main.h"
#include "PrintService.h"
#include "PrinterDevice.h"
#include "PrintServiceStandIns.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

// A print service that does not answer: a scheduler stopped with SIGSTOP as the user confirms the
// printer list or before the print, a listener that takes the connection and never answers. "打印"
// ends within the silence bound with a box of its own words, naming the printer, never "gone"; the
// history keeps no row and the number is given back; while it waits, the program says so.

namespace {

// The bound, and a margin for a loaded machine: less than the wait's own margin over the bound, so
// an exchange that did not end by its connection's time-outs shows.
constexpr qint64 BoundMs = (PrintServiceSilenceSeconds + 5) * 1000LL;

// "打印" on `queue`, chosen in the printer list, `beforeConfirm` run as the user confirms it (or
// before the click when `beforeClick`); the failure box's text and how long it took to come.
struct TSilentPrint {
    QString Failure;
    qint64 Ms = -1;
    QString WaitText;
};

TSilentPrint PrintWhileSilent(TSpoolerRoad &road, const QString &queue, const std::function<void()> &silence,
                              bool beforeClick)
{
    TSilentPrint print;
    QElapsedTimer clock;
    const TWaitWindowWatch watch;
    auto printers = beforeClick ? nullptr : AnswerNextModal([&](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        if (!list || !ClickItem(list, queue)) {
            ADD_FAILURE() << "no " << queue.toStdString() << " in the printer list";
            return;
        }
        silence();
        clock.start();
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    auto failure = AnswerNextModal([&](QWidget *window) {
        print.Ms = clock.elapsed();
        auto *box = qobject_cast<QMessageBox *>(window);
        if (!box) {
            // Another window came where the failure box was due (the printer list, say): named, and closed.
            ADD_FAILURE() << "a " << window->metaObject()->className() << " \"" << window->windowTitle().toStdString()
                          << "\" came instead of the failure box";
            CloseModalWindow(window);
            return;
        }
        print.Failure = box->text();
        ClickStandardButton(box, QMessageBox::Ok);
    });
    auto unsaved = AnswerNextBox(QMessageBox::Ok);
    if (beforeClick) {
        silence();
        clock.start();
    }
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
    if (printers) {
        EXPECT_TRUE(printers->Wait(QStringLiteral("the printer list")));
    }
    EXPECT_TRUE(failure->Wait(QStringLiteral("the failure box"), int(BoundMs)));
    EXPECT_TRUE(unsaved->Wait(QStringLiteral("\"打印数据未保存\"")));
    print.WaitText = watch.Text;
    return print;
}

} // namespace

TEST(PrintServiceSilence, AFrozenSchedulerIsToldWithinTheBound)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;

    // Stopped as the user confirms the printer list: the job's exchange gets no answer.
    const TSilentPrint confirmed = PrintWhileSilent(road, queue, [&] { EXPECT_TRUE(road.Cups.Freeze()); }, false);
    EXPECT_TRUE(road.Cups.Thaw());
    EXPECT_LE(confirmed.Ms, BoundMs);
    EXPECT_GE(confirmed.Ms, PrintServiceSilenceSeconds * 1000LL) << "told before the bound its words name";
    EXPECT_TRUE(confirmed.Failure.startsWith(QStringLiteral("打印失败!\r\n打印失败:\r\n")
                                             + SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, queue, QString())))
        << confirmed.Failure.toStdString();
    EXPECT_TRUE(confirmed.WaitText.contains(queue)) << "the wait was not shown: " << confirmed.WaitText.toStdString();
    EXPECT_TRUE(road.NextNumberIsFirst()) << road.Numbers().join(',').toStdString();

    // Stopped before the click: the printer list itself gets no answer.
    const TSilentPrint before = PrintWhileSilent(road, queue, [&] { EXPECT_TRUE(road.Cups.Freeze()); }, true);
    EXPECT_TRUE(QTest::qWaitFor([] { return RunningPrintServiceExchanges() == 0; }, 3000))
        << "the list's exchange still waits after the box";
    EXPECT_TRUE(road.Cups.Thaw());
    EXPECT_LE(before.Ms, BoundMs);
    EXPECT_GE(before.Ms, PrintServiceSilenceSeconds * 1000LL) << "told before the bound its words name";
    EXPECT_TRUE(before.Failure.startsWith(QStringLiteral("打印失败!\r\n打印失败:\r\n")
                                          + SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString())))
        << before.Failure.toStdString();
    EXPECT_FALSE(before.Failure.contains(QStringLiteral("已不存在")));
    EXPECT_FALSE(before.WaitText.isEmpty()) << "the wait was not shown";
    EXPECT_TRUE(road.NextNumberIsFirst()) << road.Numbers().join(',').toStdString();

    // Answering again, the same print is taken.
    road.PrintOnce();
    EXPECT_TRUE(road.Failures.isEmpty()) << road.Failures.join('\n').toStdString();
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 1);
    EXPECT_EQ(history.Numbers, QStringList{QString::number(BatchFirstNumber)});
}

TEST(PrintServiceSilence, AListenerThatNeverAnswersIsToldWithinTheBound)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    TSilentPrintService silent;
    ASSERT_TRUE(silent.Listening());
    const QString queue = TPrivateCups::PdfQueue;
    const TSilentPrint print = PrintWhileSilent(road, queue, [&] { PointCupsAt(silent.Socket()); }, false);
    PointCupsAt(road.Cups.Socket());
    EXPECT_GE(silent.Connections(), 1);
    EXPECT_LE(print.Ms, BoundMs);
    EXPECT_TRUE(print.Failure.startsWith(QStringLiteral("打印失败!\r\n打印失败:\r\n")
                                         + SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, queue, QString())))
        << print.Failure.toStdString();
    EXPECT_TRUE(road.NextNumberIsFirst()) << road.Numbers().join(',').toStdString();
    EXPECT_TRUE(road.Cups.AllJobs(queue).isEmpty());
    EXPECT_EQ(road.CloseAndReadHistory().Pages, 0);
}

// A print service that answers, but never as a scheduler: a redirect to the printer list or to the
// job, a redirect of the list's later question, an error status or a broken status line to the list,
// are told at once in words of their own, an answer dripped a byte a second within the bound plus a
// margin as no answer. Each print asks it no more than it needs, nothing is sent after the box, and no
// PDF file stands in for the printer the list did not give.
TEST(PrintServiceSilence, AServiceThatAnswersAsNoSchedulerIsAskedOnce)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;
    using TAnswer = TAnsweringPrintService::TAnswer;
    const struct {
        const char *Name;
        TAnswer Answer;
        QList<QByteArray> Given;   // answers of its own to the questions in turn, when given
        bool BeforeClick;          // the list meets it; else the job, once the user confirmed the printer
        QString Words;             // empty: no answer within the bound
        int Asked;
    } rows[] = {
        {"a redirect of the list", TAnswer::Redirect, {}, true,
         SpoolerRefusalText(TSpoolerRefusal::NotAPrintService, QString(), QStringLiteral("HTTP 302")), 1},
        {"a redirect of the job", TAnswer::Redirect, {}, false,
         SpoolerRefusalText(TSpoolerRefusal::NotAPrintService, queue, QStringLiteral("HTTP 302")), 1},
        {"a dripping answer to the list", TAnswer::Drip, {}, true, QString(), 1},
        {"a dripping answer to the job", TAnswer::Drip, {}, false, QString(), 1},
        // The list's first question answered as a scheduler, its next one redirected.
        {"a redirect of the list's later question", TAnswer::RedirectLater, {}, true,
         SpoolerRefusalText(TSpoolerRefusal::NotAPrintService, QString(), QStringLiteral("HTTP 302")), 2},
        {"an HTTP 500 to the list", TAnswer::Redirect, {HttpStatusAnswer(500)}, true,
         SpoolerRefusalText(TSpoolerRefusal::ServiceError, QString(), QStringLiteral("HTTP 500")), 1},
        {"a broken status line to the list", TAnswer::Redirect, {"HTTP/1.1 five hundred\r\nContent-Length: 0\r\n\r\n"},
         true, SpoolerRefusalText(TSpoolerRefusal::NotAPrintService, QString(), BrokenHttpAnswerText), 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        const auto service = row.Given.isEmpty() ? std::make_unique<TAnsweringPrintService>(row.Answer)
                                                 : std::make_unique<TAnsweringPrintService>(row.Given);
        ASSERT_TRUE(service->Listening());
        const QStringList pdfs = road.Program.PdfFiles();
        const TSilentPrint print =
            PrintWhileSilent(road, queue, [&] { PointCupsAt(service->Socket()); }, row.BeforeClick);
        const QString printer = row.BeforeClick ? QString() : queue;
        const QString words =
            row.Words.isEmpty() ? SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, printer, QString()) : row.Words;
        EXPECT_TRUE(print.Failure.startsWith(QStringLiteral("打印失败!\r\n打印失败:\r\n") + words))
            << print.Failure.toStdString();
        if (row.Words.isEmpty()) {
            EXPECT_GE(print.Ms, PrintServiceSilenceSeconds * 1000LL) << "told before the bound its words name";
            EXPECT_LE(print.Ms, BoundMs);
        } else {
            EXPECT_LE(print.Ms, 5000);
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return RunningPrintServiceExchanges() == 0; }, 3000))
            << "an exchange still reads the answer after the box";
        // What was sent before the exchange ended may still be on its way to the service: counted once
        // the count stood still for half a second.
        int asked = service->Requests();
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 10000 && QTest::qWaitFor([&] { return service->Requests() > asked; }, 500))
            asked = service->Requests();
        EXPECT_EQ(asked, row.Asked);
        EXPECT_FALSE(QTest::qWaitFor([&] { return service->Requests() > asked; }, 2000)) << "asked again after the box";
        EXPECT_EQ(road.Program.PdfFiles(), pdfs) << "a PDF file stood in for the printer";
        PointCupsAt(road.Cups.Socket());
        EXPECT_TRUE(road.NextNumberIsFirst()) << road.Numbers().join(',').toStdString();
    }
    EXPECT_EQ(road.CloseAndReadHistory().Pages, 0);
}
