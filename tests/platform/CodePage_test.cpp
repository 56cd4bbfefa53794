#include "CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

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
            char in[2] = {char(lead), char(trail)}, out[8];
            char *inp = in, *outp = out;
            size_t inLeft = 2, outLeft = sizeof out;
            iconv(dec, nullptr, nullptr, nullptr, nullptr);
            const bool one = lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE &&
                             iconv(dec, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && sizeof out - outLeft == 2;
            if (one)
                expected += QChar(char16_t(quint8(out[0]) | (quint8(out[1]) << 8)));
            else if (trail < 0x80)
                expected += QStringLiteral("?") + QChar(char16_t(trail));
            else
                expected += QStringLiteral("??");
            expected += QChar(u' ');
        }
    }
    iconv_close(dec);
    QString shortPieces;
    for (qsizetype at = 0; at < all.size(); at += 300)
        shortPieces += FromCodePage(all.mid(at, 300));
    EXPECT_EQ(shortPieces, expected);
    EXPECT_EQ(FromCodePage(all), expected);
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
        char in[2] = {char(unit & 0xFF), char(unit >> 8)}, out[8];
        char *inp = in, *outp = out;
        size_t inLeft = 2, outLeft = sizeof out;
        iconv(enc, nullptr, nullptr, nullptr, nullptr);
        if (iconv(enc, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
            expected += '?';
        else
            expected += QByteArray(out, int(sizeof out - outLeft));
    }
    iconv_close(enc);
    QByteArray shortPieces;
    for (qsizetype at = 0; at < all.size(); at += 300)
        shortPieces += ToCodePage(all.mid(at, 300));
    EXPECT_EQ(shortPieces, expected);
    EXPECT_EQ(ToCodePage(all), expected);
}
