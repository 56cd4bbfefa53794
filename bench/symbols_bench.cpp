// Times the QR encoder and the Code 128 drawing against libqrencode and zint, and checks that
// every run produced a symbol. Prints symbols per second per library and our ratio to each.
// An argument "qr" or "code128" runs that comparison only.
#include "QelvQRCode.h"
#include "Qelvbarcode.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <qrencode.h>
#include <vector>
#include <zint.h>

namespace {

// Every run must make exactly this many symbols, or the program exits.
constexpr int kTexts = 2000;
constexpr int kRepetitions = 5;
// Both QR rasters draw each module as a 4 × 4 pixel block; zint's scale below is set from this
// value.
constexpr int kPixelsPerModule = 4;

// Four kinds of text cycle by i % 4: a short number ("SF1000000000000" for i = 0), a waybill text
// ending in 25 letters, 200 repeated letters whose first five become 10000 + i, and 60 copies of
// one code point from 0x4E00 on.
QStringList QrTexts()
{
    QStringList texts;
    for (int i = 0; i < kTexts; ++i) {
        switch (i % 4) {
        case 0: texts << QStringLiteral("SF%1").arg(1000000000000LL + i * 7919LL); break;
        case 1: texts << QStringLiteral("WAYBILL-%1-ABCDEFGHIJKLMNOPQRSTUVWXY").arg(100000 + i); break;
        // Five characters are replaced by five digits (10000 + i stays five digits for i < 2000),
        // so the text stays 200 long.
        case 2: texts << QString(200, QChar(u'a' + i % 26)).replace(0, 5, QString::number(10000 + i)); break;
        default: texts << QString(60, QChar(0x4E00 + i % 2000)); break;
        }
    }
    return texts;
}

QStringList WaybillTexts()
{
    QStringList texts;
    // i = 1 gives "YT4000000104729"; every text is "YT" and 13 digits, up to 4000209353271 for i =
    // 1999.
    for (int i = 0; i < kTexts; ++i)
        texts << QStringLiteral("YT%1").arg(4000000000000LL + i * 104729LL);
    return texts;
}

// Paints a size × size module grid into an 8-bit gray image, white first and 0 for each dark
// module, so a 21-module symbol becomes 84 × 84 pixels; ours and libqrencode both go through it,
// so both pay the same raster cost.
QImage ModulesToImage(int size, const std::function<bool(int, int)> &dark)
{
    QImage image(size * kPixelsPerModule, size * kPixelsPerModule, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (dark(x, y))
                for (int dy = 0; dy < kPixelsPerModule; ++dy)
                    std::fill_n(image.scanLine(y * kPixelsPerModule + dy) + x * kPixelsPerModule, kPixelsPerModule, 0);
    return image;
}

// Median of the repetitions, in symbols per second; run returns how many symbols it made.
double SymbolsPerSecond(const std::function<int()> &run, const char *name)
{
    std::vector<double> rates;
    for (int r = 0; r < kRepetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const int made = run();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A library that dropped symbols would look faster, so a short count ends the program with
        // exit code 1.
        if (made != kTexts) {
            std::fprintf(stderr, "%s made %d of %d symbols\n", name, made, kTexts);
            std::exit(1);
        }
        rates.push_back(made / seconds);
    }
    std::sort(rates.begin(), rates.end());
    // With 5 sorted rates, index 2 is the middle one.
    const double median = rates[rates.size() / 2];
    std::printf("  %-12s %10.0f symbols/s\n", name, median);
    return median;
}

// Declared here so main can come before their definitions.
void CompareQr();
void CompareCode128();

} // namespace

int main(int argc, char **argv)
{
    // Set unconditionally, so no display is needed; the QGuiApplication comes before any QPainter
    // text drawing on the Code 128 images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!only.isEmpty() && only != QLatin1String("qr") && only != QLatin1String("code128")) {
        std::fprintf(stderr, "usage: %s [qr|code128]\n", argv[0]);
        return 2;
    }

    // No argument runs both; "qr" skips Code 128 and "code128" skips QR.
    if (only != QLatin1String("code128"))
        CompareQr();
    if (only != QLatin1String("qr"))
        CompareCode128();
    return 0;
}

