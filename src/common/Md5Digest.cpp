/*
 * Computes MD5 digests of byte blocks and of texts, and formats a digest as hexadecimal. A text is
 * first turned into selected bytes of its UTF-16LE form, then hashed like any byte block.
 */
#include "Md5Digest.h"

#include <QCryptographicHash>

namespace {
QByteArray DigestedBytesOfText(const QString &text)
{
    const qsizetype length = text.size();
    QByteArray message(length, Qt::Uninitialized);
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    // Byte i of the message is byte 128*(i/64) + i%64 of the UTF-16LE form.
    for (qsizetype i = 0; i < length; ++i) {
        // source/2 never exceeds i, so the unit read lies inside the text; for i = 70, source is
        // 134, the low byte of unit 67.
        const qsizetype source = 128 * (i / 64) + i % 64;
        const char16_t unit = units[source / 2];
        message[i] = char((source % 2) ? (unit >> 8) : (unit & 0xFF));
    }
    return message;
}
} // namespace

TMd5Digest Md5DigestOfBytes(const QByteArray &bytes)
{
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    TMd5Digest digest{};
    for (int i = 0; i < 16; ++i)
        digest[size_t(i)] = quint8(hash.at(i));
    return digest;
}

TMd5Digest Md5DigestOfText(const QString &text)
{
    return Md5DigestOfBytes(DigestedBytesOfText(text));
}

QString Md5DigestToHex(const TMd5Digest &digest)
{
    static const char digits[] = "0123456789abcdef";
    QString hex;
    hex.reserve(32);
    for (quint8 b : digest) {
        // A byte 0xA5 appends "a" then "5".
        hex.append(QChar(digits[b >> 4]));
        hex.append(QChar(digits[b & 15]));
    }
    return hex;
}
