#pragma once
#include "NotifyEvent.h"

#include <QColor>
#include <QLineEdit>
#include <QVariant>

// What a validating edit accepts and how it writes its value.
enum TJvValidateEditDisplayFormat {
    dfNone,      // free text, nothing checked
    dfInteger,   // digits, a leading "-"
    dfDecimal,   // digits, one ".", a leading "-"; written with DecimalPlaces decimals
    dfFloat,     // as decimal; written in the shortest form
    dfCurrency,  // as decimal; written with DecimalPlaces decimals
};
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// The validating edit under the input box and every template text field: a line edit that filters
// typed characters by its display format, keeps its value within optional bounds and reports every
// change of its text through the virtual Change().
class TJvValidateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TJvValidateEdit(QWidget *owner = nullptr);

    TJvValidateEditDisplayFormat DisplayFormat() const { return FDisplayFormat; }
    // A numeric format keeps only the characters it accepts of the present text.
    void SetDisplayFormat(TJvValidateEditDisplayFormat format);
    int DecimalPlaces() const { return FDecimalPlaces; }
    void SetDecimalPlaces(int places);

    // Reads: empty or non-numeric text gives 0 (free text gives the text itself as Value).
    // Writes: clamped to the bounds, then written in the format's form, always with ".".
    QVariant Value() const;
    void SetValue(const QVariant &value);
    int AsInteger() const;
    void SetAsInteger(int value);
    double AsFloat() const;
    void SetAsFloat(double value);
    qint64 AsCurrency() const;           // ten-thousandths
    void SetAsCurrency(qint64 value);

    bool HasMinValue() const { return FHasMinValue; }
    void SetHasMinValue(bool has) { FHasMinValue = has; }
    double MinValue() const { return FMinValue; }
    void SetMinValue(double value) { FMinValue = value; }
    bool HasMaxValue() const { return FHasMaxValue; }
    void SetHasMaxValue(bool has) { FHasMaxValue = has; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { FMaxValue = value; }

    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase charCase);
    // 0: no limit. Limits what the user enters; text set in code is kept whole.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int length);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    // The edit takes FocusColor as its background while it has the focus.
    bool FocusHighlight() const { return FFocusHighlight; }
    void SetFocusHighlight(bool on);
    QColor FocusColor() const { return FFocusColor; }
    void SetFocusColor(const QColor &color) { FFocusColor = color; }

    QString Text() const { return text(); }
    void SetText(const QString &text);

    // Whether the edit would take this text (format, bounds and character case aside from length).
    bool IsAcceptableText(const QString &text) const;
    // The text with the character case applied.
    QString CaseText(const QString &text) const;

    TNotifyEvent OnChange;

protected:
    // Runs on every change of the text, typed or set in code; calls OnChange.
    virtual void Change();
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void TextChanged(const QString &text);
    QString NumberText(double value) const;
    double Clamped(double value) const;
    QString FilterToFormat(const QString &text) const;

    TJvValidateEditDisplayFormat FDisplayFormat = dfNone;
    int FDecimalPlaces = 2;
    bool FHasMinValue = false;
    bool FHasMaxValue = false;
    double FMinValue = 0;
    double FMaxValue = 0;
    TEditCharCase FCharCase = ecNormal;
    int FMaxLength = 0;
    bool FFocusHighlight = true;
    QColor FFocusColor;
    QPalette FUnfocusedPalette;
    bool FHighlighted = false;
    QString FLastText;
};
