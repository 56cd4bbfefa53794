#include "CommonResources.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

static void RegisterQelvCommonResources()
{
    Q_INIT_RESOURCE(QelvCommon);
}

void InitCommonResources()
{
    static const bool registered = (RegisterQelvCommonResources(), true);
    (void)registered;
}

QPixmap CommonPicture(const QString &path)
{
    InitCommonResources();
    // The resource's pictures are PNG files: read as such, Qt doesn't load every image format
    // plugin (SVG with its library, GIF, ICO, JPEG) to sniff the content on the first picture.
    QImageReader reader(QStringLiteral(":/qelv/") + path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap(QStringLiteral(":/qelv/") + path) : QPixmap::fromImage(image);
}
