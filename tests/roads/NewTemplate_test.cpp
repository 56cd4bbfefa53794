#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FileLog.h"
#include "Main.h"
#include "QELVPInspector.h"
#include "RoadSteps.h"

#include "CodePage.h"
#include "DamagedPictures.h"
#include "OutsideReaders.h"
#include "PictureFile.h"
#include "ProcessorTimes.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <time.h>

namespace {

// 231 x 127 mm, the dialog's own size, at 96 pixels per inch.
const QSize TemplatePixels(873, 480);

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The lines of the error logs the program's log writer keeps, once it has written what it holds.
QStringList ErrorLogLines()
{
    TLog *log = StartLogWriter();
    log->Flush();
    QStringList lines;
    QDirIterator files(log->Dir(), {QStringLiteral("*_Error.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            lines << FromCodePage(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return lines;
}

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

// "新建模版" with a picture and "自动缩小图片到合适的大小" ticked reads the picture with the program's
// own reader, as "更换背景图片" in the designer does. Pictures whose data cannot hold what they
// declare (a JPEG declaring 496 x 64,784 pixels in 465 bytes, the same marked arithmetic-coded, the
// same behind stray bytes and a hidden frame of 496 x 16 its data would hold, a 121-byte RLE4 bitmap
// that only ends its bitmap) are refused at once, in little time and memory:
// a box names the file, the error log tells it, and the template is made without a picture; the
// database holds no picture for it. A good picture is still shrunk to 900 pixels across.
TEST(Roads, NewTemplateReadsItsPictureWithTheProgramsReader)
{
    QTemporaryDir pictures;
    const QByteArray damagedJpeg = JpegDeclaringMoreThanItHolds();
    ASSERT_FALSE(damagedJpeg.isEmpty());
    const struct {
        const char *File;
        const char *Title;
        QByteArray Bytes;
    } damagedRows[] = {
        {"损坏.jpg", "损坏的运单", damagedJpeg},
        {"算术编码.jpg", "算术编码的运单", JpegRemarked(damagedJpeg, '\xC9')},
        {"藏帧.jpg", "藏帧的运单", JpegWithHiddenFrame(damagedJpeg, QSize(496, 16), 0)},
        {"游程编码.bmp", "游程编码的运单", Rle4BitmapEndingAtOnce()},
    };
    QStringList damagedFiles;
    for (const auto &row : damagedRows) {
        const QString file = pictures.filePath(QString::fromUtf8(row.File));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(row.Bytes) == row.Bytes.size()) << row.File;
        damagedFiles << file;
    }
    QImage good(1800, 1000, QImage::Format_RGB32);
    good.fill(QColor(250, 240, 220));
    const QString goodFile = pictures.filePath(QStringLiteral("运单.jpg"));
    ASSERT_TRUE(good.save(goodFile, "JPG", 90));

    TRoadProgram program;
    ASSERT_TRUE(program.Start() && RoadNewCategory(program, QStringLiteral("快递单")));
    QStringList titles;
    for (qsizetype i = 0; i < damagedFiles.size(); ++i) {
        const QString title = QString::fromUtf8(damagedRows[i].Title);
        titles << title;
        SCOPED_TRACE(damagedRows[i].File);
        ASSERT_TRUE(RoadSelectNode(program, QStringLiteral("快递单")));
        const double processorBefore = ProcessSeconds();
        const long peakBefore = PeakResidentKilobytes();
        std::unique_ptr<TModalAnswer> told;
        ASSERT_TRUE(RoadNewTemplate(program, title, damagedFiles[i], 0, 0, true, &told));
        const bool shown = told && told->Wait(QStringLiteral("the box that tells the refused picture"));
        const double processor = ProcessSeconds() - processorBefore;
        const long peakGrowth = PeakResidentKilobytes() - peakBefore;
        if (shown) {
            EXPECT_EQ(told->Title(), QStringLiteral("错误"));
            EXPECT_EQ(told->Text(), RefusedPictureText(damagedFiles[i]));
            EXPECT_TRUE(told->Text().contains(damagedFiles[i])) << told->Text().toStdString();
        }
        // Decoding the declared picture takes 32 to 128 MB and seconds; the whole road step takes far less.
        EXPECT_LT(processor, 1.5) << "processor seconds";
        EXPECT_LT(peakGrowth, 48 * 1024) << "kilobytes of peak memory added";
        ASSERT_NE(program.Window()->CurrentPage, nullptr);
        EXPECT_FALSE(program.Window()->CurrentPage->HasBackgroundPicture());
        EXPECT_EQ(program.Window()->CurrentPage->DesignPanel->size(), TemplatePixels) << "the template's own size";
    }

    ASSERT_TRUE(RoadSelectNode(program, QStringLiteral("快递单")));
    ASSERT_TRUE(RoadNewTemplate(program, QStringLiteral("运单"), goodFile, 0, 0, true));
    titles << QStringLiteral("运单");
    ASSERT_NE(program.Window()->CurrentPage, nullptr);
    EXPECT_TRUE(program.Window()->CurrentPage->HasBackgroundPicture());
    EXPECT_EQ(program.Window()->CurrentPage->DesignPanel->size(), QSize(900, 500)) << "the good picture, shrunk";
    program.Close();

    for (const QString &file : damagedFiles) {
        const QStringList told = ErrorLogLines().filter(file);
        EXPECT_EQ(told.size(), 1) << ErrorLogLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(!told.isEmpty() && told.first().contains(QStringLiteral("not a readable picture")));
    }
    // The stored templates as Firebird's own isql reads them: those made without a picture are a
    // few kilobytes, the good one holds its shrunk picture.
    const TIsqlRows rows = IsqlSelect(program.File(QStringLiteral("db/QELV_DATA3.FDB")),
                                      QStringLiteral("select TITLE, octet_length(RPDATA) as TEMPLATEBYTES, "
                                                     "(select max(octet_length(CUSTOMDATA)) from PP_CustomData c "
                                                     "where c.INNERID = i.INNERID) as SETTINGSBYTES "
                                                     "from PP_Items i order by ID"));
    ASSERT_TRUE(rows.Ok) << rows.Output.toStdString();
    ASSERT_EQ(rows.Column(QStringLiteral("TITLE")), titles);
    for (qsizetype i = 0; i < damagedFiles.size(); ++i) {
        EXPECT_LT(rows.Rows[i].value(QStringLiteral("TEMPLATEBYTES")).toLongLong(), 16 * 1024) << damagedRows[i].Title;
        EXPECT_LT(rows.Rows[i].value(QStringLiteral("SETTINGSBYTES")).toLongLong(), 16 * 1024) << damagedRows[i].Title;
    }
    EXPECT_GT(rows.Rows.last().value(QStringLiteral("TEMPLATEBYTES")).toLongLong(),
              rows.Rows.first().value(QStringLiteral("TEMPLATEBYTES")).toLongLong());
}
