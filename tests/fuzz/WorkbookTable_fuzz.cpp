// A workbook bound to a template as the binding dialog and the designer open it: its sheets listed
// through the connection, each read as a table by "select * from [Sheet$]" with every field of every
// row, then by the worksheet import into a memory dataset. The first byte chooses the kind (.xls,
// .xlsx, .csv) and the connection string, the rest is the file.
#include "FuzzSupport.h"

#include "AdoConnection.h"
#include "ExcelHelp.h"
#include "MemoryDataSet.h"

#include <algorithm>

namespace {
constexpr int ReadFieldsPerRow = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    if (size < 1)
        return 0;
    static const char *const Suffixes[] = {".xls", ".xlsx", ".csv"};
    const QString path = WriteFuzzFile(FuzzBytes(data + 1, size - 1), QString::fromLatin1(Suffixes[data[0] % 3]));
    // Jet with Excel 8.0, or the ODBC data source "Excel Files".
    const int kind = (data[0] / 3) % 2 == 0 ? 2 : 3;
    QStringList tables;
    try {
        TAdoConnection connection;
        connection.ConnectionString = GetExcelConnectionString(kind, path, false);
        connection.Open();
        tables = connection.GetTableNames(true);
        for (const QString &table : tables) {
            TAdoQuery query;
            query.Connection = &connection;
            query.SqlText = QStringLiteral("select * from [%1]").arg(table.toUpper());
            try {
                query.Open();
                // The fields past the cells a row holds all read alike, as null: the first ones of
                // each row are read, not the whole rectangle the limit allows (4M reads an input).
                const int fields = std::min(query.FieldCount(), ReadFieldsPerRow);
                for (query.First(); !query.Eof(); query.Next())
                    for (int i = 0; i < fields; ++i)
                        (void)query.Fields(i)->AsString();
            } catch (const EDatabaseError &) {
                // A sheet that cannot be read or is past the limit is refused with a message.
            }
        }
    } catch (const EDatabaseError &) {
        // A workbook that does not open is refused with a message.
    }
    // The import by the listed names, or by no name (the first sheet) where none were listed.
    for (const QString &table : tables.isEmpty() ? QStringList{QString()} : tables) {
        TMemoryDataSet memory;
        ExcelSheetToDataSet(path, table, &memory, QStringLiteral("Boprint"));
        if (!memory.Active())
            continue;   // the import said why
        for (memory.First(); !memory.Eof(); memory.Next())
            for (int i = 0; i < memory.FieldCount(); ++i)
                (void)memory.Fields(i)->AsString();
    }
    return 0;
}
