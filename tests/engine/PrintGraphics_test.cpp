#include "Base64.h"
#include "PrintGraphics.h"

#include <QBuffer>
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
