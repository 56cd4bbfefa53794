/*
 * Converts a product serial part to and from its fixed 683-byte record, and builds and measures
 * the block that holds such records. Integers are little-endian int32 values at fixed offsets, and
 * strings are length-prefixed code-page text in a fixed room. Each short string's room ends where
 * the next field starts: 5 + 1 + 72 = 78 and 90 + 1 + 50 = 141. The block functions read or write
 * a 16-byte header of four little-endian uint32 values.
 */
#include "PSerialPart.h"

#include "CodePage.h"

#include <QtEndian>

namespace {
qint32 ReadInt(const QByteArray &data, int offset)
{
    // The four bytes at offset must exist. FromRecord pads short input to 683 bytes first, so its
    // reads stay inside the record.
    return qFromLittleEndian<qint32>(data.constData() + offset);
}

void WriteInt(QByteArray &data, int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, data.data() + offset);
}

QString ReadShortString(const QByteArray &data, int offset, int maxLength)
{
    // The length byte is capped at maxLength, so a corrupt byte cannot read past the room. For
    // example, 200 in a 50-byte room reads 50 bytes.
    const int length = qMin(int(quint8(data.at(offset))), maxLength);
    return FromCodePage(data.mid(offset + 1, length));
}

// A length byte and the text's code-page bytes, cut to the room; the rest of the room is zeroed.
void WriteShortString(QByteArray &data, int offset, int maxLength, const QString &text)
{
    QByteArray bytes = ToCodePage(text).left(maxLength);
    // After the cut the length is at most maxLength, so it fits in the single length byte.
    data[offset] = char(bytes.size());
    for (int i = 0; i < maxLength; ++i)
        data[offset + 1 + i] = i < bytes.size() ? bytes.at(i) : '\0';
}
} // namespace

TSerialPart TSerialPart::FromRecord(const QByteArray &source)
{
    // Longer input is cut to one record, and shorter input is zero-padded. Missing fields
    // therefore read as 0, false or empty.
    QByteArray record = source.left(RecordSize);
    if (record.size() < RecordSize)
        record.append(QByteArray(RecordSize - record.size(), '\0'));
    TSerialPart part;
    part.Kind = quint8(record.at(0));
    part.CounterIndex = ReadInt(record, 1);
    part.DictDir = ReadShortString(record, 5, DictDirMax);
    part.Value = ReadInt(record, 78);
    part.Name = ReadShortString(record, 90, NameMax);
    part.DisplayLength = ReadInt(record, 141);
    part.Minimum = ReadInt(record, 145);
    part.Maximum = ReadInt(record, 149);
    part.ChangeAction = quint8(record.at(153));
    part.AffectedCounter = ReadInt(record, 154);
    // Any nonzero byte counts as true, not only 1.
    part.LoadLast = record.at(158) != 0;
    part.IntegerSaveIndex = ReadInt(record, 159);
    part.AdvanceAfterPrint = record.at(163) != 0;
    part.Ranged = record.at(164) != 0;
    part.CompareLastDate = record.at(165) != 0;
    part.DateByHand = record.at(166) != 0;
    part.DateSaveIndex = ReadInt(record, 167);
    part.IntegerPerOperator = record.at(171) != 0;
    part.MoveDate = record.at(172) != 0;
    part.MoveDays = ReadInt(record, 173);
    part.InvoiceMode = record.at(177) != 0;
    return part;
}

void TSerialPart::WriteTo(QByteArray &record) const
{
    // A record of the right size keeps its bytes between the fields. Any other size is replaced by
    // zeros first.
    if (record.size() != RecordSize)
        record = QByteArray(RecordSize, '\0');
    record[0] = char(Kind);
    WriteInt(record, 1, CounterIndex);
    WriteShortString(record, 5, DictDirMax, DictDir);
    WriteInt(record, 78, Value);
    WriteShortString(record, 90, NameMax, Name);
    WriteInt(record, 141, DisplayLength);
    WriteInt(record, 145, Minimum);
    WriteInt(record, 149, Maximum);
    record[153] = char(ChangeAction);
    WriteInt(record, 154, AffectedCounter);
    record[158] = char(LoadLast);
    WriteInt(record, 159, IntegerSaveIndex);
    record[163] = char(AdvanceAfterPrint);
    record[164] = char(Ranged);
    record[165] = char(CompareLastDate);
    record[166] = char(DateByHand);
    WriteInt(record, 167, DateSaveIndex);
    record[171] = char(IntegerPerOperator);
    record[172] = char(MoveDate);
    WriteInt(record, 173, MoveDays);
    record[177] = char(InvoiceMode);
}

QByteArray TSerialPart::ToRecord() const
{
    // Starting from zeros makes every reserved byte 0 in a new record.
    QByteArray record(RecordSize, '\0');
    WriteTo(record);
    return record;
}

namespace SerialSettingBlock {
int PartCount(const QByteArray &block)
{
    if (block.size() < HeaderSize)
        return 0;
    // The header count is at byte 12. It is capped by the whole records that actually follow the
    // header: for example, a count of 5 in a block of 16 + 2 × 683 + 100 bytes gives 2.
    const quint32 header = qFromLittleEndian<quint32>(block.constData() + 12);
    const qint64 room = (block.size() - HeaderSize) / TSerialPart::RecordSize;
    return int(qMin<qint64>(header, room));
}

QByteArray NewBlock(int count)
{
    // The size is computed in 64 bits. The records start zeroed, so each reads as an all-default
    // part until it is written.
    QByteArray block(HeaderSize + qint64(count) * TSerialPart::RecordSize, '\0');
    qToLittleEndian<quint32>(1, block.data());
    qToLittleEndian<quint32>(HeaderSize, block.data() + 4);
    qToLittleEndian<quint32>(quint32(count * TSerialPart::RecordSize), block.data() + 8);
    qToLittleEndian<quint32>(quint32(count), block.data() + 12);
    return block;
}

bool IsValidSize(qsizetype size)
{
    // A size of exactly 16, with no records, is invalid. 16 + 683 = 699 is the smallest valid
    // size.
    return size > HeaderSize && (size - HeaderSize) % TSerialPart::RecordSize == 0;
}
} // namespace SerialSettingBlock
