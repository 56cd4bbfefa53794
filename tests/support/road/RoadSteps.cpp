#include "RoadSteps.h"

#include "Design.h"
#include "DesignedControls.h"
#include "Main.h"
#include "PEdit.h"
#include "QELVPInspector.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTreeWidget>
#include <gtest/gtest.h>

QLineEdit *VisibleLineEdit(QWidget *window, int index)
{
    int seen = 0;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->width() > 0 && seen++ == index)
            return edit;
    ADD_FAILURE() << "no visible line edit " << index << " in \"" << window->windowTitle().toStdString() << "\"";
    return nullptr;
}

bool RoadRibbonCommand(TRoadProgram &program, const QString &page, const QString &command)
{
    return ClickTab(program.Window(), page) && ClickCaption(program.Window(), command);
}

bool RoadNewCategory(TRoadProgram &program, const QString &name)
{
    auto answer = AnswerNextModal([name](QWidget *box) {
        TypeInto(VisibleLineEdit(box), name);
        ClickCaption(box, QStringLiteral("确定"));
    });
    if (!ClickCaption(program.Window(), QStringLiteral("新建类别")))
        return false;
    Settle();
    if (!answer->Answered())
        ADD_FAILURE() << "no input box for the category's name";
    return answer->Answered();
}

bool RoadSelectNode(TRoadProgram &program, const QString &caption)
{
    return ClickItem(program.Window()->QelvDocTreeView, caption);
}

