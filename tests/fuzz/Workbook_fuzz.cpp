// A workbook a user picks for an import: the first byte chooses the kind (.xls, .xlsx, .csv), the
// rest is the file. Every sheet is selected and read to its end.
#include "FuzzSupport.h"

#include "WorkbookReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    if (size < 1)
        return 0;
    static const char *const Suffixes[] = {".xls", ".xlsx", ".csv"};
    const QString suffix = QString::fromLatin1(Suffixes[data[0] % 3]);
    const QString path = WriteFuzzFile(FuzzBytes(data + 1, size - 1), suffix);
    std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(path);
    if (!reader)
        return 0;
    const QStringList names = reader->SheetNames();
    for (const QString &name : names + QStringList{QString()}) {
        (void)WorkbookSheetName(path, name);
        if (!reader->SelectSheet(name))
            continue;
        TWorkbookRow row;
        while (reader->NextRow(row)) {
        }
    }
    return 0;
}
