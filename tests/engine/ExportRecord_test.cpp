/*
 * Tests for the export record: a header of 761 bytes whose fields sit at fixed offsets, followed
 * by two texts whose byte lengths are stored at offsets 12 and 16. NewExportRecord builds the
 * block, SetExportRecordInfo and ReadExportRecordInfo write and read the info fields, and the text
 * readers return the two texts. CheckExportRecord compares the stored digest and application
 * number, while ValidateExportRecord and LoadExportRecordFile refuse short, empty or oversized
 * input. Expected bytes come from HexFixture and from the external md5sum, not from the code under
 * test.
 */
#include "EngineFixtures.h"
#include "ExportRecord.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The digest as an outside program computes it.
QString OutsideMd5(const QByteArray &bytes)
{
    QByteArray output;
    EXPECT_EQ(RunProgram(QStringLiteral("md5sum"), {}, bytes, &output), 0);
    // md5sum prints 32 hex digits and then a file marker, so only the first 32 characters are
    // kept.
    return QString::fromLatin1(output.left(32));
}

TEST(ExportRecordTest, NewRecordLayoutMatchesTheFixture)
{
    const QByteArray texts = QByteArray::fromHex("410042004300");
    const QString digest = OutsideMd5(texts);
    ASSERT_EQ(digest.size(), 32);
    // 767 bytes is the 761-byte header plus 2 bytes for the first text and 4 for the second.
    const QByteArray expected = HexFixture(767, {
        {0, "01000000"},                                   // format 1
        {8, "f9020000"},                                   // header size 761
        {12, "02000000"},                                  // text 1: 2 bytes
        {16, "04000000"},                                  // text 2: 4 bytes
        {455, "20"},                                       // digest: 32 characters follow
        {456, digest.toLatin1().toHex().constData()},
        {488, "10"},                                       // file tag: 16 characters follow
        {489, QByteArray(ExportRecordFileTag).toHex().constData()},
        {761, "410042004300"},                             // A, then B C
    });
    EXPECT_EQ(NewExportRecord(QStringLiteral("A"), QStringLiteral("BC")).toHex(), expected.toHex());
}

TEST(ExportRecordTest, InfoFieldsRoundTripAtTheirOffsets)
{
    QByteArray record = NewExportRecord(QStringLiteral("模板"), QStringLiteral("x"));
    TExportRecordInfo info;
    info.AppId = 29;
    info.Title = QStringLiteral("快递单");
    info.Category = QStringLiteral("物流");
    info.Author = QString(40, QLatin1Char('a'));
    info.Contact = QStringLiteral("123");
    info.ExportTime = 46000.5;
    info.HasDigest = true;
    info.MainVersion = 5;
    SetExportRecordInfo(record, info);
    EXPECT_EQ(record.mid(20, 4).toHex(), QByteArray("1d000000"));
    // The seven bytes are one length byte followed by the title's encoded bytes.
    EXPECT_EQ(record.mid(24, 7).toHex(), QByteArray("06bfecb5ddb5a5")) << "快递单 in GBK behind its length";
    // The 40-character author is stored with a length of 32, and at read-back it equals the first
    // 32 characters.
    EXPECT_EQ(quint8(record[282]), 32) << "author cut to 32";
    EXPECT_EQ(quint8(record[454]), 1);
    EXPECT_EQ(quint8(record[505]), 5);
    TExportRecordInfo read;
    ASSERT_TRUE(ReadExportRecordInfo(record, read));
    EXPECT_EQ(read.Title, info.Title);
    EXPECT_EQ(read.Category, info.Category);
    EXPECT_EQ(read.Author, info.Author.left(32));
    EXPECT_EQ(read.ExportTime, 46000.5);
    EXPECT_TRUE(ExportRecordHasFileTag(record));
    EXPECT_EQ(ExportRecordFirstText(record, false), QStringLiteral("模板"));
    EXPECT_EQ(ExportRecordSecondText(record, false), QStringLiteral("x"));
}

