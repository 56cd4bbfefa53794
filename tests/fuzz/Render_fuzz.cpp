// The one page renderer on a small image, with the barcode and 2-D symbol hooks installed, over a
// stored package: every layer, moved by offsets taken from the input, as the preview and the reprint
// draw it. What is drawn must stay bounded in memory and time however large the stored rectangles are.
#include "FuzzSupport.h"

#include "PrintControls.h"
#include "PrintPackage.h"
#include "PrintRender.h"

#include <QImage>
#include <QPainter>
#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    static const bool registered = [] {
        RegisterPrintControls();
        return true;
    }();
    (void)registered;
    // Four bytes of offsets and the layer, then the package.
    if (size < 5)
        return 0;
    const int xOffset = qint16(qFromLittleEndian<quint16>(data)) ;
    const int yOffset = qint16(qFromLittleEndian<quint16>(data + 2));
    const int layer = data[4] % 8;
    const PrintPackage package = PrintPackage::FromBytes(FuzzBytes(data + 5, size - 5));
    if (package.IsNull())
        return 0;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderPrintPackage(package, &painter, xOffset, yOffset, layer);
    return 0;
}
