/*
 * Drives TJvValidateEdit through typed keys, writes in code and value reads, and checks the TColor
 * conversions. Each table row builds a fresh edit, applies a TEditSetup through Apply, and
 * compares the text, the reads or the number of beeps caught by TBeepCounter. Typed keys are
 * filtered by the display format, bounds, case and length, while text set in code is not.
 */
#include "Beep.h"
#include "Colors.h"
#include "ValidateEdit.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
struct TBeepCounter {
    int Count = 0;
    // Hooks every beep for the counter's lifetime; the destructor removes the hook, so no later
    // beep reaches a counter that is gone.
    TBeepCounter() { SetBeepHook([this] { ++Count; }); }
    ~TBeepCounter() { SetBeepHook(nullptr); }
};

// The defaults give free text with no bounds, no case change and a MaxLength of 0, which the rows
// treat as no limit; rows give only the leading fields and keep these defaults for the rest.
struct TEditSetup {
    TJvValidateEditDisplayFormat Format = dfNone;
    bool HasMin = false;
    double Min = 0;
    bool HasMax = false;
    double Max = 0;
    TEditCharCase Case = ecNormal;
    int MaxLength = 0;
};

void Apply(TJvValidateEdit &edit, const TEditSetup &setup)
{
    edit.SetDisplayFormat(setup.Format);
    edit.SetHasMinValue(setup.HasMin);
    edit.SetMinValue(setup.Min);
    edit.SetHasMaxValue(setup.HasMax);
    edit.SetMaxValue(setup.Max);
    edit.SetCharCase(setup.Case);
    edit.SetMaxLength(setup.MaxLength);
}
} // namespace

TEST(ValidateEdit, TypedCharactersFollowTheFormat)
{
    struct TRow {
        const char *Rule;
        TEditSetup Setup;
        const char *Typed;
        const char *Expected;
        int Beeps;
    };
    // Each refused key beeps once and leaves the text as it was. For example, with a minimum of
    // -50, '-' and '5' pass, but '1' would make -51, so it is refused: the text is '-5', with one
    // beep.
    static const TRow rows[] = {
        {"integer with maximum 99999 refuses a sixth digit", {dfInteger, false, 0, true, 99999}, "123456", "12345", 1},
        {"integer refuses letters", {dfInteger, false, 0, true, 99999}, "1a2b", "12", 2},
        {"integer takes a leading minus only", {dfInteger}, "-12-", "-12", 1},
        {"integer refuses a point", {dfInteger}, "1.5", "15", 1},
        {"decimal takes one point", {dfDecimal}, "1.5.2", "1.52", 1},
        {"currency takes a negative amount", {dfCurrency}, "-3.25x", "-3.25", 1},
        {"float refuses an exponent", {dfFloat}, "2.5e3", "2.53", 1},
        {"a minimum of 0 refuses the minus", {dfInteger, true, 0}, "-7", "7", 1},
        {"a negative minimum stops the digit that passes it", {dfInteger, true, -50}, "-51", "-5", 1},
        {"free text takes anything", {dfNone}, "a-.b1", "a-.b1", 0},
        {"upper case", {dfNone, false, 0, false, 0, ecUpperCase}, "abC", "ABC", 0},
        {"lower case", {dfNone, false, 0, false, 0, ecLowerCase}, "AbC", "abc", 0},
        {"maximum length beeps at the limit", {dfNone, false, 0, false, 0, ecNormal, 3}, "abcd", "abc", 1},
    };
    for (const TRow &row : rows) {
        TBeepCounter beeps;
        TJvValidateEdit edit;
        Apply(edit, row.Setup);
        // keyClicks sends each character as its own key press, so the filter judges them one at a
        // time.
        QTest::keyClicks(&edit, QString::fromUtf8(row.Typed));
        EXPECT_EQ(edit.Text(), QString::fromUtf8(row.Expected)) << row.Rule;
        EXPECT_EQ(beeps.Count, row.Beeps) << row.Rule;
    }
}

TEST(ValidateEdit, WrittenValuesTakeTheFormatsForm)
{
    struct TRow {
        const char *Rule;
        TEditSetup Setup;
        int DecimalPlaces;
        double Value;
        const char *Expected;
    };
    static const TRow rows[] = {
        {"integer rounds", {dfInteger}, 2, 2.6, "3"},
        {"integer clamped to the maximum", {dfInteger, false, 0, true, 99999}, 2, 123456, "99999"},
        {"decimal with two places by default", {dfDecimal}, 2, 2, "2.00"},
        {"decimal with three places", {dfDecimal}, 3, 1.5, "1.500"},
        {"currency", {dfCurrency}, 2, -1.25, "-1.25"},
        {"float in shortest form", {dfFloat}, 2, 0.1, "0.1"},
        {"float whole number", {dfFloat}, 2, 42, "42"},
        {"clamped to the minimum", {dfFloat, true, 10}, 2, 3, "10"},
    };
    for (const TRow &row : rows) {
        TJvValidateEdit edit;
        Apply(edit, row.Setup);
        edit.SetDecimalPlaces(row.DecimalPlaces);
        // Values are clamped to the bounds, and rounded for an integer format, before they are
        // written: 123456 with a maximum of 99999 gives 99999, and 2.6 gives 3.
        edit.SetAsFloat(row.Value);
        EXPECT_EQ(edit.Text(), QString::fromUtf8(row.Expected)) << row.Rule;
    }
    TJvValidateEdit currency;
    currency.SetDisplayFormat(dfCurrency);
    // Currency is held as an integer in ten-thousandths, so 12500 shows as 1.25 and reads back
    // unchanged.
    currency.SetAsCurrency(12500);
    EXPECT_EQ(currency.Text(), "1.25");
    EXPECT_EQ(currency.AsCurrency(), 12500);
}

