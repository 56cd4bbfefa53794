/*
 * Tests the upgrade-file format and the helpers that load, order and split upgrade files. A
 * hand-built byte layout is compared with WriteUlmoFile and read back through the UlmoFileRec
 * accessors. Corrupt byte arrays are rejected by IsWellFormed, and by LoadUpgradeFiles, which logs
 * each refused or unreadable file through a callback. Further cases check the ordering from
 * FillFileList, CheckFileSequence and SplitSqlStatements. Content and Rec build records in memory,
 * so only the loading test writes to disk.
 */
#include "UlmoFile.h"
#include "UlmoUpgrade.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Builds a minimal file with one main statement. The description defaults to a non-empty text so
// that a caller can also pass an empty one and see how it is listed.
TUlmoFileContent Content(quint16 version, quint32 sequence, const QString &description = QStringLiteral("说明"))
{
    TUlmoFileContent content;
    content.Version = version;
    content.SequenceNumber = sequence;
    content.DatabaseName = QStringLiteral("QELV_DATA3");
    content.Description = description;
    content.Main.Text = QStringLiteral("create table T (ID INTEGER);");
    return content;
}

// The record gets an empty path, which is enough for tests that only read fields from its bytes.
UlmoFileRec Rec(const TUlmoFileContent &content)
{
    return UlmoFileRec{QString(), WriteUlmoFile(content)};
}

// ASSERT_TRUE in a void helper returns only from this helper, so the calling test carries on after
// a failed open.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The layout is written out by hand here, field by field; the writer must produce exactly these
// bytes and the reader must take every field back from its offset.
TEST(UlmoFile, WriterMatchesTheHandMadeLayoutAndReadsBack)
{
    // The offset at 0x0C counts from 0x3B, the end of the fixed header. It adds 4 name bytes, 0
    // second-text bytes and 2 description bytes, which gives 6 and so 0x3B + 6 = 0x41 for the main
    // block. Each block has 8 unread bytes, an encoding byte, a 4-byte length and then the text.
    const QByteArray expected = QByteArray::fromHex(
        "00000000"                          // 0x00 not read
        "0900"                              // 0x04 version 9
        "000000000000"                      // 0x06 not read
        "06000000"                          // 0x0C main block offset from 0x3B: 4 + 0 + 2
        "00"                                // 0x10 not read
        "feffffff"                          // 0x11 sequence 0xFFFFFFFE
        "0000000000000000"                  // 0x15 not read
        "01"                                // 0x1D group flag
        "00"                                // 0x1E not read
        "04000000"                          // 0x1F name length
        "00000000"                          // 0x23 second text length
        "02000000"                          // 0x27 description length
        "00000000000000000000000000000000"  // 0x2B not read
        "44004200"                          // 0x3B name "DB"
        "4753"                              // description "升"
        "0000000000000000" "01" "04000000" "61003b00"   // main block, UTF-16LE "a;"
        "0000000000000000" "00" "03000000" "d6d03b");   // group block, GBK "中;"
    TUlmoFileContent content;
    content.Version = 9;
    content.SequenceNumber = 0xFFFFFFFEu;
    content.GroupFlag = 1;
    content.DatabaseName = QStringLiteral("DB");
    content.Description = QStringLiteral("升");
    content.Main = {true, QStringLiteral("a;")};
    content.Group = {false, QStringLiteral("中;")};
    // Comparing hex strings makes a failure print both layouts in readable form.
    ASSERT_EQ(WriteUlmoFile(content).toHex().toStdString(), expected.toHex().toStdString());

    ASSERT_TRUE(UlmoFileRec::IsWellFormed(expected));
    const UlmoFileRec file{QString(), expected};
    EXPECT_EQ(file.Version(), 9);
    EXPECT_EQ(file.SequenceNumber(), 0xFFFFFFFEu);
    EXPECT_EQ(file.GroupFlag(), 1);
    EXPECT_EQ(file.DatabaseName(), "DB");
    EXPECT_EQ(file.SecondText(), "");
    EXPECT_EQ(file.Description(), "升");
    // The main block is 8 + 1 + 4 + 4 = 17 bytes long, so the group block starts at 0x41 + 17 =
    // 0x52.
    EXPECT_EQ(file.MainBlockPosition(), 0x41);
    EXPECT_EQ(file.GroupBlockPosition(), 0x52);
    EXPECT_EQ(file.MainScript(), "a;");
    EXPECT_EQ(file.GroupScript(), "中;") << "a zero encoding byte reads the stated bytes as GBK";
}

