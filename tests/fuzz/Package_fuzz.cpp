// The package walker and the item readers over a stored package (LastPrintInfo.dat, the package of a
// history record): every accessor a reader of a loaded package calls, on each item it walked.
#include "FuzzSupport.h"

#include "PrintPackage.h"
#include "PrintPageHeader.h"
#include "PrintRender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    const QByteArray bytes = FuzzBytes(data, size);
    (void)CopySizedBlock(bytes);
    PrintPackage package = PrintPackage::FromBytes(bytes);
    if (package.IsNull())
        return 0;
    (void)package.TotalSize();
    (void)package.CreationTime();
    for (int i = 0; i < package.Count(); ++i) {
        const PrintItem item = package.Item(i);
        (void)item.IsConsistent();
        (void)item.Data();
        (void)item.FontName();
        (void)PrintItemText(item);
        (void)PageBackgroundKey(item);
        TLineShapeRecord record;
        (void)ReadLineShapeRecord(item, record);
        const PrintItem header = package.ItemHeader(i);
        package.SetItemHeader(i, header);
    }
    for (int question = 0; question < 3; ++question)
        (void)PackageHasItemsOfKind(package, question);
    (void)PackageContainsText(package, QStringLiteral("a"));
    PrintPackage marked = package;
    PrepareSearchHighlight(marked, true, QStringLiteral("a"));
    ScalePrintPackage(package, 600.0 / 96.0, 600.0 / 96.0);
    return 0;
}
