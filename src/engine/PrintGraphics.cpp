#include "PrintGraphics.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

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
// Whether a bitmap file holds the rows its header declares (the last row's padding may be
// missing). Qt's reader draws a file that ends early as blank rows, so a few bytes would make a
// picture of any size: such a file is damaged. Compressed bitmaps and headers Qt would refuse anyway
// are left to the reader.
bool BitmapRowsPresent(const QByteArray &bytes)
{
    constexpr int FileHeader = 14;
    if (bytes.size() < FileHeader + 16)
        return true;
    const auto word = [&bytes](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto dword = [&bytes](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    const quint32 pixelsAt = dword(10);
    const quint32 infoSize = dword(FileHeader);
    qint64 width = 0, height = 0, bitsPerPixel = 0;
    if (infoSize == 12) {
        width = word(18);
        height = word(20);
        bitsPerPixel = word(24);
    } else if (infoSize >= 40 && bytes.size() >= FileHeader + 40) {
        width = qint32(dword(18));
        height = qAbs(qint64(qint32(dword(22))));
        bitsPerPixel = word(28);
        const quint32 compression = dword(30);
        if (compression != 0 && compression != 3)   // uncompressed, or bit fields
            return true;
    } else {
        return true;
    }
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 32)
        return true;
    const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const qint64 lastRow = (width * bitsPerPixel + 7) / 8;
    // Compared by division: the declared rows' bytes may pass any integer.
    const qint64 room = qint64(bytes.size()) - qint64(pixelsAt) - lastRow;
    return room >= 0 && height - 1 <= room / rowBytes;
}
// Whether a JPEG file is long enough for the picture its frame header declares. A Huffman-coded
// scan spends at least one bit on every 8 x 8 block of a component (its DC difference), and some
// component has at least a sixteenth of the picture's blocks (sampling factors go up to 4 by 4). A
// file of fewer bits than that ends before its picture: the decoder draws the missing part grey, so
// a few hundred bytes would make a picture of millions of pixels (465 bytes declaring 496 x 64,784
// took 8 s to print). Such a file is damaged. Arithmetic-coded files may hold a plain picture in
// fewer bits, and files whose frame header this walk does not find are left to the reader.
bool JpegLongEnoughForPicture(const QByteArray &bytes, const QSize &declared)
{
    const auto byteAt = [&bytes](qsizetype at) { return uchar(bytes[at]); };
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (byteAt(at) != 0xFF) {
            ++at;
            continue;
        }
        const uchar marker = byteAt(at + 1);
        if (marker == 0xFF || marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return true;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (marker >= 0xC9)
                return true;
            const qint64 blocks = qint64((declared.width() + 7) / 8) * ((declared.height() + 7) / 8);
            return qint64(bytes.size()) * 8 * 16 >= blocks;
        }
        at += 2 + ((qsizetype(byteAt(at + 2)) << 8) | byteAt(at + 3));
    }
    return true;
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
    if (size.isEmpty() || !JpegLongEnoughForPicture(bytes, size))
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
    if (!BitmapRowsPresent(bytes))
        return false;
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
