#include "Md5Digest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
// The bytes the stored digests cover: L bytes from the UTF-16LE form, 64 at a time from every
// other 64-byte block.
QByteArray SelectedBytes(const QString &text)
{
    QByteArray utf16;
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    QByteArray selected;
    for (qsizetype start = 0; selected.size() < text.size(); start += 128)
        selected.append(utf16.mid(start, 64));
    return selected.left(text.size());
}

QString Md5sumOf(const QByteArray &bytes)
{
    QByteArray output;
    EXPECT_EQ(RunProgram(QStringLiteral("md5sum"), {}, bytes, &output), 0);
    return QString::fromLatin1(output.left(32));
}
} // namespace

TEST(Md5Digest, KnownTexts)
{
    static const struct {
        const char16_t *text;
        const char *hex;
        const char *rule;
    } cases[] = {
        {u"", "d41d8cd98f00b204e9800998ecf8427e", "MD5 of zero bytes"},
        {u"abc", "70350f6027bce3713f6b76473084309b", "three bytes 61 00 62, not six"},
        {u"a", "0cc175b9c0f1b6a831c399e269772661", "one byte"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Md5DigestToHex(Md5DigestOfText(QString::fromUtf16(c.text))), QLatin1String(c.hex)) << c.rule;
}

TEST(Md5Digest, LongTextsDigestTheSelectedBytes)
{
    // Lengths around the 64-character pieces; Chinese characters make the high bytes count.
    const QString pattern = QStringLiteral("张三abc李四Z长0");
    for (int length : {63, 64, 65, 96, 127, 128, 129, 200, 1000}) {
        QString text;
        while (text.size() < length)
            text += pattern;
        text.truncate(length);
        EXPECT_EQ(Md5DigestToHex(Md5DigestOfText(text)), Md5sumOf(SelectedBytes(text))) << length;
    }
    // Characters 32..63 of a 128-character text never reach the digest.
    QString a(128, QChar('x')), b = a;
    b[40] = QChar(u'张');
    EXPECT_EQ(Md5DigestOfText(a), Md5DigestOfText(b));
    b[20] = QChar(u'张');
    EXPECT_NE(Md5DigestOfText(a), Md5DigestOfText(b));
}
