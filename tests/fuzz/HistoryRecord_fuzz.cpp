// A stored history record printed again: both stored forms (plain base64 and compressed "_" base64),
// each either as the text stands or built from record bytes of the input, through the page header
// (both sizes), the package, the scaling to the printer and the drawing.
#include "FuzzSupport.h"

#include "PrintControls.h"
#include "PrintRecords.h"
#include "PrinterDevice.h"
#include "ProcessValues.h"

namespace {
// The image printer keeps each page as an image; a damaged paper size must not make the harness's
// own page huge, so the image stays small while the paper size the reprint asks for is recorded.
class TSmallPagePrinter : public ImagePrinterDevice {
public:
    TSmallPagePrinter() : ImagePrinterDevice({QStringLiteral("Fuzz")}, 24, 24) {}
    bool SetUserPaperSize(int widthTenthsMm, int lengthTenthsMm) override
    {
        return ImagePrinterDevice::SetUserPaperSize(qBound(1, widthTenthsMm, 3000), qBound(1, lengthTenthsMm, 3000));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    static const bool registered = [] {
        RegisterPrintControls();
        return true;
    }();
    (void)registered;
    if (size < 1)
        return 0;
    const bool compressed = data[0] & 1;
    const bool asRecord = data[0] & 2;
    AutoPaperFeed = data[0] & 4;
    const QByteArray rest = FuzzBytes(data + 1, size - 1);
    const QString text = asRecord ? EncodeHistoryRecord(rest, compressed) : QString::fromLatin1(rest);
    TSmallPagePrinter printer;
    printer.SetUserPaperSize(500, 500);
    const TFixedDpiDevice reference(96, 96);
    QByteArray record;
    (void)ReprintHistoryRecord(compressed, text, QStringLiteral("fuzz"), &printer, &reference, record);
    return 0;
}
