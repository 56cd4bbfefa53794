/*
 * Prints a QR code, a Code 128 bar code and JPEG photos through the Qt printer into a PDF, then
 * inspects that file from outside: pdfimages lists the embedded images and the rendered page is
 * read back with ZXing. Print turns each list of print items into a package and renders it on its
 * own page. SymbolsAndPhoto builds the two symbol controls and moves their items, with a photo
 * item, to fixed rectangles. The tests check how each picture is stored, that both symbols still
 * decode, that a repeated photo is written once and that an oversized bitmap item keeps the file
 * small.
 */
#include "ControlsFixture.h"
#include "OutsideReaders.h"

#include "Base64.h"
#include "PQelvBarCode.h"
#include "PQrCode.h"
#include "PictureTexts.h"
#include "PrintItem.h"
#include "PrintRender.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString QrText = QStringLiteral("运单 SF1234567890");
const QString BarcodeText = QStringLiteral("SF1234567890");

// One row of the pdfimages listing: page number, pixel width and height, bits per component,
// encoding name and object number.
struct TPdfImage {
    int Page = 0;
    int Width = 0;
    int Height = 0;
    int BitsPerComponent = 0;
    QString Encoding;
    int Object = 0;
};

// The images of a PDF as poppler's pdfimages lists them.
QList<TPdfImage> PdfImages(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    process.waitForFinished(30000);
    QList<TPdfImage> images;
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The first two lines of the listing are headers; rows with fewer than twelve fields are
    // skipped, and fields 0, 3, 4, 7, 8 and 10 fill the struct in order.
    for (const QString &line : lines.mid(2)) {
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        if (cells.size() < 12)
            continue;
        images << TPdfImage{cells[0].toInt(), cells[3].toInt(), cells[4].toInt(), cells[7].toInt(), cells[8],
                            cells[10].toInt()};
    }
    return images;
}

// A 400 by 300 gradient whose blue channel shifts with shade, so two shades give two different
// photos; it is saved as JPEG at quality 90 and returned as the text EncodeStreamEx makes from
// those bytes.
QString PhotoText(int shade = 0)
{
    QImage photo(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 400, y * 255 / 300, (x + y + shade) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 90);
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&input);
}

PrintItem PhotoItem(const QString &photo, const TRect &rect)
{
    PrintItem item = PrintItem::Allocate();
    item.SetHeaderMarks();
    item.SetKind(pikJpeg);
    item.SetRect(rect);
    item.SetStretch(true);
    SetPrintItemText(item, photo);
    return item;
}

class PdfSymbols : public ControlsFixture {
protected:
    // The pages drawn through the Qt printer device writing a PDF at 600 dpi.
    void Print(const QList<QList<PrintItem>> &pages)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PdfFile);
        printer.setFullPage(true);
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QSizeF(230, 127), QPageSize::Millimeter));
        QPainter painter(&printer);
        for (int index = 0; index < pages.size(); ++index) {
            // Only pages after the first start with newPage, since a call before the first page
            // would leave it blank.
            if (index > 0)
                printer.newPage();
            RenderPrintPackage(BuildPrintPackage(pages[index]), &painter, 0, 0, rlAll);
        }
    }

    QList<PrintItem> SymbolsAndPhoto(const QString &photo)
    {
        auto *qr = Make<TQELVQRCode>("TQELVQRCode");
        qr->setGeometry(10, 10, 92, 92);
        SetPublishedValue(qr->GetDesign()->GetDesignInstance(), "QRText", QrText);
        PrintItem qrItem = qr->GetPrintData()->GetPrintItem(0);
        // The item rectangles are set after the items are taken, so the printed place and size do
        // not depend on the widget geometry.
        qrItem.SetRect({300, 300, 1100, 1100});

        auto *barcode = Make<TQelv1dCode>("TQelv1dCode");
        barcode->CodeType = bcCode128B;
        barcode->SetText(BarcodeText.toLatin1());
        barcode->setGeometry(10, 200, barcode->DataWidth() * 2, 80);
        PrintItem barcodeItem = barcode->GetPrintData()->GetPrintItem(0);
        // The printed width is a whole multiple of DataWidth, as the widget's width is twice it.
        barcodeItem.SetRect({1500, 300, 1500 + barcode->DataWidth() * 14, 900});
        return {qrItem, barcodeItem, PhotoItem(photo, {300, 1500, 1900, 2700})};
    }

    // Temp is declared before PdfFile so it is built first; PdfFile's initializer asks it for a
    // path.
    QTemporaryDir Temp;
    QString PdfFile = Temp.filePath(QStringLiteral("page.pdf"));
};

