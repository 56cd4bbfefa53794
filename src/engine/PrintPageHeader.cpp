/*
 * Serialises a page header to a fixed little-endian byte layout and parses it back. It also builds
 * and reads the data of a page-background print item. WritePrintPageHeader and ReadPrintPageHeader
 * share the offset table and the Put/Get helpers. Both choose between the 314- and 158-byte forms
 * through HeaderSize, so a header written by one is read whole by the other.
 * BuildPageBackgroundItem and PageBackgroundKey share one data layout: a length byte followed by
 * at most 50 key characters.
 */
#include "PrintPageHeader.h"

#include "CodePage.h"
#include "QELVInterface.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {
// Byte offsets inside the header. The title is a length byte at 77 and up to 64 bytes after it,
// ending at 142 where ScaleX starts. The fields from oOffsetXMm on begin at 154 and exist only in
// the 314-byte form.
enum : int { oHeaderSize = 0, oFormat1 = 4, oFormat2 = 6, oTitle = 77, oScaleX = 142, oScaleY = 146,
             oOffsetX = 150, oOffsetY = 152, oOffsetXMm = 154, oOffsetYMm = 162, oPaperWidth = 170,
             oPaperHeight = 178, oBackgroundWidth = 186, oBackgroundHeight = 190 };
// One length byte plus BackgroundKeyChars key bytes.
constexpr int BackgroundDataSize = 51;
constexpr int BackgroundKeyChars = 50;

template <class T>
void Put(QByteArray &bytes, int offset, T value)
{
    // A float or double is written as its raw bit pattern: memcpy copies it into an integer of the
    // same width so the little-endian byte order can be applied.
    if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 8, quint64, quint32>;
        Bits bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian<Bits>(bits, bytes.data() + offset);
    } else {
        qToLittleEndian<T>(value, bytes.data() + offset);
    }
}

template <class T>
T Get(const char *bytes, int offset)
{
    // Reverses Put: the little-endian bytes become an integer first, and a float or double then
    // takes its bits from it by memcpy.
    if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 8, quint64, quint32>;
        const Bits bits = qFromLittleEndian<Bits>(bytes + offset);
        T value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    } else {
        return qFromLittleEndian<T>(bytes + offset);
    }
}
} // namespace

QByteArray WritePrintPageHeader(const TPrintPageHeader &header)
{
    // HeaderSize picks the form from the format words, so two zero words write the 158-byte form
    // and drop the millimetre and background fields.
    const int size = header.HeaderSize();
    // Zero-filled, so bytes no field covers, including title bytes past its length, are written as
    // zero.
    QByteArray bytes(size, '\0');
    Put<quint32>(bytes, oHeaderSize, quint32(size));
    Put<quint16>(bytes, oFormat1, header.FormatWord1);
    Put<quint16>(bytes, oFormat2, header.FormatWord2);
    const QByteArray title = CodePageBytesCut(header.Title, TPrintPageHeader::TitleBytes);
    // The length byte holds the cut title's size, at most 64; a 10-byte title gives byte 10 at 77
    // and its bytes at 78 to 87.
    bytes[oTitle] = char(title.size());
    std::memcpy(bytes.data() + oTitle + 1, title.constData(), size_t(title.size()));
    Put<float>(bytes, oScaleX, header.ScaleX);
    Put<float>(bytes, oScaleY, header.ScaleY);
    Put<qint16>(bytes, oOffsetX, header.OffsetX);
    Put<qint16>(bytes, oOffsetY, header.OffsetY);
    if (size == TPrintPageHeader::Size) {
        Put<double>(bytes, oOffsetXMm, header.OffsetXMm);
        Put<double>(bytes, oOffsetYMm, header.OffsetYMm);
        Put<double>(bytes, oPaperWidth, header.PaperWidthMm);
        Put<double>(bytes, oPaperHeight, header.PaperHeightMm);
        Put<qint32>(bytes, oBackgroundWidth, header.BackgroundWidth);
        Put<qint32>(bytes, oBackgroundHeight, header.BackgroundHeight);
    }
    return bytes;
}

