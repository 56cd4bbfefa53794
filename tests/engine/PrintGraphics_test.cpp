#include "Base64.h"
#include "PrintGraphics.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {
QByteArray PictureBytes(const char *format)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QString UnderscoreBase64(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&buffer);
}
} // namespace

TEST(PrintGraphics, JpegKeepsTheBytesItLoaded)
{
    const QByteArray jpeg = PictureBytes("JPEG");
    JpegImage image;
    Base64ToGraphic(&image, UnderscoreBase64(jpeg));
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 20);
    EXPECT_EQ(image.SaveToBytes(), jpeg);   // unchanged, so a stored picture keeps its key
    // Measured on load, decoded when first asked for: the pixels are those of a plain decode.
    EXPECT_EQ(image.Image(), QImage::fromData(jpeg, "JPEG"));
    EXPECT_EQ(image.Width(), 40);

    // Nothing decodable, or bytes of another kind: the picture stays as it was.
    const QString broken[] = {QString(), QStringLiteral("===="), UnderscoreBase64(QByteArray("not a picture")),
                              UnderscoreBase64(PictureBytes("BMP"))};
    for (const QString &text : broken) {
        Base64ToGraphic(&image, text);
        EXPECT_EQ(image.SaveToBytes(), jpeg);
    }
    Base64ToGraphic(nullptr, UnderscoreBase64(jpeg));

    JpegImage assigned;
    assigned.SetQuality(100);
    assigned.Assign(image.Image());
    EXPECT_TRUE(assigned.SaveToBytes().startsWith("\xFF\xD8"));
}

TEST(PrintGraphics, BitmapLoadsBmpBytes)
{
    BitmapImage bitmap;
    Base64ToGraphic(&bitmap, UnderscoreBase64(PictureBytes("BMP")));
    ASSERT_FALSE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.Image().pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_TRUE(bitmap.SaveToBytes().startsWith("BM"));
}

// A bitmap file cut before the rows its header declares is refused, however few bytes declare
// however many pixels; a whole file, also without the last row's padding, loads.
// A JPEG file whose scan cannot hold the picture its frame header declares is damaged: a whole
// picture of plain white still loads; a small one whose header says 496 x 64,784 does not.
TEST(PrintGraphics, JpegTooShortForItsPictureIsRefused)
{
    QImage white(2000, 2000, QImage::Format_RGB32);
    white.fill(Qt::white);
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(white.save(&buffer, "JPEG", 75));
    JpegImage whole;
    ASSERT_TRUE(whole.LoadFromBytes(plain));
    EXPECT_EQ(whole.Width(), 2000);

    QByteArray small;
    QBuffer smallBuffer(&small);
    smallBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(&smallBuffer, "JPEG", 75));
    const qsizetype frame = small.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    EXPECT_TRUE(JpegImage().LoadFromBytes(small));
    QByteArray tall = small;
    tall[frame + 5] = char(64784 >> 8);     // the frame header's height
    tall[frame + 6] = char(64784 & 0xFF);
    tall[frame + 7] = char(496 >> 8);       // and its width
    tall[frame + 8] = char(496 & 0xFF);
    EXPECT_FALSE(JpegImage().LoadFromBytes(tall));
}

TEST(PrintGraphics, BitmapCutShortIsRefused)
{
    const QByteArray whole = PictureBytes("BMP");
    const qint32 width = qFromLittleEndian<qint32>(whole.constData() + 18);
    const qint32 bits = qFromLittleEndian<quint16>(whole.constData() + 28);
    const qsizetype padding = (width * bits + 31) / 32 * 4 - (width * bits + 7) / 8;
    BitmapImage bitmap;
    EXPECT_TRUE(bitmap.LoadFromBytes(whole.left(whole.size() - padding)));
    EXPECT_FALSE(BitmapImage().LoadFromBytes(whole.left(whole.size() - padding - 1)));
    // 4000 x 4000 one-bit pixels declared by a 126-byte file: a header, two colours, 64 bytes.
    QByteArray cut(126, '\0');
    const auto put = [&cut](int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            cut[at + i] = char(value >> (8 * i));
    };
    cut[0] = 'B';
    cut[1] = 'M';
    put(2, 126, 4);
    put(10, 62, 4);                        // the pixels' offset
    put(14, 40, 4);                        // the info header's size
    put(18, 4000, 4);
    put(22, 4000, 4);
    put(26, 1, 2);                         // planes
    put(28, 1, 2);                         // bits per pixel
    put(46, 2, 4);                         // colours used
    put(58, 0xFFFFFF, 4);                  // the second colour: white
    EXPECT_FALSE(BitmapImage().LoadFromBytes(cut));
}