// Files whose header, texts or blocks do not fit are refused at loading and logged; the others load.
TEST(UlmoFile, CorruptFilesAreRefusedAndLogged)
{
    // Every corrupt case below starts from these valid bytes, so each case breaks exactly one
    // rule.
    const QByteArray good = WriteUlmoFile(Content(4, 1));
    // Overwrites one little-endian 32-bit field of a copy at the given offset.
    auto patched = [&](qint64 at, qint32 value) {
        QByteArray bytes = good;
        qToLittleEndian(value, bytes.data() + at);
        return bytes;
    };
    // Adding 9 skips the group block's 8 unread bytes and its encoding byte, which lands on its
    // text length.
    const qint64 groupLengthAt = Rec(Content(4, 1)).GroupBlockPosition() + 9;
    // This is the largest positive qint32, and two of them add up to more than a qint32 can hold,
    // which the overflow case relies on.
    static const qint32 bigLength = 0x7FFFFFFF;
    const struct {
        QByteArray bytes;
        const char *rule;
    } cases[] = {
        {good.left(58), "58 bytes: shorter than the header"},
        {QByteArray(58, '\0'), "58 zero bytes"},
        {patched(0x1F, -2), "negative name length"},
        {patched(0x27, bigLength), "description past the end"},
        {[&] { QByteArray b = patched(0x1F, bigLength); qToLittleEndian(bigLength, b.data() + 0x23); return b; }(),
         "two lengths whose sum overflows 32 bits"},
        {patched(0x0C, qint32(good.size())), "main offset past the end"},
        {patched(0x0C, -1), "negative main offset"},
        {patched(groupLengthAt, 3), "group text past the end"},
        {patched(groupLengthAt, -1), "negative group text length"},
        {good.left(good.size() - 13), "group block missing"},
    };
    // Each corrupt case is also written as a matching file, so loading must refuse it and log it
    // by name.
    QTemporaryDir folder;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FALSE(UlmoFileRec::IsWellFormed(cases[i].bytes)) << cases[i].rule;
        WriteFile(folder.filePath(QStringLiteral("bad%1.ZQUlmo").arg(i)), cases[i].bytes);
    }
    // The lowercase extension still matches the uppercase mask, so this is the one file expected
    // to load.
    WriteFile(folder.filePath("good.zqulmo"), good);    // the mask ignores case
    // The empty file, the .txt file and the folder are neither loaded nor logged, as the log count
    // below requires.
    WriteFile(folder.filePath("empty.ZQUlmo"), QByteArray());
    WriteFile(folder.filePath("other.txt"), good);
    QDir().mkpath(folder.filePath("folder.ZQUlmo"));
    // A symbolic link to a missing target matches the mask but cannot be opened, so it produces
    // the read-error line.
    ASSERT_TRUE(QFile::link(folder.filePath("gone"), folder.filePath("dangling.ZQUlmo")));

    QStringList log;
    std::vector<UlmoFileRec> list;
    LoadUpgradeFiles(folder.path(), "*.ZQUlmo", list, [&](const QString &line) { log << line; });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Path, folder.filePath("good.zqulmo"));
    EXPECT_EQ(list[0].Bytes, good);
    // The log should hold one format-error line per corrupt case plus the single read-error line
    // for the dangling link.
    ASSERT_EQ(log.size(), qsizetype(std::size(cases)) + 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("错误:文件读取错误 " + folder.filePath("dangling.ZQUlmo") + " Code：2"))
        << "an unreadable file is reported with the system's error number";
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(log.contains("错误:文件格式错误 " + folder.filePath(QStringLiteral("bad%1.ZQUlmo").arg(i))))
            << cases[i].rule;
}

