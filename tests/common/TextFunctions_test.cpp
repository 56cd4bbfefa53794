/*
 * Tests the text helpers: byte and character lengths, the printable-ASCII check, and conversion of
 * UTF-16LE byte buffers with their byte counts. It also covers range replacement that appends to
 * an output string, substring copies, and the check that every character lies in a given set.
 */
#include "TextFunctions.h"

#include <gtest/gtest.h>

TEST(TextFunctions, LengthsAndPrintableAscii)
{
    EXPECT_EQ(ByteLengthOf(QString()), 0);
    // Eight bytes: three for each Chinese character and one for each Latin letter, as in UTF-8.
    EXPECT_EQ(ByteLengthOf(QStringLiteral("张三ab")), 8);
    EXPECT_EQ(TextCharCount(QString::fromUtf8("a\xF0\x9F\x98\x80")), 3);   // a surrogate pair is two units
    EXPECT_TRUE(IsPrintableAscii(QString()));
    // Printable ASCII runs from the space to the tilde; a tab, DEL or any non-ASCII character
    // fails, and the empty string passes.
    EXPECT_TRUE(IsPrintableAscii(QStringLiteral(" ~Az09")));
    EXPECT_FALSE(IsPrintableAscii(QStringLiteral("a\tb")));
    EXPECT_FALSE(IsPrintableAscii(QStringLiteral("a\x7F")));
    EXPECT_FALSE(IsPrintableAscii(QStringLiteral("张")));
}

TEST(TextFunctions, WideBufferToText)
{
    static const struct {
        QByteArray bytes;
        qint64 count;
        const char16_t *text;
        const char *rule;
    } cases[] = {
        {QByteArray("a\0b\0", 4), 4, u"ab", "plain UTF-16LE"},
        {QByteArray("a\0b\0\0\0c\0", 8), 8, u"ab", "ends at the first zero character"},
        {QByteArray("\x20\x5F\x09\x4E", 4), 4, u"张三", "Chinese"},
        {QByteArray("a\0b", 3), 3, u"ab", "odd last byte: a unit with a zero high byte"},
        {QByteArray("a\0b\0", 4), 2, u"a", "only the count is read"},
        {QByteArray("a\0", 2), 0, u"", "zero count"},
        {QByteArray("a\0", 2), -2, u"", "negative count"},
    };
    // The count is in bytes. Reading stops at the count or at the first zero character, an odd
    // last byte becomes a unit whose high byte is zero, and a count of zero or less gives empty
    // text.
    for (const auto &c : cases)
        EXPECT_EQ(WideBufferToText(c.bytes.constData(), c.count), QString::fromUtf16(c.text)) << c.rule;
    // A null buffer gives empty text even with a positive count.
    EXPECT_EQ(TextFromUtf16Bytes(nullptr, 4), QString());
}

TEST(TextFunctions, ReplaceCharsInRangeAppends)
{
    QString result = QStringLiteral(">");
    // The result already holds ">", and the output is appended to it; digits in the range '0' to
    // '9' become "#" while the other characters are copied.
    ReplaceCharsInRange(QStringLiteral("a1张\tz9"), '0', '9', result, QStringLiteral("#"));
    EXPECT_EQ(result, QStringLiteral(">a#张\tz#"));
    result.clear();
    // Even with the range 0 to 200, the tab is copied unchanged and only the blank and the letter
    // are replaced.
    ReplaceCharsInRange(QStringLiteral("\t a"), 0, 200, result, QStringLiteral("_"));
    EXPECT_EQ(result, QStringLiteral("\t__"));   // only printable ASCII is replaced
    // With start 1 and length 2, the whole two-character string comes back, so the start counts
    // from one.
    EXPECT_EQ(CopyTextEx(QStringLiteral("x张"), 1, 2), QStringLiteral("x张"));
    EXPECT_EQ(CopyText(QStringLiteral("x张")), QStringLiteral("x张"));
}

TEST(TextFunctions, AllCharsIn)
{
    static const struct {
        const char *text;
        const char *set;
        bool all;
    } cases[] = {
        {"", "", true},             // the empty text is in every set
        {";", ";", true},
        {";;", ";", true},
        {"a;", ";", false},
        {"-（1）", "-（）0123456789", true},
        {"张", "张三", true},
        {"a", "", false},
    };
    // Every character of the text must occur in the set, repeats included; the empty text passes
    // any set, even an empty one, while any non-empty text fails an empty set.
    for (const auto &c : cases)
        EXPECT_EQ(AllCharsIn(QString::fromUtf8(c.text), QString::fromUtf8(c.set)), c.all) << c.text << " in " << c.set;
}