bool ReadPrintPageHeader(const QByteArray &block, TPrintPageHeader &header, int *packageOffset, QString *error)
{
    auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Eight bytes (oFormat2 + 2) are the least that holds both format words, which decide how long
    // the header must be.
    if (block.size() < oFormat2 + 2)
        return refuse(QStringLiteral("print page header of %1 bytes is too short").arg(block.size()));
    // A fixed copy of the header: every read below stays inside it.
    char raw[TPrintPageHeader::Size] = {};
    // Bytes past the end of the block stay zero here; the size check below refuses a block too
    // short for its announced form before any other field is read.
    std::memcpy(raw, block.constData(), size_t(qMin<qsizetype>(block.size(), sizeof raw)));
    TPrintPageHeader read;
    read.FormatWord1 = Get<quint16>(raw, oFormat1);
    read.FormatWord2 = Get<quint16>(raw, oFormat2);
    const int size = read.HeaderSize();
    if (block.size() < size)
        return refuse(QStringLiteral("print page header needs %1 bytes, the record has %2").arg(size).arg(block.size()));
    // The length byte can hold up to 255, so it is capped at 64 to keep the title read from
    // running past 142.
    const int titleLength = qMin<int>(quint8(raw[oTitle]), TPrintPageHeader::TitleBytes);
    read.Title = FromCodePage(raw + oTitle + 1, titleLength);
    read.ScaleX = Get<float>(raw, oScaleX);
    read.ScaleY = Get<float>(raw, oScaleY);
    read.OffsetX = Get<qint16>(raw, oOffsetX);
    read.OffsetY = Get<qint16>(raw, oOffsetY);
    if (size == TPrintPageHeader::Size) {
        read.OffsetXMm = Get<double>(raw, oOffsetXMm);
        read.OffsetYMm = Get<double>(raw, oOffsetYMm);
        read.PaperWidthMm = Get<double>(raw, oPaperWidth);
        read.PaperHeightMm = Get<double>(raw, oPaperHeight);
        read.BackgroundWidth = Get<qint32>(raw, oBackgroundWidth);
        read.BackgroundHeight = Get<qint32>(raw, oBackgroundHeight);
    }
    // The caller's header changes only after every check has passed; a refused block leaves it as
    // it was.
    header = read;
    // The package follows straight after the header: at 314 when a format word is non-zero, at 158
    // when both are zero.
    if (packageOffset)
        *packageOffset = size;
    return true;
}

PrintItem BuildPageBackgroundItem(const TFont &font, int pageWidth, int pageHeight, const QString &pictureText)
{
    PrintItem item = PrintItem::Allocate(BackgroundDataSize);
    FontToPrintItem(item, font);
    item.SetRotatable(false);
    item.SetRotation(0);
    item.SetKind(pikPageBackground);
    item.SetRect(TRect{0, 0, pageWidth, pageHeight});
    // Length byte at 0, key from byte 1, the rest zero, matching the 51 data bytes the item was
    // allocated with.
    QByteArray data(BackgroundDataSize, '\0');
    // Cut to 50 characters so the key fits after its length byte.
    const QByteArray key = Md5LowerOfText(pictureText).toLatin1().left(BackgroundKeyChars);
    data[0] = char(key.size());
    std::memcpy(data.data() + 1, key.constData(), size_t(key.size()));
    item.SetData(data);
    return item;
}

QString PageBackgroundKey(const PrintItem &item)
{
    const QByteArray data = item.Data();
    // Empty data has no length byte, so the key is empty.
    if (data.isEmpty())
        return QString();
    // The smallest of the stored length, 50 and the bytes present after the length byte; 10 data
    // bytes whose length byte says 32 give 9 characters.
    const int length = std::min({int(quint8(data[0])), BackgroundKeyChars, int(data.size()) - 1});
    return QString::fromLatin1(data.constData() + 1, length);
}
