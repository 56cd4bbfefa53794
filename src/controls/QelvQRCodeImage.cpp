/*
 * Paints the padded QR symbol into a one-bit image whose colour index 0 is white and 1 is black,
 * so the initial fill leaves the quiet zone and light modules white. Only dark modules set bits,
 * on the first pixel line of their module row, and that line is then copied down for the rest of
 * the module's height.
 */
#include "QelvQRCodeImage.h"

#include <cstring>

QImage QRCodeToImage(const TQelvBaseQRCode &code, int pixelsPerModule)
{
    if (code.Failed() || code.Matrix().empty() || pixelsPerModule < 1)
        return QImage();
    const int size = code.Rows() * pixelsPerModule;
    QImage image(size, size, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    // Written a line at a time: the symbol is made again for every waybill's number.
    const int quiet = code.QuietZone();
    const T2DBooleanArray &modules = code.Matrix();
    for (int row = 0; row < int(modules.size()); ++row) {
        const std::vector<bool> &line = modules[size_t(row)];
        const int top = (row + quiet) * pixelsPerModule;
        uchar *bits = image.scanLine(top);
        for (int column = 0; column < int(line.size()); ++column) {
            if (!line[size_t(column)])
                continue;
            const int left = (column + quiet) * pixelsPerModule;
            for (int x = left; x < left + pixelsPerModule; ++x)
                bits[x >> 3] |= uchar(0x80 >> (x & 7));
        }
        for (int dy = 1; dy < pixelsPerModule; ++dy)
            std::memcpy(image.scanLine(top + dy), bits, size_t(image.bytesPerLine()));
    }
    return image;
}
