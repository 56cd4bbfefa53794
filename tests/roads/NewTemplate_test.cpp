#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "Main.h"
#include "QELVPInspector.h"
#include "RoadSteps.h"

#include <QRegularExpression>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

// 231 x 127 mm, the dialog's own size, at 96 pixels per inch.
const QSize TemplatePixels(873, 480);

} // namespace

// First start on an empty library: a category, a template without a background picture (the
// template's size on white, in the main window and the designer), five controls from the palette
// placed with the mouse, one moved, data typed into the inspector, saved; the main window prints
// what the user typed, and the PDF holds the texts and symbols that decode to them.
TEST(Roads, TemplateWithoutPictureIsDesignedAndPrinted)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("顺丰运单")));
    TEditPanels *page = program.Window()->CurrentPage;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->DesignPanel->size(), TemplatePixels) << "the main window's page";

    ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) {
        QWidget *area = designer->DesignScrollBox->widget();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->size(), TemplatePixels);
        EXPECT_EQ(area->grab().toImage().pixelColor(area->width() - 5, area->height() - 5), QColor(Qt::white));
        QWidget *edit = RoadAddControl(designer, QStringLiteral("编辑框"), QPoint(40, 40));
        ASSERT_NE(edit, nullptr);
        QWidget *label = RoadAddControl(designer, QStringLiteral("标签"), QPoint(40, 120));
        ASSERT_NE(label, nullptr);
        QWidget *barcode = RoadAddControl(designer, QStringLiteral("1维条码"), QPoint(400, 60));
        ASSERT_NE(barcode, nullptr);
        QWidget *qr = RoadAddControl(designer, QStringLiteral("2维条码"), QPoint(400, 250));
        ASSERT_NE(qr, nullptr);
        QWidget *date = RoadAddControl(designer, QStringLiteral("日期"), QPoint(40, 400));
        ASSERT_NE(date, nullptr);
        // The label moved with the mouse; the barcode made larger by its corner handle.
        const QPoint labelAt = label->pos();
        ASSERT_TRUE(DragInside(label, QPoint(10, 10), QPoint(70, 40)));
        EXPECT_NE(label->pos(), labelAt) << "the label did not move";
        ASSERT_TRUE(ClickWidget(barcode));
        const QSize barcodeSize = barcode->size();
        const QPoint corner(barcode->width() - 1, barcode->height() - 1);
        // Its grip straddles the corner and lies over it, so the press goes to the window's point.
        const QPoint grip = barcode->mapTo(designer, corner);
        ASSERT_TRUE(DragAt(designer, grip, grip + QPoint(60, 40)));
        EXPECT_EQ(barcode->size(), barcodeSize + QSize(60, 40)) << "the corner handle did not resize";
        // The barcode and the QR code take their data in the inspector.
        ASSERT_TRUE(RoadSetProperty(designer, QStringLiteral("BarCodeText"), QStringLiteral("6901234567892")));
        EXPECT_EQ(designer->Inspector1->ItemDisplayText("BarCodeText"), QStringLiteral("6901234567892"));
        ASSERT_TRUE(ClickWidget(qr));
        ASSERT_TRUE(RoadSetProperty(designer, QStringLiteral("QRText"), QStringLiteral("SF1234567890")));
        ASSERT_TRUE(ClickWidget(label));
        ASSERT_TRUE(RoadSetProperty(designer, QStringLiteral("LableCaption"), QStringLiteral("寄件人")));
        EXPECT_EQ(designer->Inspector1->ItemDisplayText("LableCaption"), QStringLiteral("寄件人"));
        auto saved = AnswerNextBox(QMessageBox::Ok);
        ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
    }));

    // The main window shows the saved page; the user types the recipient and prints.
    TFrmMain *window = program.Window();
    ASSERT_NE(window->CurrentPage, nullptr);
    EXPECT_EQ(window->CurrentPage->DesignPanel->size(), TemplatePixels);
    const QList<QWidget *> fields = RoadPageEdits(program);
    ASSERT_EQ(fields.size(), 1);
    ASSERT_TRUE(TypeInto(fields.first(), QStringLiteral("张三 北京市朝阳区")));
    const QString pdf = RoadPrintToPdf(program);
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("张三 北京市朝阳区"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("寄件人"))) << text.toStdString();
    // The date control prints today by the pinned clock: the year, then month and day in two digits.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("2026\\s+03\\s+31")))) << text.toStdString();
    // Automatic paper feed is off in fresh settings: the printer's own paper, A4.
    const QSizeF paper = PdfPageSizeMm(pdf);
    EXPECT_NEAR(paper.width(), 210, 1);
    EXPECT_NEAR(paper.height(), 297, 1);
    QStringList symbols;
    for (const TDecoded &symbol : ReadSymbols(PdfPage(pdf, 1, 300)))
        symbols << QString::fromStdString(symbol.Text);
    symbols.sort();
    EXPECT_EQ(symbols, QStringList({QStringLiteral("6901234567892"), QStringLiteral("SF1234567890")}));
    program.Close();
}
