/*
 * Builds the 设置数值类型 dialog: three radio buttons for integer, float and currency, and an 确定 button
 * that sets Confirmed and accepts. The constructor checks none of the radios, and closing the
 * dialog any other way leaves Confirmed false.
 */
#include "FrmNum.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmNum::TFrmNum(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmNum"));
    setWindowTitle(QStringLiteral("设置数值类型"));
    auto *layout = new QVBoxLayout(this);
    auto *radios = new QHBoxLayout;
    IntegerRd = new QRadioButton(QStringLiteral("整数"), this);
    FloatRd = new QRadioButton(QStringLiteral("浮点"), this);
    CurrencyRd = new QRadioButton(QStringLiteral("货币"), this);
    for (QRadioButton *radio : {IntegerRd, FloatRd, CurrencyRd})
        radios->addWidget(radio);
    layout->addLayout(radios);
    OkBtn = new QPushButton(QStringLiteral("确定"), this);
    layout->addWidget(OkBtn, 0, Qt::AlignRight);
    connect(OkBtn, &QPushButton::clicked, this, &TFrmNum::OkBtnClick);
}

void TFrmNum::OkBtnClick()
{
    // Set before accept, so the flag can still be read after the dialog has closed.
    Confirmed = true;
    accept();
}
