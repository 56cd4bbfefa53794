// A fetch result as a provider hands it to a dataset: field definitions (type code, size, name) and
// column blocks laid out from the input, read back, and every value decoded into the fields the load
// makes of those definitions.
#include "FuzzSupport.h"

#include "DbError.h"
#include "MemoryDataSet.h"
#include "WenkProvider.h"

#include <QtEndian>

namespace {
// Takes the input's bytes in turn; past its end everything reads as zero.
class TInputReader {
public:
    TInputReader(const uint8_t *data, size_t size) : FData(data), FSize(size) {}
    quint8 Byte() { return FPosition < FSize ? FData[FPosition++] : 0; }
    qint32 Int32()
    {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value |= quint32(Byte()) << (8 * i);
        return qint32(value);
    }
    QByteArray Bytes(int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count && FPosition < FSize; ++i)
            bytes.append(char(Byte()));
        return bytes;
    }
private:
    const uint8_t *FData;
    size_t FSize;
    size_t FPosition = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    TInputReader input(data, size);
    TFetchResultBuilder builder;
    const int fieldCount = input.Byte() % 9;
    builder.SetNoFieldDefs(fieldCount == 8);
    for (int i = 0; i < fieldCount && fieldCount < 8; ++i) {
        const int typeCode = input.Byte();
        const qint32 fieldSize = input.Int32();
        const QByteArray name = input.Bytes(input.Byte() % 16);
        builder.AddField(typeCode, fieldSize, QString::fromLatin1(name));
    }
    const int columnCount = input.Byte() % 8;
    for (int c = 0; c < columnCount; ++c) {
        const int fieldIndex = input.Byte() % 8;
        QList<QByteArray> values;
        const int valueCount = input.Byte() % 8;
        for (int v = 0; v < valueCount; ++v)
            values.append(input.Bytes(input.Byte() % 24));
        builder.AddColumn(fieldIndex, values);
    }
    TFetchedData fetched;
    try {
        fetched = ReadFetchResult(builder.Build());
    } catch (const EDatabaseError &) {
        return 0;
    }
    if (fetched.Fields.empty())
        return 0;
    TMemoryDataSet dataSet;
    try {
        for (const TFetchedField &def : fetched.Fields) {
            const TFieldType type = ProviderCodeToFieldType(def.TypeCode);
            if (type == ftUnknown)
                return 0;
            dataSet.FieldDefs().Add(def.Name, type, ProviderFieldSize(type, def.Size));
        }
        dataSet.Open();
        for (const TFetchedColumn &column : fetched.Columns) {
            if (column.FieldIndex >= dataSet.FieldCount())
                continue;
            for (const QByteArray &value : column.Values) {
                dataSet.Append();
                DecodeProviderValue(*dataSet.Fields(column.FieldIndex), value);
                dataSet.Post();
            }
        }
    } catch (const EDatabaseError &) {
    }
    return 0;
}
