#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// "新建模版": name, real size in millimetres and an optional background picture of a new template.
class TFrmNew : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNew(QWidget *owner = nullptr);

    QLineEdit *XEdit1;          // name
    QLineEdit *XEdit2;          // width, mm
    QLineEdit *XEdit3;          // height, mm
    QLineEdit *XEdit4;          // background picture file
    QToolButton *XSpeedButton1; // "选择背景图片"
    QCheckBox *AutoChk;
    QPushButton *cySpeedButton9; // "确定"
    QPushButton *FastSetBtn1;
    QPushButton *FastSetBtn2;
    bool Confirmed = false;

    void XSpeedButton1Click();
    void cySpeedButton9Click();
    void SetSize(int width, int height);
};
