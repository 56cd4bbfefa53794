/*
 * Tests the shared control helpers on a stub text control placed on a page. GetPrintRect and
 * GetRotatedPrintRect map the control's geometry into page rectangles. FillPrintItemHeader and
 * NewControlPrintItem build print items from a design. The remaining tests cover the font style
 * setters, date conversion and formatting, pen style decoding and small stubs. TPage gives each
 * test one fixed layout, so expected rectangles can be worked out by hand.
 */
#include "QELVControlComm.h"
#include "StubControls.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
// A 100 x 30 control at (10, 20) in an 800 x 600 parent.
struct TPage {
    // The parent's 800 x 600 size is what the turned rectangles are measured against.
    QWidget Parent;
    TStubTextDesign Design;
    TStubControl *Control;
    TPage()
    {
        Parent.resize(800, 600);
        // The control is a child of Parent and is deleted with it.
        Control = new TStubControl(&Parent, &Design);
        Control->setGeometry(10, 20, 100, 30);
    }
};
} // namespace

TEST(QELVControlComm, RotatedPrintRectByRotation)
{
    // Rectangles are left, top, right, bottom. At 900, left = top 20, top = 800 - right 110 = 690,
    // right = bottom 50 and bottom = 800 - left 10 = 790. At 1800 only top and bottom move, to 600
    // - 50 = 550 and 600 - 20 = 580. At 2700, left = 600 - 50 = 550, top = 10, right = 580 and
    // bottom = 110.
    const struct {
        int Rotation;
        bool KeepBase;
        // At 900 only Dy is added, to left and right (20 + 7 = 27, 50 + 7 = 57). At 1800 and 2700
        // no offset is added. At 0 and with keep base, Dx is added across and Dy down.
        int Dx;
        int Dy;
        TRect Expected;
    } rows[] = {
        {0, false, 0, 0, {10, 20, 110, 50}},
        {900, false, 0, 0, {20, 690, 50, 790}},
        {1800, false, 0, 0, {10, 550, 110, 580}},
        {2700, false, 0, 0, {550, 10, 580, 110}},
        {900, false, 5, 7, {27, 690, 57, 790}},      // offsets only where the formulas name them
        {1800, false, 5, 7, {10, 550, 110, 580}},
        {2700, false, 5, 7, {550, 10, 580, 110}},
        {0, false, 5, 7, {15, 27, 115, 57}},
        {900, true, 0, 0, {10, 20, 110, 50}},        // keep base
        {900, true, 5, 7, {15, 27, 115, 57}},
        {450, false, 0, 0, {10, 20, 110, 50}},       // q = 0
        {3600, false, 0, 0, {10, 20, 110, 50}},      // q = 4
        {-900, false, 0, 0, {10, 20, 110, 50}},      // q = -1
    };
    // Rotation is in tenths of a degree and becomes quarter turns by integer division, so 450 is 0
    // quarters and stays unturned, as do 3600 and -900, which match no turn.
    TPage page;
    for (const auto &row : rows) {
        page.Design.Rotation = row.Rotation;
        EXPECT_EQ(GetRotatedPrintRect(page.Control, row.KeepBase, row.Dx, row.Dy), row.Expected) << row.Rotation;
    }
    EXPECT_EQ(GetPrintRect(page.Control), (TRect{10, 20, 110, 50}));
    // A null control, or one with no parent to measure against, gives an empty rectangle.
    EXPECT_EQ(GetPrintRect(nullptr), TRect{});
    EXPECT_EQ(GetRotatedPrintRect(nullptr, false, 1, 1), TRect{});
    QWidget orphan;
    EXPECT_EQ(GetRotatedPrintRect(&orphan, false, 1, 1), TRect{});
    // A plain widget answers no IQELVElment: the unturned rectangle stays.
    auto *plain = new QWidget(&page.Parent);
    plain->setGeometry(10, 20, 100, 30);
    EXPECT_EQ(GetRotatedPrintRect(plain, false, 0, 0), (TRect{10, 20, 110, 50}));
}

