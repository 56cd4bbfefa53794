#include "PictureCache.h"

#include "PrintGraphics.h"

#include <QCryptographicHash>
#include <QMutexLocker>

namespace {
QByteArray PictureKey(TPictureFormat format, const QString &text)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t))));
    return char(format) + hash.result();
}
} // namespace

QImage DecodePictureText(TPictureFormat format, const QString &text)
{
    if (format == TPictureFormat::Jpeg) {
        JpegImage jpeg;
        Base64ToGraphic(&jpeg, text);
        return jpeg.Image();
    }
    BitmapImage bitmap;
    Base64ToGraphic(&bitmap, text);
    return bitmap.Image();
}

QImage TDecodedPictureCache::Picture(TPictureFormat format, const QString &text, bool opaque32)
{
    if (text.isEmpty())
        return QImage();
    const QByteArray key = PictureKey(format, text) + (opaque32 ? "R" : "");
    {
        QMutexLocker locker(&FLock);
        const auto found = FIndex.find(key);
        if (found != FIndex.end()) {
            FEntries.splice(FEntries.begin(), FEntries, found.value());
            return found.value()->Image;
        }
    }
    QImage image = DecodePictureText(format, text);
    if (opaque32 && !image.isNull() && !image.hasAlphaChannel() && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const qint64 size = image.sizeInBytes();
    if (image.isNull() || size > FByteLimit)
        return image;
    QMutexLocker locker(&FLock);
    const auto found = FIndex.find(key);
    if (found != FIndex.end()) // decoded meanwhile by another thread: keep one object
        return found.value()->Image;
    TrimTo(FByteLimit - size);
    FEntries.push_front(TEntry{key, image});
    FIndex.insert(key, FEntries.begin());
    FBytes += size;
    return image;
}

void TDecodedPictureCache::TrimTo(qint64 limit)
{
    while (FBytes > limit && !FEntries.empty()) {
        FBytes -= FEntries.back().Image.sizeInBytes();
        FIndex.remove(FEntries.back().Key);
        FEntries.pop_back();
    }
}

qint64 TDecodedPictureCache::ByteCount() const
{
    QMutexLocker locker(&FLock);
    return FBytes;
}

int TDecodedPictureCache::Count() const
{
    QMutexLocker locker(&FLock);
    return int(FEntries.size());
}

void TDecodedPictureCache::Clear()
{
    QMutexLocker locker(&FLock);
    FEntries.clear();
    FIndex.clear();
    FBytes = 0;
}

TDecodedPictureCache &PrintPictureCache()
{
    static TDecodedPictureCache cache;
    return cache;
}
