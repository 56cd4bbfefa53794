#pragma once
// Reads symbols back with zxing-cpp, the outside reader the encoders are checked against.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QPainter>
#include <string>

struct TDecoded {
    bool Valid = false;
    std::string Text;               // UTF-8
    std::string Bytes;              // the raw content bytes
    ZXing::BarcodeFormat Format = ZXing::BarcodeFormat::None;
    std::string SymbologyIdentifier;
};

// The image on a white margin of `margin` pixels, as a grey-scale buffer for the reader.
inline QImage WithMargin(const QImage &image, int margin)
{
    QImage padded(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_Grayscale8);
    padded.fill(Qt::white);
    QPainter painter(&padded);
    painter.drawImage(margin, margin, image);
    return padded;
}

inline TDecoded ReadSymbol(const QImage &image, const ZXing::DecodeHints &hints)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    TDecoded decoded;
    decoded.Valid = result.isValid();
    if (decoded.Valid) {
        decoded.Text = result.text();
        decoded.Bytes.assign(result.bytes().begin(), result.bytes().end());
        decoded.Format = result.format();
        decoded.SymbologyIdentifier = result.symbologyIdentifier();
    }
    return decoded;
}
