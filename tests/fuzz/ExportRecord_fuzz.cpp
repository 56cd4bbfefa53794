// An export record as an import reads it from a file: validation, the header fields, both texts in
// both readings, the digest check and the file loader.
#include "FuzzSupport.h"

#include "ExportRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    const QByteArray record = FuzzBytes(data, size);
    (void)ValidateExportRecord(record);
    TExportRecordInfo info;
    (void)ReadExportRecordInfo(record, info);
    (void)ExportRecordHasFileTag(record);
    (void)ExportRecordAppId(record);
    (void)ExportRecordDigest(record);
    for (bool compatible : {false, true}) {
        (void)ExportRecordFirstText(record, compatible);
        (void)ExportRecordSecondText(record, compatible);
    }
    (void)CheckExportRecord(record, 29);
    QByteArray loaded;
    (void)LoadExportRecordFile(WriteFuzzFile(record, QStringLiteral(".qelvexp")), loaded);
    return 0;
}
