#include "Design.h"
#include "DesignedControls.h"
#include "RoadSteps.h"

#include <QScrollArea>
#include <QSpinBox>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The designer's controls that are still there.
QList<QWidget *> DesignedControls()
{
    QList<QWidget *> controls;
    for (const QPointer<QWidget> &control : CurrentControlList())
        if (control && !control->isHidden())
            controls << control;
    std::sort(controls.begin(), controls.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return controls;
}

// The designer's edits of the road: the lower field deleted with "删除组件", the upper one
// moved 3 pixels right and 2 down with Ctrl and the arrow keys, its font made 20 points and bold
// in "批量设置字体"; then the designer's close box, the question about the changes answered `answer`.
void EditAndClose(TFrmDesign *designer, QMessageBox::StandardButton answer)
{
    const QList<QWidget *> controls = DesignedControls();
    ASSERT_EQ(controls.size(), 2);
    QWidget *upper = controls[0];
    QWidget *lower = controls[1];
    ASSERT_TRUE(ClickWidget(lower));
    ASSERT_TRUE(ClickCaption(designer, QStringLiteral("删除组件")));
    ASSERT_EQ(DesignedControls().size(), 1) << "\"删除组件\" removed nothing";

    ASSERT_TRUE(ClickWidget(upper));
    const QPoint at = upper->pos();
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
        ASSERT_TRUE(PressKey(key, Qt::ControlModifier));
    EXPECT_EQ(upper->pos(), at + QPoint(3, 2));

    auto font = AnswerNextModal([](QWidget *window) {
        auto *size = window->findChild<QSpinBox *>(QStringLiteral("FontSizeEdit"));
        ASSERT_NE(size, nullptr) << window->windowTitle().toStdString();
        ASSERT_TRUE(TypeInto(size, QStringLiteral("20")));
        ASSERT_TRUE(ClickCaption(window, QStringLiteral("字体加粗")));
        ClickCaption(window, QStringLiteral("设置字体并关闭"));
    });
    ASSERT_TRUE(ClickMenu(designer, {QStringLiteral("O操作"), QStringLiteral("批量设置字体")}));
    ASSERT_TRUE(font->Wait(QStringLiteral("\"批量设置字体\"")));

    auto question = AnswerNextBox(answer);
    designer->windowHandle()->close();
    ASSERT_TRUE(question->Wait(QStringLiteral("the question about the changes")));
    EXPECT_EQ(question->Text(), QStringLiteral("是否保存修改?"));
}

// The page's fields filled top to bottom and printed; the PDF.
QString FillAndPrint(TRoadProgram &program, const QStringList &values)
{
    const QList<QWidget *> edits = RoadPageEdits(program);
    if (edits.size() != values.size()) {
        ADD_FAILURE() << edits.size() << " fields on the page, " << values.size() << " expected";
        return QString();
    }
    for (int i = 0; i < edits.size(); ++i)
        if (!TypeInto(edits[i], values[i]))
            return QString();
    return RoadPrintToPdf(program);
}

} // namespace

// The designer beyond adding: a field deleted, one moved with the arrow keys and given a larger
// bold font through "批量设置字体". Closed with "否" the template stays as it was; the same edits
// closed with "是" are saved, and the print shows them: one field, moved, in the larger font.
TEST(Roads, DesignerEditsAreKeptOnlyWhenTheUserSaysSo)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    ASSERT_TRUE(RoadDesign(program, [](TFrmDesign *designer) {
        ASSERT_NE(RoadAddControl(designer, QStringLiteral("编辑框"), QPoint(40, 40)), nullptr);
        ASSERT_NE(RoadAddControl(designer, QStringLiteral("编辑框"), QPoint(40, 160)), nullptr);
        auto saved = AnswerNextBox(QMessageBox::Ok);
        ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
    }));
    const QString before = FillAndPrint(program, {QStringLiteral("张三"), QStringLiteral("李四")});
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(PdfText(before).simplified(), QStringLiteral("张三 李四"));

    ASSERT_TRUE(RoadDesign(program, [](TFrmDesign *designer) { EditAndClose(designer, QMessageBox::No); }));
    const QString unchanged = FillAndPrint(program, {QStringLiteral("张三"), QStringLiteral("李四")});
    ASSERT_FALSE(unchanged.isEmpty());
    EXPECT_EQ(PdfText(unchanged).simplified(), QStringLiteral("张三 李四"));
    EXPECT_EQ(PdfWordBox(unchanged, QStringLiteral("张三")), PdfWordBox(before, QStringLiteral("张三")));

    ASSERT_TRUE(RoadDesign(program, [](TFrmDesign *designer) { EditAndClose(designer, QMessageBox::Yes); }));
    const QString after = FillAndPrint(program, {QStringLiteral("张三")});
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(PdfText(after).simplified(), QStringLiteral("张三"));
    const QRectF first = PdfWordBox(before, QStringLiteral("张三"));
    const QRectF moved = PdfWordBox(after, QStringLiteral("张三"));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(moved.isNull());
    // 3 pixels at 96 per inch are 2.25 points; the text is 20 points high instead of 9.
    EXPECT_NEAR(moved.left() - first.left(), 2.25, 0.5);
    EXPECT_GT(moved.height(), first.height() * 1.8);
    program.Close();
}
