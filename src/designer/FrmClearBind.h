#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// "批量取消绑定": which kinds of binding the designer removes from every control.
class TFrmClearBind : public QDialog {
    Q_OBJECT
public:
    explicit TFrmClearBind(QWidget *owner = nullptr);

    QCheckBox *CheckBox1;       // dictionary entries
    QCheckBox *CheckBox2;       // dictionary categories
    QCheckBox *CheckBox3;       // product serials (hidden)
    QCheckBox *CheckBox4;       // external sources (hidden)
    QCheckBox *CheckBox5;       // 快速取消数据绑定
    QPushButton *BtnOk;         // 确定
};
