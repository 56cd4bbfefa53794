/*
 * Number edits that filter keystrokes before they reach THintEdit and convert their text on
 * demand. KindOf sorts each key press into backspace, enter, typed character, copy or select-all
 * shortcut, or other. Only backspace, enter and typed characters are checked by each edit's own
 * rules; everything else passes through untouched. Value parses the text and reports bad input in
 * an error box. SetValue writes the text back, using FloatEditText for decimals.
 */
#include "NumEdit.h"

#include "Beep.h"
#include "FormatSettings.h"
#include "MessageBoxes.h"

#include <QKeyEvent>
#include <cmath>
#include <limits>

namespace {
enum class TKeyKind { Other, Backspace, Enter, Character, Shortcut };

// Sorts a key press the way the edits' character filters see it: only keys that type a character
// reach the filter; cursor keys and copying pass untouched.
TKeyKind KindOf(QKeyEvent *event, QChar &c)
{
    if (event->key() == Qt::Key_Backspace)
        return TKeyKind::Backspace;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return TKeyKind::Enter;
    // Copy and select-all are classed before the text test because they also carry text (a control
    // character), which the filters would otherwise reject.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll))
        return TKeyKind::Shortcut;
    const QString text = event->text();
    if (text.isEmpty())
        return TKeyKind::Other;
    c = text.at(0);
    return TKeyKind::Character;
}

bool IsAsciiDigit(QChar c)
{
    return c >= '0' && c <= '9';
}
} // namespace

TIntEdit::TIntEdit(QWidget *owner) : THintEdit(owner)
{
    setText(QStringLiteral("0"));
    resize(33, height());
}

qint64 TIntEdit::Value() const
{
    qint64 value = 0;
    if (!TryStrToInt64(text(), value))
        return 0;
    // Numbers that fit in 64 bits but not in 32 are reported and treated as 0, so callers only
    // ever get int-range values.
    if (value > std::numeric_limits<int>::max()) {
        ShowMessageBoxEx(nullptr, QStringLiteral("输入的数值超过整数范围\r\n") + text(), QStringLiteral("错误"),
                         MB_ICONERROR, false);
        return 0;
    }
    if (value < std::numeric_limits<int>::min()) {
        ShowMessageBoxEx(nullptr,
                         QStringLiteral("输入的数值不是有效整数\r\nERangeError\r") + text()
                             + QStringLiteral(" 超出整数范围"),
                         QStringLiteral("错误"), MB_ICONERROR, false);
        return 0;
    }
    return value;
}

void TIntEdit::SetValue(qint64 value)
{
    setText(IntToStr(value));
}

void TIntEdit::keyPressEvent(QKeyEvent *event)
{
    QChar c;
    const TKeyKind kind = KindOf(event, c);
    if (kind == TKeyKind::Other || kind == TKeyKind::Shortcut) {
        THintEdit::keyPressEvent(event);
        return;
    }
    const bool passes = kind == TKeyKind::Backspace || kind == TKeyKind::Enter
                        || (kind == TKeyKind::Character && (IsAsciiDigit(c) || (FAllowNegative && c == '-')));
    if (!passes) {
        WarningBeep();
        return;
    }
    // A lone "0" is cleared before the key is applied, so typing 5 gives "5" rather than "05".
    // Backspace and Enter also clear it.
    if (text() == QStringLiteral("0"))
        clear();
    // Without negatives allowed, a "-" anywhere but at the end blocks every accepted key until it
    // is removed.
    if (!FAllowNegative && text().size() > 1 && text().left(text().size() - 1).contains('-')) {
        WarningBeep();
        return;
    }
    // Selected characters do not count toward the limit, because typing replaces them; with 9
    // characters and 2 selected, a digit is still accepted.
    if (kind == TKeyKind::Character && FMaxLength > 0 && text().size() - selectedText().size() >= FMaxLength) {
        WarningBeep();   // as an edit at its length limit does
        return;
    }
    THintEdit::keyPressEvent(event);
}

QString FloatEditText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // For example, -0.5 scales to -5000, giving magnitude 5000, which becomes "0" with fraction
    // "5000", trimmed to "5", and finally "-0.5".
    const double scaled = std::nearbyint(value * 10000.0);   // the default rounding mode: halves to even
    // Values near or beyond the qint64 range skip the fixed-point path so the cast below cannot
    // overflow.
    if (std::fabs(scaled) >= 9.2e18)
        return FloatToStr(value);
    const qint64 units = qint64(scaled);
    // The magnitude is computed in unsigned arithmetic, so even the most negative qint64 has a
    // representable absolute value.
    const quint64 magnitude = units < 0 ? quint64(0) - quint64(units) : quint64(units);
    QString text = QString::number(magnitude / 10000);
    QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QChar('0'));
    while (fraction.endsWith('0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += '.' + fraction;
    return units < 0 ? '-' + text : text;
}

TFloatEdit::TFloatEdit(QWidget *owner) : THintEdit(owner)
{
    setText(QStringLiteral("0"));
    resize(33, height());
}

double TFloatEdit::Value()
{
    // An empty text is written back as "0" before parsing, so Value has a visible side effect.
    if (text().isEmpty())
        setText(QStringLiteral("0"));
    double value = 0;
    if (TryStrToFloat(text(), value) && std::isfinite(value))
        return value;
    ShowMessageBoxEx(nullptr,
                     QStringLiteral("转换数值出错EConvertError\r'") + text() + QStringLiteral("' 不是有效的浮点数值"),
                     QStringLiteral("错误"), MB_ICONERROR, false);
    return 0;
}

void TFloatEdit::SetValue(double value)
{
    setText(FloatEditText(value));
}

void TFloatEdit::keyPressEvent(QKeyEvent *event)
{
    QChar c;
    const TKeyKind kind = KindOf(event, c);
    if (kind == TKeyKind::Other || kind == TKeyKind::Shortcut) {
        THintEdit::keyPressEvent(event);
        return;
    }
    const QChar separator = FormatSettings().DecimalSeparator;
    // The decimal separator comes from the format settings and is accepted only once. Enter is
    // rejected here, unlike in the integer edit.
    const bool passes = kind == TKeyKind::Backspace
                        || (kind == TKeyKind::Character
                            && (IsAsciiDigit(c) || (c == separator && !text().contains(separator))));
    if (!passes) {
        WarningBeep();
        return;
    }
    THintEdit::keyPressEvent(event);
}
