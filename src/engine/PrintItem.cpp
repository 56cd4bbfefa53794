/*
 * A print item is one byte buffer: a 213-byte header of little-endian fields (sizes, format marks,
 * font, alignment, counts) followed by its data. FromBytes validates a buffer and cuts it to the
 * length the header declares, while the byte accessors check bounds, so reads outside the buffer
 * give 0 and writes there are dropped. Line and shape records sit at fixed offsets just after the
 * header, and text is kept as little-endian UTF-16 data that is read up to its first zero unit.
 * The setters that write into the data need ResizeData or SetData first.
 */
#include "PrintItem.h"

#include "CodePage.h"
#include "QelvFont.h"

#include <QtEndian>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

PrintItem PrintItem::Allocate(int dataSize)
{
    // A negative size counts as zero, and header and data are zero-filled, so every field reads 0
    // until set: Allocate(-5) gives 213 bytes.
    return PrintItem(QByteArray(HeaderSize + qMax(0, dataSize), '\0'));
}

PrintItem PrintItem::FromBytes(const QByteArray &bytes, QString *error)
{
    PrintItem item(bytes);
    QString reason;
    // The checks run in order and only the first failure is reported; the header fields are read
    // only once the buffer is known to hold the header.
    if (bytes.size() < HeaderSize)
        reason = QStringLiteral("print item of %1 bytes is shorter than its 213-byte header").arg(bytes.size());
    else if (item.HeaderSizeField() != HeaderSize)
        reason = QStringLiteral("print item header size %1, expected 213").arg(item.HeaderSizeField());
    else if (item.Length() > bytes.size())
        reason = QStringLiteral("print item data of %1 bytes runs past the %2-byte buffer")
                     .arg(item.DataSize()).arg(bytes.size());
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        // On failure the caller gets an empty item, not the partly read one.
        return PrintItem();
    }
    // Bytes past the declared length are dropped, so Bytes() and later checks see only this item.
    item.FBytes.truncate(int(item.Length()));
    return item;
}

bool PrintItem::IsConsistent() const
{
    return FBytes.size() >= HeaderSize && HeaderSizeField() == HeaderSize && Length() <= FBytes.size();
}

QByteArray PrintItem::Bytes() const
{
    // An inconsistent buffer is given whole rather than cut by a length that cannot be relied on.
    if (!IsConsistent())
        return FBytes;
    return FBytes.left(int(Length()));
}

void PrintItem::ResizeData(int dataSize)
{
    dataSize = qMax(0, dataSize);
    if (FBytes.size() < HeaderSize)
        FBytes.resize(HeaderSize, '\0');
    FBytes.resize(HeaderSize + dataSize, '\0');
    // The data-size field is written after the resize, when the header is surely in range for
    // SetU32.
    SetU32(oDataSize, quint32(dataSize));
}

void PrintItem::SetData(const QByteArray &data)
{
    if (FBytes.size() < HeaderSize)
        FBytes.resize(HeaderSize, '\0');
    // Every data byte is written here: no zero-filling first (a picture's data is large).
    FBytes.resize(HeaderSize + data.size());
    SetU32(oDataSize, quint32(data.size()));
    if (!data.isEmpty())
        std::memcpy(FBytes.data() + HeaderSize, data.constData(), size_t(data.size()));
}

QByteArray PrintItem::Data() const
{
    if (FBytes.size() <= HeaderSize)
        return QByteArray();
    // The declared size is capped by what the buffer holds: a field of 100 with 40 bytes after the
    // header gives 40.
    const qint64 size = qMin<qint64>(DataSize(), FBytes.size() - HeaderSize);
    return FBytes.mid(HeaderSize, int(size));
}

void PrintItem::SetHeaderMarks()
{
    SetU32(oHeaderSize, HeaderSize);
    SetU16(oFormat1, 1);
    SetU16(oFormat2, 0);
}

