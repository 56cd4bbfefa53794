/*
 * Checks how a text field turns into print items: whether it prints at all, how its text is split
 * into lines in character and word mode, where each line's rectangle lands, and how phone symbols
 * are blanked. The fixture makes one TQELVEdit at 40,50 sized 100 by 20 and keeps its print data.
 * Every test reads that print data again after changing the field, so each GetPrintItem call
 * reflects the field as it is at that moment.
 */
#include "ControlsFixture.h"

#include "PEditDesigned.h"
#include "PEditPrintData.h"
#include "PrintItem.h"

#include <stdexcept>

namespace {
// A run of the same character just wider than the limit: how many the character mode puts on a
// line whose limit is `limit`, measured with the field's own font.
int CharsPerLine(const TControlCanvas &canvas, QChar c, int limit)
{
    QString line;
    // The loop stops at the first length whose width exceeds the limit, so the count includes the
    // one overrunning character. For example, if twelve characters measure 96 and thirteen measure
    // 104 against a limit of 100, it returns 13.
    while (canvas.TextWidth(line) <= limit)
        line += c;
    return int(line.size());
}
} // namespace

class TextFieldPrint : public ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        Edit = Make<TQELVEdit>("TQELVEdit");
        // This geometry gives the unrotated rectangle {40, 50, 140, 70} that the tests below
        // expect.
        Edit->setGeometry(40, 50, 100, 20);
        Print = Edit->EditPrintData();
    }
    QStringList ItemTexts()
    {
        QStringList texts;
        const int count = Print->GetPrintItemCount();
        // Items are read in index order, so the list compares line by line with the expected
        // texts.
        for (int i = 0; i < count; ++i)
            texts << PrintItemText(Print->GetPrintItem(i));
        return texts;
    }
    TQELVEdit *Edit = nullptr;
    TPEditPrintData *Print = nullptr;
};

TEST_F(TextFieldPrint, WhetherAndHowOftenAFieldPrints)
{
    static const struct {
        const char *Case;
        bool AutoWrapble;
        TJvValidateEditDisplayFormat Format;
        bool BoPrintZero;
        const char *Text;
        const char *Star;
        const char *End;
        QStringList Items;
    } Rows[] = {
        {"plain text", false, dfNone, false, "张三", "", "", {"张三"}},
        {"prefix and suffix", false, dfNone, false, "张三", "<", ">", {"<张三>"}},
        {"empty unwrapped: still one item", false, dfNone, false, "", "[", "]", {"[]"}},
        {"empty unwrapped, no affixes", false, dfNone, false, "", "", "", {""}},
        {"empty wrapped: nothing", true, dfNone, false, "", "", "", {}},
        {"blank wrapped: nothing", true, dfNone, false, "   ", "", "", {}},
        {"text 0 prints", false, dfNone, false, "0", "", "", {"0"}},
        {"integer 0 does not", false, dfInteger, false, "0", "", "", {}},
        {"integer 0 with BoPrintZero", false, dfInteger, true, "0", "", "", {"0"}},
        {"empty integer is 0", false, dfInteger, false, "", "", "", {}},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Case);
        Edit->AutoWrapble = row.AutoWrapble;
        // The text is set under dfNone and the row's format is applied afterwards, so every row
        // starts from its own text whatever format the previous row left behind.
        Edit->SetDisplayFormat(dfNone);
        Edit->SetText(QString::fromUtf8(row.Text));
        Edit->SetDisplayFormat(row.Format);
        Edit->BoPrintZero = row.BoPrintZero;
        Edit->StarStr = QString::fromUtf8(row.Star);
        Edit->EndStr = QString::fromUtf8(row.End);
        EXPECT_EQ(ItemTexts(), row.Items);
    }
    // With BoPrint off the count is zero and index 0 yields a null item, rather than the
    // out_of_range thrown for an index past a nonzero count.
    Edit->BoPrint = false;
    EXPECT_EQ(Print->GetPrintItemCount(), 0);
    EXPECT_TRUE(Print->GetPrintItem(0).IsNull());
}

TEST_F(TextFieldPrint, SingleLineItemCarriesTheFieldsPlaceAndStyle)
{
    Edit->SetText("ABC");
    // TextStyle comes back as the item's horizontal alignment, and the font ext style as its
    // rotation.
    Edit->TextStyle = 2;
    Edit->EditDesign()->SetFontExtStyle(1800);
    Edit->EditDesign()->SetFontSize(12);
    PrintItem item = Print->GetPrintItem(0);
    EXPECT_EQ(item.HeaderSizeField(), 213u);
    EXPECT_EQ(item.Kind(), pikText);
    EXPECT_TRUE(item.HasHAlign());
    EXPECT_EQ(item.HAlign(), 2);
    EXPECT_TRUE(item.Rotatable());
    EXPECT_EQ(item.Rotation(), 1800);
    EXPECT_EQ(item.FontSize(), 12);
    EXPECT_EQ(item.UnrotatedRect(), (TRect{40, 50, 140, 70}));
    EXPECT_EQ(item.Rect(), GetRotatedPrintRect(Edit, false, 0, 0));
    EXPECT_EQ(item.LineIndex(), 0);
}

