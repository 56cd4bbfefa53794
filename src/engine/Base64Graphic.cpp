#include "Base64.h"
#include "CodePage.h"
#include "PrintGraphics.h"

#include <QBuffer>

void Base64ToGraphic(TGraphic *graphic, const QString &text)
{
    if (!graphic)
        return;
    QByteArray source = ToCodePage(text);
    QBuffer input(&source);
    input.open(QIODevice::ReadOnly);
    QByteArray bytes;
    QBuffer output(&bytes);
    output.open(QIODevice::WriteOnly);
    DecodeStreamEx(&input, &output);
    output.close();
    if (!bytes.isEmpty())
        graphic->LoadFromBytes(bytes);
}
