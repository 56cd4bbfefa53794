/*
 * Checks the byte layout of a single print item: a 213-byte header at fixed offsets, then its
 * data, which is UTF-16 text, single-byte text or a line or shape sub-record. Each test fills an
 * item through the setters and the free functions, then compares the raw bytes with offset/hex
 * pairs or reads them back through the matching readers. Other tests check that readers refuse
 * short or inconsistent buffers, that font names are cut and colours mapped, and how numeric codes
 * map to pen styles and shape types.
 */
#include "EngineFixtures.h"
#include "PrintItem.h"
#include "QelvFont.h"

#include <gtest/gtest.h>

namespace {
// The name aside, the font is also underlined and coloured 255, so the header's style and colour
// bytes are not all zero.
TFont ArialBold9()
{
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(9);
    font.SetStyle(fsBold | fsUnderline);
    font.SetColor(255);
    return font;
}
} // namespace

TEST(PrintItem, TextItemMatchesTheHandWrittenLayout)
{
    PrintItem item = PrintItem::Allocate();
    FontToPrintItem(item, ArialBold9());
    item.SetHAlign(2);
    item.SetRotatable(true);
    item.SetRotation(900);
    item.SetKind(pikText);
    item.SetRect(TRect{20, 690, 50, 790});
    item.SetUnrotatedRect(TRect{10, 20, 110, 50});
    item.SetLineIndex(300);   // capped at 255
    SetPrintItemText(item, QStringLiteral("ab"));

    // Offset 0 holds the header size 213 and offset 4 the data size 4, because "ab" is stored as
    // two UTF-16 units after the header. The rotation 900 appears as 84030000 at offset 97, and
    // the line index 300 appears as ff at 189.
    const QByteArray expected = HexFixture(217, {
        {0, "d5000000"}, {4, "04000000"}, {8, "0100"}, {10, "0000"},
        {12, "05417269616c"},                       // length 5, "Arial"
        {79, "09000000"}, {83, "01"}, {85, "01"},    // size 9, bold, underline
        {87, "ff000000"},                            // red
        {91, "01"}, {92, "02000000"},                // centre
        {96, "01"}, {97, "84030000"}, {101, "00000000"},
        {105, "14000000b20200003200000016030000"},  // 20, 690, 50, 790
        {121, "02000000"},
        {169, "0a000000140000006e00000032000000"},  // 10, 20, 110, 50
        {189, "ff"},
        {213, "61006200"},
    });
    EXPECT_EQ(item.Bytes().toHex(), expected.toHex());
    EXPECT_EQ(PrintItemText(item), QStringLiteral("ab"));
}

TEST(PrintItem, LineAndShapeSubRecordsMatchTheHandWrittenLayout)
{
    struct Row {
        TLineShapeRecord Record;
        const char *Data;   // the 25 or 26 bytes from offset 213
    };
    // A line sub-record is 25 bytes with its size 0x19 first; a shape's is 26, with one trailing
    // byte for its filled flag. Colours are little-endian, so 0x123456 is stored as 56341200.
    const Row rows[] = {
        {TLineShapeRecord::Line(2, 3, true, 4, 0x00FF00),
         "19000000" "0100" "0000" "02000000" "03000000" "01" "04000000" "00ff0000"},
        {TLineShapeRecord::Shape(0, 6, false, 1, 0x123456, true),
         "1a000000" "0200" "0000" "00000000" "06000000" "00" "01000000" "56341200" "01"},
    };
    for (const Row &row : rows) {
        PrintItem item = PrintItem::Allocate();
        item.SetHeaderMarks();
        item.SetKind(row.Record.RecordKind == 1 ? pikBitmapOrLine : pikShape);
        SetLineShapeRecord(item, row.Record);
        const QByteArray data = QByteArray::fromHex(row.Data);
        // The sub-record's own leading size must agree with the item's data size.
        EXPECT_EQ(item.DataSize(), quint32(data.size()));
        EXPECT_EQ(item.Bytes().mid(213).toHex(), data.toHex());
        TLineShapeRecord read;
        ASSERT_TRUE(ReadLineShapeRecord(item, read));
        EXPECT_EQ(read.Type, row.Record.Type);
        EXPECT_EQ(read.Color, row.Record.Color);
        EXPECT_EQ(read.Filled, row.Record.Filled);
    }
    // A shape sub-record cut to the size of a line is refused, not read past its end.
    PrintItem cut = PrintItem::Allocate();
    SetLineShapeRecord(cut, TLineShapeRecord::Shape(0, 1, false, 1, 0, true));
    // The shape record keeps its 26 as its stated size, but the data now ends at 25 bytes.
    cut.ResizeData(25);
    TLineShapeRecord read;
    EXPECT_FALSE(ReadLineShapeRecord(cut, read));
}

