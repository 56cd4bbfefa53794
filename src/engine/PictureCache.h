#pragma once
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QString>
#include <list>

// What a picture item's base64 "_" text holds.
enum class TPictureFormat : char { Jpeg = 'J', Bitmap = 'B' };

// Decoded pictures of print items, so that a picture repeated on every page of a job (and in the
// next job) is decoded once and drawn from one image object; the PDF engine then stores it once
// per document. Keyed by the format and a digest of the item's text, so changed bytes are never
// served stale. Bounded by the decoded bytes and by the number of pictures it holds, the least
// recently used going first: symbols that differ on every page are small, but each page adds one,
// and a batch must not grow with its pages while a picture it draws on every page stays in front.
class TDecodedPictureCache {
public:
    explicit TDecodedPictureCache(qint64 byteLimit = 64 * 1024 * 1024, int countLimit = 256)
        : FByteLimit(byteLimit), FCountLimit(qMax(1, countLimit)) {}

    // The decoded picture of the text; a null image when the text holds no picture of the format
    // (such a result is not kept, so the next call tries again). With opaque32, a picture without
    // transparency comes in 32-bit RGB, kept apart from the picture as decoded.
    QImage Picture(TPictureFormat format, const QString &text, bool opaque32 = false);
    // The same for the text's UTF-16 little-endian bytes (a print item's data read in place): a
    // picture met again costs a hash of the bytes, not a copy of its text.
    QImage Picture(TPictureFormat format, QByteArrayView textBytes, bool opaque32 = false);

    // The picture as the painter stretches it onto size pixels of a raster page, for pictures drawn
    // again and again at one size (a photo on every page of a job): the second request fills it, by
    // the same painter call, and later ones copy it whole, which costs a fraction of stretching.
    // A null image while the request is new, for a picture with transparency, or where the copy
    // would not fit the cache; the caller then stretches the picture itself.
    QImage ScaledPicture(const QImage &image, QSize size);

    qint64 ByteLimit() const { return FByteLimit; }
    int CountLimit() const { return FCountLimit; }
    qint64 ByteCount() const;
    int Count() const;
    void Clear();

private:
    struct TEntry {
        QByteArray Key;
        QImage Image;
    };
    void TrimTo(qint64 byteLimit, int countLimit);
    void Keep(const QByteArray &key, const QImage &image);

    mutable QMutex FLock;
    qint64 FByteLimit;
    int FCountLimit;
    qint64 FBytes = 0;
    std::list<TEntry> FEntries; // most recently used first
    QHash<QByteArray, std::list<TEntry>::iterator> FIndex;
    QSet<QByteArray> FScaleRequests;   // stretches asked for once, not yet kept
    // The last large text asked for and its key: a picture drawn on every page (a photo, a logo)
    // is recognised by comparing its bytes, which costs far less than hashing them twice.
    QByteArray FLastText;
    QByteArray FLastKey;
    TPictureFormat FLastFormat = TPictureFormat::Jpeg;
    bool FLastOpaque = false;
};

// The renderer's cache, shared by all print jobs of the process.
TDecodedPictureCache &PrintPictureCache();

// Decodes a picture text without the cache; null when it holds no picture of the format.
QImage DecodePictureText(TPictureFormat format, const QString &text);
