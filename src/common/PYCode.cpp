/*
 * Converts GBK-encoded bytes to pinyin letters using constant tables. Chinese double-byte codes
 * are looked up in PinyinIndexTable to get a syllable number. Rows 0xA2, 0xA3 and 0xA6 are handled
 * specially as numbered symbols, full-width ASCII and Greek. AppendPinyin does the walk over the
 * bytes; GbkToPinyin runs it on a whole buffer and cuts the result to a length, while
 * PinyinInitials runs it once per character and keeps only the first letter.
 */
#include "PYCode.h"

#include "CodePage.h"

#include "PinyinTable.inc"

// Numbered symbols: circled, parenthesised and dotted numbers, Roman numerals.
const char *const PinyinRowA2[94] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "", "", "", "", "", "",  // 0xA1
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16",  // 0xB1
    "17", "18", "19", "20", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",  // 0xC1
    "13", "14", "15", "16", "17", "18", "19", "20", "1", "2", "3", "4", "5", "6", "7", "8",  // 0xD1
    "9", "10", "", "", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "", "",  // 0xE1
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "", "",  // 0xF1
};

const char *const PinyinRowA6Capital[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
                                            "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o"};
const char *const PinyinRowA6Small[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
                                          "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o"};

int PinyinIndexOf(quint8 lead, quint8 trail)
{
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
        return 0;
    // Each lead byte has 191 trail slots (0x40 to 0xFE). So lead 0xB0 with trail 0xA1 reads entry
    // 47*191 + 97 = 9074.
    return PinyinIndexTable[(lead - 0x81) * 191 + (trail - 0x40)];
}

namespace {
bool IsAsciiLetterOrDigit(quint8 c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Appends the pinyin of the bytes to out.
void AppendPinyin(const char *data, qsizetype size, int flags, QByteArray &out)
{
    const bool whole = flags & pfWholeSyllable;
    const bool unknownMark = flags & pfUnknownMark;
    const bool keepOthers = flags & pfKeepOthers;
    qsizetype upperDone = 0;   // out[0, upperDone) is upper-cased already
    qsizetype i = 0;
    while (i < size) {
        const quint8 lead = quint8(data[i]);
        const quint8 trail = i + 1 < size ? quint8(data[i + 1]) : 0;
        // A byte below 0x81, or a lead whose following byte cannot be a trail (including a last
        // byte, whose trail is taken as 0), is treated as a single character and only one byte is
        // consumed.
        if (lead < 0x81 || trail < 0x40) {
            // A kept single byte upper-cases everything before it as well (full-width letters too).
            if (keepOthers || IsAsciiLetterOrDigit(lead)) {
                out.append(char(lead));
                // Everything appended so far is upper-cased at this point, including unconverted
                // full-width letters; the mark keeps each byte from being visited twice.
                for (; upperDone < out.size(); ++upperDone)
                    out[upperDone] = UpperAscii(out[upperDone]);
            }
            ++i;
            continue;
        }
        if (lead == 0xA2) {
            // Trails 0xA1 to 0xFE map to entries 0 to 93, some of which are empty and add nothing.
            if (trail > 0xA0 && trail < 0xFF)
                out.append(PinyinRowA2[trail - 0xA1]);
            else if (trail <= 0xA0 && unknownMark)
                out.append('?');
        } else if (lead == 0xA3) {
            // Full-width ASCII, unchanged.
            const quint8 c = quint8(trail - 0x80);
            if (keepOthers || IsAsciiLetterOrDigit(c))
                out.append(char(c));
        } else if (lead == 0xA6) {
            const char *greek = nullptr;
            if (trail >= 0xA1 && trail <= 0xB8)
                greek = PinyinRowA6Capital[trail - 0xA1];
            else if (trail >= 0xC1 && trail <= 0xD8)
                greek = PinyinRowA6Small[trail - 0xC1];
            for (; greek && *greek; ++greek)
                out.append(UpperAscii(*greek));
        } else {
            const int number = PinyinIndexOf(lead, trail);
            if (number != 0) {
                const char *syllable = PinyinSyllables[number];
                // Without pfWholeSyllable only the first letter is taken; with it, at most 6
                // letters.
                for (int n = 0; syllable[n] && n < (whole ? 6 : 1); ++n)
                    out.append(UpperAscii(syllable[n]));
            } else if (unknownMark) {
                out.append('?');
            }
        }
        // Every double-byte code consumes two bytes, whether or not it produced any output.
        i += 2;
    }
}
} // namespace

QByteArray GbkToPinyin(const QByteArray &gbk, int flags, int maxLength)
{
    QByteArray out;
    // The conversion runs in full before the result is cut, so a long input is processed entirely
    // even when maxLength is small.
    if (flags < 0 || maxLength <= 0)
        return out;
    AppendPinyin(gbk.constData(), gbk.size(), flags, out);
    if (out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}

QString PinyinInitials(const QString &text)
{
    QString initials;
    QByteArray pinyin;
    pinyin.reserve(32);
    for (QChar c : text) {
        // The character's code-page bytes; outside GBK it is "?", which gives nothing.
        const quint16 code = CodePageCodeOf(c.unicode());
        char bytes[2];
        qsizetype size = 1;
        if (code == 0)
            bytes[0] = c.unicode() == 0 ? '\0' : '?';
        else if (code < 0x100)
            bytes[0] = char(code);
        else {
            bytes[0] = char(code >> 8);
            bytes[1] = char(code & 0xFF);
            size = 2;
        }
        pinyin.resize(0);
        // pfWholeSyllable is passed, but only the first byte of the result is used below.
        AppendPinyin(bytes, size, pfWholeSyllable, pinyin);
        if (!pinyin.isEmpty())
            initials.append(QChar(char16_t(quint8(pinyin.at(0)))));
    }
    return initials;
}
