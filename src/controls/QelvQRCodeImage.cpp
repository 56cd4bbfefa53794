#include "QelvQRCodeImage.h"

QImage QRCodeToImage(const TQelvBaseQRCode &code, int pixelsPerModule)
{
    if (code.Failed() || code.Matrix().empty() || pixelsPerModule < 1)
        return QImage();
    const int size = code.Rows() * pixelsPerModule;
    QImage image(size, size, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int row = 0; row < code.Rows(); ++row)
        for (int column = 0; column < code.Columns(); ++column) {
            if (!code.IsDark(row, column))
                continue;
            for (int dy = 0; dy < pixelsPerModule; ++dy)
                for (int dx = 0; dx < pixelsPerModule; ++dx)
                    image.setPixel(column * pixelsPerModule + dx, row * pixelsPerModule + dy, 1);
        }
    return image;
}
