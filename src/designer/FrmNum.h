#pragma once
#include <QDialog>

class QPushButton;
class QRadioButton;

// "设置数值类型": the number format for a column of text fields.
class TFrmNum : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNum(QWidget *owner = nullptr);

    // Set only by "确定".
    bool Confirmed = false;
    QRadioButton *IntegerRd = nullptr;    // "整数"
    QRadioButton *FloatRd = nullptr;      // "浮点"
    QRadioButton *CurrencyRd = nullptr;   // "货币"
    QPushButton *OkBtn = nullptr;         // "确定"

    void OkBtnClick();
};
