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
// Whether a bitmap file's pixel data can hold the picture its header declares. Qt's reader
// leaves what the data does not reach blank or unset, so a few bytes would make a picture of any
// size: such a file is damaged. Uncompressed rows (and bit fields) are all stored, the last row's
// padding may be missing. A run-length file codes at most 255 pixels in a two-byte run; its
// escapes that end a line or the bitmap or jump ahead code no pixels, so it needs two bytes for
// every 255 pixels. Encoders code every pixel, so a real file holds that; one that skips nearly all
// of its picture (121 bytes that end the bitmap at once, declaring 496 x 64,784) does not. The
// header is read as Qt reads it; compressions Qt does not decode are refused as it refuses them.
bool BitmapDataHoldsPicture(const QByteArray &bytes)
{
    constexpr qint64 FileHeader = 14;
    if (bytes.size() < FileHeader + 12)
        return false;
    const auto word = [&bytes](qint64 at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto dword = [&bytes](qint64 at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    const quint32 pixelsAt = dword(10);
    const quint32 infoSize = dword(FileHeader);
    const bool windows = infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124;
    if (windows && bytes.size() < FileHeader + 40)
        return false;
    // Any other header size Qt reads as the old one, with 16-bit sides and no compression.
    const qint64 width = windows ? qint64(qint32(dword(18))) : qint64(qint16(word(18)));
    const qint64 height = windows ? qAbs(qint64(qint32(dword(22)))) : qAbs(qint64(qint16(word(20))));
    const qint64 bitsPerPixel = windows ? word(28) : word(24);
    const quint32 compression = windows ? dword(30) : 0;
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 32)
        return false;
    // The pixels start at their offset, but never inside the headers, masks and colours Qt reads first.
    const qint64 masks = windows && infoSize < 108 && compression == 3 ? 12 : 0;
    const qint64 colours = bitsPerPixel > 8 ? 0 : (windows && dword(46) ? dword(46) : qint64(1) << bitsPerPixel);
    const qint64 tableEnd = FileHeader + infoSize + masks + colours * (infoSize == 12 ? 3 : 4);
    const qint64 data = qint64(bytes.size()) - qMax(qint64(pixelsAt), tableEnd);
    if (data <= 0)
        return false;
    // Compared by division: the declared rows' bytes may pass any integer.
    if (compression == 0 || compression == 3) {
        const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        const qint64 lastRow = (width * bitsPerPixel + 7) / 8;
        return data >= lastRow && height - 1 <= (data - lastRow) / rowBytes;
    }
    if ((compression == 1 && bitsPerPixel == 8) || (compression == 2 && bitsPerPixel == 4))
        return height <= data / 2 * 255 / width;
    return false;
}

// The next marker from `at` as libjpeg finds it, between segments and in a scan alike: a byte other
// than 0xFF is data, 0xFF bytes before another are fill, and 0xFF 0x00 is a data byte (a stuffed
// 0xFF), never a marker. Leaves `at` after the marker's code and adds the data bytes it passed to
// `dataBytes`; gives 0 when the bytes end first.
uchar NextJpegMarker(const QByteArray &bytes, qsizetype &at, qint64 &dataBytes)
{
    while (at < bytes.size()) {
        const qsizetype ff = bytes.indexOf('\xFF', at);
        if (ff < 0)
            break;
        dataBytes += ff - at;
        at = ff + 1;
        while (at < bytes.size() && uchar(bytes[at]) == 0xFF)
            ++at;
        if (at == bytes.size())
            return 0;
        const uchar code = uchar(bytes[at++]);
        if (code != 0x00)
            return code;
        ++dataBytes;
    }
    dataBytes += qMax(bytes.size() - at, qsizetype(0));
    at = bytes.size();
    return 0;
}

// The width and height of the frame a JPEG file declares when its scan data can hold that picture;
// an empty size when it cannot. Only the entropy-coded bytes after each scan header count, not
// comments, profiles, tables or stray bytes between segments: the decoder draws what the data does
// not reach grey, so a few hundred bytes would make a picture of millions of pixels. Huffman coding
// spends at least one bit on every 8 x 8 block of every component: its DC difference, in the first
// scan of a progressive file too. Arithmetic coding has no such floor (a blank page of 496 x 64,784
// codes in 5 bytes), so it is held to one bit per 64 blocks: a form drawn on white codes at about
// one bit per two. The markers are found as the decoder finds them, so the frame counted is the one
// it decodes; a file it refuses for its structure (no frame, a second frame or a second start
// marker) is refused here.
QSize JpegFrameItsScansHold(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xFF\xD8"))
        return QSize();
    const auto byteAt = [&bytes](qsizetype at) { return uchar(bytes[at]); };
    const auto wordAt = [&bytes, &byteAt](qsizetype at) { return (qint64(byteAt(at)) << 8) | byteAt(at + 1); };
    QSize frame;
    qint64 units = -1;   // the blocks (samples, for a lossless frame) the data must code
    bool arithmetic = false;
    qint64 scanBytes = 0;
    qint64 strayBytes = 0;   // data between segments, which codes no pixel
    bool inScan = false;
    qsizetype at = 2;
    for (;;) {
        const uchar marker = NextJpegMarker(bytes, at, inScan ? scanBytes : strayBytes);
        if (marker == 0x00 || marker == 0xD9)
            break;
        // A restart marker goes on with the scan's data; any other marker ends it.
        const bool restart = marker >= 0xD0 && marker <= 0xD7;
        inScan = inScan && restart;
        if (marker == 0xD8)
            return QSize();
        if (restart || marker == 0x01)
            continue;
        if (at + 2 > bytes.size())
            break;
        // The decoder skips a length below two as two: the length bytes alone.
        const qsizetype length = qMax(wordAt(at), qint64(2));
        const qsizetype segment = at + 2;
        at += length;
        const bool frameMarker = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameMarker) {
            if (units >= 0 || at > bytes.size() || length < 8)
                return QSize();
            const qsizetype components = byteAt(segment + 5);
            if (components == 0 || length != 8 + 3 * components)
                return QSize();
            const qint64 height = wordAt(segment + 1), width = wordAt(segment + 3);
            int widest = 0, tallest = 0;
            for (qsizetype c = 0; c < components; ++c) {
                const uchar sampling = byteAt(segment + 7 + 3 * c);
                if ((sampling >> 4) < 1 || (sampling >> 4) > 4 || (sampling & 15) < 1 || (sampling & 15) > 4)
                    return QSize();
                widest = qMax(widest, sampling >> 4);
                tallest = qMax(tallest, sampling & 15);
            }
            const bool lossless = (marker & 3) == 3;
            const qint64 side = lossless ? 1 : 8;
            units = 0;
            for (qsizetype c = 0; c < components; ++c) {
                const uchar sampling = byteAt(segment + 7 + 3 * c);
                const qint64 across = (width * (sampling >> 4) + widest - 1) / widest;
                const qint64 down = (height * (sampling & 15) + tallest - 1) / tallest;
                units += (across + side - 1) / side * ((down + side - 1) / side);
            }
            arithmetic = marker >= 0xC8;
            frame = QSize(int(width), int(height));
        }
        inScan = marker == 0xDA;
    }
    if (units < 0)
        return QSize();
    const qint64 bitsNeeded = arithmetic ? (units + 63) / 64 : units;
    return scanBytes * 8 >= bitsNeeded ? frame : QSize();
}

} // namespace

bool JpegImage::LoadFromBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    const QSize held = JpegFrameItsScansHold(bytes);
    if (held.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPEG");
    if (!reader.canRead())
        return false;
    // The picture decoded is the frame the reader reads: it must be the one its data was measured by.
    QSize size = reader.size();
    if (size != held)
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
    if (!BitmapDataHoldsPicture(bytes))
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
