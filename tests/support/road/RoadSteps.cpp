#include "RoadSteps.h"

#include "Design.h"
#include "Main.h"

#include <QApplication>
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
            // The file dialog: the name typed into its file name field, then Enter.
            fileAnswer = AnswerNextModal([&](QWidget *files) {
                QWidget *focus = QApplication::focusWidget();
                if (focus && files->isAncestorOf(focus)) {
                    TypeText(picture);
                    PressKey(Qt::Key_Return);
                } else {
                    ADD_FAILURE() << "the file dialog has no focused field";
                }
            });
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
    return answer->Answered();
}
