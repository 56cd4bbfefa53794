#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "Main.h"
#include "PEdit.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"

#include <QAbstractItemView>
#include <QApplication>
#include <gtest/gtest.h>

// With no printer installed: "打印" writes a PDF and the status bar names it; the history window
// ("查询统计") lists the row with its template and its "打印" reprints it to a second PDF with the
// same text; "重复打印" reprints the last job to a third.
TEST(Roads, PrintThenReprintFromHistoryAndRepeat)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    ASSERT_TRUE(RoadDesignEditBox(program));
    const QList<QWidget *> edits = RoadPageEdits(program);
    ASSERT_EQ(edits.size(), 1);
    ASSERT_TRUE(TypeInto(edits[0], QStringLiteral("张三 北京")));

    QStringList listed;
    {
        auto printer = AnswerPrinterList(&listed);
        ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")));
        ASSERT_TRUE(printer->Wait(QStringLiteral("the printer list")));
    }
    EXPECT_EQ(listed, QStringList{PdfPrinterName});
    ASSERT_EQ(WaitForNewPdfs(program, {}).size(), 1);
    const QString first = program.NewestPdf();
    EXPECT_EQ(PdfText(first).simplified(), QStringLiteral("张三 北京"));
    EXPECT_EQ(program.Window()->HintLabel->text(), PdfJobNoticePrefix + first);

    // The history window: the row is there with its template; its "打印" reprints it.
    listed.clear();
    QStringList rowTexts;
    {
        std::unique_ptr<TModalAnswer> printer;
        std::unique_ptr<TModalAnswer> question;
        auto history = AnswerNextModal([&](QWidget *window) {
            for (auto *view : window->findChildren<QAbstractItemView *>()) {
                if (!view->isVisible() || !view->model())
                    continue;
                for (int column = 0; column < view->model()->columnCount(); ++column)
                    rowTexts << view->model()->index(0, column).data().toString();
            }
            printer = AnswerPrinterList(&listed);
            question = AnswerNextBox(QMessageBox::Yes);
            ASSERT_TRUE(ClickCaption(window, QStringLiteral("打印")));
            ASSERT_TRUE(question->Wait(QStringLiteral("the reprint question")));
            ASSERT_TRUE(printer->Wait(QStringLiteral("the printer list")));
            window->close();
        });
        ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("查询统计"), QStringLiteral("历史记录查询统计")));
        ASSERT_TRUE(history->Wait(QStringLiteral("the history window")));
    }
    EXPECT_TRUE(rowTexts.contains(QStringLiteral("中通运单"))) << rowTexts.join('|').toStdString();
    EXPECT_EQ(listed, QStringList{PdfPrinterName});
    ASSERT_EQ(program.PdfFiles().size(), 2);
    const QString second = program.NewestPdf();
    EXPECT_NE(second, first);
    EXPECT_EQ(PdfText(second).simplified(), QStringLiteral("张三 北京"));

    // "重复打印" prints the last job once on the default printer, the PDF entry here.
    const QStringList before = program.PdfFiles();
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("重复打印")));
    const QStringList third = WaitForNewPdfs(program, before);
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(PdfText(program.File("print/" + third.first())).simplified(), QStringLiteral("张三 北京"));
    program.Close();
}
