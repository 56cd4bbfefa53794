/*
 * Performs the main program's everyday actions through its real widgets: ribbon commands, the
 * settings centre, new categories and templates, the designer and its inspector, printing to PDF,
 * and the close and count-down windows. Each step that opens a modal window first arms an answer
 * with AnswerNextModal, whose handler runs when that window opens. It then clicks the command and
 * waits on the answer. This order matters, because an answer catches only the next modal window.
 * Failures are reported through gtest and returned as false or null, so a road can stop at the
 * first broken step.
 */
#include "RoadSteps.h"

#include "Design.h"
#include "DesignedControls.h"
#include "FrmConfig.h"
#include "Main.h"
#include "MainCloseQuery.h"
#include "PEdit.h"
#include "PrinterDevice.h"
#include "QELVPInspector.h"
#include "XStandard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

QLineEdit *VisibleLineEdit(QWidget *window, int index)
{
    // index counts only edits that are shown and have a width, in findChildren order. Because of
    // the post-increment, index 1 returns the second such edit.
    int seen = 0;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->width() > 0 && seen++ == index)
            return edit;
    ADD_FAILURE() << "no visible line edit " << index << " in \"" << window->windowTitle().toStdString() << "\"";
    return nullptr;
}

bool RoadRibbonCommand(TRoadProgram &program, const QString &page, const QString &command)
{
    // The tab is clicked first so the command's caption is on the page being shown; a missing tab
    // stops the step there.
    return ClickTab(program.Window(), page) && ClickCaption(program.Window(), command);
}

bool RoadSettingsCentre(TRoadProgram &program, const std::function<void(TFrmConfig *settings)> &change,
                        const QString &button)
{
    // The handler checks the window's type so that a different window is reported rather than
    // edited. The button is clicked either way, so the window closes.
    auto answer = AnswerNextModal([&](QWidget *window) {
        if (auto *settings = dynamic_cast<TFrmConfig *>(window))
            change(settings);
        else
            ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
        ClickCaption(window, button);
    });
    return RoadRibbonCommand(program, QStringLiteral("设置中心"), QStringLiteral("设置中心")) &&
           answer->Wait(QStringLiteral("\"设置中心\""));
}

namespace {

bool InTree(TRoadProgram &program, const QString &caption)
{
    return !program.Window()->QelvDocTreeView->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
}

} // namespace

bool RoadNewCategory(TRoadProgram &program, const QString &name)
{
    // The input box's first visible edit takes the name, and 确定 is clicked only when typing
    // succeeded.
    auto answer = AnswerNextModal([name](QWidget *box) {
        if (TypeInto(VisibleLineEdit(box), name))
            ClickCaption(box, QStringLiteral("确定"));
    });
    if (!ClickCaption(program.Window(), QStringLiteral("新建类别")) ||
        !answer->Wait(QStringLiteral("the input box for the category's name")))
        return false;
    // The tree is searched recursively for an exact caption, so a node of that name at any depth
    // counts.
    if (!InTree(program, name)) {
        ADD_FAILURE() << "the category " << name.toStdString() << " is not in the template tree";
        return false;
    }
    return true;
}

bool RoadSelectNode(TRoadProgram &program, const QString &caption)
{
    return ClickItem(program.Window()->QelvDocTreeView, caption);
}

