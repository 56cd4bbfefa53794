#include "CommonResources.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmapCache>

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
    // Kept in the pixmap cache as QPixmap's own loading does: the wait window shows its picture
    // on every template load.
    const QString resource = QStringLiteral(":/qelv/") + path;
    QPixmap picture;
    if (QPixmapCache::find(resource, &picture))
        return picture;
    QImageReader reader(resource, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    picture = image.isNull() ? QPixmap(resource) : QPixmap::fromImage(image);
    if (!picture.isNull())
        QPixmapCache::insert(resource, picture);
    return picture;
}