TEST(ValidateEdit, ReadsGiveZeroForTextsThatAreNoNumber)
{
    struct TRow {
        TJvValidateEditDisplayFormat Format;
        const char *Text;
        int AsInteger;
        double AsFloat;
        qint64 AsCurrency;
    };
    // A text that does not parse in the format, a lone minus included, reads as zero in every
    // form. AsInteger rounds, so 12.5 gives 13; AsCurrency scales by ten thousand, so -17 gives
    // -170000 and 0.0001 gives 1.
    static const TRow rows[] = {
        {dfInteger, "", 0, 0, 0},
        {dfInteger, "-", 0, 0, 0},
        {dfInteger, "abc", 0, 0, 0},
        {dfInteger, "-17", -17, -17, -170000},
        {dfDecimal, "12.5", 13, 12.5, 125000},
        {dfCurrency, "0.0001", 0, 0.0001, 1},
        {dfNone, "x1", 0, 0, 0},
    };
    for (const TRow &row : rows) {
        TJvValidateEdit edit;
        edit.SetDisplayFormat(row.Format);
        edit.setText(QString::fromUtf8(row.Text));   // set in code: not filtered
        EXPECT_EQ(edit.AsInteger(), row.AsInteger) << row.Text;
        EXPECT_DOUBLE_EQ(edit.AsFloat(), row.AsFloat) << row.Text;
        EXPECT_EQ(edit.AsCurrency(), row.AsCurrency) << row.Text;
    }
    TJvValidateEdit edit;
    edit.SetMaxLength(2);
    edit.SetText("abc");
    EXPECT_EQ(edit.Value().toString(), "abc") << "the length limit holds for typing only";
    edit.SetDisplayFormat(dfInteger);
    EXPECT_EQ(edit.Text(), "") << "a numeric format keeps only the characters it accepts";
    // setText bypasses the filter, so 12ab stays in a dfInteger edit until a key edits it.
    edit.setText("12ab");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), "12a") << "a refused text set in code can still be deleted";
    // A 64-bit value beyond the int range is written and read back whole.
    edit.SetValue(QVariant(qint64(1234567890123)));
    EXPECT_EQ(edit.Text(), "1234567890123");
    EXPECT_EQ(edit.Value().toLongLong(), 1234567890123);
}

TEST(ValidateEdit, ChangeRunsOnEveryNewTextButNotOnTheSameTextAgain)
{
    struct TCountingEdit : TJvValidateEdit {
        int Changes = 0;
        // Counts every call of the virtual Change and still calls the base Change; both this count
        // and the OnChange count reach 3.
        void Change() override
        {
            ++Changes;
            TJvValidateEdit::Change();
        }
    };
    TCountingEdit edit;
    int handled = 0;
    QObject *sender = nullptr;
    edit.OnChange = [&](QObject *s) {
        ++handled;
        sender = s;
    };
    edit.SetText("a");
    edit.SetText("a");
    EXPECT_EQ(handled, 1);
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(edit.Text(), "ab");
    EXPECT_EQ(handled, 2);
    edit.SetText("");
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(edit.Changes, 3);
    EXPECT_EQ(sender, &edit);
}

TEST(ValidateEdit, ReadOnlyRefusesTypingAndFocusIsHighlighted)
{
    QWidget window;
    auto *edit = new TJvValidateEdit(&window);
    auto *other = new TJvValidateEdit(&window);
    other->move(0, 40);
    edit->SetReadOnly(true);
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(edit->Text(), "");
    edit->SetReadOnly(false);
    EXPECT_TRUE(edit->FocusHighlight());

    // Read before the window is shown, while the edit has no focus, as the colour it should return
    // to.
    const QColor normal = edit->palette().color(QPalette::Base);
    window.show();
    window.activateWindow();
    // The window must be active for setFocus to give the edit real focus; the focus change is
    // processed as an event before the palette is read.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->palette().color(QPalette::Base), TColorToQColor(clInfoBk));
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->palette().color(QPalette::Base), normal);
}

TEST(Colors, BgrNumbersAndSystemColours)
{
    struct TRow {
        TColor Color;
        QColor Expected;
    };
    // A TColor number keeps red in its low byte and blue in its high byte: 13226196 is 0xC9D0D4,
    // giving red 0xD4 = 212, green 0xD0 = 208 and blue 0xC9 = 201.
    static const TRow rows[] = {
        {13226196, QColor(212, 208, 201)},
        {15532031, QColor(255, 255, 236)},
        {clBlue, QColor(0, 0, 255)},
        {clRed, QColor(255, 0, 0)},
        {static_cast<TColor>(0xFF000008), QColor(0, 0, 0)},   // window text
        {clInfoBk, QColor(255, 255, 225)},
        {clHotLight, QColor(0, 102, 204)},
        {clBtnFace, QColor(240, 240, 240)},
    };
    for (const TRow &row : rows)
        EXPECT_EQ(TColorToQColor(row.Color), row.Expected) << row.Color;
    EXPECT_EQ(QColorToTColor(QColor(212, 208, 201)), 13226196);
    EXPECT_EQ(TColorToQColor(clNone).alpha(), 0);
}
