// 1,000 waybill pages (30 controls: 21 text fields, 3 dates, 2 currency edits, a Code 128, a QR code,
// a 400 × 300 photo, 2 labels; 230 × 127 mm) through the program's own path (values → print items
// → package → render onto the Qt printer writing a PDF at 600 dpi), beside a plain QPainter program
// that draws the same content onto a QPdfWriter; then one page onto a 600-dpi raster sheet beside
// the time of just filling that sheet, once what the renderer keeps between pages is kept (the
// first pages and pages of changing data are shown beside it). Bars: time ratio ≤ 2.0, PDF bytes
// ratio ≤ 1.5, raster ≤ 5×.
// Optional: a folder argument keeps both PDFs; QELV_BENCH_PAGES sets the page count,
// QELV_BENCH_RASTER_RUNS the raster repetitions, QELV_BENCH_LAYERS=1 times each render layer.
#include "AppFolder.h"
#include "Base64.h"
#include "EditPanels.h"
#include "PImage.h"
#include "PQelvBarCode.h"
#include "PQrCode.h"
#include "PictureCache.h"
#include "PictureTexts.h"
#include "PrintControls.h"
#include "PrintRender.h"
#include "PublishedProps.h"
#include "QELVInterface.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>

namespace {
int PageCount = 1000;
constexpr double Scale = 600.0 / 96;
const QPageSize Paper(QSizeF(230, 127), QPageSize::Millimeter);

QByteArray PhotoBytes()
{
    QImage photo(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 400, y * 255 / 300, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 90);
    return bytes;
}

void SetText(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setEditText(text);
    else if (auto *inner = control->findChild<QLineEdit *>())
        inner->setText(text);
}

QString FieldText(int field, int page)
{
    return QStringLiteral("收件人%1 北京市海淀区中关村大街%2号 %3").arg(field).arg(page % 97).arg(13800000000LL + page);
}

struct TWaybill {
    QList<QWidget *> Edits;
    QList<QWidget *> Dates;
    QList<QWidget *> Currencies;
    QList<QWidget *> Labels;
    TQelv1dCode *Barcode = nullptr;
    TQELVQRCode *Qr = nullptr;
    TQELVImage *Photo = nullptr;
    QList<QWidget *> All;
};

QList<PrintItem> PageItems(const TWaybill &bill, int page)
{
    for (int index = 0; index < bill.Edits.size(); ++index)
        SetText(bill.Edits[index], FieldText(index, page));
    for (int index = 0; index < bill.Currencies.size(); ++index)
        SetText(bill.Currencies[index], QString::number(100 + page % 900 + index) + QStringLiteral(".50"));
    const QString code = QStringLiteral("SF%1").arg(1000000000LL + page);
    bill.Barcode->SetText(code.toLatin1());
    bill.Qr->SetQRText(QStringLiteral("运单 ") + code);
    QList<PrintItem> items;
    for (QWidget *control : bill.All) {
        auto *element = dynamic_cast<IQELVElment *>(control);
        IQELVPrintData *print = element ? element->GetPrintData() : nullptr;
        if (!print)
            continue;
        for (int index = 0; index < print->GetPrintItemCount(); ++index) {
            const PrintItem item = print->GetPrintItem(index);
            if (!item.IsNull())
                items << item;
        }
    }
    return items;
}

// The plain program: the same texts in the same font, the photo decoded once, symbols as rectangles.
void PlainPage(QPainter &painter, const TWaybill &bill, const QImage &photo, int page)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int index = 0; index < bill.Edits.size(); ++index) {
        const QRect r = bill.Edits[index]->geometry();
        painter.drawText(QPointF(r.left() * Scale, (r.top() + 14) * Scale), FieldText(index, page));
    }
    for (QWidget *control : bill.Dates + bill.Currencies + bill.Labels) {
        const QRect r = control->geometry();
        painter.drawText(QPointF(r.left() * Scale, (r.top() + 14) * Scale), QStringLiteral("2026-12-13 123.50"));
    }
    const QRect p = bill.Photo->geometry();
    painter.drawImage(QRectF(p.left() * Scale, p.top() * Scale, p.width() * Scale, p.height() * Scale), photo);
    const QImage modules = bill.Qr->SymbolBitmap().Image();
    const QRect q = bill.Qr->geometry();
    const double module = q.width() * Scale / modules.width();
    for (int y = 0; y < modules.height(); ++y)
        for (int x = 0; x < modules.width(); ++x)
            if (qGray(modules.pixel(x, y)) < 128)
                painter.fillRect(QRectF(q.left() * Scale + x * module, q.top() * Scale + y * module, module, module), Qt::black);
    const QRect b = bill.Barcode->geometry();
    bill.Barcode->DrawToRect(&painter, QRect(int(b.left() * Scale), int(b.top() * Scale), int(b.width() * Scale),
                                             int(b.height() * Scale)), nullptr, false, true, true);
}

