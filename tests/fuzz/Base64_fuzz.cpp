// The base64 decoders behind every template text, picture and stored setting, on arbitrary text; and
// the encoders' round trip on the input's bytes.
#include "FuzzSupport.h"

#include "Base64.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    const QByteArray bytes = FuzzBytes(data, size);
    const QString text = QString::fromLatin1(bytes);
    (void)Base64DecodeToBytes(bytes);
    (void)Base64DecodeText(text);
    (void)DecodeStringEx(text);
    (void)DecodeBytesEx(text);
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    DecodeStreamEx(&input, &output);

    const QByteArray encoded = Base64EncodeBuffer(bytes.constData(), bytes.size());
    if (Base64DecodeToBytes(encoded) != bytes)
        __builtin_trap();
    input.close();
    input.open(QIODevice::ReadOnly);
    const QString streamText = EncodeStreamEx(&input);
    if (DecodeBytesEx(streamText) != bytes)
        __builtin_trap();
    return 0;
}