void PrintItem::ClearHeader()
{
    if (FBytes.size() < HeaderSize)
        FBytes.resize(HeaderSize, '\0');
    std::memset(FBytes.data(), 0, HeaderSize);
}

QString PrintItem::FontName() const
{
    // The first byte is the name's byte count, capped at FontNameBytes; a buffer too short for it
    // gives an empty name.
    const int length = qMin<int>(U8(oFontName), FontNameBytes);
    if (FBytes.size() < oFontName + 1 + length)
        return QString();
    return FromCodePage(FBytes.constData() + oFontName + 1, length);
}

void PrintItem::SetFontName(const QString &name)
{
    // A buffer without a full header is left as it is.
    if (FBytes.size() < HeaderSize)
        return;
    const QByteArray bytes = CodePageBytesCut(name, FontNameBytes);
    // The whole field is zeroed so bytes of a longer earlier name do not remain after the new one.
    std::memset(FBytes.data() + oFontName, 0, 1 + FontNameBytes);
    FBytes[oFontName] = char(bytes.size());
    std::memcpy(FBytes.data() + oFontName + 1, bytes.constData(), size_t(bytes.size()));
}

void PrintItem::SetHAlign(qint32 align)
{
    // The flag byte marks that an alignment is present; the value alone would be read as absent.
    SetU8(oHasHAlign, 1);
    SetI32(oHAlign, align);
}

void PrintItem::SetVAlign(qint32 align)
{
    SetU8(oHasVAlign, 1);
    SetI32(oVAlign, align);
}

quint8 PrintItem::U8(int offset) const
{
    // Reads outside the buffer give 0, and the setters below drop writes outside it.
    return offset >= 0 && offset + 1 <= FBytes.size() ? quint8(FBytes[offset]) : 0;
}

quint16 PrintItem::U16(int offset) const
{
    return offset >= 0 && offset + 2 <= FBytes.size() ? qFromLittleEndian<quint16>(FBytes.constData() + offset) : 0;
}

quint32 PrintItem::U32(int offset) const
{
    return offset >= 0 && offset + 4 <= FBytes.size() ? qFromLittleEndian<quint32>(FBytes.constData() + offset) : 0;
}

void PrintItem::SetU8(int offset, quint8 value)
{
    if (offset >= 0 && offset + 1 <= FBytes.size())
        FBytes[offset] = char(value);
}

void PrintItem::SetU16(int offset, quint16 value)
{
    if (offset >= 0 && offset + 2 <= FBytes.size())
        qToLittleEndian<quint16>(value, FBytes.data() + offset);
}

void PrintItem::SetU32(int offset, quint32 value)
{
    if (offset >= 0 && offset + 4 <= FBytes.size())
        qToLittleEndian<quint32>(value, FBytes.data() + offset);
}

TRect PrintItem::RectAt(int offset) const
{
    // Four consecutive 32-bit values: left, top, right, bottom.
    return TRect{I32(offset), I32(offset + 4), I32(offset + 8), I32(offset + 12)};
}

void PrintItem::SetRectAt(int offset, const TRect &rect)
{
    SetI32(offset, rect.Left);
    SetI32(offset + 4, rect.Top);
    SetI32(offset + 8, rect.Right);
    SetI32(offset + 12, rect.Bottom);
}

TLineShapeRecord TLineShapeRecord::Line(qint32 penStyle, qint32 lineType, bool antiAliasing, qint32 penWidth,
                                        TColor color)
{
    TLineShapeRecord record;
    record.RecordKind = 1;
    record.PenStyle = penStyle;
    record.Type = lineType;
    record.AntiAliasing = antiAliasing;
    record.PenWidth = penWidth;
    record.Color = color;
    return record;
}

TLineShapeRecord TLineShapeRecord::Shape(qint32 penStyle, qint32 shapeCode, bool antiAliasing, qint32 penWidth,
                                         TColor color, bool filled)
{
    // A shape is a line record with kind 2 and its fill flag; the shape code goes in the type
    // field.
    TLineShapeRecord record = Line(penStyle, shapeCode, antiAliasing, penWidth, color);
    record.RecordKind = 2;
    record.Filled = filled;
    return record;
}

