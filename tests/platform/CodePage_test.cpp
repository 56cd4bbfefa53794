#include "CodePage.h"

#include <gtest/gtest.h>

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
