/*
 * Helpers that drive print roads against a private print scheduler and record what the program
 * showed. TSpoolerRoad starts the program on a numbered batch template, arms modal-window answers
 * before each ribbon print command, and sorts the message boxes that appear into Failures and
 * Notices. TFailingDrawing swaps the global page renderer for one that throws at a chosen page,
 * and puts the old one back when destroyed. TWaitWindowWatch polls top-level windows on a timer to
 * catch the print-service wait window and measure stalls. TPrintRoadAnswers answers a fixed number
 * of modal windows of any kind, in any order.
 */
#include "SpoolerSteps.h"

#include "AutoPrintDialogs.h"
#include "ValidateEdit.h"
#include "Main.h"
#include "PrintLayoutDialogs.h"
#include "PrintService.h"
#include "PrintRender.h"
#include "RoadSteps.h"
#include "XStandard.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

TSpoolerRoad::TSpoolerRoad(int rows) : Rows(rows) {}

void AnswerPrintBox(QWidget *window, const std::function<void(int question)> &atQuestion, int &questions,
                    const std::function<void(const QString &text)> &keep)
{
    // Only a QMessageBox is expected here; anything else fails the test and is closed, so the road
    // does not hang on an unknown modal window.
    auto *box = qobject_cast<QMessageBox *>(window);
    if (!box) {
        ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
        CloseModalWindow(window);
        return;
    }
    // A box that offers a Yes button is taken to be the question between pages. `questions` counts
    // these across calls, so `atQuestion` gets 0 for the first, 1 for the second, and so on.
    if (box->button(QMessageBox::Yes)) {
        if (atQuestion)
            atQuestion(questions);
        ++questions;
        ClickStandardButton(box, QMessageBox::Yes);
        return;
    }
    keep(box->text());
    ClickStandardButton(box, QMessageBox::Ok);
}

bool TSpoolerRoad::Start()
{
    if (!Cups.Running())
        return false;
    // RoadBoundBatchTemplate may stop at an ASSERT. In gtest that only leaves the helper, so the
    // caller checks HasFatalFailure before going on.
    RoadBoundBatchTemplate(Program, WriteBatchRecipients(Program.Folder(), QStringLiteral(".xlsx"), Rows), Rows);
    if (testing::Test::HasFatalFailure())
        return false;
    QWidget *number = BatchWaybillNumber();
    if (!number || !TypeInto(number, QString::number(BatchFirstNumber)))
        return false;
    return true;
}

bool TSpoolerRoad::PrintFirstWaybill()
{
    PrintOnce();
    EXPECT_TRUE(Failures.isEmpty()) << Failures.join('|').toStdString();
    // Both the kept failure texts and the scheduler's record decide the result. One completed job
    // on the PDF queue is awaited.
    return Failures.isEmpty() && Cups.WaitForCompletedJobs(TPrivateCups::PdfQueue, 1);
}

std::vector<std::unique_ptr<TModalAnswer>> TSpoolerRoad::AnswerBoxes(int count,
                                                                     const std::function<void(int pause)> &atPause)
{
    std::vector<std::unique_ptr<TModalAnswer>> answers;
    for (int i = 0; i < count; ++i)
        answers.push_back(AnswerNextModal([this, atPause](QWidget *window) {
            // `atPause` is captured by value because the answer runs after AnswerBoxes has
            // returned. Boxes whose text starts with "打印失败!" go to Failures, and all others go to
            // Notices.
            AnswerPrintBox(window, atPause, FPauses, [this](const QString &text) {
                (text.startsWith(QStringLiteral("打印失败!")) ? Failures : Notices) << text;
            });
        }));
    return answers;
}

