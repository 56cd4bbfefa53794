#pragma once
#include "HintEdit.h"

// An integer edit: digits only (and "-" when negatives are allowed); a lone "0" gives way to what is typed.
class TIntEdit : public THintEdit {
    Q_OBJECT
public:
    explicit TIntEdit(QWidget *owner = nullptr);
    // 0 for a text that is not an integer; a number outside the 32-bit range shows an error box and gives 0.
    qint64 Value() const;
    void SetValue(qint64 value);
    bool AllowNegative() const { return FAllowNegative; }
    void SetAllowNegative(bool allow) { FAllowNegative = allow; }
    // Limits typing only (9 at creation): a longer text set in code stays whole.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int length) { FMaxLength = length; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool FAllowNegative = false;
    int FMaxLength = 9;
};

// A decimal edit: digits and one ".", written with at most 4 decimals and no trailing zeros.
class TFloatEdit : public THintEdit {
    Q_OBJECT
public:
    explicit TFloatEdit(QWidget *owner = nullptr);
    // An empty text becomes "0"; a text that is not a number shows "转换数值出错..." and gives 0.
    double Value();
    void SetValue(double value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The value rounded to ten-thousandths (halves to even), without thousands separators or trailing zeros.
QString FloatEditText(double value);
