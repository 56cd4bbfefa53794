/*
 * Builds the fixed-size view chooser with the first choice checked and the two delete choices
 * hidden, and reports the checked choice as an index after 确定 accepts.
 */
#include "FrmViewType.h"

#include "DialogParts.h"
#include "XStandard.h"

TFrmViewType::TFrmViewType(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("选择查看历史纪录的方式"));
    setFixedSize(420, 230);
    XRadioButton1 = NewCaptionedChild<TXRadioButton>(this, QStringLiteral("XRadioButton1"),
                                                     QStringLiteral("以图像形式查看(数据可重新打印)"),
                                                     QRect(32, 20, 370, 26));
    XRadioButton2 = NewCaptionedChild<TXRadioButton>(this, QStringLiteral("XRadioButton2"),
                                                     QStringLiteral("以文本形式查看(数据可导出Excel)"),
                                                     QRect(32, 56, 370, 26));
    XRadioButton3 = NewCaptionedChild<TXRadioButton>(this, QStringLiteral("XRadioButton3"),
                                                     QStringLiteral("删除寄件人信息"), QRect(32, 92, 370, 26));
    XRadioButton4 = NewCaptionedChild<TXRadioButton>(this, QStringLiteral("XRadioButton4"),
                                                     QStringLiteral("删除收件人信息"), QRect(32, 128, 370, 26));
    XRadioButton3->hide();
    XRadioButton4->hide();
    XRadioButton1->setChecked(true);
    XButton1 = NewCaptionedChild<TXButton>(this, QStringLiteral("XButton1"), QStringLiteral("确定"),
                                           QRect(300, 180, 90, 30));
    connect(XButton1, &QPushButton::clicked, this, [this] { XButton1Click(); });
}

int TFrmViewType::ChosenView() const
{
    // This order fixes the index: 0 for pictures, 1 for text, 2 and 3 for the two delete choices.
    // With none checked it falls back to 0.
    const TXRadioButton *buttons[] = {XRadioButton1, XRadioButton2, XRadioButton3, XRadioButton4};
    for (int i = 0; i < 4; ++i) {
        if (buttons[i]->isChecked())
            return i;
    }
    return 0;
}

void TFrmViewType::XButton1Click()
{
    // Accepting is all the button does; the choice stays on the buttons for the opener to read
    // with ChosenView.
    accept();
}
