// A CSV file as a template bound to it, "替换CSV文件" and the shop shipping list open it: the
// dataset in both quoting modes, every row and field read, and the copy into a memory dataset.
#include "FuzzSupport.h"

#include "FireBirdDb.h"
#include "MemoryDataSet.h"
#include "WenkSqlDb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    const QString path = WriteFuzzFile(FuzzBytes(data, size), QStringLiteral(".csv"));
    for (bool enquoteBackslash : {true, false}) {
        TQELVCsvDataSet *csv = NewCsvDataSet();
        csv->EnquoteBackslash = enquoteBackslash;
        csv->FileName = path;
        try {
            csv->Open();
            for (csv->First(); !csv->Eof(); csv->Next())
                for (int i = 0; i < csv->FieldCount(); ++i)
                    (void)csv->Fields(i)->AsString();
            // The copy fills every field of every row, linear in the cells up to the reader's limit;
            // small grids keep a run inside the time limit under the sanitizers.
            if (qint64(csv->FieldCount()) * csv->RecordCount() <= 65536) {
                TMemoryDataSet memory;
                CopyDataSetToMemData(csv, &memory, {QStringLiteral("Boprint")});
            }
        } catch (const EDatabaseError &) {
            // A file without a header or past the limit is refused with a message.
        }
        FreeCsvDataSet(csv);
    }
    return 0;
}
