#pragma once
#include <QIODevice>
#include <stdexcept>

// A stream error of the original class library (raised by TPointerStream::Write).
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stream over a memory block that the caller owns and keeps alive; the block is never freed here.
// Opened for reading and writing, unbuffered; its size is the block's size and never grows.
class TPointerStream : public QIODevice {
    Q_OBJECT
public:
    TPointerStream(void *memory, qint64 size, QObject *parent = nullptr);
    TPointerStream(const void *memory, qint64 size, QObject *parent = nullptr); // read only

    qint64 size() const override { return FSize; }
    bool isSequential() const override { return false; }
    const void *Memory() const { return FMemory; }

    // Copies into the block at the current position and leaves the position where it is. Raises
    // EStreamError when the bytes would pass the block's end; nothing is written (0) for a zero
    // count or a read-only block.
    qint64 Write(const void *buffer, qint64 count);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    // QIODevice's write path: same copy, but QIODevice advances the position as for any device;
    // -1 with an error text when the block is too small.
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    char *FMemory;
    qint64 FSize;
};
