/*
 * Builds the 批量取消绑定 dialog: five check boxes for the kinds of binding to remove and an 确定 button
 * that accepts. Two of the boxes start checked and hidden, and turning 快速取消数据绑定 on checks them
 * again.
 */
#include "FrmClearBind.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

TFrmClearBind::TFrmClearBind(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("批量取消绑定"));
    auto *layout = new QVBoxLayout(this);
    CheckBox1 = new QCheckBox(QStringLiteral("批量取消绑定-->字典表中的数据"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("批量取消绑定-->字典表中的分类"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("批量取消绑定-->来源于产品编号、流水号生成器"), this);
    CheckBox4 = new QCheckBox(QStringLiteral("批量取消绑定-->数据库中的数据(excel、Access...)"), this);
    CheckBox5 = new QCheckBox(QStringLiteral("快速取消数据绑定"), this);
    CheckBox3->setChecked(true);
    CheckBox4->setChecked(true);
    CheckBox5->setChecked(true);
    CheckBox3->setVisible(false);
    CheckBox4->setVisible(false);
    for (QCheckBox *box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        layout->addWidget(box);
    // Quick unbinding covers the two kinds the dialog does not offer.
    connect(CheckBox5, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) {
            CheckBox3->setChecked(true);
            CheckBox4->setChecked(true);
        }
    });
    BtnOk = new QPushButton(QStringLiteral("确定"), this);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(BtnOk);
}
