/*
 * Presents a caller-owned memory block of fixed size as a random-access QIODevice. Reads through
 * QIODevice end at the block's end. Writes come in two kinds: Write copies without moving the
 * position and throws when the data overflows, while the writeData path returns -1 and lets
 * QIODevice move the position.
 */
#include "PointerStream.h"

#include <cstring>

namespace {
const char *const outOfMemory = "Out of memory while expanding memory stream";
}

TPointerStream::TPointerStream(void *memory, qint64 size, QObject *parent)
    : QIODevice(parent), FMemory(static_cast<char *>(memory)), FSize(memory && size > 0 ? size : 0)
{
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

TPointerStream::TPointerStream(const void *memory, qint64 size, QObject *parent)
    : QIODevice(parent), FMemory(static_cast<char *>(const_cast<void *>(memory))),
      FSize(memory && size > 0 ? size : 0)
{
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TPointerStream::readData(char *data, qint64 maxSize)
{
    const qint64 position = pos();
    // Reading at or past the end returns 0 bytes rather than an error.
    if (maxSize <= 0 || position < 0 || position >= FSize)
        return 0;
    // Short reads are clipped: with FSize 10 and position 8, asking for 5 bytes gives 2.
    const qint64 count = std::min(maxSize, FSize - position);
    std::memcpy(data, FMemory + position, size_t(count));
    return count;
}

qint64 TPointerStream::Write(const void *buffer, qint64 count)
{
    const qint64 position = pos();
    // A read-only stream reports 0 here instead of throwing.
    if (count <= 0 || position < 0 || !(openMode() & QIODevice::WriteOnly))
        return 0;
    if (position + count > FSize)
        throw EStreamError(outOfMemory);
    std::memcpy(FMemory + position, buffer, size_t(count));
    return count;
}

qint64 TPointerStream::writeData(const char *data, qint64 maxSize)
{
    const qint64 position = pos();
    if (maxSize <= 0 || position < 0)
        return 0;
    if (position + maxSize > FSize) {
        setErrorString(QString::fromLatin1(outOfMemory));
        return -1;
    }
    std::memcpy(FMemory + position, data, size_t(maxSize));
    return maxSize;
}
