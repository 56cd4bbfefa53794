/*
 * Builds the batch delete range dialog and returns its answer through AskAutoDelRange. The dialog
 * only records whether 确定 was pressed, and the caller reads the check box and both numbers after
 * the modal run ends.
 */
#include "Frm_AutoDel.h"

#include "MessageSink.h"
#include "NumEdit.h"
#include "XStandard.h"

#include <QLabel>

TAutoDel_Frm::TAutoDel_Frm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("批量删除"));
    setFixedSize(330, 150);

    XCheckBox1 = new TXCheckBox(this);
    XCheckBox1->setObjectName(QStringLiteral("XCheckBox1"));
    XCheckBox1->setText(QStringLiteral("全部"));
    XCheckBox1->setGeometry(20, 15, 120, 24);
    XCheckBox1->setChecked(true);

    auto *fromLabel = new QLabel(QStringLiteral("编号从"), this);
    fromLabel->setGeometry(20, 55, 50, 24);
    IntEdit1 = new TIntEdit(this);
    IntEdit1->setObjectName(QStringLiteral("IntEdit1"));
    IntEdit1->setGeometry(75, 55, 90, 24);
    auto *toLabel = new QLabel(QStringLiteral("到"), this);
    toLabel->setGeometry(175, 55, 20, 24);
    IntEdit2 = new TIntEdit(this);
    IntEdit2->setObjectName(QStringLiteral("IntEdit2"));
    IntEdit2->setGeometry(200, 55, 90, 24);

    XButton1 = new TXButton(this);
    XButton1->setObjectName(QStringLiteral("XButton1"));
    XButton1->setText(QStringLiteral("确定"));
    XButton1->setGeometry(120, 105, 90, 28);

    connect(XCheckBox1, &QCheckBox::clicked, this, &TAutoDel_Frm::XCheckBox1Click);
    connect(XButton1, &QPushButton::clicked, this, &TAutoDel_Frm::XButton1Click);
    // Called once directly so the number edits start disabled, matching the checked 全部.
    XCheckBox1Click();
}

bool TAutoDel_Frm::DeleteAll() const
{
    return XCheckBox1->isChecked();
}

qint64 TAutoDel_Frm::FromNumber() const
{
    return IntEdit1->Value();
}

qint64 TAutoDel_Frm::ToNumber() const
{
    return IntEdit2->Value();
}

void TAutoDel_Frm::XCheckBox1Click()
{
    const bool range = !XCheckBox1->isChecked();
    IntEdit1->setEnabled(range);
    IntEdit2->setEnabled(range);
}

void TAutoDel_Frm::XButton1Click()
{
    // Set here and nowhere else, so closing the window any other way leaves the dialog
    // unconfirmed.
    FConfirmed = true;
    accept();
}

bool AskAutoDelRange(TAutoDelRange &range, QWidget *owner)
{
    TAutoDel_Frm form(owner);
    MessageSink()->ExecDialog(&form);
    // The confirm flag decides, not the dialog's result. With 全部 checked the two numbers are still
    // copied from the disabled edits.
    if (!form.Confirmed())
        return false;
    range.All = form.DeleteAll();
    range.From = form.FromNumber();
    range.To = form.ToNumber();
    return true;
}
