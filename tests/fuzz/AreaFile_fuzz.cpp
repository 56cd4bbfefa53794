// The shipped area file "Area/LetterArea.QelvAddr" as the main window loads it: the records read
// from its bytes and the list loaded from the file.
#include "FuzzSupport.h"

#include "AddressArea.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    const QByteArray bytes = FuzzBytes(data, size);
    const QList<TAreaRecord> records = ReadAreaRecords(bytes);
    // Whole records only, never more than the bytes hold.
    if (records.size() > qMax(0, (int(bytes.size()) - AreaHeaderSize) / AreaRecordSize))
        __builtin_trap();
    QDir().mkpath(FuzzFolder() + "Area");
    QFile file(FuzzFolder() + "Area/LetterArea.QelvAddr");
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
    }
    LoadAreaFile(QStringLiteral("Area\\LetterArea.QelvAddr"));
    if (AreaList().size() != records.size())
        __builtin_trap();
    AreaList().clear();
    return 0;
}
