#pragma once
#include <QByteArray>
#include <QString>

class TGraphic;

// Pictures and memory blocks as base64 "_" texts (EncodeStreamEx / DecodeStreamEx).

// The JPEG bytes of the graphic: a JPEG as it is (the bytes it was loaded from), any other picture
// first copied into a JPEG of quality 100. Empty for none.
QString JpegToBase64(const TGraphic *graphic);
// The bitmap-file bytes of a bitmap; empty for anything else.
QString BitmapToBase64(const TGraphic *graphic);
// Loads the decoded bytes into the graphic when there are at least 8 of them; the graphic reads them
// in its own format and keeps what it had when it cannot. Nothing for no graphic.
void SetBase64ToImg(TGraphic *graphic, const QString &text);
// Empty unless the block exists and the length is above 0.
QString BufferToBase64(const void *block, qint64 length);
// The decoded bytes: a null block and size 0 for none.
void Base64ToBuffer(const QString &text, QByteArray &block, qint64 &size);
