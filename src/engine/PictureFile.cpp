/*
 * Reads a background picture file the user chose and makes the texts stored for it. A bitmap file
 * is loaded by the bitmap reader and turned into a JPEG; a JPEG file is loaded into the caller's
 * picture directly. JpegTextOf uses the same quality-100 conversion before the base64 encoding.
 */
#include "PictureFile.h"

#include "PictureTexts.h"
#include "PrintGraphics.h"

#include <QDir>
#include <QFile>

namespace {
// A JPEG of quality 100, as every background made from a picture is.
void AssignJpeg(JpegImage &jpeg, const QImage &image)
{
    jpeg.SetQuality(100);
    jpeg.Assign(image);
}
} // namespace

bool ReadPictureFile(const QString &fileName, const QString &extension, JpegImage &picture, QString &failure)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        failure = QStringLiteral("cannot read ") + fileName;
        return false;
    }
    const QByteArray bytes = file.readAll();
    bool read = false;
    // Extensions compare exactly, so they must arrive upper-cased; any other extension leaves read
    // false and sets failure.
    if (extension == QLatin1String("BMP")) {
        BitmapImage bitmap;
        read = bitmap.LoadFromBytes(bytes);
        if (read)
            AssignJpeg(picture, bitmap.Image());
    } else if (extension == QLatin1String("JPG")) {
        read = picture.LoadFromBytes(bytes);
    }
    if (!read)
        failure = QStringLiteral("not a readable picture: ") + fileName;
    return read;
}

QString RefusedPictureText(const QString &fileName)
{
    return QStringLiteral("图片文件无法读取或已损坏，未能使用:\r\n") + QDir::toNativeSeparators(fileName);
}

QString JpegTextOf(const QImage &image)
{
    JpegImage jpeg;
    AssignJpeg(jpeg, image);
    return JpegToBase64(&jpeg);
}