TEST(UlmoFile, ListSortedBySequenceAndSequenceCheck)
{
    // Shows the rules of the check: an empty list, a duplicate or a gap is incomplete. Consecutive
    // numbers at the top of the 32-bit range complete without wrapping, and 0xFFFFFFFF sorts after
    // 1 as an unsigned value.
    static const struct {
        std::vector<quint32> sequences;     // in file order
        bool complete;
        const char *listed;                 // sequence numbers in list order
    } cases[] = {
        {{}, false, ""},
        {{7}, true, "7"},
        {{3, 2, 1}, true, "1 2 3"},
        {{1, 1, 2}, false, "1 1 2"},
        {{1, 3}, false, "1 3"},
        {{0xFFFFFFFEu, 0xFFFFFFFFu}, true, "4294967294 4294967295"},
        {{0xFFFFFFFFu, 1}, false, "1 4294967295"},
    };
    for (const auto &c : cases) {
        std::vector<UlmoFileRec> list;
        for (quint32 sequence : c.sequences)
            list.push_back(Rec(Content(5, sequence)));
        // FillFileList sorts the list in place, which is why the order is read back from the list.
        // It returns one line per file.
        const QStringList lines = FillFileList(list);
        QStringList listed;
        for (const UlmoFileRec &file : list)
            listed << QString::number(file.SequenceNumber());
        EXPECT_EQ(listed.join(' ').toStdString(), c.listed);
        EXPECT_EQ(CheckFileSequence(list), c.complete) << c.listed;
        EXPECT_EQ(lines.size(), qsizetype(list.size()));
    }
    std::vector<UlmoFileRec> list{Rec(Content(12, 0xFFFFFFFEu, QString())), Rec(Content(9, 4))};
    // Sequence 4 is listed first. Each line is "description Ver: v 索引: n " with a trailing blank,
    // so an empty description leaves a leading blank.
    EXPECT_EQ(FillFileList(list), QStringList({"说明 Ver: 9 索引: 4 ", " Ver: 12 索引: 4294967294 "}));
    // A null second record gives 0 instead of an ordering.
    EXPECT_EQ(CompareBySequence(&list[0], nullptr), 0);
}

TEST(UlmoFile, SplitSqlStatements)
{
    static const struct {
        const char *text;
        std::vector<const char *> pieces;
        const char *rule;
    } cases[] = {
        {"a;b;  \r\n", {"a;", "b;"}, "a trailing blank piece is dropped"},
        {"a;\r\n\r\nb;", {"a;", "\r\n\r\nb;"}, "leading line breaks are kept"},
        {"insert into T values ('a;b');", {"insert into T values ('a;", "b');"}, "a ; inside quotes ends a piece"},
        {"a;;b", {"a;", ";", "b"}, "a lone ; is a piece; the last piece needs no ;"},
        {"-- x;\ny;", {"-- x;", "\ny;"}, "a ; inside a comment ends a piece"},
        {"a; \r\n ;", {"a;", " \r\n ;"}, "a piece of blanks and ; is not blank"},
        {"", {}, "empty text"},
        {" \r\n ", {}, "blank text"},
    };
    // Each case shows that a piece ends right after each semicolon, with no notice of quotes or
    // comments, and that only a wholly blank last piece is dropped.
    for (const auto &c : cases) {
        QStringList expected;
        for (const char *piece : c.pieces)
            expected << QString::fromUtf8(piece);
        EXPECT_EQ(SplitSqlStatements(QString::fromUtf8(c.text)), expected) << c.rule;
    }
}
