// A file in the update folder as the main window's start takes it: the file's size held against the
// lengths its header gives, the record checked and read (ReadUpdateTemplateFile), and a file taken
// imported quietly into the database copy as the start imports it (the rows it adds are removed
// again, so the copy stays small).
#include "FuzzSupport.h"

#include "ExportRecord.h"
#include "FireBirdDb.h"
#include "FrmImports.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    OpenCopiedMainDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    static const qint64 lastCategory = [] {
        OpenCopiedMainDatabase();
        QDir().mkpath(FuzzFolder() + QStringLiteral("update"));
        return LastCategoryId();
    }();
    const QString path = FuzzFolder() + QStringLiteral("update/input.qelv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(FuzzBytes(data, size));
    file.close();
    QByteArray record;
    TExportRecordInfo info;
    if (!ReadUpdateTemplateFile(path, record, info))
        return 0;
    // A file taken holds exactly its header and both texts.
    if (record.size() != file.size())
        __builtin_trap();
    TFrmImports dialog(nullptr);
    dialog.ImportQuietly(path, info.Title);
    if (dialog.result() == QDialog::Accepted)
        RemoveImportedTemplates(lastCategory);
    return 0;
}
