#pragma once
#include "QelvQRCode.h"

#include <QImage>

// The drawing step of the QR code: the padded symbol as a black-and-white image, pixelsPerModule
// pixels per module (one for the control's bitmap). A failed encoding gives a null image.
QImage QRCodeToImage(const TQelvBaseQRCode &code, int pixelsPerModule = 1);
