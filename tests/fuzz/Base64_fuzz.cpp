// The base64 decoders behind every template text, picture and stored setting, on arbitrary text; and
// the encoders' round trip on the input's bytes.
#include "FuzzSupport.h"

#include "Base64.h"

#include <QBuffer>
#include <algorithm>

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
    // The stream rewrites "_" in a copy of the text first; the direct reading of an ASCII text
    // must give the same bytes.
    if (!bytes.contains('\0') && std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return quint8(c) < 0x80; })
        && output.data() != DecodeBytesEx(text))
        __builtin_trap();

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
