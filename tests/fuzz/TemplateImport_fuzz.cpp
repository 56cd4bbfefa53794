// A template file (*.QELV) as "导入模板" and the update folder's automatic import take it: the file
// checked and read into the dialog, then imported into the database copy (the rows it adds are
// removed again, so the copy stays small).
#include "FuzzSupport.h"

#include "FireBirdDb.h"
#include "FrmImports.h"

#include <QLineEdit>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    OpenCopiedMainDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    // The categories the copy starts with stay; those an import adds go again.
    static const qint64 lastCategory = [] {
        OpenCopiedMainDatabase();
        return LastCategoryId();
    }();
    TFrmImports dialog(nullptr);
    dialog.Quiet = true;
    dialog.XEdit1->setText(WriteFuzzFile(FuzzBytes(data, size), QStringLiteral(".QELV")));
    dialog.LoadCategories();
    dialog.BitBtn1Click();
    dialog.XButton1Click();
    if (dialog.result() == QDialog::Accepted)
        RemoveImportedTemplates(lastCategory);
    return 0;
}
