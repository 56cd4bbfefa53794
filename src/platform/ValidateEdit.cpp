/*
 * A line edit that checks what enters it against a display format, a character case, a length
 * limit and optional bounds, through two gates that share IsAcceptableText and CaseText.
 * keyPressEvent tests each typed character by building the text it would produce, and beeps on a
 * refusal. The installed validator checks every other way text arrives and refuses it silently.
 * Text set in code goes through SetText, which applies the case and skips a text equal to the
 * present one. The value setters clamp first, then format through NumberText. Each distinct new
 * text reaches Change, and so OnChange, through TextChanged.
 */
#include "ValidateEdit.h"

#include "Beep.h"
#include "Colors.h"
#include "FormatSettings.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>
#include <cmath>
#include <limits>

namespace {
bool IsNumericFormat(TJvValidateEditDisplayFormat format)
{
    return format != dfNone;
}

// Guards every way text enters by the user (typing, pasting, dropping): the key filter beeps, this
// refuses silently what the key filter never sees.
class TValidateEditValidator : public QValidator {
public:
    // Parented to the edit, so it is destroyed with it and FEdit cannot outlive its edit.
    explicit TValidateEditValidator(TJvValidateEdit *edit) : QValidator(edit), FEdit(edit) {}

    State validate(QString &input, int &) const override
    {
        // Rewriting input in place makes the line edit take the cased text: with ecUpperCase,
        // pasting "ab" gives "AB".
        const QString cased = FEdit->CaseText(input);
        if (cased != input)
            input = cased;
        // The length limit holds for what the user enters; text set in code is kept whole.
        const int limit = FEdit->MaxLength();
        // Only growth is refused. With a limit of 5 and an 8-character text set in code, going to
        // 9 characters is Invalid, but deleting down to 7 is accepted.
        if (limit > 0 && input.size() > limit && input.size() > FEdit->text().size())
            return Invalid;
        // A text set in code that the format would refuse can still be deleted.
        if (input.size() < FEdit->text().size() && !FEdit->IsAcceptableText(FEdit->text()))
            return Acceptable;
        return FEdit->IsAcceptableText(input) ? Acceptable : Invalid;
    }

private:
    TJvValidateEdit *FEdit;
};

// Digits, an optional leading "-" and, unless integer, at most one ".".
bool HasNumericShape(const QString &text, bool allowPoint)
{
    bool point = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The ASCII test keeps out digits of other scripts that QChar::isDigit also accepts.
        if (c.isDigit() && c.unicode() < 128)
            continue;
        // A "-" counts only as the first character, so "1-" fails the shape test.
        if (c == '-' && i == 0)
            continue;
        if (c == '.' && allowPoint && !point) {
            point = true;
            continue;
        }
        return false;
    }
    return true;
}

bool ParseNumber(const QString &text, double &value)
{
    return TryStrToFloat(text, value);
}
} // namespace

TJvValidateEdit::TJvValidateEdit(QWidget *owner) : QLineEdit(owner), FFocusColor(TColorToQColor(clInfoBk))
{
    setValidator(new TValidateEditValidator(this));
    // textChanged fires for user edits and for setText alike; TextChanged turns both into
    // Change().
    connect(this, &QLineEdit::textChanged, this, &TJvValidateEdit::TextChanged);
}

void TJvValidateEdit::SetDisplayFormat(TJvValidateEditDisplayFormat format)
{
    FDisplayFormat = format;
    // Switching to a numeric format filters the present text: "a1.2.3" becomes "1.23" for
    // dfDecimal and "123" for dfInteger. Switching to dfNone leaves the text as it is.
    if (IsNumericFormat(format))
        SetText(FilterToFormat(text()));
}

void TJvValidateEdit::SetDecimalPlaces(int places)
{
    FDecimalPlaces = qBound(0, places, 15);
}

