#include "FrmView.h"
#include "FrmViewExt_Letter2.h"
#include "FrmViewType.h"
#include "Main.h"
#include "PrintPreview.h"
#include "PrintService.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"
#include "XStandard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>
#include <utility>

// The print service's silence bound holds on every road of a print, not only on "打印": the tests'
// scheduler stopped with SIGSTOP before "重复打印", between two passes of "批量重复打印", before
// "打印" and at the first page of "快速连续打印". Each time the box comes within the bound with the
// no-answer words, the program shows that it waits, its window's thread never stands still for long
// and no waybill number is handed out. Once the scheduler answers again, the printers are back on
// the roads that take the process-wide printer list: the history's "打印" and "重新打印", "预览".

namespace {

// The bound, and a margin for a loaded machine.
constexpr qint64 BoundMs = (PrintServiceSilenceSeconds + 3) * 1000LL;
// The longest the window's thread may run none of its timers while a print waits.
constexpr qint64 StillMs = 1000;

// Whether a visible window shows this text.
bool Shown(const QString &text)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && !WidgetsWithCaption(window, text).isEmpty())
            return true;
    return false;
}

enum class TFreezeAt {
    BeforeClick,     // before the command is clicked
    BetweenPasses,   // once the first pass printed, while the program waits for the second
    FirstPage,       // at the question before a run's first page, before its printer object is made
};

} // namespace

TEST(PrintServiceRoads, EveryPrintRoadIsToldWithinTheBound)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;
    // A waybill printed: the last job the reprints take.
    ASSERT_TRUE(road.PrintFirstWaybill());
    ASSERT_TRUE(SetChecked(road.Program.Window()->AutoPrint));

    static const struct {
        const char *Command;   // on the ribbon page "打印"
        TFreezeAt At;
        bool JobUnanswered;    // the job's exchange got no answer (the words name the queue), else the list's
    } roads[] = {
        {"重复打印", TFreezeAt::BeforeClick, false},
        {"批量重复打印", TFreezeAt::BetweenPasses, true},
        {"打印", TFreezeAt::BeforeClick, false},
        {"快速连续打印", TFreezeAt::FirstPage, false},
    };
    for (const auto &walk : roads) {
        SCOPED_TRACE(walk.Command);
        const QStringList numbers = road.Numbers();
        const int completed = road.Cups.CompletedJobs(queue);
        TPrintRoadAnswers answers(4);
        bool frozen = false;
        const auto freeze = [&] {
            if (std::exchange(frozen, true))
                return;
            EXPECT_TRUE(road.Cups.Freeze());
            answers.Clock.start();
        };
        if (walk.At == TFreezeAt::FirstPage)
            answers.AtQuestion = [&](int question) {
                if (question == 0)
                    freeze();
            };
        // The wait between passes shows on the program's wait window.
        QTimer passes;
        QObject::connect(&passes, &QTimer::timeout, [&] {
            if (Shown(QStringLiteral("打印准备中...")))
                freeze();
        });
        if (walk.At == TFreezeAt::BetweenPasses)
            passes.start(20);
        if (walk.At == TFreezeAt::BeforeClick)
            freeze();
        const TWaitWindowWatch watch;
        EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QString::fromUtf8(walk.Command)));
        passes.stop();
        ASSERT_TRUE(answers.Clock.isValid()) << "the scheduler was never frozen";
        ASSERT_TRUE(road.Cups.Thaw());

        const QString words = SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering,
                                                 walk.JobUnanswered ? queue : QString(), QString());
        const QString told = answers.Told.value(0);
        const qint64 toldMs = answers.ToldMs.value(0, -1);
        EXPECT_TRUE(told.contains(words)) << "told: " << told.toStdString();
        EXPECT_TRUE(toldMs >= 0 && toldMs <= BoundMs) << "told after " << toldMs << " ms";
        EXPECT_FALSE(watch.Text.isEmpty()) << "the wait was not shown";
        if (walk.JobUnanswered) {
            EXPECT_TRUE(watch.Text.contains(queue)) << watch.Text.toStdString();
        }
        EXPECT_LE(watch.LongestGapMs, StillMs) << "the window's thread stood still";
        std::cout << "[ ROAD ] " << walk.Command << ": told in " << toldMs
                  << " ms, the window's thread still for " << watch.LongestGapMs << " ms at most\n";
        EXPECT_EQ(road.Numbers(), numbers);
        if (walk.At == TFreezeAt::BetweenPasses) {
            EXPECT_TRUE(WaitFor([&] { return road.Cups.CompletedJobs(queue) == completed + 1; },
                                QStringLiteral("the first pass's job"), 30000));
        }
    }
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 1);
    EXPECT_EQ(history.Numbers, QStringList{QString::number(BatchFirstNumber)});
}

