/*
 * Loads a graphic from base64 text, skipping a null graphic and text that decodes to nothing.
 */
#include "Base64.h"
#include "CodePage.h"
#include "PrintGraphics.h"

#include <QBuffer>

void Base64ToGraphic(TGraphic *graphic, const QString &text)
{
    if (!graphic)
        return;
    const QByteArray bytes = DecodeBytesEx(text);
    if (!bytes.isEmpty())
        graphic->LoadFromBytes(bytes);
}
