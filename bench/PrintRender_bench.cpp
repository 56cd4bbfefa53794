// A waybill-like page (a background JPEG and 80 text items) onto a 600-dpi A4 page within 0.5 s;
// decoding and inflating a 1 MB history record within 50 ms.
#include "Base64.h"
#include "PrintPageHeader.h"
#include "PrintRecords.h"
#include "PrintRender.h"
#include "QelvFont.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>

namespace {
int failures = 0;

void Report(const char *what, qint64 ms, qint64 limit, bool correct)
{
    const bool fast = ms <= limit;
    std::printf("%-52s %6lld ms (bar %lld)  %s%s\n", what, static_cast<long long>(ms), static_cast<long long>(limit),
                fast ? "ok" : "TOO SLOW", correct ? "" : "  WRONG RESULT");
    if (!fast || !correct)
        ++failures;
}

PrintItem TextItem(const QString &text, const TRect &rect, int size)
{
    PrintItem item = PrintItem::Allocate();
    item.SetHeaderMarks();
    item.SetKind(pikText);
    item.SetFontName(QStringLiteral("宋体"));
    item.SetFontSize(size);
    item.SetRect(rect);
    item.SetUnrotatedRect(rect);
    SetPrintItemText(item, text);
    return item;
}

// A scanned-looking form: ruled boxes on a tinted, noisy paper, as a JPEG of 1,100 × 760 pixels.
QString BackgroundPicture()
{
    QImage form(1100, 760, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < form.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(form.scanLine(y));
        for (int x = 0; x < form.width(); ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb(231 + noise, 225 + noise, 210 + noise);
        }
    }
    QPainter painter(&form);
    painter.setPen(QPen(QColor(200, 30, 30), 2));
    for (int row = 0; row < 12; ++row)
        painter.drawRect(20, 20 + row * 60, 1060, 60);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    form.save(&buffer, "JPG", 85);
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&buffer);
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // The page as the print routine builds it: background first, then the controls' items, scaled
    // from the 96-pixel design page to the printer's 600 dpi.
    const QString background = BackgroundPicture();
    PageBackgroundResolver = [background](const QString &) { return background; };
    TFont font;
    PrintItem page = BuildPageBackgroundItem(font, 794, 1123, background);
    page.SetStretch(true);
    QList<PrintItem> items{page};
    for (int index = 0; index < 80; ++index) {
        const int column = index % 4;
        const int row = index / 4;
        const QString text = QStringLiteral("收件人%1 北京市海淀区中关村大街%2号 138%3").arg(index).arg(row).arg(10000000 + index);
        items << TextItem(text, {20 + column * 190, 30 + row * 52, 200 + column * 190, 60 + row * 52}, 9 + index % 4);
    }
    PrintPackage package = BuildPrintPackage(items);
    ScalePrintPackage(package, 600.0 / 96, 600.0 / 96);

    QImage sheet(4961, 7016, QImage::Format_RGB32);
    sheet.setDotsPerMeterX(23622);
    sheet.setDotsPerMeterY(23622);
    sheet.fill(Qt::white);
    // A warm-up run loads the fonts, as the program has done long before its first real print.
    {
        QImage small(100, 100, QImage::Format_RGB32);
        small.setDotsPerMeterY(23622);
        QPainter painter(&small);
        RenderPrintPackage(BuildPrintPackage({items[1]}), &painter, 0, 0, 0);
    }
    QElapsedTimer timer;
    timer.start();
    {
        QPainter painter(&sheet);
        RenderPrintPackage(package, &painter, 0, 0, 0);
    }
    const qint64 renderMs = timer.elapsed();
    const bool backgroundDrawn = sheet.pixel(4000, 6900) != qRgb(255, 255, 255);
    const TRect last = package.ItemHeader(80).Rect();
    bool textDrawn = false;
    for (int y = last.Top; y < last.Bottom && !textDrawn; ++y)
        for (int x = last.Left; x < last.Right && !textDrawn; ++x)
            textDrawn = qGray(sheet.pixel(x, y)) < 100;
    Report("waybill page, 80 texts + JPEG, A4 at 600 dpi", renderMs, 500, backgroundDrawn && textDrawn);

    // A history record of about 1 MB: a header and a package of text items.
    QList<PrintItem> many;
    QRandomGenerator random(3);
    qint64 size = 0;
    for (int index = 0; size < 1024 * 1024; ++index) {
        QString text;
        for (int c = 0; c < 200; ++c)
            text += QChar(0x4E00 + int(random.bounded(3000)));
        many << TextItem(text, {0, index, 100, index + 20}, 10);
        size += many.last().Length() + PrintPackage::EntrySize;
    }
    TPrintPageHeader header;
    const QByteArray record = BuildHistoryRecord(header, BuildPrintPackage(many));
    const QString stored = EncodeHistoryRecord(record, true);
    QByteArray decoded;
    timer.start();
    const bool ok = DecodeHistoryRecord(true, stored, decoded);
    const qint64 decodeMs = timer.elapsed();
    char what[80];
    std::snprintf(what, sizeof what, "decode + inflate history record of %lld bytes", static_cast<long long>(record.size()));
    Report(what, decodeMs, 50, ok && decoded == record);

    PageBackgroundResolver = nullptr;
    return failures == 0 ? 0 : 1;
}
