/*
 * Collects one new waybill number for one row. Each edit refreshes the length label and, once a
 * positive target length is reached, confirms as if OK were pressed; the caller reads Confirmed
 * and NewNumber after the dialog closes.
 */
#include "FrmViewAutoEditSN.h"

#include "DialogParts.h"
#include "XStandard.h"

TLetter_AutoEditSN_Frm::TLetter_AutoEditSN_Frm(int snLength, const QString &info, QWidget *owner)
    : QDialog(owner), FLength(snLength)
{
    setWindowTitle(QStringLiteral("批量修改单号"));
    setFixedSize(460, 260);
    Label1 = NewCaptionedChild<TXLabel>(this, QStringLiteral("Label1"), QString(), QRect(20, 16, 420, 22));
    Edit1 = NewNamedChild<TXEdit>(this, QStringLiteral("Edit1"), QRect(20, 42, 420, 28));
    Label2 = NewCaptionedChild<TXLabel>(this, QStringLiteral("Label2"), QStringLiteral("信息"), QRect(20, 82, 420, 22));
    LabelInfo = NewCaptionedChild<TXLabel>(this, QStringLiteral("LabelInfo"), info, QRect(20, 106, 420, 96));
    LabelInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelInfo->setWordWrap(true);
    BtnCancel = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnCancel"), QStringLiteral("取消"),
                                            QRect(250, 214, 90, 30));
    BtnOk = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnOk"), QStringLiteral("确定"), QRect(350, 214, 90, 30));
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // Run once before any typing so the label already reads "长度:0" when the dialog opens.
    Edit1Change();
}

QString TLetter_AutoEditSN_Frm::NewNumber() const
{
    return Edit1->text();
}

void TLetter_AutoEditSN_Frm::Edit1Change()
{
    const int typed = int(Edit1->text().size());
    Label1->setText(QStringLiteral("新单号  长度:") + QString::number(typed));
    // With length 12, the twelfth scanned character confirms. Because of ">=", a longer paste also
    // confirms. A length of 0 or below never confirms by itself, so OK must be pressed.
    if (FLength > 0 && typed >= FLength)
        BtnOkClick();
}

void TLetter_AutoEditSN_Frm::BtnOkClick()
{
    // Set before accept so Confirmed is already true when the caller's exec returns. A dialog
    // closed any other way keeps the default false.
    FConfirmed = true;
    accept();
}

void TLetter_AutoEditSN_Frm::BtnCancelClick()
{
    FConfirmed = false;
    reject();
}