bool RoadNewTemplate(TRoadProgram &program, const QString &name, const QString &picture, int width, int height, bool shrink,
                     std::unique_ptr<TModalAnswer> *boxAfter)
{
    std::unique_ptr<TModalAnswer> fileAnswer;
    // Each step returns early on failure and leaves the dialog unanswered. A width or height of
    // zero or less keeps the dialog's own value, and an empty picture skips the file dialog.
    auto answer = AnswerNextModal([&](QWidget *dialog) {
        if (!TypeInto(VisibleLineEdit(dialog, 0), name))
            return;
        if (width > 0 && !TypeInto(VisibleLineEdit(dialog, 1), QString::number(width)))
            return;
        if (height > 0 && !TypeInto(VisibleLineEdit(dialog, 2), QString::number(height)))
            return;
        if (!picture.isEmpty()) {
            // The file dialog's answer is armed before the button that opens it. It is waited on
            // inside this handler, while the new-template dialog is still open.
            fileAnswer = AnswerNextFileDialog(picture);
            if (!ClickCaption(dialog, QStringLiteral("选择背景图片")) || !fileAnswer->Wait(QStringLiteral("the picture's file dialog")))
                return;
        }
        if (shrink && !SetChecked(dialog->findChild<QAbstractButton *>(QStringLiteral("AutoChk"))))
            return;
        // When the caller asks for it, an OK answer is armed before 确定 and handed back, so the
        // caller can check the box was met.
        if (boxAfter)
            *boxAfter = AnswerNextBox(QMessageBox::Ok);
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    if (!ClickCaption(program.Window(), QStringLiteral("新建模版")) || !answer->Wait(QStringLiteral("\"新建模版\"")))
        return false;
    if (!InTree(program, name)) {
        ADD_FAILURE() << "the template " << name.toStdString() << " is not in the template tree";
        return false;
    }
    return true;
}

bool RoadStartWithTemplate(TRoadProgram &program, const QString &category, const QString &name, const QString &picture)
{
    // The steps run left to right and stop at the first failure. The category is selected before
    // the template is made.
    return program.Start() && RoadNewCategory(program, category) && RoadSelectNode(program, category) &&
           RoadNewTemplate(program, name, picture);
}

bool RoadDesign(TRoadProgram &program, const std::function<void(TFrmDesign *designer)> &design)
{
    auto answer = AnswerNextModal([&](QWidget *window) {
        auto *designer = dynamic_cast<TFrmDesign *>(window);
        if (!designer) {
            ADD_FAILURE() << "the designer did not open; \"" << window->windowTitle().toStdString() << "\" did";
            return;
        }
        design(designer);
        // A design callback may already have closed the designer; otherwise it is closed here so
        // the modal call returns.
        if (designer->isVisible())
            designer->close();
    });
    // The wait for the designer is given 120000 ms, because the whole design callback runs inside
    // it.
    if (!RoadRibbonCommand(program, QStringLiteral("模板管理"), QStringLiteral("修改设计模板")) ||
        !answer->Wait(QStringLiteral("the designer"), 120000))
        return false;
    // The main window's 100 ms timer loads the page again once the designer has closed.
    return WaitFor([&program] { return !program.Window()->ReloadTemplateFlag; },
                   QStringLiteral("the page to load again after the designer closed"));
}

std::unique_ptr<TModalAnswer> AnswerPrinterList(QStringList *listed, const QString &printer)
{
    // An empty printer name picks the PDF printer.
    const QString chosen = printer.isEmpty() ? PdfPrinterName : printer;
    return AnswerNextModal([listed, chosen](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        if (!list || !list->isVisible()) {
            ADD_FAILURE() << "no printer list in \"" << dialog->windowTitle().toStdString() << "\"";
            return;
        }
        // When listed is given, every entry's text is appended before the choice is made, so
        // callers can check what was offered.
        if (listed)
            for (int row = 0; row < list->count(); ++row)
                *listed << list->item(row)->text();
        if (ClickItem(list, chosen))
            ClickCaption(dialog, QStringLiteral("确定"));
    });
}

QStringList WaitForNewPdfs(TRoadProgram &program, const QStringList &before, int count)
{
    QStringList fresh;
    // fresh is rebuilt on each poll, so the list returned is the last one seen. If the wait gives
    // up, it may hold fewer than count names.
    const auto look = [&] {
        fresh.clear();
        for (const QString &name : program.PdfFiles())
            if (!before.contains(name))
                fresh << name;
        // The >= lets extra files end the wait as well.
        return fresh.size() >= count;
    };
    WaitFor(look, QStringLiteral("%1 new PDF(s) under print/").arg(count));
    return fresh;
}

QString RoadPrintToPdf(TRoadProgram &program)
{
    const QStringList before = program.PdfFiles();
    auto printers = AnswerPrinterList();
    if (!RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")) ||
        !printers->Wait(QStringLiteral("the printer list")))
        return QString();
    const QStringList fresh = WaitForNewPdfs(program, before);
    // Exactly one new file is required; none, or several, give an empty string.
    return fresh.size() == 1 ? program.File(QStringLiteral("print/") + fresh.first()) : QString();
}

bool ChooseInCombo(QComboBox *combo, const QString &text)
{
    // The combo's tab page is brought forward before the click.
    if (!RevealInTabs(combo) || !ClickWidget(combo))
        return false;
    if (!WaitFor([combo] { return combo->view()->isVisible(); }, QStringLiteral("the list of ") + combo->objectName(), 3000))
        return false;
    // An open list takes no release within a double-click time of opening, as on a desktop; its timer
    // shows nowhere, so the road waits that time as a user's hand does.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // A command entry ("设置绑定的Excel文件") opens its window and leaves the box empty: the caller
    // checks what the box shows.
    return ClickItem(combo->view(), text) && combo->currentText() == text;
}

QWidget *RoadAddControl(TFrmDesign *designer, const QString &palette, QPoint at)
{
    // The control count taken before the clicks shows whether they added exactly one control.
    const int before = int(CurrentControlList().size());
    QAbstractButton *button = nullptr;
    // The last button whose trimmed caption matches is used, so among duplicate captions the later
    // one in findChildren order wins.
    for (QAbstractButton *candidate : designer->findChildren<QAbstractButton *>())
        if (VisibleCaption(candidate).trimmed() == palette.trimmed())
            button = candidate;
    if (!button) {
        ADD_FAILURE() << "no palette button \"" << palette.toStdString() << "\"";
        return nullptr;
    }
    // The palette's page may be behind another tab (the inspector's).
    if (!RevealInTabs(button) || !ClickWidget(button) || !ClickWidget(designer->DesignScrollBox->widget(), at))
        return nullptr;
    // A count other than before + 1 means the drop added nothing or more than one control. The new
    // control is taken to be the last in the list.
    if (int(CurrentControlList().size()) != before + 1) {
        ADD_FAILURE() << "\"" << palette.toStdString() << "\" added nothing";
        return nullptr;
    }
    return CurrentControlList().back();
}

bool RoadSetProperty(TFrmDesign *designer, const QString &property, const QString &value)
{
    // The inspector's tab is brought forward before its rows are clicked.
    TQELVPInspector *grid = designer->Inspector1;
    if (!RevealInTabs(grid))
        return false;
    QTreeWidgetItem *item = grid->ItemOf(property);
    if (!item) {
        ADD_FAILURE() << "no inspector row " << property.toStdString();
        return false;
    }
    // Scrolling, then processing events, settles the row's rectangle before its centre is
    // computed. The click lands 20 pixels into the value column.
    grid->scrollToItem(item);
    QApplication::processEvents();
    const QPoint cell(grid->columnViewportPosition(1) + 20, grid->visualItemRect(item).center().y());
    // The first click selects the row, the second opens its editor.
    if (!ClickWidget(grid->viewport(), cell) || !ClickWidget(grid->viewport(), cell))
        return false;
    // Ctrl+A selects the editor's old text so the typing replaces it; Return commits the value.
    if (!PressKey(Qt::Key_A, Qt::ControlModifier) || !TypeText(value) || !PressKey(Qt::Key_Return))
        return false;
    // The shown text must equal what was typed exactly, so a value the inspector reformats counts
    // as a failure.
    const QString shown = grid->ItemDisplayText(property);
    if (shown != value) {
        ADD_FAILURE() << "the inspector shows " << property.toStdString() << " = \"" << shown.toStdString()
                      << "\" after \"" << value.toStdString() << "\" was typed";
        return false;
    }
    return true;
}

bool RoadDesignEditBox(TRoadProgram &program, QPoint at)
{
    bool added = false;
    // The template is saved only when the control was added, and the result needs both the
    // designer's run and the addition to succeed.
    const bool designed = RoadDesign(program, [&](TFrmDesign *designer) {
        added = RoadAddControl(designer, QStringLiteral("编辑框"), at) != nullptr;
        if (!added)
            return;
        // The OK answer is armed before 保存模板 so the save's confirmation box is accepted.
        auto saved = AnswerNextBox(QMessageBox::Ok);
        ClickCaption(designer, QStringLiteral("保存模板"));
    });
    return designed && added;
}

QList<QWidget *> RoadPageEdits(TRoadProgram &program)
{
    QList<QWidget *> edits;
    const auto look = [&] {
        edits.clear();
        // Only edits that are visible and have a width count, and the list is rebuilt on each
        // poll.
        for (const QPointer<QWidget> &control : ControlList())
            if (auto *edit = qobject_cast<TPCostomEdit *>(control.data()); edit && edit->isVisible() && edit->width() > 0)
                edits << edit;
        return !edits.isEmpty();
    };
    // The page loads on a timer.
    WaitFor([&] { return !program.Window()->ReloadTemplateFlag && look(); }, QStringLiteral("a text field on the page"));
    // Sorted top to bottom, then left to right within a row, so first() is the top-left field.
    std::sort(edits.begin(), edits.end(), [](QWidget *a, QWidget *b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return edits;
}

QString RoadTypeAndPrint(TRoadProgram &program, const QString &values)
{
    const QList<QWidget *> edits = RoadPageEdits(program);
    if (edits.isEmpty())
        return QString();
    // All the values are typed into the top-left field only.
    return TypeInto(edits.first(), values) ? RoadPrintToPdf(program) : QString();
}

std::unique_ptr<TModalAnswer> AnswerCloseQuestion(const QString &choice)
{
    // The handler expects the backup reminder; any other window fails the test and is left
    // unanswered.
    return AnswerNextModal([choice](QWidget *window) {
        auto *question = dynamic_cast<TCloseQueryFrm *>(window);
        if (!question) {
            ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" came instead of the backup reminder";
            return;
        }
        QAbstractButton *radio = nullptr;
        // The three radio buttons are matched by visible caption, either plain or with "(推荐)"
        // added; the last match wins.
        for (QAbstractButton *candidate : {static_cast<QAbstractButton *>(question->XRadioButton1),
                                           static_cast<QAbstractButton *>(question->XRadioButton2),
                                           static_cast<QAbstractButton *>(question->XRadioButton3)})
            if (VisibleCaption(candidate) == choice || VisibleCaption(candidate) == choice + QStringLiteral("(推荐)"))
                radio = candidate;
        if (!radio) {
            ADD_FAILURE() << "the reminder offers no \"" << choice.toStdString() << "\"";
            return;
        }
        // 确定 is clicked only when the radio button could be checked.
        if (SetChecked(radio))
            ClickCaption(question, QStringLiteral("确定"));
    });
}

std::unique_ptr<TModalAnswer> AnswerCountDown(TRoadProgram &program, int waitMs, QStringList &seen)
{
    // program and seen are captured by reference, so both must outlive the answer.
    return AnswerNextModal([&program, waitMs, &seen](QWidget *countDown) {
        const auto *figure = countDown->findChild<QLabel *>(QStringLiteral("Label1"));
        if (!figure) {
            ADD_FAILURE() << "no figure on the count-down";
            return;
        }
        // The first figure is recorded before the clock moves.
        seen << figure->text();
        // A tick before the end the window shows the last millisecond; at the end it closes.
        program.Ticks += waitMs - 1;
        // What the window shows once the wait ends is what the caller checks, a timeout included.
        static_cast<void>(QTest::qWaitFor([&] { return !countDown->isVisible() || figure->text() == QStringLiteral("1毫秒"); }, 3000));
        // Each stage records "open" or "closed". With waitMs 3000, Ticks first moves 2999 and then
        // 1, so a count-down that behaves leaves its first figure, then "open", then "closed".
        seen << (countDown->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        // The last tick brings the clock to the full wait, at which the window should close.
        program.Ticks += 1;
        static_cast<void>(QTest::qWaitFor([&] { return !countDown->isVisible(); }, 3000));
        seen << (countDown->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
    });
}
