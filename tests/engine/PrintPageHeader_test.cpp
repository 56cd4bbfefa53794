/*
 * Checks the print page header's byte layout and the page background item. WritePrintPageHeader
 * must produce a fixed 314-byte block with the title, scales, offsets and paper size at set
 * positions. ReadPrintPageHeader must accept that form and a 158-byte form chosen by zeroed format
 * words, report where the package begins, and refuse records shorter than their form.
 * BuildPageBackgroundItem must make an item whose data holds the MD5 key of the picture text,
 * which PageBackgroundKey reads back.
 */
#include "EngineFixtures.h"
#include "PrintPageHeader.h"
#include "QELVInterface.h"
#include "QelvFont.h"

#include <gtest/gtest.h>

TEST(PrintPageHeader, WritesTheHandWrittenLayout)
{
    TPrintPageHeader header;
    header.Title = QStringLiteral("运单");
    header.ScaleX = 6.25f;
    header.ScaleY = 6.25f;
    header.OffsetX = -3;
    header.OffsetY = 5;
    header.OffsetXMm = 1.5;
    header.OffsetYMm = -2.25;
    header.PaperWidthMm = 210;
    header.PaperHeightMm = 297;
    // Each pair gives a byte offset into the 314-byte block and the hex expected there.
    const QByteArray expected = HexFixture(314, {
        {0, "3a010000"}, {4, "0100"}, {6, "0100"},
        {77, "04d4cbb5a5"},                       // "运单" in GBK
        {142, "0000c840"}, {146, "0000c840"},
        {150, "fdff"}, {152, "0500"},
        {154, "000000000000f83f"}, {162, "00000000000002c0"},
        {170, "0000000000406a40"}, {178, "0000000000907240"},
    });
    // Comparing hex strings rather than raw arrays makes a failing byte readable in the test
    // output.
    EXPECT_EQ(WritePrintPageHeader(header).toHex(), expected.toHex());
}

TEST(PrintPageHeader, ReadsBothFormsAndRefusesShortRecords)
{
    TPrintPageHeader header;
    header.Title = QString(40, QChar(0x4E2D));   // 80 bytes: cut to 32 whole characters
    header.PaperWidthMm = 100;
    header.BackgroundWidth = 640;
    const QByteArray block = WritePrintPageHeader(header) + QByteArray("package");
    TPrintPageHeader read;
    int packageOffset = 0;
    ASSERT_TRUE(ReadPrintPageHeader(block, read, &packageOffset));
    // The package starts right after the 314-byte header, so the offset points at the appended
    // text.
    EXPECT_EQ(packageOffset, 314);
    EXPECT_EQ(read.Title, QString(32, QChar(0x4E2D)));
    EXPECT_EQ(read.PaperWidthMm, 100.0);
    EXPECT_EQ(read.BackgroundWidth, 640);

    TPrintPageHeader old;
    old.FormatWord1 = old.FormatWord2 = 0;
    old.ScaleX = 2;
    old.PaperWidthMm = 100;   // not part of the older form
    const QByteArray oldBlock = WritePrintPageHeader(old);
    // Zeroing both format words selects the shorter 158-byte form.
    ASSERT_EQ(oldBlock.size(), 158);
    ASSERT_TRUE(ReadPrintPageHeader(oldBlock, read, &packageOffset));
    EXPECT_EQ(packageOffset, 158);
    EXPECT_EQ(read.ScaleX, 2.0f);
    // The earlier read left 100 in this field, so the zero shows the reader also clears fields
    // that the older form lacks.
    EXPECT_EQ(read.PaperWidthMm, 0.0);

    QString error;
    // One byte short of the 314-byte form is refused, and the error text gets filled in.
    EXPECT_FALSE(ReadPrintPageHeader(block.left(313), read, &packageOffset, &error));
    EXPECT_FALSE(error.isEmpty());
    // The same holds for the older form at 157 bytes.
    EXPECT_FALSE(ReadPrintPageHeader(oldBlock.left(157), read));
    // A five-byte record is shorter than either form.
    EXPECT_FALSE(ReadPrintPageHeader(QByteArray(5, '\0'), read));
}

TEST(PrintPageHeader, PageBackgroundItem)
{
    TFont font;
    font.SetName(QStringLiteral("宋体"));
    const QString picture = QStringLiteral("_9j_4AAQSkZJRgABAQ");
    const PrintItem item = BuildPageBackgroundItem(font, 794, 1123, picture);
    EXPECT_EQ(item.Kind(), pikPageBackground);
    EXPECT_EQ(item.DataSize(), 51u);
    EXPECT_EQ(item.Length(), 264);
    EXPECT_FALSE(item.Rotatable());
    EXPECT_EQ(item.Rotation(), 0);
    EXPECT_EQ(item.Rect(), (TRect{0, 0, 794, 1123}));
    EXPECT_EQ(item.FontName(), QStringLiteral("宋体"));
    // The item stores the MD5 of the picture text, not the picture: 32 lowercase hex characters
    // from data offset 1.
    const QString key = Md5LowerOfText(picture);
    EXPECT_EQ(item.U8(213), 32);
    EXPECT_EQ(item.Data().mid(1, 32), key.toLatin1());
    EXPECT_EQ(PageBackgroundKey(item), key);
}
