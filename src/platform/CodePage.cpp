#include "CodePage.h"

#include <iconv.h>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

// Both directions are tabulated once through glibc's iconv, so every later conversion is a lookup
// and agrees with iconv byte for byte.
namespace {
// Each direction is built on its first non-ASCII use (~24,000 and ~63,000 iconv calls), so text
// that is all ASCII, like a program's settings files at start, never waits for them.
struct TDecodeTable {
    std::vector<char16_t> fromGbk;  // (lead << 8 | trail) -> UTF-16 unit (0 = none)
};
struct TEncodeTable {
    std::vector<quint16> toGbk;     // UTF-16 unit -> GBK code (0 = none)
};

// Converts one two-byte unit of input; the number of bytes written to out, or -1 when it has no
// conversion.
int ConvertPair(iconv_t cd, char first, char second, char (&out)[8])
{
    char in[2] = {first, second};
    char *inp = in, *outp = out;
    size_t inLeft = 2, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
        return -1;
    return int(sizeof out - outLeft);
}

// The UTF-16 unit of one lead and trail byte (0 = none): what the decode table holds for the
// pair, and what short texts ask of iconv directly before the table exists.
char16_t DecodePair(iconv_t dec, quint8 lead, quint8 trail)
{
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
        return 0;
    char out[8];
    if (ConvertPair(dec, char(lead), char(trail), out) != 2)
        return 0;
    return char16_t(quint8(out[0]) | (quint8(out[1]) << 8));
}

// The GBK code of one UTF-16 unit outside ASCII and the surrogates (0 = none): what the encode
// table holds for it, and what short texts ask of iconv directly before the table exists.
quint16 EncodeUnit(iconv_t enc, char16_t unit)
{
    char out[8];
    const int n = ConvertPair(enc, char(unit & 0xFF), char(unit >> 8), out);
    if (n == 1)
        return quint8(out[0]);
    if (n == 2)
        return quint16((quint8(out[0]) << 8) | quint8(out[1]));
    return 0;
}

std::atomic<bool> decodeTableBuilt{false};
std::atomic<bool> encodeTableBuilt{false};
// Before a table exists, the first few thousand bytes or units of short texts (the registry file
// read and written at a first start) go to iconv one pair at a time: building the table takes tens
// of thousands of calls.
constexpr int ShortText = 2048;

// Whether a text of this size goes to iconv directly: short, before the table exists, and within
// what is left of the budget for such texts.
bool AskIconvDirectly(qsizetype size, const std::atomic<bool> &tableBuilt, std::atomic<int> &budgetLeft)
{
    return size <= ShortText && !tableBuilt.load(std::memory_order_acquire) &&
           budgetLeft.fetch_sub(int(size), std::memory_order_relaxed) >= size;
}

// Never destroyed: the log writer still converts lines while the program's statics go away.
const TDecodeTable &DecodeTable()
{
    static TDecodeTable &table = *new TDecodeTable;
    static std::once_flag once;
    std::call_once(once, [] {
        table.fromGbk.assign(0x10000, 0);
        iconv_t dec = iconv_open("UTF-16LE", "GBK");
        for (int b = 0; b < 0x80; ++b)
            table.fromGbk[b] = char16_t(b);
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail)
                table.fromGbk[(lead << 8) | trail] = DecodePair(dec, quint8(lead), quint8(trail));
        iconv_close(dec);
        decodeTableBuilt.store(true, std::memory_order_release);
    });
    return table;
}

const TEncodeTable &EncodeTable()
{
    static TEncodeTable &table = *new TEncodeTable;
    static std::once_flag once;
    std::call_once(once, [] {
        table.toGbk.assign(0x10000, 0);
        iconv_t enc = iconv_open("GBK", "UTF-16LE");
        for (int b = 0; b < 0x80; ++b)
            table.toGbk[b] = quint16(b);
        for (int unit = 0x80; unit < 0x10000; ++unit)
            if (unit < 0xD800 || unit > 0xDFFF)
                table.toGbk[unit] = EncodeUnit(enc, char16_t(unit));
        iconv_close(enc);
        encodeTableBuilt.store(true, std::memory_order_release);
    });
    return table;
}

bool AllAscii(const char *data, int size)
{
    for (int i = 0; i < size; ++i)
        if (quint8(data[i]) >= 0x80)
            return false;
    return true;
}
} // namespace

quint16 CodePageCodeOf(char16_t unit)
{
    if (unit < 0x80)
        return unit;
    return EncodeTable().toGbk[unit];
}

QByteArray ToCodePage(const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return text.toLatin1();
    static std::atomic<int> directUnitsLeft{8192};
    iconv_t direct = iconv_t(-1);
    const TEncodeTable *table = nullptr;
    if (AskIconvDirectly(text.size(), encodeTableBuilt, directUnitsLeft))
        direct = iconv_open("GBK", "UTF-16LE");
    if (direct == iconv_t(-1))
        table = &EncodeTable();
    QByteArray out;
    out.reserve(text.size() * 2);
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate pair is one character outside GBK.
            if (unit <= 0xDBFF && i + 1 < n && text.at(i + 1).unicode() >= 0xDC00 && text.at(i + 1).unicode() <= 0xDFFF)
                ++i;
            out.append('?');
            continue;
        }
        if (unit == 0) {
            out.append('\0');
            continue;
        }
        const quint16 code = table ? table->toGbk[unit] : EncodeUnit(direct, unit);
        if (code == 0)
            out.append('?');
        else if (code < 0x100)
            out.append(char(code));
        else {
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        }
    }
    if (!table)
        iconv_close(direct);
    return out;
}

QString FromCodePage(const char *data, int size)
{
    if (size <= 0)
        return QStringLiteral("");   // empty, not null
    if (AllAscii(data, size))
        return QString::fromLatin1(data, size);
    static std::atomic<int> directBytesLeft{8192};
    iconv_t direct = iconv_t(-1);
    const TDecodeTable *table = nullptr;
    if (AskIconvDirectly(size, decodeTableBuilt, directBytesLeft))
        direct = iconv_open("UTF-16LE", "GBK");
    if (direct == iconv_t(-1))
        table = &DecodeTable();
    // Never more units than bytes: written in place, then cut to length.
    QString out(size, Qt::Uninitialized);
    char16_t *units = reinterpret_cast<char16_t *>(out.data());
    int count = 0;
    for (int i = 0; i < size; ++i) {
        const quint8 b = quint8(data[i]);
        if (b < 0x80) {
            units[count++] = char16_t(b);
            continue;
        }
        if (i + 1 < size) {
            const quint8 trail = quint8(data[i + 1]);
            const char16_t unit = table ? table->fromGbk[(b << 8) | trail] : DecodePair(direct, b, trail);
            if (unit != 0) {
                units[count++] = unit;
                ++i;
                continue;
            }
        }
        units[count++] = u'?';
    }
    if (!table)
        iconv_close(direct);
    out.truncate(count);
    return out;
}

QString FromCodePage(const QByteArray &bytes)
{
    return FromCodePage(bytes.constData(), int(bytes.size()));
}