bool RoadNewTemplate(TRoadProgram &program, const QString &name, const QString &picture, int width, int height)
{
    std::unique_ptr<TModalAnswer> fileAnswer;
    auto answer = AnswerNextModal([&](QWidget *dialog) {
        TypeInto(VisibleLineEdit(dialog, 0), name);
        if (width > 0)
            TypeInto(VisibleLineEdit(dialog, 1), QString::number(width));
        if (height > 0)
            TypeInto(VisibleLineEdit(dialog, 2), QString::number(height));
        if (!picture.isEmpty()) {
            fileAnswer = AnswerNextFileDialog(picture);
            ClickCaption(dialog, QStringLiteral("选择背景图片"));
        }
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    if (!ClickCaption(program.Window(), QStringLiteral("新建模版")))
        return false;
    Settle(50);
    if (!answer->Answered())
        ADD_FAILURE() << "no \"新建模版\" window";
    if (fileAnswer && !fileAnswer->Answered())
        ADD_FAILURE() << "no file dialog for the picture";
    return answer->Answered();
}

bool RoadStartWithTemplate(TRoadProgram &program, const QString &category, const QString &name, const QString &picture)
{
    return program.Start() && RoadNewCategory(program, category) && RoadSelectNode(program, category) &&
           RoadNewTemplate(program, name, picture);
}

bool RoadDesign(TRoadProgram &program, const std::function<void(TFrmDesign *designer)> &design)
{
    auto answer = AnswerNextModal([&](QWidget *window) {
        auto *designer = dynamic_cast<TFrmDesign *>(window);
        if (!designer) {
            ADD_FAILURE() << "the designer did not open; \"" << window->windowTitle().toStdString() << "\" did";
            window->close();
            return;
        }
        Settle(50);
        design(designer);
        if (designer->isVisible())
            designer->close();
    });
    if (!RoadRibbonCommand(program, QStringLiteral("模板管理"), QStringLiteral("修改设计模板")))
        return false;
    Settle(50);
    if (!answer->Answered())
        ADD_FAILURE() << "no designer window";
    // The main window's 100 ms timer loads the page again once the designer has closed; a busy
    // machine may take a while to run it, as a user waits for the page to come back.
    for (int wait = 0; program.Window()->ReloadTemplateFlag && wait < 100; ++wait)
        Settle(50);
    if (program.Window()->ReloadTemplateFlag)
        ADD_FAILURE() << "the page did not load again after the designer closed";
    return answer->Answered();
}

QString RoadPrintToPdf(TRoadProgram &program)
{
    const QString before = program.NewestPdf();
    auto printers = AnswerNextModal([](QWidget *dialog) {
        for (QAbstractItemView *list : dialog->findChildren<QAbstractItemView *>())
            if (list->isVisible())
                ClickItem(list, QStringLiteral("PDF"), true);
    });
    if (!RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")))
        return QString();
    Settle(100);
    const QString pdf = program.NewestPdf();
    if (!printers->Answered())
        ADD_FAILURE() << "no printer list";
    if (pdf.isEmpty() || pdf == before) {
        ADD_FAILURE() << "no new PDF under print/";
        return QString();
    }
    return pdf;
}

std::unique_ptr<TModalAnswer> AnswerPrinterList(QStringList &listed, const QString &printer)
{
    return AnswerNextModal([&listed, printer](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        if (!list) {
            // A message in its place: the road cannot go on, and must not wait on it.
            ADD_FAILURE() << "no printer list in \"" << dialog->windowTitle().toStdString() << "\"";
            dialog->close();
            return;
        }
        for (int row = 0; row < list->count(); ++row)
            listed << list->item(row)->text();
        if (ClickItem(list, printer))
            ClickCaption(dialog, QStringLiteral("确定"));
    });
}

bool ChooseInCombo(QComboBox *combo, const QString &text)
{
    if (!RevealInTabs(combo) || !ClickWidget(combo))
        return false;
    // An open list takes no release within a double-click time of opening, as on a desktop.
    Settle(QApplication::doubleClickInterval() + 50);
    if (!combo->view()->isVisible()) {
        ADD_FAILURE() << "the list of " << combo->objectName().toStdString() << " did not open";
        return false;
    }
    if (!ClickItem(combo->view(), text))
        return false;
    Settle();
    return combo->currentText() == text;
}

QWidget *RoadAddControl(TFrmDesign *designer, const QString &palette, QPoint at)
{
    const int before = int(CurrentControlList().size());
    QAbstractButton *button = nullptr;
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
    Settle();
    if (int(CurrentControlList().size()) != before + 1) {
        ADD_FAILURE() << "\"" << palette.toStdString() << "\" added nothing";
        return nullptr;
    }
    return CurrentControlList().back();
}

bool RoadSetProperty(TFrmDesign *designer, const QString &property, const QString &value)
{
    TQELVPInspector *grid = designer->Inspector1;
    if (!RevealInTabs(grid))
        return false;
    QTreeWidgetItem *item = grid->ItemOf(property);
    if (!item) {
        ADD_FAILURE() << "no inspector row " << property.toStdString();
        return false;
    }
    grid->scrollToItem(item);
    Settle();
    const QRect cell = grid->visualItemRect(item);
    if (!ClickWidget(grid->viewport(), QPoint(grid->columnViewportPosition(1) + 20, cell.center().y())))
        return false;
    Settle();
    if (!ClickWidget(grid->viewport(), QPoint(grid->columnViewportPosition(1) + 20, cell.center().y())))
        return false;
    Settle();
    PressKey(Qt::Key_A, Qt::ControlModifier);
    TypeText(value);
    PressKey(Qt::Key_Return);
    Settle();
    return true;
}


bool RoadDesignEditBox(TRoadProgram &program, QPoint at)
{
    bool added = false;
    const bool designed = RoadDesign(program, [&](TFrmDesign *designer) {
        added = RoadAddControl(designer, QStringLiteral("编辑框"), at) != nullptr;
        if (!added)
            return;
        auto saved = AnswerNextBox(QStringLiteral("确定"));
        ClickCaption(designer, QStringLiteral("保存模板"));
    });
    return designed && added;
}

QString RoadTypeAndPrint(TRoadProgram &program, const QString &values)
{
    // The offscreen platform has no window manager to hand the activation back to the main window
    // when a dialog closes, as a desktop does.
    program.Window()->activateWindow();
    Settle();
    // The page loads on a timer; a busy machine may take a moment.
    for (int wait = 0; wait < 40; ++wait) {
        for (const QPointer<QWidget> &control : ControlList())
            if (auto *edit = qobject_cast<TPCostomEdit *>(control.data()); edit && edit->isVisible() && edit->width() > 0)
                return TypeInto(edit, values) ? RoadPrintToPdf(program) : QString();
        Settle(50);
    }
    ADD_FAILURE() << "no text field on the page";
    return QString();
}

std::unique_ptr<TModalAnswer> AnswerCountDown(TRoadProgram &program, int waitMs, QStringList &seen)
{
    return AnswerNextModal([&program, waitMs, &seen](QWidget *countDown) {
        const auto *figure = countDown->findChild<QLabel *>(QStringLiteral("Label1"));
        seen << (figure ? figure->text() : QString());
        for (const int step : {waitMs - 1, 1}) {
            program.Ticks += step;
            // The window looks at the clock every 100 ms.
            Settle(250);
            seen << (countDown->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        }
    });
}