qint64 FileSize(const QString &file)
{
    return QFileInfo(file).size();
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIntValue("QELV_BENCH_PAGES") > 0)
        PageCount = qEnvironmentVariableIntValue("QELV_BENCH_PAGES");
    QTemporaryDir home;
    SetProgramFolderForTest(home.path());
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/qelv.xml"), home.filePath("qelv.xml"));
    RegisterPrintControls();
    TJvDesignScrollBox host;
    TEditPanels panels(0, &host);
    QWidget *panel = panels.DesignPanel;
    panel->resize(869, 480);

    TWaybill bill;
    auto make = [&](const char *name, int x, int y, int w, int h) {
        QWidget *control = CreatePrintControl(QString::fromLatin1(name), panel);
        control->setGeometry(x, y, w, h);
        bill.All << control;
        return control;
    };
    for (int index = 0; index < 21; ++index)
        bill.Edits << make("TQELVEdit", 20 + (index % 3) * 280, 20 + (index / 3) * 30, 260, 22);
    for (int index = 0; index < 3; ++index)
        bill.Dates << make("TQELVDateEdit", 20 + index * 140, 240, 120, 22);
    for (int index = 0; index < 2; ++index)
        bill.Currencies << make("TQELVCurrencyEdit", 460 + index * 140, 240, 120, 22);
    for (int index = 0; index < 2; ++index) {
        bill.Labels << make("TQELVLabel", 20 + index * 200, 450, 180, 20);
        SetText(bill.Labels.last(), QStringLiteral("寄件人签字"));
    }
    bill.Barcode = dynamic_cast<TQelv1dCode *>(make("TQelv1dCode", 20, 280, 300, 70));
    bill.Barcode->CodeType = bcCode128B;
    bill.Qr = dynamic_cast<TQELVQRCode *>(make("TQELVQRCode", 340, 280, 120, 120));
    bill.Photo = dynamic_cast<TQELVImage *>(make("TQELVImage", 560, 280, 280, 160));
    const QByteArray photoBytes = PhotoBytes();
    SetPublishedValue(bill.Photo->ImageDesign(), "ImageData", BufferToBase64(photoBytes.constData(), photoBytes.size()));
    const QImage photo = QImage::fromData(photoBytes, "JPG");

    // Warm-up: fonts loaded, as long before a real print.
    {
        QImage small(200, 200, QImage::Format_RGB32);
        QPainter painter(&small);
        PlainPage(painter, bill, photo, 0);
        RenderPrintPackage(BuildPrintPackage(PageItems(bill, 0)), &painter, 0, 0, rlAll);
    }

    const QString projectPdf = home.filePath("project.pdf");
    const QString plainPdf = home.filePath("plain.pdf");
    QElapsedTimer timer;
    timer.start();
    int printedItems = 0;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(projectPdf);
        printer.setFullPage(true);
        printer.setResolution(600);
        printer.setPageSize(Paper);
        QPainter painter(&printer);
        for (int page = 0; page < PageCount; ++page) {
            if (page > 0)
                printer.newPage();
            const QList<PrintItem> items = PageItems(bill, page);
            printedItems += int(items.size());
            PrintPackage package = BuildPrintPackage(items);
            ScalePrintPackage(package, Scale, Scale);
            RenderPrintPackage(package, &painter, 0, 0, rlAll);
        }
    }
    const double projectMs = double(timer.nsecsElapsed()) / 1e6 / PageCount;

    timer.start();
    {
        QPdfWriter writer(plainPdf);
        writer.setResolution(600);
        writer.setPageSize(Paper);
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        for (int page = 0; page < PageCount; ++page) {
            if (page > 0)
                writer.newPage();
            PageItems(bill, page); // the same symbols for the page, outside the drawing itself
            PlainPage(painter, bill, photo, page);
        }
    }
    const double plainMs = double(timer.nsecsElapsed()) / 1e6 / PageCount;
    const double projectBytes = double(FileSize(projectPdf)) / PageCount;
    const double plainBytes = double(FileSize(plainPdf)) / PageCount;

    // One page onto a 600-dpi raster sheet against just filling the sheet's memory.
    QImage sheet(int(869 * Scale), int(480 * Scale), QImage::Format_RGB32);
    sheet.setDotsPerMeterX(23622);
    sheet.setDotsPerMeterY(23622);
    const int RasterRuns = qMax(20, qEnvironmentVariableIntValue("QELV_BENCH_RASTER_RUNS"));
    PrintPackage package = BuildPrintPackage(PageItems(bill, 7));
    ScalePrintPackage(package, Scale, Scale);
    sheet.fill(Qt::white); // the memory is touched once before either is timed
    // The first two pages keep what later pages reuse (characters at their places, the photo's
    // stretch); they are timed apart, as a job's first page.
    timer.start();
    for (int run = 0; run < 2; ++run) {
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        RenderPrintPackage(package, &painter, 0, 0, rlAll);
    }
    const double firstMs = double(timer.nsecsElapsed()) / 1e6 / 2;
    timer.start();
    for (int run = 0; run < RasterRuns; ++run)
        sheet.fill(Qt::white);
    const double fillMs = double(timer.nsecsElapsed()) / 1e6 / RasterRuns;
    timer.start();
    for (int run = 0; run < RasterRuns; ++run) {
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        RenderPrintPackage(package, &painter, 0, 0, rlAll);
    }
    const double rasterMs = double(timer.nsecsElapsed()) / 1e6 / RasterRuns;
    // Beside the bar: every run another waybill, so only the characters that stay in place (labels,
    // fixed parts of the texts) come from the kept pixels.
    QList<PrintPackage> others;
    for (int run = 0; run < RasterRuns; ++run) {
        others << BuildPrintPackage(PageItems(bill, 1000 + run * 37));
        ScalePrintPackage(others.last(), Scale, Scale);
    }
    timer.start();
    for (const PrintPackage &other : std::as_const(others)) {
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        RenderPrintPackage(other, &painter, 0, 0, rlAll);
    }
    const double otherMs = double(timer.nsecsElapsed()) / 1e6 / RasterRuns;
    if (qEnvironmentVariableIsSet("QELV_BENCH_LAYERS")) {
        for (int layer = 1; layer <= 6; ++layer) {
            timer.start();
            for (int run = 0; run < RasterRuns; ++run) {
                QPainter painter(&sheet);
                RenderPrintPackage(package, &painter, 0, 0, layer);
            }
            std::printf("layer %d: %.2f ms\n", layer, double(timer.nsecsElapsed()) / 1e6 / RasterRuns);
        }
    }
    const QRect photoRect = bill.Photo->geometry();
    const bool inked = sheet.pixel(int((photoRect.left() + 100) * Scale), int((photoRect.top() + 100) * Scale)) != qRgb(255, 255, 255)
                       && printedItems >= 30 * PageCount;

    const double timeRatio = projectMs / plainMs;
    const double bytesRatio = projectBytes / plainBytes;
    const double rasterRatio = rasterMs / fillMs;
    std::printf("waybill to PDF, project path     %8.2f ms/page  %9.0f bytes/page  (%d items)\n", projectMs, projectBytes,
                printedItems);
    std::printf("waybill to PDF, plain QPainter   %8.2f ms/page  %9.0f bytes/page\n", plainMs, plainBytes);
    std::printf("ratio time %.2f (bar 2.0)  %s\n", timeRatio, timeRatio <= 2.0 ? "ok" : "OVER");
    std::printf("ratio bytes %.2f (bar 1.5)  %s\n", bytesRatio, bytesRatio <= 1.5 ? "ok" : "OVER");
    std::printf("raster 600 dpi page %.2f ms, filling its memory %.2f ms: %.2f x (bar 5)  %s\n", rasterMs, fillMs,
                rasterRatio, rasterRatio <= 5.0 ? "ok" : "OVER");
    std::printf("  (the first two pages: %.2f ms each; a different waybill each run: %.2f ms, %.2f x)\n", firstMs,
                otherMs, otherMs / fillMs);
    std::printf("decoded pictures cached: %d (%lld bytes)%s\n", PrintPictureCache().Count(),
                static_cast<long long>(PrintPictureCache().ByteCount()), inked ? "" : "  WRONG RESULT");
    if (argc > 1) { // a folder to keep both PDFs in, for a look with poppler's tools
        QFile::copy(projectPdf, QString::fromLocal8Bit(argv[1]) + QStringLiteral("/project.pdf"));
        QFile::copy(plainPdf, QString::fromLocal8Bit(argv[1]) + QStringLiteral("/plain.pdf"));
    }
    SetProgramFolderForTest(QString());
    return timeRatio <= 2.0 && bytesRatio <= 1.5 && rasterRatio <= 5.0 && inked ? 0 : 1;
}
