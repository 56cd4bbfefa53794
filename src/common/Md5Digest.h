#pragma once
#include <QString>
#include <array>

// 16 bytes: the MD5 state words A, B, C, D, each little-endian (RFC 1321 output order).
using TMd5Digest = std::array<quint8, 16>;

// The text digest under which user passwords are stored and from which control IDs are made.
// Only as many bytes as the text has UTF-16 units are digested, taken in 64-byte pieces from every
// other 64-byte block of the UTF-16LE form (the stored digests depend on exactly this selection).
TMd5Digest Md5DigestOfText(const QString &text);
// 32 lower-case hexadecimal characters, high nibble first.
QString Md5DigestToHex(const TMd5Digest &digest);
// Standard MD5 of a byte block.
TMd5Digest Md5DigestOfBytes(const QByteArray &bytes);