namespace {

void CompareQr()
{
    const QStringList qrTexts = QrTexts();
    std::vector<std::u16string> utf16;
    std::vector<QByteArray> utf8;
    // Both encodings are made before timing: ours takes UTF-16, the two libraries take UTF-8
    // bytes.
    for (const QString &text : qrTexts) {
        utf16.push_back(text.toStdU16String());
        utf8.push_back(text.toUtf8());
    }

    std::printf("QR code, level L, %d texts, %d px per module (median of %d)\n", kTexts, kPixelsPerModule, kRepetitions);
    const double ourQr = SymbolsPerSecond([&] {
        int made = 0;
        for (const std::u16string &text : utf16) {
            const T2DBooleanArray matrix = GenerateQRMatrix(text, 0);
            const QImage image = ModulesToImage(int(matrix.size()), [&](int x, int y) { return matrix[y][x]; });
            made += image.isNull() ? 0 : 1;
        }
        return made;
    }, "ours");
    const double qrencodeQr = SymbolsPerSecond([&] {
        int made = 0;
        for (const QByteArray &bytes : utf8) {
            QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L);
            if (!code)
                continue;
            // The lowest bit of each libqrencode module byte marks it dark.
            const QImage image = ModulesToImage(code->width, [&](int x, int y) { return code->data[y * code->width + x] & 1; });
            made += image.isNull() ? 0 : 1;
            QRcode_free(code);
        }
        return made;
    }, "libqrencode");
    const double zintQr = SymbolsPerSecond([&] {
        int made = 0;
        for (const QByteArray &bytes : utf8) {
            zint_symbol *symbol = ZBarcode_Create();
            symbol->symbology = BARCODE_QRCODE;
            symbol->option_1 = 1;                   // level L
            symbol->input_mode = DATA_MODE;
            // By the Code 128 comment below, zint scale 1 gives 2 px modules, so 4 / 2.0 = 2
            // matches the 4 px of the other two rasters.
            symbol->scale = kPixelsPerModule / 2.0f;
            // Results below ZINT_ERROR are warnings and still count, as long as a bitmap was made.
            if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                           int(bytes.size()), 0) < ZINT_ERROR && symbol->bitmap)
                ++made;
            ZBarcode_Delete(symbol);
        }
        return made;
    }, "zint");
    // Both rates are symbols per second, so a ratio above 1 means ours made more symbols in the
    // same time.
    std::printf("  ratio ours/libqrencode %.2f, ours/zint %.2f\n\n", ourQr / qrencodeQr, ourQr / zintQr);
}

void CompareCode128()
{

    const QStringList waybills = WaybillTexts();
    std::printf("Code 128 B with its text line, 400 x 120, %d texts (median of %d)\n", kTexts, kRepetitions);
    const double our128 = SymbolsPerSecond([&] {
        int made = 0;
        // One barcode object serves every text, while each text gets a fresh white 400 × 120 image
        // and its own painter.
        TQelvBarcode barcode;
        barcode.CodeType = bcCode128B;
        for (const QString &text : waybills) {
            barcode.SetText(text.toLatin1());
            QImage image(400, 120, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            barcode.DrawToRect(&painter, QRect(0, 0, 400, 120), nullptr, false, true, true);
            // A symbol counts when drawing left DataHeight above 0.
            made += barcode.DataHeight > 0 ? 1 : 0;
        }
        return made;
    }, "ours");
    int zintWidth = 0;
    int zintHeight = 0;
    const double zint128 = SymbolsPerSecond([&] {
        int made = 0;
        for (const QString &text : waybills) {
            const QByteArray bytes = text.toLatin1();
            zint_symbol *symbol = ZBarcode_Create();
            symbol->symbology = BARCODE_CODE128;
            // 2 px modules; quiet zones and bar height chosen so that zint's bitmap is 398 x 120,
            // the size of our image, and both sides allocate and fill a like amount per symbol.
            symbol->height = 52;
            symbol->whitespace_width = 27;
            symbol->scale = 1.0f;
            if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                           int(bytes.size()), 0) < ZINT_ERROR && symbol->bitmap) {
                ++made;
                // The size of the last symbol zint made, printed beside ours to show the two sides
                // drew comparable images.
                zintWidth = symbol->bitmap_width;
                zintHeight = symbol->bitmap_height;
            }
            ZBarcode_Delete(symbol);
        }
        return made;
    }, "zint");
    std::printf("  zint bitmap %d x %d, 24-bit; ours 400 x 120, 32-bit\n", zintWidth, zintHeight);
    std::printf("  ratio ours/zint %.2f\n", our128 / zint128);
}

} // namespace
