#include "PictureCache.h"

#include "PrintGraphics.h"
#include "PrintItem.h"

#include <QHashFunctions>
#include <QMutexLocker>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>
#include <cstring>

namespace {
// Texts from this size on are pictures rather than symbols, and worth remembering by their bytes.
constexpr qsizetype LargeText = 4096;

// The text's length and two 64-bit hashes of its UTF-16 little-endian bytes under seeds drawn at
// random for the process: as unlikely to meet for two pictures as a cryptographic digest, at a
// small part of its cost on a text read again for every page.
QByteArray PictureKey(TPictureFormat format, QByteArrayView textBytes)
{
    static const size_t Seeds[2] = {size_t(QRandomGenerator::system()->generate64()),
                                    size_t(QRandomGenerator::system()->generate64())};
    const quint64 parts[] = {quint64(textBytes.size()), quint64(qHash(textBytes, Seeds[0])),
                             quint64(qHash(textBytes, Seeds[1]))};
    return char(format) + QByteArray(reinterpret_cast<const char *>(parts), sizeof parts);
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
    QImage image = bitmap.Image();
    // A PDF keeps one bit per pixel only for a table of black then white; white then black (as
    // symbols are stored) would reach it as 8-bit colour. The same pixels, the other way round.
    static const QList<QRgb> WhiteBlack = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    if (image.format() == QImage::Format_Mono && image.colorTable() == WhiteBlack) {
        image.invertPixels();
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    return image;
}

QImage TDecodedPictureCache::Picture(TPictureFormat format, const QString &text, bool opaque32)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return Picture(format, QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * 2), opaque32);
#else
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
    return Picture(format, QByteArrayView(bytes), opaque32);
#endif
}

QImage TDecodedPictureCache::Picture(TPictureFormat format, QByteArrayView textBytes, bool opaque32)
{
    if (textBytes.size() < 2)
        return QImage();
    QByteArray key;
    const bool large = textBytes.size() >= LargeText && textBytes.size() <= FByteLimit / 4;
    {
        QMutexLocker locker(&FLock);
        if (large && FLastText.size() == textBytes.size() && FLastFormat == format && FLastOpaque == opaque32
            && std::memcmp(FLastText.constData(), textBytes.data(), size_t(textBytes.size())) == 0)
            key = FLastKey;
    }
    if (key.isEmpty())
        key = PictureKey(format, textBytes) + (opaque32 ? "R" : "");
    {
        QMutexLocker locker(&FLock);
        if (large && key != FLastKey) {
            FLastText = textBytes.toByteArray();
            FLastKey = key;
            FLastFormat = format;
            FLastOpaque = opaque32;
        }
        const auto found = FIndex.find(key);
        if (found != FIndex.end()) {
            FEntries.splice(FEntries.begin(), FEntries, found.value());
            return found.value()->Image;
        }
    }
    QImage image = DecodePictureText(format, TextOfUtf16Bytes(textBytes));
    if (opaque32 && !image.isNull() && !image.hasAlphaChannel() && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const qint64 size = image.sizeInBytes();
    if (image.isNull() || size > FByteLimit)
        return image;
    QMutexLocker locker(&FLock);
    const auto found = FIndex.find(key);
    if (found != FIndex.end()) // decoded meanwhile by another thread: keep one object
        return found.value()->Image;
    Keep(key, image);
    return image;
}

void TDecodedPictureCache::Keep(const QByteArray &key, const QImage &image)
{
    const qint64 size = image.sizeInBytes();
    TrimTo(FByteLimit - size, FCountLimit - 1);
    FEntries.push_front(TEntry{key, image});
    FIndex.insert(key, FEntries.begin());
    FBytes += size;
}

QImage TDecodedPictureCache::ScaledPicture(const QImage &image, QSize size)
{
    if (image.isNull() || image.hasAlphaChannel() || size.isEmpty() || size == image.size())
        return QImage();
    // A stretch larger than a quarter of the cache would push out the pictures it serves.
    if (qint64(size.width()) * size.height() * 4 > FByteLimit / 4)
        return QImage();
    // The image's own key names this very picture object, decoded once by this cache.
    QByteArray key(1, 'S');
    const qint64 parts[] = {image.cacheKey(), size.width(), size.height()};
    key.append(reinterpret_cast<const char *>(parts), sizeof(parts));
    {
        QMutexLocker locker(&FLock);
        const auto found = FIndex.find(key);
        if (found != FIndex.end()) {
            FEntries.splice(FEntries.begin(), FEntries, found.value());
            return found.value()->Image;
        }
        if (!FScaleRequests.contains(key)) {
            if (FScaleRequests.size() >= 4096)
                FScaleRequests.clear();
            FScaleRequests.insert(key);
            return QImage();
        }
    }
    // Drawn as the renderer draws it on a page, so the copy holds the page's own pixels.
    QImage scaled(size, QImage::Format_RGB32);
    scaled.fill(Qt::white);
    {
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(0, 0, size.width(), size.height()), image);
    }
    QMutexLocker locker(&FLock);
    FScaleRequests.remove(key);
    const auto found = FIndex.find(key);
    if (found != FIndex.end())
        return found.value()->Image;
    Keep(key, scaled);
    return scaled;
}

void TDecodedPictureCache::TrimTo(qint64 byteLimit, int countLimit)
{
    while ((FBytes > byteLimit || qsizetype(FEntries.size()) > countLimit) && !FEntries.empty()) {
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
    FScaleRequests.clear();
    FLastText.clear();
    FLastKey.clear();
    FBytes = 0;
}

TDecodedPictureCache &PrintPictureCache()
{
    static TDecodedPictureCache cache;
    return cache;
}
