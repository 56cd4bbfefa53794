#include "Base64.h"

#include "CodePage.h"
#include "PointerStream.h"

#include <QBuffer>
#include <array>

namespace {
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The original read 510 bytes at a time; a larger multiple of 3 gives the same text, faster.
constexpr qint64 encodeChunk = 510 * 64;
constexpr qint64 decodeChunk = 64 * 1024;
constexpr int lineLength = 76;
constexpr qint8 notInAlphabet = -1;
constexpr qint8 padding = -2;

using TDecodeTable = std::array<qint8, 256>;

TDecodeTable MakeDecodeTable(bool underscoreIsSlash)
{
    TDecodeTable t;
    t.fill(notInAlphabet);
    for (int i = 0; i < 64; ++i)
        t[quint8(alphabet[i])] = qint8(i);
    t[quint8('=')] = padding;
    if (underscoreIsSlash)
        t[quint8('_')] = t[quint8('/')];
    return t;
}

const TDecodeTable &DecodeTable()
{
    static const TDecodeTable table = MakeDecodeTable(false);
    return table;
}

// The "_" form's table: "_" read as the "/" it stands for, so no copy of the text is rewritten first.
const TDecodeTable &DecodeTableEx()
{
    static const TDecodeTable table = MakeDecodeTable(true);
    return table;
}

// Fills the buffer from the device until it is full or the device has nothing more, so that short
// reads of sequential devices do not break groups in the middle of the data.
qint64 ReadFull(QIODevice &device, char *buffer, qint64 size)
{
    qint64 total = 0;
    while (total < size) {
        const qint64 n = device.read(buffer + total, size - total);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

class TEncoder {
public:
    // Appends the text of the bytes; a group of fewer than 3 bytes is padded (end of input).
    void Encode(const quint8 *data, qint64 size, QByteArray &out)
    {
        const qsizetype start = out.size();
        out.resize(start + (size + 2) / 3 * 4 + ((size + 2) / 3 / 19 + 1) * 2);
        char *p = out.data() + start;
        qint64 i = 0;
        for (; i + 3 <= size; i += 3)
            p = PutGroup(data[i], data[i + 1], data[i + 2], 3, p);
        if (size - i == 2)
            p = PutGroup(data[i], data[i + 1], 0, 2, p);
        else if (size - i == 1)
            p = PutGroup(data[i], 0, 0, 1, p);
        out.resize(p - out.constData());
    }

private:
    char *PutGroup(quint8 b0, quint8 b1, quint8 b2, int count, char *p)
    {
        p[0] = alphabet[b0 >> 2];
        p[1] = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        p[2] = count < 2 ? '=' : alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        p[3] = count < 3 ? '=' : alphabet[b2 & 63];
        p += 4;
        // The line counter runs over the whole output: CR LF after every 76 characters, the last
        // group included.
        FLine += 4;
        if (FLine > lineLength - 1) {
            *p++ = '\r';
            *p++ = '\n';
            FLine = 0;
        }
        return p;
    }
    int FLine = 0;
};

class TDecoder {
public:
    explicit TDecoder(const TDecodeTable &table = DecodeTable()) : FTable(table) {}

    // Characters are 8-bit bytes or, for a text known to be ASCII, its UTF-16 units.
    template <typename TChar>
    void Decode(const TChar *data, qint64 size, QByteArray &out)
    {
        const qsizetype start = out.size();
        out.resize(start + (size + 4) / 4 * 3 + 3);
        char *p = out.data() + start;
        auto value = [this](TChar c) { return quint32(c) < 256 ? FTable[quint32(c)] : notInAlphabet; };
        for (qint64 i = 0; i < size; ++i) {
            // Between line breaks the text is whole groups of four: such a group goes in one step.
            if (FCount == 0 && i + 4 <= size) {
                const qint8 a = value(data[i]), b = value(data[i + 1]), c = value(data[i + 2]), d = value(data[i + 3]);
                if ((a | b | c | d) >= 0) {
                    *p++ = char((a << 2) | (b >> 4));
                    *p++ = char(((b & 15) << 4) | (c >> 2));
                    *p++ = char(((c & 3) << 6) | d);
                    i += 3;
                    continue;
                }
            }
            const qint8 v = value(data[i]);
            if (v == notInAlphabet)
                continue;
            FGroup[FCount++] = v;
            if (FCount == 4) {
                p = PutGroup(4, p);
                FCount = 0;
            }
        }
        out.resize(p - out.constData());
    }
    // The last incomplete group: 2 characters give 1 byte, 3 give 2, 1 gives nothing.
    void Finish(QByteArray &out)
    {
        if (FCount >= 2) {
            char bytes[3];
            out.append(bytes, PutGroup(FCount, bytes) - bytes);
        }
        FCount = 0;
    }

private:
    char *PutGroup(int count, char *p)
    {
        auto bits = [this](int i) { return quint8(FGroup[i] < 0 ? 0 : FGroup[i]); };
        *p++ = char((bits(0) << 2) | (bits(1) >> 4));
        if (count < 3 || FGroup[2] == padding)
            return p;
        *p++ = char(((bits(1) & 15) << 4) | (bits(2) >> 2));
        if (count < 4 || FGroup[3] == padding)
            return p;
        *p++ = char(((bits(2) & 3) << 6) | bits(3));
        return p;
    }
    const TDecodeTable &FTable;
    qint8 FGroup[4] = {};
    int FCount = 0;
};

QByteArray EncodeBytes(const QByteArray &bytes)
{
    QByteArray out;
    TEncoder().Encode(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(), out);
    return out;
}

QByteArray DecodeBytes(const QByteArray &text)
{
    QByteArray out;
    TDecoder decoder;
    decoder.Decode(text.constData(), text.size(), out);
    decoder.Finish(out);
    return out;
}

// The bytes of a plain ASCII "_" text, read from its UTF-16 units as they stand.
QByteArray DecodeAsciiEx(const QString &text)
{
    QByteArray out;
    TDecoder decoder(DecodeTableEx());
    decoder.Decode(text.utf16(), text.size(), out);
    decoder.Finish(out);
    return out;
}

void ReplaceByte(QByteArray &bytes, char from, char to)
{
    char *p = bytes.data();
    const qsizetype n = bytes.size();
    // Without a branch the loop runs on whole vectors: stored texts are long.
    for (qsizetype i = 0; i < n; ++i)
        p[i] = p[i] == from ? to : p[i];
}
bool IsAscii(const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= p[i];
    return any < 0x80;
}

// The code-page bytes of a text; plain ASCII (every base64 text) is its own code-page form.
QByteArray CodePageBytes(const QString &text)
{
    return IsAscii(text) ? text.toLatin1() : ToCodePage(text);
}
} // namespace

void Base64EncodeStream(QIODevice &input, QIODevice &output)
{
    TEncoder encoder;
    QByteArray chunk(encodeChunk, Qt::Uninitialized);
    QByteArray text;
    for (;;) {
        const qint64 n = ReadFull(input, chunk.data(), encodeChunk);
        if (n <= 0)
            break;
        text.clear();
        encoder.Encode(reinterpret_cast<const quint8 *>(chunk.constData()), n, text);
        output.write(text);
        if (n < encodeChunk)
            break;
    }
}

void Base64DecodeStream(QIODevice &input, QIODevice &output)
{
    TDecoder decoder;
    QByteArray chunk(decodeChunk, Qt::Uninitialized);
    QByteArray bytes;
    for (;;) {
        const qint64 n = input.read(chunk.data(), decodeChunk);
        if (n <= 0)
            break;
        bytes.clear();
        decoder.Decode(chunk.constData(), n, bytes);
        output.write(bytes);
    }
    bytes.clear();
    decoder.Finish(bytes);
    output.write(bytes);
}

QString Base64EncodeText(const QString &text)
{
    return QString::fromLatin1(EncodeBytes(ToCodePage(text)));
}

QString Base64DecodeText(const QString &text)
{
    return FromCodePage(DecodeBytes(CodePageBytes(text)));
}

QByteArray Base64DecodeToBytes(const QByteArray &text)
{
    return DecodeBytes(text);
}

QByteArray Base64EncodeBuffer(const void *memory, qint64 size)
{
    TPointerStream stream(memory, size);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    Base64EncodeStream(stream, output);
    return output.data();
}

QString ReplaceChar(const QString &text, const QString &from, const QString &to)
{
    if (text.isEmpty() || from.isEmpty() || to.isEmpty())
        return text;
    // Plain ASCII (every base64 text) is its own code-page form: replace in place.
    if (from.at(0).unicode() < 0x80 && to.at(0).unicode() < 0x80 && IsAscii(text)) {
        QString result = text;
        result.replace(from.at(0), to.at(0));
        return result;
    }
    QByteArray bytes = ToCodePage(text);
    ReplaceByte(bytes, ToCodePage(from).at(0), ToCodePage(to).at(0));
    return FromCodePage(bytes);
}

// The "_" forms work on the bytes where the text is plain ASCII: the same result as ReplaceChar
// on the text, without converting 8 MiB texts back and forth.
QString EncodeStringEx(const QString &text)
{
    QByteArray encoded = EncodeBytes(ToCodePage(text));
    ReplaceByte(encoded, '/', '_');
    return QString::fromLatin1(encoded);
}

QString DecodeStringEx(const QString &text)
{
    if (!IsAscii(text))
        return Base64DecodeText(ReplaceChar(text, QStringLiteral("_"), QStringLiteral("/")));
    return FromCodePage(DecodeAsciiEx(text));
}

QString EncodeStreamEx(QIODevice *stream)
{
    if (!stream)
        return QString();
    stream->seek(0);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    Base64EncodeStream(*stream, output);
    QByteArray text = output.data();
    ReplaceByte(text, '/', '_');
    return QString::fromLatin1(text);
}

void DecodeStreamEx(QIODevice *input, QIODevice *output)
{
    if (!input || !output)
        return;
    input->seek(0);
    const QString text = ReplaceChar(FromCodePage(input->readAll()), QStringLiteral("_"), QStringLiteral("/"));
    const QByteArray bytes = DecodeBytes(ToCodePage(text));
    output->write(bytes);
}

QByteArray DecodeBytesEx(const QString &text)
{
    // A stored picture's text is plain ASCII: decoded straight from its bytes, as DecodeStringEx does.
    if (IsAscii(text))
        return DecodeAsciiEx(text);
    QByteArray source = ToCodePage(text);
    QBuffer input(&source);
    input.open(QIODevice::ReadOnly);
    QByteArray bytes;
    QBuffer output(&bytes);
    output.open(QIODevice::WriteOnly);
    DecodeStreamEx(&input, &output);
    return bytes;
}
