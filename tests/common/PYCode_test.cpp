/*
 * Tests pinyin conversion: PinyinInitials on QString text, GbkToPinyin on GBK bytes with flag bits
 * and a length cap, and the consistency of the index table with the syllable list. The cases show
 * the flag bits. Bit 1 gives whole syllables, bit 2 marks characters without a syllable as "?",
 * and bit 4 keeps single bytes that are not letters or digits. Negative flags give an empty
 * result. The table test checks that every index is in range and that every common GB2312
 * character maps to a syllable.
 */
#include "CodePage.h"
#include "PYCode.h"

#include <gtest/gtest.h>

TEST(PYCode, PinyinInitials)
{
    static const struct {
        const char16_t *text;
        const char *initials;
        const char *rule;
    } cases[] = {
        {u"张三", "ZS", "first letters, upper case"},
        {u"李四", "LS", ""},
        {u"ab1", "AB1", "ASCII letters upper-cased, digits kept"},
        {u"ａ", "a", "full-width letter stays lower case"},
        {u"Ａ１", "A1", "full-width capital and digit"},
        {u"张 三，。-", "ZS", "blanks and punctuation give nothing"},
        {u"长", "Z", "several readings: the first one"},
        {u"绿女", "LN", "u-umlaut syllables"},
        {u"\uD55C", "", "outside GBK: '?', which gives nothing"},
        {u"①⑽", "11", "row 0xA2: numbered symbols give their number's first digit"},
        {u"Θω", "TO", "row 0xA6: Greek letters"},
        {u"", "", "empty"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PinyinInitials(QString::fromUtf16(c.text)), QLatin1String(c.initials)) << c.rule;
}

TEST(PYCode, GbkToPinyinRowsAndFlags)
{
    // maxLength caps the output in bytes; with flag 1 and a cap of 3, "ZHANGSAN" is cut to "ZHA".
    static const struct {
        QByteArray gbk;
        int flags;
        int maxLength;
        QByteArray pinyin;
        const char *rule;
    } cases[] = {
        // Chinese characters: first letter, or whole syllable with flag 1, cut to the maximum length.
        {"\xD5\xC5\xC8\xFD", 0, 30, "ZS", "张三"},
        {"\xD5\xC5\xC8\xFD", 1, 30, "ZHANGSAN", "flag 1: whole syllables"},
        {"\xD5\xC5\xC8\xFD", 1, 3, "ZHA", "cut to the maximum length"},
        {"\xC2\xCC", 1, 30, "LV", "绿: u-umlaut as v"},
        // Single bytes: letters and digits kept; flag 4 keeps the rest; a kept byte upper-cases all before it.
        {"a-b", 1, 30, "AB", "hyphen dropped"},
        {"a-b", 1 | 4, 30, "A-B", "flags 1 and 4: hyphen kept, letters upper-cased"},
        {"\xA3\xE1" "b", 0, 30, "AB", "a later single byte upper-cases a full-width letter"},
        {"x\x81", 4, 30, "X\x81", "a lead byte at the end is a single byte"},
        {"\x81\x30", 0, 30, "0", "a trail below 0x40 makes the lead a single byte"},
        // Symbols without a syllable: "?" only with flag 2.
        {"\xA1\xA1", 0, 30, "", "ideographic space"},
        {"\xA1\xA1", 2, 30, "?", "flag 2 marks it"},
        {"\xD5\xFF", 2, 30, "?", "trail 0xFF is outside the table"},
        // Row 0xA2.
        {"\xA2\xA1", 0, 30, "1", "first of 1-10"},
        {"\xA2\xAA", 0, 30, "10", "last of 1-10"},
        {"\xA2\xAB", 2, 30, "", "gap: empty even with flag 2"},
        {"\xA2\xB1", 0, 30, "1", "first of 1-20"},
        {"\xA2\xC4", 0, 30, "20", "last of 1-20"},
        {"\xA2\xC5", 0, 30, "1", "second 1-20"},
        {"\xA2\xD8", 0, 30, "20", ""},
        {"\xA2\xD9", 0, 30, "1", "dotted 1-10"},
        {"\xA2\xE2", 0, 30, "10", ""},
        {"\xA2\xE5", 0, 30, "1", "1-10"},
        {"\xA2\xEE", 0, 30, "10", ""},
        {"\xA2\xF1", 0, 30, "1", "Roman 1-12"},
        {"\xA2\xFC", 0, 30, "12", ""},
        {"\xA2\xFD", 0, 30, "", "past the last"},
        {"\xA2\x50", 0, 30, "", "trail not above 0xA0"},
        {"\xA2\x50", 2, 30, "?", "trail not above 0xA0 with flag 2"},
        // Row 0xA3: full-width ASCII, unchanged.
        {"\xA3\xC1", 0, 30, "A", "full-width A"},
        {"\xA3\xE1", 0, 30, "a", "full-width a stays lower case"},
        {"\xA3\xB1", 0, 30, "1", "full-width 1"},
        {"\xA3\xAD", 0, 30, "", "full-width hyphen dropped"},
        {"\xA3\xAD", 4, 30, "-", "flag 4 keeps it"},
        // Row 0xA6: Greek letters, upper-cased.
        {"\xA6\xA1", 0, 30, "A", "capital alpha"},
        {"\xA6\xA8", 0, 30, "TH", "capital theta"},
        {"\xA6\xB8", 0, 30, "O", "capital omega"},
        {"\xA6\xC1", 0, 30, "A", "small alpha"},
        {"\xA6\xD5", 0, 30, "PH", "small phi"},
        {"\xA6\xB9", 2, 30, "", "between the alphabets: nothing, even with flag 2"},
        // Flags out of range.
        {"\xD5\xC5", -1, 30, "", "negative flags"},
    };
    // The rule text is printed with any failing case.
    for (const auto &c : cases)
        EXPECT_EQ(GbkToPinyin(c.gbk, c.flags, c.maxLength), c.pinyin) << c.rule;
}

TEST(PYCode, TablesAreConsistent)
{
    // Counts filled table entries, which must exceed 20000.
    int nonZero = 0;
    // The table holds 126 lead values times 191 trail values.
    for (int i = 0; i < 126 * 191; ++i) {
        // Indexes run from 0 to PinyinSyllableCount. 0 means no syllable, which is why the
        // syllable loop below starts at 1.
        ASSERT_LE(PinyinIndexTable[i], PinyinSyllableCount);
        nonZero += PinyinIndexTable[i] != 0;
    }
    EXPECT_GT(nonZero, 20000);
    for (int n = 1; n <= PinyinSyllableCount; ++n) {
        const QByteArray syllable(PinyinSyllables[n]);
        // Each syllable is 1 to 6 lowercase ASCII letters.
        EXPECT_TRUE(!syllable.isEmpty() && syllable.size() <= 6) << n;
        for (char c : syllable)
            EXPECT_TRUE(c >= 'a' && c <= 'z') << syllable.constData();
    }
    // Every common Chinese character of GB2312 (rows 0xB0-0xF7) has a syllable.
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            // Decodes the lead and trail pair through the code page to find the character the
            // table entry belongs to.
            const QString character = FromCodePage(QByteArray(1, char(lead)) + char(trail));
            // Only pairs that decode to one character between U+4E00 and U+9FA5 are checked.
            if (character.size() != 1 || character.at(0).unicode() < 0x4E00 || character.at(0).unicode() > 0x9FA5)
                continue;   // the unassigned end of row 0xD7 decodes to private-use characters
            // On failure, lead and trail are printed in hexadecimal with no separator between
            // them.
            EXPECT_NE(PinyinIndexOf(quint8(lead), quint8(trail)), 0) << std::hex << lead << trail;
        }
}