TEST(QELVControlComm, FillPrintItemHeaderFromTheDesignFont)
{
    TStubTextDesign text;
    text.Font.SetName(QStringLiteral("宋体"));
    text.Font.SetSize(12);
    text.Font.SetStyle(fsItalic | fsStrikeOut);
    // Allocate gives a live item, whereas a default PrintItem, as used further down, is null.
    PrintItem item = PrintItem::Allocate();
    item.SetKind(5);   // cleared by the fill
    // WindowTextColor is stored as 0, and explicit colours are stored unchanged.
    const struct {
        TColor Color;
        TColor Stored;
    } colours[] = {{WindowTextColor, 0}, {255, 255}, {0, 0}};
    for (const auto &row : colours) {
        text.Font.SetColor(row.Color);
        FillPrintItemHeader(item, &text);
        EXPECT_EQ(item.FontColor(), row.Stored);
    }
    // After three fills, the header length and fixed fields are still those of a single fill.
    EXPECT_EQ(item.HeaderSizeField(), 213u);
    EXPECT_EQ(item.FormatWord1(), 1);
    EXPECT_EQ(item.Kind(), 0);
    EXPECT_EQ(item.FontName(), QStringLiteral("宋体"));
    EXPECT_EQ(item.FontSize(), 12);
    EXPECT_FALSE(item.Bold());
    EXPECT_TRUE(item.Italic());
    EXPECT_FALSE(item.Underline());
    EXPECT_TRUE(item.StrikeOut());

    // A line design has no font, so the same fill leaves the name empty and the size 0, with the
    // header length unchanged.
    TStubLineDesign line;
    FillPrintItemHeader(item, &line);
    EXPECT_EQ(item.FontName(), QString());
    EXPECT_EQ(item.FontSize(), 0);
    EXPECT_EQ(item.HeaderSizeField(), 213u);

    PrintItem null;
    // Filling a null item does nothing and does not allocate one.
    FillPrintItemHeader(null, &text);
    EXPECT_TRUE(null.IsNull());
}

TEST(QELVControlComm, SharedGetPrintItemSteps)
{
    TPage page;
    page.Design.Rotation = 900;
    page.Design.TextStyle = 3;
    TPrintItemRecipe recipe;
    recipe.Kind = pikText;
    // The recipe's defaults make a rotatable item with a horizontal alignment.
    PrintItem item = NewControlPrintItem(page.Control, &page.Design, recipe);
    SetPrintItemText(item, QStringLiteral("ab"));
    // The item keeps both the control's unturned rectangle and the one turned by the design's 900
    // rotation, which matches the table above.
    EXPECT_EQ(item.UnrotatedRect(), (TRect{10, 20, 110, 50}));
    EXPECT_EQ(item.Rect(), (TRect{20, 690, 50, 790}));
    EXPECT_TRUE(item.Rotatable());
    EXPECT_EQ(item.Rotation(), 900);
    EXPECT_TRUE(item.HasHAlign());
    // The alignment comes from the design's TextStyle.
    EXPECT_EQ(item.HAlign(), 3);
    EXPECT_EQ(item.Length(), 217);

    // Each recipe field changed here turns one step off, and KeepBase makes the unturned rectangle
    // the item's rectangle.
    recipe.Kind = pikJpeg;
    recipe.Rotatable = false;
    recipe.WithHAlign = false;
    recipe.KeepBase = true;
    const PrintItem picture = NewControlPrintItem(page.Control, &page.Design, recipe);
    EXPECT_FALSE(picture.Rotatable());
    EXPECT_FALSE(picture.HasHAlign());
    EXPECT_EQ(picture.Kind(), pikJpeg);
    EXPECT_EQ(picture.Rect(), (TRect{10, 20, 110, 50}));
}