TEST_F(TextFieldPrint, CharacterModeOverrunsByOneCharacterAndWidensLaterLinesByTheOffset)
{
    const TControlCanvas &canvas = Edit->Canvas();
    Edit->AutoWrapble = true;
    const int first = CharsPerLine(canvas, u'8', 100);
    for (int offset : {0, -20, 20}) {
        SCOPED_TRACE(offset);
        Edit->PrintXOffSet = offset;
        // Lines after the first may be as wide as the field plus the offset's magnitude, whichever
        // way the offset points.
        const int later = CharsPerLine(canvas, u'8', 100 + qAbs(offset));
        // first + 2 * later + 1 characters fill one first line and two later lines at the widened
        // limit, leaving a single character for a fourth item.
        Edit->SetText(QString(first + 2 * later + 1, u'8'));
        const QStringList expected = {QString(first, u'8'), QString(later, u'8'), QString(later, u'8'), "8"};
        EXPECT_EQ(ItemTexts(), expected);
        EXPECT_GT(canvas.TextWidth(expected[0]), 100);
        EXPECT_LE(canvas.TextWidth(expected[0].chopped(1)), 100);
        // Later items move sideways by the offset, the first does not.
        EXPECT_EQ(Print->GetPrintItem(0).Rect().Left, 40);
        EXPECT_EQ(Print->GetPrintItem(1).Rect().Left, 40 + offset);
        EXPECT_EQ(Print->GetPrintItem(1).UnrotatedRect().Right, 140 + offset);
    }
}

TEST_F(TextFieldPrint, WordModeKeepsSeparatorsAndBreaksBeforeAWordThatDoesNotFit)
{
    const TControlCanvas &canvas = Edit->Canvas();
    Edit->AutoWrapble = true;
    Edit->EnWrapble = true;
    Edit->SetText("ab cd");
    // As the expected string shows, each word keeps its own separator and is followed by one more
    // space on the line.
    EXPECT_EQ(ItemTexts(), QStringList{"ab  cd "});

    // A word wider than the field as first word: the list starts with an empty line.
    QString wide = "W";
    while (canvas.TextWidth(wide) <= 100)
        wide += u'W';
    // A first word too wide for the field does not share the first line, which is left empty; the
    // wide word and the next one each get a line of their own.
    Edit->SetText(wide + " ab");
    EXPECT_EQ(Print->GetPrintItemCount(), 3);
    EXPECT_EQ(Print->Lines(), (QStringList{"", wide + "  ", "ab "}));

    // SplitWords ends each word after its separator, keeps one character of a run such as CR LF or
    // two spaces, and drops the rest.
    EXPECT_EQ(TPEditPrintData::SplitWords(QStringLiteral("甲，乙\r\n丙  ")),
              (QStringList{QStringLiteral("甲，"), QStringLiteral("乙\r"), QStringLiteral("丙 ")}));
}

TEST_F(TextFieldPrint, WrappedLinesStepByHeightAndSpacing)
{
    Edit->AutoWrapble = true;
    Edit->LineSapce = 4;
    Edit->AutoWrapblePrintYOffSet = 3;
    Edit->resize(1, 20);   // every character on a line of its own
    Edit->SetText(QString(300, u'x'));
    ASSERT_EQ(Print->GetPrintItemCount(), 300);
    const PrintItem first = Print->GetPrintItem(0);
    // Each line steps down by the height 20 plus the spacing 4, and the Y offset 3 is added to
    // every line: the first top is 53, the second 50 + 24 + 3 = 77 with bottom 97, while its
    // unrotated rectangle stays at the field's top.
    EXPECT_EQ(first.Rect().Top, 50 + 3);
    EXPECT_EQ(first.LineIndex(), 0);
    const PrintItem second = Print->GetPrintItem(1);
    EXPECT_EQ(second.Rect().Top, 50 + 24 + 3);
    EXPECT_EQ(second.Rect().Bottom, 70 + 24 + 3);
    EXPECT_EQ(second.UnrotatedRect().Top, 50);
    EXPECT_EQ(second.LineIndex(), 1);
    // The index of the 300th line is 255, so line indexes do not count past that value.
    EXPECT_EQ(Print->GetPrintItem(299).LineIndex(), 255);
    EXPECT_THROW(Print->GetPrintItem(300), std::out_of_range);
    EXPECT_THROW(Print->GetPrintItem(-1), std::out_of_range);

    // Turned by 90 degrees the lines step to the right and keep the first line's top and bottom.
    Edit->EditDesign()->SetFontExtStyle(900);
    const TRect base = GetRotatedPrintRect(Edit, false, 0, 0);
    const PrintItem turned = Print->GetPrintItem(1);
    // Turned by 90 degrees, the step of 27 (24 plus the offset 3) is added to left and right
    // instead of top and bottom.
    EXPECT_EQ(turned.Rect(), (TRect{base.Left + 27, base.Top, base.Right + 27, base.Bottom}));
}

TEST_F(TextFieldPrint, PhoneFieldsBlankQuotesOnlyWhileTheSwitchIsOn)
{
    Edit->SetText("138,0000'1234\"\u2018\u201D\u2019");
    Edit->EditDesign()->SetDbStoreFlag(7);
    EXPECT_FALSE(BoMaskPhoneSymbols);
    EXPECT_EQ(PrintItemText(Print->GetPrintItem(0)), Edit->Text());
    BoMaskPhoneSymbols = true;
    // With the switch on, a phone field (store flag 7) turns the comma, apostrophe, double quote,
    // U+2018 and U+201D into spaces and leaves U+2019 as it is.
    EXPECT_EQ(PrintItemText(Print->GetPrintItem(0)), QStringLiteral("138 0000 1234   \u2019"));
    Edit->EditDesign()->SetDbStoreFlag(8);   // not a phone field
    EXPECT_EQ(PrintItemText(Print->GetPrintItem(0)), Edit->Text());
    // The switch is global, so it is put back off for the tests that follow.
    BoMaskPhoneSymbols = false;
}
