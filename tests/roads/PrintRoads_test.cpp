#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "Main.h"
#include "PEdit.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// A plain picture for "新建模版": the template takes its size from it.
QString WritePicture(TRoadProgram &program)
{
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QString file = program.File(QStringLiteral("背景.jpg"));
    EXPECT_TRUE(picture.save(file, "JPG"));
    return file;
}

// A category and a template with one edit box, designed with the mouse, shown in the main window.
bool RoadTemplateWithEditBox(TRoadProgram &program)
{
    const QString picture = WritePicture(program);
    if (!RoadNewCategory(program, QStringLiteral("快递单")) || !RoadSelectNode(program, QStringLiteral("快递单"))
        || !RoadNewTemplate(program, QStringLiteral("中通运单"), picture))
        return false;
    return RoadDesign(program, [](TFrmDesign *designer) {
        if (!ClickCaption(designer, QStringLiteral("编辑框")) || !ClickWidget(designer->DesignScrollBox->widget(), QPoint(60, 80)))
            return;
        auto saved = AnswerNextBox(QStringLiteral("确定"));
        ClickCaption(designer, QStringLiteral("保存模板"));
    });
}

// The visible text fields of the main window's page.
QList<QWidget *> PageEdits()
{
    QList<QWidget *> edits;
    for (const QPointer<QWidget> &control : ControlList())
        if (auto *edit = qobject_cast<TPCostomEdit *>(control.data()); edit && edit->isVisible() && edit->width() > 0)
            edits << edit;
    return edits;
}

QStringList PdfFiles(TRoadProgram &program)
{
    return QDir(program.File(QStringLiteral("print"))).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

} // namespace

// With no printer installed: "打印" writes a PDF and the status bar names it; the history window
// ("查询统计") lists the row with its template and its "打印" reprints it to a second PDF with the
// same text; "重复打印" reprints the last job to a third.
TEST(Roads, PrintThenReprintFromHistoryAndRepeat)
{
    TRoadProgram program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(RoadTemplateWithEditBox(program));
    // The page is loaded again after the designer closes; a busy machine may take a moment.
    QList<QWidget *> edits = PageEdits();
    for (int wait = 0; edits.isEmpty() && wait < 40; ++wait) {
        Settle(50);
        edits = PageEdits();
    }
    ASSERT_EQ(edits.size(), 1);
    // The offscreen platform has no window manager to hand the activation back to the main window
    // when the designer closes, as a desktop does.
    program.Window()->activateWindow();
    Settle();
    ASSERT_TRUE(TypeInto(edits[0], QStringLiteral("张三 北京")));

    QStringList listed;
    {
        auto printer = AnswerPrinterList(listed, PdfPrinterName);
        ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")));
        Settle(50);
        ASSERT_TRUE(printer->Answered());
    }
    EXPECT_EQ(listed, QStringList{PdfPrinterName});
    ASSERT_EQ(PdfFiles(program).size(), 1);
    const QString first = program.NewestPdf();
    EXPECT_TRUE(PdfText(first).contains(QStringLiteral("张三 北京"))) << PdfText(first).toStdString();
    EXPECT_EQ(program.Window()->HintLabel->text(), PdfJobNoticePrefix + first);

    // The history window: the row is there with its template; its "打印" reprints it.
    listed.clear();
    QStringList rowTexts;
    bool goOn = false;
    QStringList buttons;
    {
        std::unique_ptr<TModalAnswer> printer;
        std::unique_ptr<TModalAnswer> question;
        auto history = AnswerNextModal([&](QWidget *window) {
            Settle(50);
            for (auto *view : window->findChildren<QAbstractItemView *>()) {
                if (!view->isVisible() || !view->model())
                    continue;
                for (int column = 0; column < view->model()->columnCount(); ++column)
                    rowTexts << view->model()->index(0, column).data().toString();
            }
            printer = AnswerPrinterList(listed, PdfPrinterName);
            // The question's standard buttons speak Chinese, as its text expects.
            question = AnswerNextModal([&buttons](QWidget *box) {
                for (const QAbstractButton *button : box->findChildren<QAbstractButton *>())
                    if (button->isVisible())
                        buttons << VisibleCaption(button);
                ClickCaption(box, QStringLiteral("是(Y)"));
            });
            ClickCaption(window, QStringLiteral("打印"));
            Settle(50);
            goOn = question->Answered();
            window->close();
        });
        ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("查询统计"), QStringLiteral("历史记录查询统计")));
        Settle(50);
        ASSERT_TRUE(history->Answered());
    }
    EXPECT_TRUE(rowTexts.contains(QStringLiteral("中通运单"))) << rowTexts.join('|').toStdString();
    EXPECT_EQ(listed, QStringList{PdfPrinterName});
    EXPECT_TRUE(goOn);
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("否(N)"), QStringLiteral("是(Y)")}));
    ASSERT_EQ(PdfFiles(program).size(), 2);
    const QString second = program.NewestPdf();
    EXPECT_NE(second, first);
    EXPECT_TRUE(PdfText(second).contains(QStringLiteral("张三 北京"))) << PdfText(second).toStdString();

    // "重复打印" prints the last job once on the default printer, the PDF entry here.
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("重复打印")));
    Settle(50);
    ASSERT_EQ(PdfFiles(program).size(), 3);
    const QString third = program.NewestPdf();
    EXPECT_TRUE(PdfText(third).contains(QStringLiteral("张三 北京"))) << PdfText(third).toStdString();
    program.Close();
}
