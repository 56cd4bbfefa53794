#include "PrintGraphics.h"

#include <QBuffer>
#include <QImageReader>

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
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPEG");
    if (!reader.canRead())
        return false;
    QSize size = reader.size();
    if (size.isEmpty())
        return false;
    // The decoded image turns as the reader's settings say; its size must match before decoding.
    if (reader.autoTransform() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    FImage = QImage();
    FBytes = bytes;
    FPendingSize = size;
    FDecodePending = true;
    return true;
}

void JpegImage::DecodePending() const
{
    FImage = Decode(FBytes, "JPEG");
    FDecodePending = false;
}

QByteArray JpegImage::SaveToBytes() const
{
    return FBytes.isEmpty() ? Encode(FImage, "JPEG", FQuality) : FBytes;
}

void JpegImage::Assign(const QImage &image)
{
    SetImage(image);
    FBytes.clear();
}

bool BitmapImage::LoadFromBytes(const QByteArray &bytes)
{
    QImage image = Decode(bytes, "BMP");
    if (image.isNull())
        return false;
    SetImage(std::move(image));
    return true;
}

QByteArray BitmapImage::SaveToBytes() const
{
    return Encode(FImage, "BMP", -1);
}
