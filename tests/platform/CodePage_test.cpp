#include "CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <optional>

namespace {
// What iconv makes of one two-byte unit on its own; nothing when it refuses it.
std::optional<QByteArray> ConvertPair(iconv_t cd, char first, char second)
{
    char in[2] = {first, second}, out[8];
    char *inp = in, *outp = out;
    size_t inLeft = 2, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
        return std::nullopt;
    return QByteArray(out, int(sizeof out - outLeft));
}

// The text converted in pieces of 300 (short texts) and whole (long ones) both give what is expected.
template <class TText, class TConverted, class TConvert>
void ExpectPiecesAndWholeAlike(const TText &all, const TConverted &expected, TConvert convert)
{
    TConverted pieces;
    for (qsizetype at = 0; at < all.size(); at += 300)
        pieces += convert(all.mid(at, 300));
    EXPECT_EQ(pieces, expected);
    EXPECT_EQ(convert(all), expected);
}
} // namespace

TEST(CodePage, RoundTripsGbkAndReplacesTheRest)
{
    const QString text = QStringLiteral("张三 abc 长");
    const QByteArray bytes = ToCodePage(text);
    EXPECT_EQ(bytes.left(4), QByteArray("\xD5\xC5\xC8\xFD", 4));
    EXPECT_EQ(FromCodePage(bytes), text);
    // Outside GBK: an emoji (a surrogate pair) and a Korean syllable each become one "?".
    EXPECT_EQ(ToCodePage(QString::fromUtf8("a\xF0\x9F\x98\x80" "b\xEA\xB0\x80")), QByteArray("a?b?"));
    // A lead byte without a valid trail, and a lone lead byte at the end.
    EXPECT_EQ(FromCodePage(QByteArray("\x81\x20x\xD5", 4)), QStringLiteral("? x?"));
}

// Every lead and trail byte decodes as iconv says, whether the text is short (asked of iconv pair by
// pair before the table is built) or long (through the table).
TEST(CodePage, ShortAndLongTextsDecodeAlike)
{
    iconv_t dec = iconv_open("UTF-16LE", "GBK");
    ASSERT_NE(dec, iconv_t(-1));
    QByteArray all;
    QString expected;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x20; trail <= 0xFF; ++trail) {
            all.append(char(lead)).append(char(trail)).append(' ');
            const std::optional<QByteArray> out = lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE
                                                      ? ConvertPair(dec, char(lead), char(trail))
                                                      : std::nullopt;
            if (out && out->size() == 2)
                expected += QChar(char16_t(quint8(out->at(0)) | (quint8(out->at(1)) << 8)));
            else if (trail < 0x80)
                expected += QStringLiteral("?") + QChar(char16_t(trail));
            else
                expected += QStringLiteral("??");
            expected += QChar(u' ');
        }
    }
    iconv_close(dec);
    ExpectPiecesAndWholeAlike(all, expected, [](const QByteArray &bytes) { return FromCodePage(bytes); });
}

// Every UTF-16 unit encodes as iconv says, short texts (asked of iconv unit by unit before the table
// is built) and long ones (through the table) alike.
TEST(CodePage, ShortAndLongTextsEncodeAlike)
{
    iconv_t enc = iconv_open("GBK", "UTF-16LE");
    ASSERT_NE(enc, iconv_t(-1));
    QString all;
    QByteArray expected;
    for (int unit = 0x80; unit <= 0xFFFF; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF)
            continue;
        all += QChar(char16_t(unit));
        expected += ConvertPair(enc, char(unit & 0xFF), char(unit >> 8)).value_or(QByteArray("?"));
    }
    iconv_close(enc);
    ExpectPiecesAndWholeAlike(all, expected, ToCodePage);
}
