#include "Main.h"
#include "PrintServiceStandIns.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "RoadSteps.h"
#include "TestSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

// A print service that answers, as CUPS does, that it has no printer: "打印" lists the PDF entry and
// writes the waybill to a PDF file as on a machine without a print service, and the status bar says,
// beside the file's name, that the print service has no printer. The service was asked its printers
// once, and nothing more.
TEST(Roads, AServiceWithNoPrinterPrintsToAPdfAndSaysWhy)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    ASSERT_TRUE(RoadDesignEditBox(program));
    const QList<QWidget *> edits = RoadPageEdits(program);
    ASSERT_EQ(edits.size(), 1);
    ASSERT_TRUE(TypeInto(edits[0], QStringLiteral("张三 北京")));

    // CUPS' own word for no printer: client-error-not-found.
    TAnsweringPrintService service({IppHttpAnswer(0x0406)});
    ASSERT_TRUE(service.Listening());
    PointCupsAt(service.Socket());
    QStringList listed;
    {
        auto printer = AnswerPrinterList(&listed);
        ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")));
        ASSERT_TRUE(printer->Wait(QStringLiteral("the printer list")));
    }
    EXPECT_EQ(listed, QStringList{PdfPrinterName});
    ASSERT_EQ(WaitForNewPdfs(program, {}).size(), 1);
    const QString file = program.NewestPdf();
    EXPECT_EQ(PdfText(file).simplified(), QStringLiteral("张三 北京"));
    const QString status = program.Window()->HintLabel->text();
    EXPECT_TRUE(status.startsWith(PdfJobNoticePrefix + file)) << status.toStdString();
    EXPECT_TRUE(status.contains(NoPrinterOnServiceText)) << status.toStdString();
    EXPECT_EQ(service.Requests(), 1);
    UseNoPrinter();
}