TEST_F(PdfSymbols, SymbolsStayLosslessAndDecodeFromThePdf)
{
    const QString photo = PhotoText();
    Print({SymbolsAndPhoto(photo)});
    const QList<TPdfImage> images = PdfImages(PdfFile);
    int jpegs = 0;
    for (const TPdfImage &image : images) {
        // Only the photo may be a JPEG, at its own 400 by 300; any other image must be stored
        // without loss at one bit per component.
        if (image.Encoding == QLatin1String("jpeg")) {
            ++jpegs;
            EXPECT_EQ(QSize(image.Width, image.Height), QSize(400, 300)) << "only the photo may be a JPEG";
        } else {
            EXPECT_TRUE(image.Encoding == QLatin1String("image") || image.Encoding == QLatin1String("flate"))
                << "the QR code is stored without loss, not as " << image.Encoding.toStdString();
            EXPECT_EQ(image.BitsPerComponent, 1) << "the QR code keeps one bit per pixel";
        }
    }
    EXPECT_EQ(jpegs, 1);
    // Two images in all, the photo and the QR code, since the Code 128 is drawn as bars.
    EXPECT_EQ(images.size(), 2) << "the Code 128 is drawn as bars, not as a picture";

    const QImage page = PdfPage(PdfFile, 1, 300);
    ASSERT_FALSE(page.isNull());
    ZXing::DecodeHints qrHints;
    qrHints.setFormats(ZXing::BarcodeFormat::QRCode);
    QString read = QString::fromStdString(ReadSymbol(page, qrHints).Text);
    // A leading byte-order mark from the decoder is dropped before comparing.
    if (read.startsWith(QChar(0xFEFF)))
        read.remove(0, 1);
    EXPECT_EQ(read, QrText);
    ZXing::DecodeHints barHints;
    barHints.setFormats(ZXing::BarcodeFormat::Code128);
    EXPECT_EQ(QString::fromStdString(ReadSymbol(page, barHints).Text), BarcodeText);
}

TEST_F(PdfSymbols, PhotoOnEveryPageIsStoredOnce)
{
    const QString photo = PhotoText();
    const QString other = PhotoText(128);
    // Three pages: the photo, the same photo elsewhere, then the same photo beside a second one.
    Print({{PhotoItem(photo, {100, 100, 900, 700})}, {PhotoItem(photo, {500, 500, 1300, 1100})},
           {PhotoItem(photo, {100, 100, 900, 700}), PhotoItem(other, {1000, 100, 1800, 700})}});
    QSet<int> objects;
    int pages = 0;
    for (const TPdfImage &image : PdfImages(PdfFile)) {
        objects << image.Object;
        pages = qMax(pages, image.Page);
    }
    EXPECT_EQ(pages, 3);
    // The third page reuses the first photo's object, so only the changed photo adds a second one.
    EXPECT_EQ(objects.size(), 2) << "one object for the repeated photo, one for the changed one";
}

} // namespace

namespace {
// A damaged item stretching a bitmap over billions of pixels: the PDF gets the visible part only.
TEST_F(PdfSymbols, HugeStretchedBitmapDrawsItsVisiblePart)
{
    // A 2 by 2 bitmap with red, green, blue and black quarters; the top-right pixel is green.
    QImage quarters(2, 2, QImage::Format_RGB32);
    quarters.setPixel(0, 0, qRgb(255, 0, 0));
    quarters.setPixel(1, 0, qRgb(0, 255, 0));
    quarters.setPixel(0, 1, qRgb(0, 0, 255));
    quarters.setPixel(1, 1, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    quarters.save(&buffer, "BMP");
    PrintItem item = PrintItem::Allocate();
    item.SetHeaderMarks();
    item.SetKind(pikBitmapOrLine);
    // Stretched over x from -2000000000 to 2000000000 and y from 0 to 2000000000, the right half
    // starts at x 0 and the top half reaches y 1000000000, so the whole page lies in the green
    // quarter.
    item.SetRect({-2000000000, 0, 2000000000, 2000000000});
    item.SetStretch(true);
    SetPrintItemText(item, BufferToBase64(bytes.constData(), bytes.size()));
    Print({{item}});
    // A small file shows only the visible part was written, not the bitmap at its stretched size.
    EXPECT_LT(QFileInfo(PdfFile).size(), 100000);
    const QImage page = PdfPage(PdfFile, 1, 30);
    ASSERT_FALSE(page.isNull());
    const auto green = [](QRgb pixel) { return qRed(pixel) < 16 && qGreen(pixel) > 240 && qBlue(pixel) < 16; };
    // The centre and two corners all read green, as the page sits inside that one quarter.
    EXPECT_TRUE(green(page.pixel(page.width() / 2, page.height() / 2))) << "the top-right quarter";
    EXPECT_TRUE(green(page.pixel(2, page.height() - 3)));
    EXPECT_TRUE(green(page.pixel(page.width() - 3, 2)));
}
} // namespace
