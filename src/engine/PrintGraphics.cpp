#include "PrintGraphics.h"

#include <QBuffer>

namespace {
QImage Decode(const QByteArray &bytes, const char *format)
{
    QImage image;
    if (!bytes.isEmpty())
        image.loadFromData(bytes, format);
    return image;
}

QByteArray Encode(const QImage &image, const char *format, int quality)
{
    if (image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}
} // namespace

bool JpegImage::LoadFromBytes(const QByteArray &bytes)
{
    QImage image = Decode(bytes, "JPEG");
    if (image.isNull())
        return false;
    FImage = std::move(image);
    FBytes = bytes;
    return true;
}

QByteArray JpegImage::SaveToBytes() const
{
    return FBytes.isEmpty() ? Encode(FImage, "JPEG", FQuality) : FBytes;
}

void JpegImage::Assign(const QImage &image)
{
    FImage = image;
    FBytes.clear();
}

bool BitmapImage::LoadFromBytes(const QByteArray &bytes)
{
    QImage image = Decode(bytes, "BMP");
    if (image.isNull())
        return false;
    FImage = std::move(image);
    return true;
}

QByteArray BitmapImage::SaveToBytes() const
{
    return Encode(FImage, "BMP", -1);
}
