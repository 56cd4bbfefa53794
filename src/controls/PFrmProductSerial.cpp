/*
 * A fixed-size dialog for a ticket number range. Typing a start fills the end with start + count -
 * 1, and confirming accepts only an end from the start up to that value. Both edits take digits
 * only, limited to maxLength characters when it is positive. Callers read StartValue, EndValue and
 * Confirmed after it closes.
 */
#include "PFrmProductSerial.h"

#include "MessageBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
int NumberOf(const QLineEdit *edit)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    // An empty text, or digits beyond the int range, read as 0.
    return ok ? value : 0;
}
} // namespace

TPProductSerialFrm::TPProductSerialFrm(int count, int maxLength, QWidget *owner) : QDialog(owner), FCount(count)
{
    setWindowTitle(QStringLiteral("设置编号范围"));
    setFixedSize(419, 126);
    setFont(QFont(QStringLiteral("Tahoma")));
    Label1 = new QLabel(QStringLiteral("票据编号范围"), this);
    Label1->setGeometry(16, 24, 120, 20);
    XEdit1 = new QLineEdit(this);
    XEdit1->setObjectName(QStringLiteral("XEdit1"));
    XEdit1->setGeometry(16, 48, 170, 24);
    Label2 = new QLabel(QStringLiteral("--"), this);
    Label2->setGeometry(196, 52, 20, 20);
    XEdit2 = new QLineEdit(this);
    XEdit2->setObjectName(QStringLiteral("XEdit2"));
    XEdit2->setGeometry(224, 48, 170, 24);
    for (QLineEdit *edit : {XEdit1, XEdit2}) {
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setStyleSheet(QStringLiteral("color: blue"));
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
    }
    XButton1 = new QPushButton(QStringLiteral("确定"), this);
    XButton1->setObjectName(QStringLiteral("XButton1"));
    XButton1->setGeometry(319, 88, 75, 28);
    connect(XEdit1, &QLineEdit::textChanged, this,
            [this] { XEdit2->setText(QString::number(LastAllowed())); });
    connect(XButton1, &QPushButton::clicked, this, &TPProductSerialFrm::ConfirmClick);
}

int TPProductSerialFrm::StartValue() const
{
    return NumberOf(XEdit1);
}

int TPProductSerialFrm::EndValue() const
{
    return NumberOf(XEdit2);
}

int TPProductSerialFrm::LastAllowed() const
{
    // The sum is taken in 64 bits so a large start cannot overflow: start 1000 and count 50 give
    // 1049, and a result below 1 gives 0.
    const qint64 last = qint64(StartValue()) + FCount - 1;
    return last > 0 ? int(last) : 0;
}

void TPProductSerialFrm::ConfirmClick()
{
    // With start 1000 and count 50, only ends from 1000 to 1049 pass both checks.
    if (EndValue() > LastAllowed()) {
        ShowError(QStringLiteral("编号范围不正确, 不能小于:") + QString::number(LastAllowed()), true);
        XEdit2->setFocus();
    } else if (EndValue() < StartValue()) {
        ShowError(QStringLiteral("编号范围不正确, 不能小于: 结束编号不能小于开始编号"), true);
        XEdit2->setFocus();
    } else {
        // Set before accept, so Confirmed is already true when the dialog's exec returns.
        FConfirmed = true;
        accept();
    }
}