void TSpoolerRoad::PrintRun(const std::function<void(int pause)> &atPause, TBatchStart start)
{
    FPauses = 0;
    EXPECT_TRUE(SetChecked(Program.Window()->AutoPrint));
    // The range dialog's answer is armed before the ribbon command, because the dialog opens from
    // that command.
    auto range = AnswerNextModal([start](QWidget *dialog) {
        if (start == TBatchStart::SelectedRow) {
            EXPECT_TRUE(ClickCaption(dialog, QStringLiteral("从选择的数据开始打印")));
        }
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    // A question, a failure and a notice at most for every row.
    const auto boxes = AnswerBoxes(3 * Rows, atPause);
    EXPECT_TRUE(RoadRibbonCommand(Program, QStringLiteral("打印"), QStringLiteral("快速连续打印")));
    EXPECT_TRUE(range->Wait(QStringLiteral("the range dialog")));
}

void TSpoolerRoad::PrintOnce()
{
    // The printer-list answer and three box answers are armed before "打印", the same way PrintRun
    // arms its answers.
    auto printers = AnswerPrinterList(nullptr, TPrivateCups::PdfQueue);
    const auto boxes = AnswerBoxes(3, nullptr);
    EXPECT_TRUE(RoadRibbonCommand(Program, QStringLiteral("打印"), QStringLiteral("打印")));
    EXPECT_TRUE(printers->Wait(QStringLiteral("the printer list")));
}

TBatchHistory TSpoolerRoad::CloseAndReadHistory()
{
    Program.Close();
    return ReadBatchHistory(Program.File(QStringLiteral("db/QELV_DATA3.FDB")));
}

QStringList TSpoolerRoad::Numbers() const
{
    // The regex removes everything up to and including the first '=', so a line "A=17" becomes
    // "17". A line without '=' is kept unchanged.
    return IniSectionLines(Program.File(QStringLiteral("Config.ini")), QStringLiteral("LetterSN")).replaceInStrings(
        QRegularExpression(QStringLiteral("^[^=]*=")), QString());
}

bool TSpoolerRoad::NextNumberIsFirst() const
{
    const QStringList numbers = Numbers();
    // True only when there is no entry at all, or exactly one entry equal to BatchFirstNumber. Two
    // entries, even if both are the first number, give false.
    return numbers.isEmpty() || numbers == QStringList{QString::number(BatchFirstNumber)};
}

TFailingDrawing::TFailingDrawing(int failing) : FSaved(PrintPageRenderer)
{
    // `draws` lives in the mutable lambda, so it counts calls across pages. With failing = 2, the
    // first call leaves it at 1, and the second draws the page, reaches 2 and throws. Later calls
    // go past 2, so the throw happens once. A failing value of 0 or less never throws.
    PrintPageRenderer = [draws = 0, failing](const PrintPackage &package, QPainter *canvas, int x, int y) mutable {
        RenderPrintPackage(package, canvas, x, y, rlAll);
        if (++draws == failing)
            throw std::runtime_error(DrawingFailureText.toStdString());
    };
}

TFailingDrawing::~TFailingDrawing()
{
    PrintPageRenderer = FSaved;
}

TWaitWindowWatch::TWaitWindowWatch()
{
    FTimer.setInterval(100);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        // restart() returns the milliseconds since the previous tick. Ticks normally come about
        // 100 ms apart, so a thread blocked for two seconds raises LongestGapMs to about 2000.
        LongestGapMs = qMax(LongestGapMs, FSinceTick.restart());
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->windowTitle() != PrintServiceWaitTitle)
                continue;
            // Text keeps the last label text it saw; it is not cleared when the window closes.
            if (auto *text = window->findChild<QLabel *>(QStringLiteral("PrintServiceWaitText")))
                Text = text->text();
        }
    });
    FSinceTick.start();
    FTimer.start();
}

TPrintRoadAnswers::TPrintRoadAnswers(int count)
{
    for (int i = 0; i < count; ++i)
        FAnswers.push_back(AnswerNextModal([this](QWidget *window) { Answer(window); }));
}

void TPrintRoadAnswers::Answer(QWidget *window)
{
    // Checks run in a fixed order: the road's own handler first, then the repeat-count dialog, the
    // print-type dialog, and any printer list. Message boxes are excluded from the list case even
    // if they hold a list widget.
    if (TakeFirst && TakeFirst(window))
        return;
    if (auto *passes = dynamic_cast<TFrmRePrintComm *>(window)) {
        if (TypeInto(passes->RP_edit1, QString::number(Passes)) &&
            TypeInto(passes->RP_edit2, QString::number(IntervalSeconds)))
            ClickCaption(passes, QStringLiteral("确定"));
        return;
    }
    if (dynamic_cast<TFrmPrintType *>(window)) {
        ClickCaption(window, QStringLiteral("确定"));
        return;
    }
    if (auto *list = window->findChild<QListWidget *>(); list && !qobject_cast<QMessageBox *>(window)) {
        for (int row = 0; row < list->count(); ++row)
            Listed << list->item(row)->text();
        if (Listed.contains(Printer)) {
            if (ClickItem(list, Printer))
                ClickCaption(window, QStringLiteral("确定"));
            return;
        }
        // The list without the wanted printer is closed either way. Its error line is kept only
        // when visible.
        if (auto *error = window->findChild<QLabel *>(QStringLiteral("PrinterListError")); error && error->isVisible()) {
            Told << error->text();
            ToldMs << (Clock.isValid() ? Clock.elapsed() : -1);
        }
        CloseModalWindow(window);
        return;
    }
    AnswerPrintBox(window, AtQuestion, Questions, [this](const QString &text) {
        ToldMs << (Clock.isValid() ? Clock.elapsed() : -1);
        Told << text;
    });
}
