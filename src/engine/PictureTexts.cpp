/*
 * Converts pictures and raw memory blocks to and from base64 texts through EncodeStreamEx and
 * DecodeBytesEx. Decoding swallows every exception, leaving the graphic untouched or the block
 * empty.
 */
#include "PictureTexts.h"

#include "Base64.h"
#include "CodePage.h"
#include "PrintGraphics.h"

#include <QBuffer>

namespace {

// The bytes are taken by value, so the read-only buffer wraps this function's own array for as
// long as the encoder reads it.
QString EncodeBytes(QByteArray bytes)
{
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&stream);
}


} // namespace

QString JpegToBase64(const TGraphic *graphic)
{
    if (!graphic)
        return QString();
    // A JPEG is encoded from the bytes it saves, not compressed again; only other graphics are
    // first copied into a quality-100 JPEG.
    if (auto *jpeg = dynamic_cast<const JpegImage *>(graphic))
        return EncodeBytes(jpeg->SaveToBytes());
    JpegImage copy;
    copy.SetQuality(100);
    copy.Assign(graphic->Image());
    return EncodeBytes(copy.SaveToBytes());
}

QString BitmapToBase64(const TGraphic *graphic)
{
    auto *bitmap = dynamic_cast<const BitmapImage *>(graphic);
    return bitmap ? EncodeBytes(bitmap->SaveToBytes()) : QString();
}

void SetBase64ToImg(TGraphic *graphic, const QString &text)
{
    if (!graphic)
        return;
    try {
        const QByteArray bytes = DecodeBytesEx(text);
        // Fewer than 8 decoded bytes are ignored, and the graphic keeps what it had.
        if (bytes.size() >= 8)
            graphic->LoadFromBytes(bytes);
    } catch (...) {
    }
}

QString BufferToBase64(const void *block, qint64 length)
{
    if (!block || length <= 0)
        return QString();
    return EncodeBytes(QByteArray(static_cast<const char *>(block), length));
}

void Base64ToBuffer(const QString &text, QByteArray &block, qint64 &size)
{
    block = QByteArray();
    size = 0;
    // An exception from decoding restores the null block and size 0 set above, so the caller never
    // sees a partial result.
    try {
        const QByteArray bytes = DecodeBytesEx(text);
        size = bytes.size();
        if (size > 0)
            block = bytes;
    } catch (...) {
        block = QByteArray();
        size = 0;
    }
}