TEST(QELVControlComm, FontStyleRoutinesNotifyOnlyOnChange)
{
    TFont font;
    int changes = 0;
    font.OnChange = [&changes] { ++changes; };
    // The second identical call changes nothing, so it does not notify.
    SetFontBold(font, true);
    SetFontBold(font, true);
    EXPECT_EQ(changes, 1);
    SetFontItalic(font, true);
    SetFontUnderline(font, true);
    SetFontStrikeOut(font, true);
    // Setting all four styles gives 15 and clearing italic gives 13, so italic is worth 2.
    EXPECT_EQ(font.Style(), 15);
    SetFontItalic(font, false);
    SetFontItalic(font, false);
    EXPECT_EQ(font.Style(), 13);
    // The five changes are bold once, then italic, underline and strike-out on, then italic off;
    // the repeated calls add none.
    EXPECT_EQ(changes, 5);
}

TEST(QELVControlComm, FormatPrintDate)
{
    const QDateTime fifthOfMarch(QDate(2016, 3, 5), QTime(15, 30));
    // Months are written as English names, and days have no leading zero.
    EXPECT_EQ(FormatPrintDate(true, ToTDateTime(fifthOfMarch)), QStringLiteral("2016-March-5"));
    EXPECT_EQ(FormatPrintDate(true, ToTDateTime(QDateTime(QDate(2020, 12, 31), QTime()))),
              QStringLiteral("2020-December-31"));
    // With the first argument false, and also for NaN or a value past any date, the fixed text
    // 1900-January-01 is returned.
    EXPECT_EQ(FormatPrintDate(false, ToTDateTime(fifthOfMarch)), QStringLiteral("1900-January-01"));
    EXPECT_EQ(FormatPrintDate(true, std::nan("")), QStringLiteral("1900-January-01"));
    EXPECT_EQ(FormatPrintDate(true, 1e300), QStringLiteral("1900-January-01"));
    // 0 is the base day of the day count, 30 December 1899.
    EXPECT_EQ(FormatPrintDate(true, 0), QStringLiteral("1899-December-30"));
}

// Stored date-times come from files: what is not a date gives no date, never a cast out of range.
TEST(QELVControlComm, FromTDateTimeRefusesWhatIsNoDate)
{
    // Values count days from 30 December 1899, with the fraction as the time of day. For -1.25 the
    // whole part gives the day, 29 December, and 0.25 still counts forward to 6:00. 2958465.5 is
    // noon on 31 December 9999, and 3 million days either way is refused.
    static const struct {
        double Value;
        QDateTime Expected;
    } cases[] = {
        {0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {2958465.5, QDateTime(QDate(9999, 12, 31), QTime(12, 0))},
        {3.0e6, QDateTime()},
        {-3.0e6, QDateTime()},
        {1e300, QDateTime()},
        {std::numeric_limits<double>::infinity(), QDateTime()},
        {-std::numeric_limits<double>::infinity(), QDateTime()},
        {std::nan(""), QDateTime()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FromTDateTime(c.Value), c.Expected) << c.Value;
}

TEST(QELVControlComm, PenStyleFromByteMasksSevenBits)
{
    // The byte form keeps the low 7 bits, so 0x81 reads as 1, psDash, and 0x88 as 8, psAlternate.
    // 9 is out of range and gives psSolid.
    EXPECT_EQ(PenStyleFromByte(0x81), TPenStyle::psDash);
    // The int form does not mask, so 0x81 is out of range and gives psSolid.
    EXPECT_EQ(PenStyleFromInt(0x81), TPenStyle::psSolid);
    EXPECT_EQ(PenStyleFromByte(0x88), TPenStyle::psAlternate);
    EXPECT_EQ(PenStyleFromByte(9), TPenStyle::psSolid);
}

TEST(QELVControlComm, SmallStubs)
{
    EXPECT_EQ(NewJpegImage()->Quality(), 100);
    SetPaperIndexStub(7);
    // The setter is ignored, and the index stays 0.
    EXPECT_EQ(GetPaperIndexStub(), 0);
    int counter = 9;
    // The counter is set to 1, not incremented, and 1 is returned.
    EXPECT_EQ(RefCountStub(counter), 1);
    EXPECT_EQ(counter, 1);
}