namespace {
// Offsets inside the item, after the 213-byte header.
enum : int { rSize = 213, rKind = 217, rPenStyle = 221, rType = 225, rAntiAliasing = 229, rPenWidth = 230,
             rColor = 234, rFilled = 238 };
}

void SetLineShapeRecord(PrintItem &item, const TLineShapeRecord &record)
{
    // The data is sized first: without it, the offset setters below would find their fields out of
    // range and drop the writes.
    item.ResizeData(record.Size());
    item.SetU32(rSize, quint32(record.Size()));
    item.SetU16(rKind, record.RecordKind);
    item.SetI32(rPenStyle, record.PenStyle);
    item.SetI32(rType, record.Type);
    item.SetU8(rAntiAliasing, record.AntiAliasing ? 1 : 0);
    item.SetI32(rPenWidth, record.PenWidth);
    item.SetI32(rColor, record.Color);
    // Only a shape record writes the fill byte.
    if (record.RecordKind == 2)
        item.SetU8(rFilled, record.Filled ? 1 : 0);
}

bool ReadLineShapeRecord(const PrintItem &item, TLineShapeRecord &record)
{
    // The bytes really present: the declared data size, capped by the buffer.
    const qint64 available = qMin<qint64>(item.DataSize(), qint64(item.Buffer().size()) - PrintItem::HeaderSize);
    if (available < TLineShapeRecord::LineSize)
        return false;
    // The record is reset so that no field of an earlier record survives, such as Filled on a
    // line.
    record = TLineShapeRecord();
    record.RecordKind = item.U16(rKind);
    if (record.RecordKind == 2 && available < TLineShapeRecord::ShapeSize)
        return false;
    record.PenStyle = item.I32(rPenStyle);
    record.Type = item.I32(rType);
    record.AntiAliasing = item.U8(rAntiAliasing) != 0;
    record.PenWidth = item.I32(rPenWidth);
    record.Color = item.I32(rColor);
    record.Filled = record.RecordKind == 2 && item.U8(rFilled) != 0;
    return true;
}

void FontToPrintItem(PrintItem &item, const TFont &font)
{
    // The header is cleared first so fields of an earlier font or alignment do not remain.
    item.ClearHeader();
    item.SetHeaderMarks();
    item.SetFontName(font.Name());
    item.SetFontSize(font.Size());
    item.SetBold(font.HasStyle(fsBold));
    item.SetItalic(font.HasStyle(fsItalic));
    item.SetUnderline(font.HasStyle(fsUnderline));
    item.SetStrikeOut(font.HasStyle(fsStrikeOut));
    // The window-text colour is stored as 0.
    item.SetFontColor(font.Color() == WindowTextColor ? 0 : font.Color());
}

QByteArray Utf16BytesOfText(const QString &text)
{
    // The buffer is left uninitialized because the byte-order copy writes all of it, two bytes per
    // UTF-16 unit.
    QByteArray data(int(PrintTextByteSize(text)), Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), data.data());
    return data;
}

void SetPrintItemUtf16(PrintItem &item, const QByteArray &utf16Bytes)
{
    item.SetData(utf16Bytes);
    // The count is in UTF-16 units, half the bytes: "AB" gives 4 bytes and a count of 2.
    item.SetTextCount(qint32(utf16Bytes.size() / 2));
}

void SetPrintItemText(PrintItem &item, const QString &text)
{
    SetPrintItemUtf16(item, Utf16BytesOfText(text));
}

void SetPrintItemAnsiText(PrintItem &item, const QByteArray &text)
{
    item.SetData(text);
    // Here the count is the byte count.
    item.SetTextCount(RawTextLength(text));
}

