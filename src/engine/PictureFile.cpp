#include "PictureFile.h"

#include "PrintGraphics.h"

#include <QFile>

bool ReadPictureFile(const QString &fileName, const QString &extension, JpegImage &picture, QString &failure)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        failure = QStringLiteral("cannot read ") + fileName;
        return false;
    }
    const QByteArray bytes = file.readAll();
    bool read = false;
    if (extension == QLatin1String("BMP")) {
        BitmapImage bitmap;
        read = bitmap.LoadFromBytes(bytes);
        if (read) {
            picture.SetQuality(100);
            picture.Assign(bitmap.Image());
        }
    } else if (extension == QLatin1String("JPG")) {
        read = picture.LoadFromBytes(bytes);
    }
    if (!read)
        failure = QStringLiteral("not a readable picture: ") + fileName;
    return read;
}