// Frozen as the history window's "打印" asks for the process-wide printer list for the first time: the
// box comes within the bound. Once the scheduler answers again, the same "打印", "重新打印" of the
// history's pictures and "预览" find the printers: the scheduler completes the reprints, and none
// of them says that there is no printer.
TEST(PrintServiceRoads, ThePrintersAreBackOnceTheServiceAnswers)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;
    ASSERT_TRUE(road.PrintFirstWaybill());

    QStringList frozenTold;
    qint64 frozenMs = -1;
    QStringList told;
    auto view = AnswerNextModal([&](QWidget *window) {
        auto *history = dynamic_cast<TFrmViewExt_Letter2 *>(window);
        if (!history) {
            ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
            return;
        }
        {
            TPrintRoadAnswers answers(3);
            EXPECT_TRUE(road.Cups.Freeze());
            answers.Clock.start();
            EXPECT_TRUE(ClickCaption(history, QStringLiteral("打印")));
            EXPECT_TRUE(road.Cups.Thaw());
            frozenTold = answers.Told;
            frozenMs = answers.ToldMs.value(0, -1);
        }
        {
            TPrintRoadAnswers answers(3);
            EXPECT_TRUE(ClickCaption(history, QStringLiteral("打印")));
            told << answers.Told;
        }
        CloseModalWindow(history);
    });
    ASSERT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("查询统计"), QStringLiteral("历史记录查询统计")));
    ASSERT_TRUE(view->Wait(QStringLiteral("the history as text"), 120000));
    // The list's words; a printer object that had its list before would get as far as the job.
    ASSERT_EQ(frozenTold.size(), 1) << frozenTold.join('|').toStdString();
    EXPECT_TRUE(frozenTold.first().contains(SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString())) ||
                frozenTold.first().contains(SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, queue, QString())))
        << frozenTold.first().toStdString();
    EXPECT_LE(frozenMs, BoundMs);
    EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, 2));

    // "历史纪录" is hidden in this build: the road calls its handler and answers as a user does.
    auto chooser = AnswerNextModal([](QWidget *window) {
        auto *button = qobject_cast<QAbstractButton *>(WidgetWithCaption(window, QStringLiteral("以图像形式查看(数据可重新打印)")));
        if (button && SetChecked(button))
            ClickCaption(window, QStringLiteral("确定"));
    });
    auto pictures = AnswerNextModal([&](QWidget *window) {
        if (!dynamic_cast<TFrmView *>(window)) {
            ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
            return;
        }
        TPrintRoadAnswers answers(3);
        EXPECT_TRUE(ClickCaption(window, QStringLiteral("全部选择打印")));
        EXPECT_TRUE(ClickCaption(window, QStringLiteral("重新打印")));
        told << answers.Told;
        CloseModalWindow(window);
    });
    road.Program.Window()->PNGButton6Click();
    EXPECT_TRUE(chooser->Wait(QStringLiteral("the history's chooser")));
    EXPECT_TRUE(pictures->Wait(QStringLiteral("the history as pictures"), 60000));
    EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, 3));

    int previewPages = -1;
    auto preview = AnswerNextModal([&](QWidget *window) {
        if (auto *dialog = dynamic_cast<TFrmPrintPreview *>(window))
            previewPages = int(dialog->PagePictures.size());
        else if (auto *box = qobject_cast<QMessageBox *>(window))
            told << box->text();
        CloseModalWindow(window);
    });
    ASSERT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("预览")));
    EXPECT_TRUE(preview->Wait(QStringLiteral("the preview")));
    EXPECT_EQ(previewPages, 1);
    EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
    EXPECT_EQ(road.CloseAndReadHistory().Pages, 1);
}
