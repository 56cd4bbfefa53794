#include "AddressArea.h"

#include "AppFolder.h"
#include "CodePage.h"

#include <QFile>
#include <QtEndian>

namespace {

// A length byte and up to size - 1 bytes of text; a length past the field is cut to the field.
QString FieldText(const char *record, int offset, int size)
{
    const int length = qMin(int(quint8(record[offset])), size - 1);
    return FromCodePage(record + offset + 1, length);
}

} // namespace

QList<TAreaRecord> &AreaList()
{
    static QList<TAreaRecord> list;
    return list;
}

QList<TAreaRecord> ReadAreaRecords(const QByteArray &bytes)
{
    QList<TAreaRecord> records;
    if (bytes.size() < 8)
        return records;
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + 4);
    // The count may claim more than the file holds: reading stops at the first short record.
    for (quint32 i = 0; i < count; ++i) {
        const qint64 offset = AreaHeaderSize + qint64(i) * AreaRecordSize;
        if (offset + AreaRecordSize > bytes.size())
            break;
        const char *record = bytes.constData() + offset;
        TAreaRecord area;
        area.Code = FieldText(record, 1, 17);
        area.AreaName = FieldText(record, 18, 37);
        area.RegionText = FieldText(record, 55, 37);
        area.SortingCode = FieldText(record, 92, 65);
        area.LetterKind = qFromLittleEndian<qint32>(record + 157);
        records.append(area);
    }
    return records;
}

void LoadAreaFile(const QString &fileName)
{
    QFile file(ProgramPath(fileName));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // The records are bounded by the file's own size, so a large count costs nothing.
    AreaList() = ReadAreaRecords(file.readAll());
}
