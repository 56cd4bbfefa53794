/*
 * Checks the base64 helpers against Qt's QByteArray::toBase64 and the coreutils base64 tool.
 * Encoded text breaks with CR LF after every 76 characters, and the decoder skips characters
 * outside the alphabet and finishes incomplete groups. The Ex forms write '_' where '/' would be
 * and pass texts through the code page. Test bytes come from a seeded QRandomGenerator, so each
 * size gives the same bytes on every run. A last test covers TPointerStream, which reads and
 * writes a block the caller owns.
 */
#include "Base64.h"
#include "CodePage.h"
#include "PointerStream.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
QByteArray Bytes(int size, quint32 seed)
{
    // A fixed seed makes a failing size repeatable, and bounded(256) yields 0 to 255, so any byte
    // value can appear.
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

QByteArray Encode(const QByteArray &bytes)
{
    return Base64EncodeBuffer(bytes.constData(), bytes.size());
}

// Drops the CR LF pairs the encoder inserts, so its text can be compared with toBase64, which has
// none.
QByteArray WithoutLineBreaks(QByteArray text)
{
    return text.replace("\r\n", "");
}
} // namespace

TEST(Base64, LineBreaksAfterEvery76Characters)
{
    // Each 57 bytes fill one 76-character line, and the rest takes 4 characters per started 3-byte
    // group. For 509 bytes, 8 lines hold 456 bytes, and the 53 left make 18 groups, or 72
    // characters.
    static const struct {
        int size;
        int fullLines;      // lines of 76 characters, each followed by CR LF
        int rest;           // characters after the last CR LF
    } cases[] = {
        {0, 0, 0},
        {1, 0, 4},
        {55, 1, 0},
        {57, 1, 0},         // a full line ends with CR LF even at the very end
        {58, 1, 4},
        {114, 2, 0},
        {509, 8, 72},       // around the 510-byte read chunk
        {510, 8, 72},
        {511, 9, 0},
        {1020, 17, 68},
    };
    for (const auto &c : cases) {
        const QByteArray text = Encode(Bytes(c.size, 1));
        QByteArray expectedShape;
        for (int i = 0; i < c.fullLines; ++i)
            expectedShape += QByteArray(76, 'x') + "\r\n";
        expectedShape += QByteArray(c.rest, 'x');
        // Masks every character but CR and LF, so only the line layout is compared, not the
        // encoding.
        QByteArray shape = text;
        for (char &ch : shape)
            if (ch != '\r' && ch != '\n')
                ch = 'x';
        EXPECT_EQ(shape, expectedShape) << c.size;
    }
    // With 58 bytes the first 57 fill the line, and the last lone byte becomes two characters and
    // two '=' after the break.
    EXPECT_EQ(Encode(QByteArray(58, 'a')).right(6), QByteArray("\r\nYQ=="));
}

TEST(Base64, AgreesWithQtAndCoreutils)
{
    for (int size : {0, 1, 2, 3, 57, 58, 509, 510, 511, 512, 1530, 4099, 100000}) {
        const QByteArray bytes = Bytes(size, quint32(size) + 7);
        const QByteArray text = Encode(bytes);
        EXPECT_EQ(WithoutLineBreaks(text), bytes.toBase64()) << size;
        EXPECT_EQ(Base64DecodeToBytes(text), bytes) << size;
        // Only two sizes go to the external tool. With -d it decodes, and with -i it ignores
        // characters outside the alphabet, such as the CR LF breaks.
        if (size == 4099 || size == 510) {
            QByteArray decoded;
            EXPECT_EQ(RunProgram(QStringLiteral("base64"), {QStringLiteral("-di")}, text, &decoded), 0);
            EXPECT_EQ(decoded, bytes) << size;
        }
    }
}

// '=' ends only its own group, and characters left over at the end decode as far as they go: 2
// give 1 byte, 3 give 2, and 1 gives none.
TEST(Base64, DecoderIgnoresStrayCharactersAndFinishesIncompleteGroups)
{
    static const struct {
        const char *text;
        QByteArray bytes;
        const char *rule;
    } cases[] = {
        {"QUJD", "ABC", "whole group"},
        {"Q U\r\nJ\tD", "ABC", "blanks and line breaks anywhere"},
        {"**QU!!JD##", "ABC", "leading and embedded stray characters"},
        {"QUI=", "AB", "fourth '=' gives 2 bytes"},
        {"QQ==", "A", "third '=' gives 1 byte"},
        {"QQ==QUJD", "AABC", "padding in the middle ends only its group"},
        {"QUJDQQ", "ABCA", "2 characters left: 1 byte"},
        {"QUJDQUI", "ABCAB", "3 characters left: 2 bytes"},
        {"QUJDQ", "ABC", "1 character left: nothing"},
        {"", "", "empty"},
        {"\r\n", "", "only a line break"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Base64DecodeToBytes(c.text), c.bytes) << c.rule;
        // The "_" form reads an ASCII text from its UTF-16 units, whole groups in one step.
        EXPECT_EQ(DecodeBytesEx(QString::fromLatin1(c.text)), c.bytes) << c.rule;
    }
    // '_' stands where '/' would, so "_w==" decodes as "/w==" does, to one 0xFF byte.
    EXPECT_EQ(DecodeBytesEx(QStringLiteral("_w==")), QByteArray("\xff"));
    EXPECT_EQ(DecodeBytesEx(QStringLiteral("QU_/\r\nQQ==")), QByteArray("AO\xff" "A"));
}