QString TJvValidateEdit::FilterToFormat(const QString &text) const
{
    QString out;
    bool point = false;
    for (const QChar c : text) {
        // Unlike HasNumericShape, this drops refused characters instead of failing. A "-" is kept
        // only while nothing has been kept yet, so "x-1" gives "-1" and "5-3" gives "53". Bounds
        // are not checked here.
        if (c.isDigit() && c.unicode() < 128)
            out += c;
        else if (c == '-' && out.isEmpty())
            out += c;
        else if (c == '.' && FDisplayFormat != dfInteger && !point) {
            out += c;
            point = true;
        }
    }
    return out;
}

QString TJvValidateEdit::CaseText(const QString &text) const
{
    switch (FCharCase) {
    case ecUpperCase: return text.toUpper();
    case ecLowerCase: return text.toLower();
    default: return text;
    }
}

bool TJvValidateEdit::IsAcceptableText(const QString &text) const
{
    if (!IsNumericFormat(FDisplayFormat))
        return true;
    if (!HasNumericShape(text, FDisplayFormat != dfInteger))
        return false;
    // With a minimum of 0 or more, no negative value can ever reach it, so a leading "-" is
    // refused outright.
    if (text.startsWith('-') && FHasMinValue && FMinValue >= 0)
        return false;
    double value = 0;
    if (!ParseNumber(text, value))
        return true;   // "", "-", "." are steps on the way to a number
    // More digits only move a number further from zero, so a text past a bound on its own side
    // can never come back within it.
    if (FHasMaxValue && value > FMaxValue && value > 0)
        return false;
    if (FHasMinValue && value < FMinValue && value < 0)
        return false;
    return true;
}

void TJvValidateEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Only printable text without Ctrl or Alt is checked here. Backspace, Delete (0x7F) and
    // shortcuts such as Ctrl+V go straight to QLineEdit, where pasted text then meets the
    // validator.
    const bool character = !typed.isEmpty() && typed.at(0).unicode() >= 0x20 && typed.at(0).unicode() != 0x7F
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (character && !isReadOnly()) {
        QString candidate = text();
        // The candidate replaces the selection, or inserts at the cursor when nothing is selected.
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        const int length = hasSelectedText() ? int(selectedText().size()) : 0;
        candidate.replace(start, length, CaseText(typed));
        // The same growth-only length rule the validator applies.
        const bool tooLong = FMaxLength > 0 && candidate.size() > FMaxLength && candidate.size() > text().size();
        if (tooLong || !IsAcceptableText(candidate)) {
            WarningBeep();
            // Accepting the event stops the refused key from reaching the parent widget.
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TJvValidateEdit::SetCharCase(TEditCharCase charCase)
{
    FCharCase = charCase;
    // With ecNormal the present text keeps its case; any other case recases it at once.
    if (charCase != ecNormal)
        SetText(text());
}

void TJvValidateEdit::SetMaxLength(int length)
{
    // A negative length becomes 0, which means no limit.
    FMaxLength = qMax(0, length);
}

void TJvValidateEdit::SetFocusHighlight(bool on)
{
    FFocusHighlight = on;
    // Turning highlighting off while the edit is tinted restores the saved palette at once, not
    // only at the next focus-out.
    if (!on && FHighlighted) {
        setPalette(FUnfocusedPalette);
        FHighlighted = false;
    }
}

void TJvValidateEdit::focusInEvent(QFocusEvent *event)
{
    // FHighlighted keeps a second focus-in from saving the tinted palette as the unfocused one.
    // Read-only edits are never tinted.
    if (FFocusHighlight && !FHighlighted && !isReadOnly()) {
        FUnfocusedPalette = palette();
        QPalette highlighted = FUnfocusedPalette;
        highlighted.setColor(QPalette::Base, FFocusColor);
        setPalette(highlighted);
        FHighlighted = true;
    }
    QLineEdit::focusInEvent(event);
}

void TJvValidateEdit::focusOutEvent(QFocusEvent *event)
{
    if (FHighlighted) {
        setPalette(FUnfocusedPalette);
        FHighlighted = false;
    }
    QLineEdit::focusOutEvent(event);
}

void TJvValidateEdit::SetText(const QString &text)
{
    // The same text is not set again (as the original controls skip it): a line edit would redo
    // its layout and its accessibility record for nothing.
    const QString cased = CaseText(text);
    // Compared after casing, so setting "ab" on an upper-case edit that shows "AB" does nothing.
    if (cased != this->text())
        setText(cased);
}

void TJvValidateEdit::TextChanged(const QString &text)
{
    // Change() runs once per distinct text, compared against the last text reported.
    if (text == FLastText)
        return;
    FLastText = text;
    Change();
}

void TJvValidateEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

double TJvValidateEdit::Clamped(double value) const
{
    // The maximum is applied before the minimum, so if the minimum exceeds the maximum the minimum
    // wins: with a minimum of 10 and a maximum of 5, 7 becomes 5 and then 10.
    if (FHasMaxValue && value > FMaxValue)
        value = FMaxValue;
    if (FHasMinValue && value < FMinValue)
        value = FMinValue;
    return value;
}

QString TJvValidateEdit::NumberText(double value) const
{
    switch (FDisplayFormat) {
    case dfInteger: {
        const double rounded = std::round(value);
        // 9.2e18 lies just inside the qint64 range, so values beyond it saturate to the limit
        // instead of overflowing the conversion.
        if (rounded >= 9.2e18 || rounded <= -9.2e18)
            return IntToStr(rounded > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min());
        return IntToStr(qint64(rounded));
    }
    case dfDecimal:
    case dfCurrency: return FixedDecimalsText(value, FDecimalPlaces);
    default: return FloatToStr(value);
    }
}

QVariant TJvValidateEdit::Value() const
{
    switch (FDisplayFormat) {
    case dfNone: return text();
    case dfInteger: {
        qint64 v = 0;
        // Parsing as qint64 first keeps every digit of integers beyond double precision; other
        // texts are rounded from AsFloat, and "" or "-" gives 0.
        if (TryStrToInt64(text().trimmed(), v))
            return v;
        return qint64(std::llround(AsFloat()));
    }
    default: return AsFloat();
    }
}

void TJvValidateEdit::SetValue(const QVariant &value)
{
    if (FDisplayFormat == dfNone) {
        SetText(value.toString());
        return;
    }
    const auto type = value.metaType().id();
    if (FDisplayFormat == dfInteger && (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt)) {
        const qint64 v = value.toLongLong();
        // Only unbounded integer variants are written exactly. Anything else passes through a
        // double, so SetAsFloat can clamp it.
        if (!FHasMaxValue && !FHasMinValue) {
            SetText(IntToStr(v));
            return;
        }
    }
    SetAsFloat(value.toDouble());
}

int TJvValidateEdit::AsInteger() const
{
    qint64 v = 0;
    if (!TryStrToInt64(text().trimmed(), v))
        v = std::llround(AsFloat());
    // Saturates to the int range: "3000000000" gives 2147483647.
    return int(qBound(qint64(std::numeric_limits<int>::min()), v, qint64(std::numeric_limits<int>::max())));
}

void TJvValidateEdit::SetAsInteger(int value)
{
    SetAsFloat(value);
}

double TJvValidateEdit::AsFloat() const
{
    double v = 0;
    // A parse failure, infinity or NaN gives 0.
    return ParseNumber(text(), v) && std::isfinite(v) ? v : 0.0;
}

void TJvValidateEdit::SetAsFloat(double value)
{
    if (!std::isfinite(value))
        value = 0;
    // Non-finite input becomes 0 before clamping, so the bounds still apply to it.
    value = Clamped(value);
    SetText(FDisplayFormat == dfNone ? FloatToStr(value) : NumberText(value));
}

qint64 TJvValidateEdit::AsCurrency() const
{
    // Ten-thousandths, rounded: 12.34567 gives 123456.7 and then 123457. Values past about ±9.2e18
    // saturate.
    const double scaled = AsFloat() * 10000.0;
    if (scaled >= 9.2e18 || scaled <= -9.2e18)
        return scaled > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return std::llround(scaled);
}

void TJvValidateEdit::SetAsCurrency(qint64 value)
{
    SetAsFloat(double(value) / 10000.0);
}
