// Pictures from outside, as the program takes them: the first byte chooses the road and the quarter
// turns, the rest is the picture. Roads: a .jpg or a .bmp file a user picks, which a data row then
// names for the print item of the bound file; a template's base64 picture (ImageData), printed from
// its cache file; a page's base64 background picture.
#include "FuzzSupport.h"

#include "EditPanels.h"
#include "PImage.h"
#include "ProcessValues.h"

#include <QScrollArea>

namespace {
void PrintItemOf(TQELVImage &image, int quarters)
{
    image.ImageDesign()->SetFontExtStyle(quarters * 900);
    IQELVPrintData *print = image.GetPrintData();
    if (print && print->GetPrintItemCount() > 0)
        (void)print->GetPrintItem(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    static const bool quiet = [] {
        BoundValuePause = false;
        ImageMessageSink = [](const QString &) {};
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const int road = data[0] & 3;
    const int quarters = (data[0] >> 2) & 3;
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);
    if (road == 3) {
        static QScrollArea host;
        TEditPanels page(0, &host);
        page.SetImageData(QString::fromLatin1(bytes));
        (void)page.GetImageData();
        (void)page.GetBackgroundWidth();
        return 0;
    }
    TQELVImage image;
    if (road == 2) {
        image.ImageDesign()->SetImageBase64(QString::fromLatin1(bytes));
    } else {
        const QString path = WriteFuzzFile(bytes, road == 0 ? QStringLiteral(".jpg") : QStringLiteral(".bmp"));
        try {
            image.LoadPictureFromFile(path);
        } catch (const std::exception &) {
        }
        (void)image.ImageDesign()->GetImageData();
        try {
            Supports<IQELVDataBind>(image.GetDesign())->SetBindValue(path);
        } catch (const std::exception &) {
        }
    }
    PrintItemOf(image, quarters);
    return 0;
}