TEST(Base64, TextsGoThroughTheCodePage)
{
    // "张三" is D5 C5 C8 FD in GBK, "1cXI/Q==" in base64.
    for (const QString &text : {QStringLiteral("张三"), QStringLiteral("中文测试：长江/黄河？"),
                                QStringLiteral("abc")}) {
        const QString plain = Base64EncodeText(text);
        EXPECT_EQ(plain.toLatin1(), ToCodePage(text).toBase64()) << text.toStdString();
        const QString ex = EncodeStringEx(text);
        // Swapping '_' back must give exactly Base64EncodeText's text, so the two forms differ
        // only in that character.
        EXPECT_FALSE(ex.contains('/'));
        EXPECT_EQ(QString(ex).replace('_', '/'), plain);
        EXPECT_EQ(DecodeStringEx(ex), text);
        EXPECT_EQ(Base64DecodeText(plain), text);
    }
    EXPECT_EQ(EncodeStringEx(QStringLiteral("张三")), QStringLiteral("1cXI_Q=="));
    EXPECT_EQ(EncodeStringEx(QString()), QString());
    EXPECT_EQ(DecodeStringEx(QString()), QString());
    // A character outside GBK comes back as "?".
    EXPECT_EQ(DecodeStringEx(EncodeStringEx(QString::fromUtf8("a\xEA\xB0\x80z"))), QStringLiteral("a?z"));
    EXPECT_EQ(ReplaceChar(QStringLiteral("a/b/张"), QStringLiteral("/x"), QStringLiteral("_")), QStringLiteral("a_b_张"));
}

TEST(Base64, StreamForms)
{
    const QByteArray bytes = Bytes(3000, 3);
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    input.seek(100);
    const QString text = EncodeStreamEx(&input);
    // The input was positioned at 100, and after encoding it must stand at its end.
    EXPECT_TRUE(input.atEnd());
    EXPECT_FALSE(text.contains('/'));
    EXPECT_EQ(EncodeStreamEx(nullptr), QString());

    // Decoding appends at the output's position, and reads the input from its start.
    QBuffer encoded;
    encoded.setData(text.toLatin1());
    encoded.open(QIODevice::ReadOnly);
    encoded.seek(50);
    QBuffer output;
    output.open(QIODevice::ReadWrite);
    output.write("head");
    DecodeStreamEx(&encoded, &output);
    EXPECT_EQ(output.data(), "head" + bytes);
    // A null stream on either side writes nothing, so the output keeps its 3000 bytes plus the 4
    // of "head".
    DecodeStreamEx(&encoded, nullptr);
    DecodeStreamEx(nullptr, &output);
    EXPECT_EQ(output.data().size(), bytes.size() + 4);

    // The plain stream forms start where the streams stand.
    QBuffer in2, out2;
    in2.setData(bytes);
    in2.open(QIODevice::ReadOnly);
    in2.seek(1000);
    out2.open(QIODevice::ReadWrite);
    Base64EncodeStream(in2, out2);
    EXPECT_EQ(WithoutLineBreaks(out2.data()), bytes.mid(1000).toBase64());
    // Encoding leaves out2 at its end, and the plain forms start where the stream stands, so
    // without this seek the decoder would read nothing.
    out2.seek(0);
    QBuffer back;
    back.open(QIODevice::ReadWrite);
    Base64DecodeStream(out2, back);
    EXPECT_EQ(back.data(), bytes.mid(1000));
}

TEST(PointerStream, ReadsAndWritesTheCallersBlock)
{
    char block[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    TPointerStream stream(block, sizeof block);
    EXPECT_EQ(stream.size(), 8);
    stream.seek(2);
    EXPECT_EQ(stream.read(3), QByteArray("cde"));
    // Write copies at the position and leaves the position where it was.
    EXPECT_EQ(stream.Write("XY", 2), 2);
    EXPECT_EQ(stream.pos(), 5);
    EXPECT_EQ(QByteArray(block, 8), QByteArray("abcdeXYh"));
    EXPECT_EQ(stream.Write("", 0), 0);
    // Writing 4 bytes at position 5 would pass the 8-byte end, so Write throws and copies none of
    // it, as the next check shows.
    EXPECT_THROW(stream.Write("1234", 4), EStreamError);
    EXPECT_EQ(QByteArray(block, 8), QByteArray("abcdeXYh"));
    stream.seek(0);
    EXPECT_EQ(stream.readAll(), QByteArray("abcdeXYh"));
}
