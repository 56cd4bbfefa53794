/*
 * Reads and writes the upgrade file format, with every header field and text taken from its fixed
 * offset in the in-memory bytes. IsWellFormed checks, in 64-bit arithmetic, that the header, three
 * texts and two chained script blocks fit inside the bytes. The accessors read without further
 * bounds checks, relying on that check. WriteUlmoFile produces the same layout, so a written file
 * always places the main block directly after the texts.
 */
#include "UlmoFile.h"

#include "CodePage.h"
#include "TextFunctions.h"

#include <QtEndian>

namespace {

// Byte offsets inside the 59-byte header, plus the encoding byte and length field offsets within a
// 13-byte script block header.
enum : qint64 {
    VersionAt = 0x04,
    MainOffsetAt = 0x0C,
    SequenceAt = 0x11,
    GroupFlagAt = 0x1D,
    NameLengthAt = 0x1F,
    SecondLengthAt = 0x23,
    DescriptionLengthAt = 0x27,
    EncodingInBlock = 8,
    LengthInBlock = 9,
};

// Reads a little-endian value at the given offset with no bounds check. The callers must have
// checked that the bytes are there.
template <class T>
T ReadAt(const QByteArray &bytes, qint64 at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

template <class T>
void WriteAt(QByteArray &bytes, qint64 at, T value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// The end of a block at position at (its header and text), or -1 when it does not fit.
qint64 BlockEnd(const QByteArray &bytes, qint64 at)
{
    const qint64 size = bytes.size();
    if (at < 0 || at + UlmoFileRec::BlockHeaderSize > size)
        return -1;
    const qint64 length = ReadAt<qint32>(bytes, at + LengthInBlock);
    if (length < 0 || at + UlmoFileRec::BlockHeaderSize + length > size)
        return -1;
    return at + UlmoFileRec::BlockHeaderSize + length;
}

QString BlockText(const QByteArray &bytes, qint64 at)
{
    const qint64 length = ReadAt<qint32>(bytes, at + LengthInBlock);
    const char *text = bytes.constData() + at + UlmoFileRec::BlockHeaderSize;
    // Any nonzero encoding byte selects UTF-16LE, and only zero selects the code page.
    if (bytes.at(at + EncodingInBlock) != 0)
        return TextFromUtf16Bytes(text, length);
    return FromCodePage(text, int(length));
}

// Writes each UTF-16 code unit low byte first (UTF-16LE). A character outside the BMP stays as its
// two surrogate units, so the byte count is always twice the QString's size.
QByteArray Utf16Bytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray BlockBytes(const TUlmoScriptBlock &block)
{
    const QByteArray text = block.Utf16 ? Utf16Bytes(block.Text) : ToCodePage(block.Text);
    // The first eight header bytes stay zero, byte 8 is 1 or 0 for the encoding, and bytes 9..12
    // hold the encoded text's byte length.
    QByteArray bytes(UlmoFileRec::BlockHeaderSize, '\0');
    bytes[EncodingInBlock] = block.Utf16 ? 1 : 0;
    WriteAt<qint32>(bytes, LengthInBlock, qint32(text.size()));
    return bytes + text;
}

} // namespace

bool UlmoFileRec::IsWellFormed(const QByteArray &bytes)
{
    const qint64 size = bytes.size();
    // Anything shorter than the 59-byte header is rejected before any field is read.
    if (size < HeaderSize)
        return false;
    const qint64 name = ReadAt<qint32>(bytes, NameLengthAt);
    const qint64 second = ReadAt<qint32>(bytes, SecondLengthAt);
    const qint64 description = ReadAt<qint32>(bytes, DescriptionLengthAt);
    // The three text lengths are summed in 64 bits, so large values read from the file cannot
    // overflow before the size comparison.
    if (name < 0 || second < 0 || description < 0 || HeaderSize + name + second + description > size)
        return false;
    // The main offset counts from the end of the header, not from the file start. Only a negative
    // value is rejected here; BlockEnd checks the rest.
    const qint64 offset = ReadAt<qint32>(bytes, MainOffsetAt);
    if (offset < 0)
        return false;
    // The group block must start exactly where the main block ends, so both blocks are checked in
    // chain.
    const qint64 mainEnd = BlockEnd(bytes, HeaderSize + offset);
    return mainEnd >= 0 && BlockEnd(bytes, mainEnd) >= 0;
}

quint16 UlmoFileRec::Version() const
{
    return ReadAt<quint16>(Bytes, VersionAt);
}

qint32 UlmoFileRec::MainBlockOffset() const
{
    return ReadAt<qint32>(Bytes, MainOffsetAt);
}

quint32 UlmoFileRec::SequenceNumber() const
{
    return ReadAt<quint32>(Bytes, SequenceAt);
}

quint8 UlmoFileRec::GroupFlag() const
{
    return quint8(Bytes.at(GroupFlagAt));
}

qint32 UlmoFileRec::NameLength() const
{
    return ReadAt<qint32>(Bytes, NameLengthAt);
}

qint32 UlmoFileRec::SecondTextLength() const
{
    return ReadAt<qint32>(Bytes, SecondLengthAt);
}

qint32 UlmoFileRec::DescriptionLength() const
{
    return ReadAt<qint32>(Bytes, DescriptionLengthAt);
}

QString UlmoFileRec::DatabaseName() const
{
    return TextFromUtf16Bytes(Bytes.constData() + HeaderSize, NameLength());
}

QString UlmoFileRec::SecondText() const
{
    return TextFromUtf16Bytes(Bytes.constData() + HeaderSize + NameLength(), SecondTextLength());
}

QString UlmoFileRec::Description() const
{
    // The two lengths are added in 64 bits via the qint64 cast, matching the check in
    // IsWellFormed.
    return TextFromUtf16Bytes(Bytes.constData() + HeaderSize + qint64(NameLength()) + SecondTextLength(),
                              DescriptionLength());
}

qint64 UlmoFileRec::MainBlockPosition() const
{
    return HeaderSize + MainBlockOffset();
}

qint64 UlmoFileRec::GroupBlockPosition() const
{
    const qint64 main = MainBlockPosition();
    // The group block starts right after the main block's 13-byte header and its text, which is
    // the same chain IsWellFormed follows.
    return main + BlockHeaderSize + ReadAt<qint32>(Bytes, main + LengthInBlock);
}

QString UlmoFileRec::MainScript() const
{
    return BlockText(Bytes, MainBlockPosition());
}

QString UlmoFileRec::GroupScript() const
{
    return BlockText(Bytes, GroupBlockPosition());
}

int CompareBySequence(const UlmoFileRec *first, const UlmoFileRec *second)
{
    if (!first || !second)
        return 0;
    const quint32 a = first->SequenceNumber();
    const quint32 b = second->SequenceNumber();
    return a < b ? -1 : (a > b ? 1 : 0);
}

QByteArray WriteUlmoFile(const TUlmoFileContent &content)
{
    const QByteArray name = Utf16Bytes(content.DatabaseName);
    const QByteArray second = Utf16Bytes(content.SecondText);
    const QByteArray description = Utf16Bytes(content.Description);
    QByteArray bytes(UlmoFileRec::HeaderSize, '\0');
    WriteAt<quint16>(bytes, VersionAt, content.Version);
    // The main offset is the total byte size of the three texts, so the main block lands right
    // after them. For example, a name "AB" (4 bytes), an empty second text and a 3-character
    // description (6 bytes) give offset 10, and the main block starts at 0x3B + 10 = 69.
    WriteAt<qint32>(bytes, MainOffsetAt, qint32(name.size() + second.size() + description.size()));
    WriteAt<quint32>(bytes, SequenceAt, content.SequenceNumber);
    bytes[GroupFlagAt] = char(content.GroupFlag);
    WriteAt<qint32>(bytes, NameLengthAt, qint32(name.size()));
    WriteAt<qint32>(bytes, SecondLengthAt, qint32(second.size()));
    WriteAt<qint32>(bytes, DescriptionLengthAt, qint32(description.size()));
    return bytes + name + second + description + BlockBytes(content.Main) + BlockBytes(content.Group);
}