TEST(ExportRecordTest, NormalAndCompatibleReading)
{
    QByteArray record = NewExportRecord(QStringLiteral("ABC"), QStringLiteral("DE"));
    // Overwrites the first text's six bytes so that a null character sits inside it. Normal
    // reading stops at that null and gives "A", while compatible reading keeps all three stored
    // characters.
    record.replace(761, 6, QByteArray::fromHex("410000004200"));
    EXPECT_EQ(ExportRecordFirstText(record, false), QStringLiteral("A"));
    EXPECT_EQ(ExportRecordFirstText(record, true), QString::fromUtf16(u"A\0B", 3));
    EXPECT_EQ(ExportRecordSecondText(record, true), QStringLiteral("DE"));
    EXPECT_TRUE(ExportRecordFirstText(QByteArray(), false).isEmpty());
}

TEST(ExportRecordTest, CheckHoldsTheDigestAndTheApplicationNumber)
{
    QByteArray record = NewExportRecord(QStringLiteral("A"), QStringLiteral("BC"));
    // A stored number of 0 passes when 0 or -1 is asked but fails for 5; any other stored number
    // passes only when the same number is asked.
    static const struct { int Stored; int Asked; bool Holds; } Rows[] = {
        {0, 0, true}, {0, -1, true}, {0, 5, false}, {5, 5, true}, {29, 2, false},
    };
    for (const auto &row : Rows) {
        TExportRecordInfo info;
        info.AppId = row.Stored;
        SetExportRecordInfo(record, info);
        EXPECT_EQ(CheckExportRecord(record, row.Asked), row.Holds) << row.Stored << " asked " << row.Asked;
    }
    QByteArray changed = record;
    // Offset 763 is the first byte of the second text (761 + 2), so the stored digest no longer
    // matches the texts.
    changed[763] = 'b';
    EXPECT_FALSE(CheckExportRecord(changed, 0)) << "one text byte changed";
    // The digest compares in upper case.
    QByteArray upper = record;
    upper.replace(456, 32, ExportRecordDigest(record).toUpper().toLatin1());
    EXPECT_TRUE(CheckExportRecord(upper, 0));
}

TEST(ExportRecordTest, TruncatedAndOversizedRecordsAreRefused)
{
    const QByteArray record = NewExportRecord(QStringLiteral("ABCD"), QStringLiteral("EF"));
    QByteArray oversized = record;
    // Offset 16 holds the second text's length; all bits set gives a length far past the end of
    // the block.
    oversized.replace(16, 4, QByteArray::fromHex("ffffffff"));
    const struct { QByteArray Bytes; const char *Rule; } Rows[] = {
        {record.left(767), "one byte short of its texts"},
        {record.left(760), "shorter than the header"},
        {QByteArray(), "empty"},
        {oversized, "a length past the block"},
    };
    for (const auto &row : Rows) {
        QString error;
        EXPECT_FALSE(ValidateExportRecord(row.Bytes, &error)) << row.Rule;
        EXPECT_FALSE(error.isEmpty()) << row.Rule;
        EXPECT_FALSE(CheckExportRecord(row.Bytes, 0)) << row.Rule;
        EXPECT_TRUE(ExportRecordSecondText(row.Bytes, true).isEmpty()) << row.Rule;
    }
}

TEST(ExportRecordTest, ExportFileReadsBackAndATruncatedFileIsRefused)
{
    TTempProgramFolder folder;
    const QByteArray record = NewExportRecord(QStringLiteral("控件"), QStringLiteral("属性"));
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.File(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    QByteArray read;
    QString error;
    ASSERT_TRUE(LoadExportRecordFile(write(QStringLiteral("a.QELV"), record), read, &error)) << error.toStdString();
    EXPECT_EQ(ExportRecordFirstText(read, false), QStringLiteral("控件"));
    EXPECT_EQ(ExportRecordSecondText(read, false), QStringLiteral("属性"));
    EXPECT_TRUE(CheckExportRecord(read, 0));

    // 700 bytes is shorter than the 761-byte header. The error names the file, and the output
    // buffer is left empty on failure.
    EXPECT_FALSE(LoadExportRecordFile(write(QStringLiteral("b.QELV"), record.left(700)), read, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("b.QELV")));
    EXPECT_TRUE(read.isEmpty());
    // A cap of 100 bytes is below even the header size, so the file is refused even though it is
    // complete.
    EXPECT_FALSE(LoadExportRecordFile(write(QStringLiteral("c.QELV"), record), read, &error, 100)) << "past the size cap";
    EXPECT_FALSE(LoadExportRecordFile(folder.File(QStringLiteral("missing.QELV")), read, &error));
}

} // namespace
