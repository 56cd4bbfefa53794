#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "导出模板": writes one template's two stored texts into a template file.
class TFrmExports : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExports(QWidget *owner = nullptr);

    QLineEdit *XEdit1;      // file path
    QPushButton *BitBtn1;   // "..."
    QLineEdit *XEdit2;      // title
    QLineEdit *XEdit3;      // category
    QLineEdit *XEdit4;      // author
    QLineEdit *XEdit5;      // contact
    QPushButton *XButton1;  // "确定"
    QPushButton *XButton2;  // "取消"
    QString FirstText;      // RPData as stored
    QString SecondText;     // CustomData as stored
    bool Quiet = false;

    void BitBtn1Click();
    void XButton1Click();
};