QByteArrayView PrintItemTextBytes(const PrintItem &item)
{
    const QByteArray &buffer = item.Buffer();
    if (buffer.size() <= PrintItem::HeaderSize)
        return QByteArrayView();
    const char *data = buffer.constData() + PrintItem::HeaderSize;
    // The data is halved and rounded down, so an odd last byte is never read as part of a unit.
    const qsizetype units = qMin<qint64>(item.DataSize(), buffer.size() - PrintItem::HeaderSize) / 2;
    // A unit is zero in either byte order. A picture's text runs to a hundred thousand units, so
    // eight are compared at a time where the processor can, four otherwise (a word has a zero unit
    // exactly when the borrow test marks one).
    qsizetype count = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; count + 8 <= units; count += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * count));
        // A block holding a zero unit stops the loop at its start, and the loops below find the
        // exact unit.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(block, zero)) != 0)
            break;
    }
#endif
    // memcpy reads four units without an alignment requirement; byte order does not matter, since
    // a zero unit is zero either way.
    for (; count + 4 <= units; count += 4) {
        quint64 word;
        std::memcpy(&word, data + 2 * count, sizeof word);
        if ((word - 0x0001000100010001ULL) & ~word & 0x8000800080008000ULL)
            break;
    }
    // This finds the exact first zero unit and covers the 0 to 3 units the block loops leave.
    while (count < units && (data[2 * count] | data[2 * count + 1]) != 0)
        ++count;
    // The view points into the item's buffer and is valid only while that buffer is unchanged.
    return QByteArrayView(data, 2 * count);
}

QString TextOfUtf16Bytes(QByteArrayView bytes)
{
    // An item without text gives a view without data, which the byte-order copy may not be passed.
    if (bytes.size() < 2)
        return QString();
    // An odd last byte is dropped: 5 bytes give 2 characters.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes.data(), text.size(), text.data());
    return text;
}

QString PrintItemText(const PrintItem &item)
{
    return TextOfUtf16Bytes(PrintItemTextBytes(item));
}

qint64 PrintTextByteSize(const QString &text)
{
    return qint64(text.size()) * 2;
}

qint32 RawTextLength(const QByteArray &text)
{
    return qint32(text.size());
}

TPenStyle PenStyleOfCode(qint32 code)
{
    // Codes 1 to 8 map to the enum value of the same number; any other code gives a solid pen.
    if (code >= 1 && code <= 8)
        return TPenStyle(code);
    return TPenStyle::psSolid;
}

TShapeType ShapeTypeOfCode(qint32 code)
{
    static const TShapeType Shapes[] = {TShapeType::stEllipse, TShapeType::stRectangle, TShapeType::stRoundRect,
                                        TShapeType::stRoundSquare, TShapeType::stSquare};
    // Codes 1 to 5 index the table, so 3 gives stRoundRect; any other code, 0 included, gives a
    // circle.
    if (code >= 1 && code <= 5)
        return Shapes[code - 1];
    return TShapeType::stCircle;
}

QString PadLeftText(const QString &text, int width, const QString &pad)
{
    if (width <= text.size())
        return text;
    // The pad is repeated once per missing character: "7", width 3 and "0" give "007"; a pad of
    // several characters gives a longer result.
    return pad.repeated(width - int(text.size())) + text;
}

QByteArray CodePageBytesCut(const QString &text, int maxBytes)
{
    const QByteArray bytes = ToCodePage(text);
    if (bytes.size() <= maxBytes)
        return bytes;
    // GBK: a byte of 0x81 or above opens a two-byte character.
    int end = 0;
    while (end < bytes.size()) {
        const int step = quint8(bytes[end]) >= 0x81 ? 2 : 1;
        // A two-byte character that would cross the limit is left out whole: bytes 'A', 0xB0 0xA1
        // with a limit of 2 give only "A".
        if (end + step > maxBytes)
            break;
        end += step;
    }
    return bytes.left(end);
}