TEST(PrintItem, FontHeaderCutsOnCharacterBoundariesAndMapsWindowText)
{
    TFont font;
    // 63 ASCII bytes then a two-byte character: 65 bytes do not fit, the whole character goes.
    font.SetName(QString(63, QLatin1Char('x')) + QStringLiteral("宋"));
    font.SetColor(WindowTextColor);
    PrintItem item = PrintItem::Allocate();
    FontToPrintItem(item, font);
    // The byte at the font-name offset is the name's length in bytes: 63, not 65.
    EXPECT_EQ(item.U8(PrintItem::oFontName), 63);
    EXPECT_EQ(item.FontName(), QString(63, QLatin1Char('x')));
    // WindowTextColor is stored as colour 0.
    EXPECT_EQ(item.FontColor(), 0);

    font.SetName(QStringLiteral("宋体"));
    FontToPrintItem(item, font);
    // The prefix 04 counts bytes, two for each of the two characters.
    EXPECT_EQ(item.Buffer().mid(12, 5).toHex(), QByteArray("04cbcecce5"));
    EXPECT_EQ(item.FontName(), QStringLiteral("宋体"));
}

TEST(PrintItem, TextDataEdgeCases)
{
    // The item starts with a 40-byte buffer and ends with 213 once the empty text is set.
    PrintItem item = PrintItem::Allocate(40);
    SetPrintItemText(item, QString());
    EXPECT_EQ(item.DataSize(), 0u);
    EXPECT_EQ(item.TextCount(), 0);
    EXPECT_EQ(item.Buffer().size(), 213);   // the item sizes its own buffer
    EXPECT_EQ(PrintItemText(item), QString());

    SetPrintItemText(item, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    // TextCount counts every stored unit, the zero included, while PrintItemText stops at the
    // zero.
    EXPECT_EQ(item.TextCount(), 5);
    EXPECT_EQ(PrintItemText(item), QStringLiteral("ab"));

    // Single-byte text takes one byte per character, so 13 digits give a data size and a count of
    // 13.
    SetPrintItemAnsiText(item, QByteArray("6901234567892"));
    EXPECT_EQ(item.DataSize(), 13u);
    EXPECT_EQ(item.TextCount(), 13);
    EXPECT_EQ(item.Data(), QByteArray("6901234567892"));

    // Four UTF-16 units at two bytes each make 8.
    EXPECT_EQ(PrintTextByteSize(QStringLiteral("中文ab")), 8);
    EXPECT_EQ(RawTextLength(QByteArray()), 0);
}

TEST(PrintItem, StandaloneReaderRefusesBrokenItems)
{
    PrintItem good = PrintItem::Allocate();
    good.SetHeaderMarks();
    SetPrintItemText(good, QStringLiteral("abc"));
    QString error;
    // Three text characters make a 219-byte item, which reads back whole.
    EXPECT_FALSE(PrintItem::FromBytes(good.Bytes(), &error).IsNull());

    const struct {
        QByteArray Bytes;
        const char *Why;
    } rows[] = {
        {good.Bytes().left(100), "shorter than its header"},
        {good.Bytes().left(216), "data past the end"},
        {QByteArray(good.Bytes()).replace(0, 4, QByteArray::fromHex("d4000000")), "header size 212"},
    };
    for (const auto &row : rows) {
        error.clear();
        EXPECT_TRUE(PrintItem::FromBytes(row.Bytes, &error).IsNull()) << row.Why;
        EXPECT_FALSE(error.isEmpty()) << row.Why;
    }
}

TEST(PrintItem, PenStyleAndShapeCodes)
{
    // The code 7 is not listed. Codes 9 and -1, past either end, fall back to psSolid and
    // stCircle, and every code from 6 up gives stCircle.
    const struct {
        int Code;
        TPenStyle Pen;
        TShapeType Shape;
    } rows[] = {
        {0, TPenStyle::psSolid, TShapeType::stCircle},
        {1, TPenStyle::psDash, TShapeType::stEllipse},
        {2, TPenStyle::psDot, TShapeType::stRectangle},
        {3, TPenStyle::psDashDot, TShapeType::stRoundRect},
        {4, TPenStyle::psDashDotDot, TShapeType::stRoundSquare},
        {5, TPenStyle::psClear, TShapeType::stSquare},
        {6, TPenStyle::psInsideFrame, TShapeType::stCircle},
        {8, TPenStyle::psAlternate, TShapeType::stCircle},
        {9, TPenStyle::psSolid, TShapeType::stCircle},
        {-1, TPenStyle::psSolid, TShapeType::stCircle},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(PenStyleOfCode(row.Code), row.Pen) << row.Code;
        EXPECT_EQ(ShapeTypeOfCode(row.Code), row.Shape) << row.Code;
    }
}

TEST(PrintItem, PadLeftText)
{
    // The pad is put in front once for each missing character: width 4 less length 1 gives "000"
    // before "7", width 3 less 1 gives "abab", and a longer text is left as it is.
    EXPECT_EQ(PadLeftText(QStringLiteral("7"), 4, QStringLiteral("0")), QStringLiteral("0007"));
    EXPECT_EQ(PadLeftText(QStringLiteral("12345"), 4, QStringLiteral("0")), QStringLiteral("12345"));
    EXPECT_EQ(PadLeftText(QStringLiteral("7"), 3, QStringLiteral("ab")), QStringLiteral("abab7"));
}

// A stored text ends at its first zero unit, wherever that falls among the units compared together,
// and whatever the item's place in a package (an odd byte offset included).
TEST(PrintItem, TextEndsAtItsFirstZeroUnit)
{
    const QString text = QStringLiteral("收件人ab0123456789cdefghijklmnopq北京市海淀区中关村大街27号");
    // odd is 0 or 1, so the item's bytes are read at both an even and an odd starting address.
    for (int odd = 0; odd < 2; ++odd) {
        // end runs to the text's full length, where no zero is written and the whole text must
        // come back.
        for (int end = 0; end <= int(text.size()); ++end) {
            SCOPED_TRACE(end);
            PrintItem item = PrintItem::Allocate();
            item.SetHeaderMarks();
            QString stored = text;
            if (end < stored.size())
                stored[end] = QChar(0);
            SetPrintItemText(item, stored);
            // The item read in place from a buffer where its data starts at an odd address.
            const QByteArray shifted = QByteArray(odd, 'x') + item.Bytes();
            // fromRawData does not copy, so the item is read at the shifted address itself.
            const PrintItem placed = PrintItem::FromBytes(QByteArray::fromRawData(shifted.constData() + odd,
                                                                                  shifted.size() - odd));
            ASSERT_FALSE(placed.IsNull());
            const QByteArrayView view = PrintItemTextBytes(placed);
            EXPECT_EQ(view.size(), 2 * end);
            EXPECT_EQ(TextOfUtf16Bytes(view), text.left(end));
            EXPECT_EQ(PrintItemText(item), text.left(end));
        }
    }
}
