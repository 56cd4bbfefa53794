/*
 * Builds damaged picture bytes for tests. Qt's JPEG writer encodes a generated 496 x 16 image,
 * whose first baseline frame header is then rewritten and whose bytes are cut short. The other
 * JPEG helpers alter a copy of given bytes at the positions of their markers, and the bitmap is
 * assembled byte by byte. A helper that cannot find what it needs reports a gtest failure and
 * returns an empty array.
 */
#include "DamagedPictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

// Writes only the low 16 bits of the value, high byte first: 496 becomes 0x01 0xF0. Larger values
// lose their upper bits.
void PutBigEndian(QByteArray &bytes, qsizetype at, int value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xFF);
}

// Writes `size` bytes, low byte first: 121 with size 4 becomes 79 00 00 00.
void PutLittleEndian(QByteArray &bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

} // namespace

QByteArray JpegDeclaringMoreThanItHolds()
{
    QImage image(496, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) * 5 % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, "jpeg");
    writer.setOptimizedWrite(true);
    writer.setQuality(75);
    if (!writer.write(image)) {
        ADD_FAILURE() << "cannot write the picture: " << writer.errorString().toStdString();
        return QByteArray();
    }
    // The cut at 465 must fall after the scan's start plus 64 bytes, and inside the file, so the
    // truncated bytes still hold the scan's start and some of its coded data.
    const qsizetype frame = bytes.indexOf("\xFF\xC0"), scan = bytes.indexOf("\xFF\xDA");
    if (frame < 0 || scan < 0 || scan + 64 > 465 || bytes.size() <= 465) {
        ADD_FAILURE() << "the frame header at " << frame << ", the scan at " << scan << " of " << bytes.size();
        return QByteArray();
    }
    // Within the frame segment, the marker and length take four bytes and the precision one, so
    // the height is at +5 and the width at +7.
    PutBigEndian(bytes, frame + 5, 64784);   // height
    PutBigEndian(bytes, frame + 7, 496);     // width
    bytes.truncate(465);
    return bytes;
}

QByteArray JpegRemarked(const QByteArray &jpeg, char frameMarker)
{
    QByteArray bytes = jpeg;
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    if (frame < 0) {
        ADD_FAILURE() << "no baseline frame header to re-mark";
        return QByteArray();
    }
    // Only the marker's second byte changes; the segment's length and contents stay as they were.
    bytes[frame + 1] = frameMarker;
    return bytes;
}

QByteArray JpegWithComment(const QByteArray &jpeg, int length)
{
    // The length field counts its own two bytes, so `length` 10 adds 12 bytes: the marker, the
    // length and 8 filler bytes. Inserting at 2 puts the segment right after the start-of-image
    // marker.
    QByteArray comment("\xFF\xFE\0\0", 4);
    PutBigEndian(comment, 2, length);
    comment.append(QByteArray(length - 2, 'c'));
    return QByteArray(jpeg).insert(2, comment);
}

QByteArray JpegWithHiddenFrame(const QByteArray &jpeg, QSize declared, int fill)
{
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    if (frame < 0 || frame + 4 > jpeg.size()) {
        ADD_FAILURE() << "no baseline frame header to copy";
        return QByteArray();
    }
    // Copies the whole frame segment: its two marker bytes plus the length its header declares.
    // The earlier bounds check keeps both length bytes readable.
    QByteArray copy = jpeg.mid(frame, 2 + (uchar(jpeg[frame + 2]) << 8 | uchar(jpeg[frame + 3])));
    PutBigEndian(copy, 5, declared.height());
    PutBigEndian(copy, 7, declared.width());
    // To a walk that takes 0xFF 0x00 for a marker, 0xFF 0x00 0x00 0x06 is a segment ending at the copy.
    QByteArray hidden = QByteArray(fill, '\xFF') + QByteArray("\xFF\x00\x00\x06\xFF\xFE\0\0", 8);
    // The comment's length covers itself and the copy. A walk that reads 00 06 as a length skips
    // 00 06, FF FE and these two length bytes, and lands on the copy's FF C0.
    PutBigEndian(hidden, fill + 6, int(2 + copy.size()));
    return QByteArray(jpeg).insert(2, hidden + copy);
}

QByteArray Rle4BitmapEndingAtOnce()
{
    // A 14-byte file header, a 40-byte info header and a 16 x 4-byte palette end at 118. The three
    // data bytes, 00 01 and a zero pad, end the file at 121.
    QByteArray bytes(121, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLittleEndian(bytes, 2, 121, 4);
    PutLittleEndian(bytes, 10, 118, 4);     // the pixels' offset: after 16 colours
    PutLittleEndian(bytes, 14, 40, 4);      // the info header's size
    PutLittleEndian(bytes, 18, 496, 4);
    PutLittleEndian(bytes, 22, 64784, 4);
    PutLittleEndian(bytes, 26, 1, 2);       // planes
    PutLittleEndian(bytes, 28, 4, 2);       // bits per pixel
    PutLittleEndian(bytes, 30, 2, 4);       // RLE4
    PutLittleEndian(bytes, 34, 3, 4);       // the data's size
    for (int colour = 0; colour < 16; ++colour)
        PutLittleEndian(bytes, 54 + 4 * colour, colour * 0x111111, 4);
    bytes[119] = 1;                          // 00 01: end of bitmap, then a pad byte
    return bytes;
}
