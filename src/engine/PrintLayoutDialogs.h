#pragma once
#include <QDialog>

class QLabel;
class QSpinBox;
class TIntEdit;
class TJvValidateEdit;
class TXButton;
class TXCheckBox;
class TXMemo;
class TXPanel;
class TXRadioButton;
class TXStringGrid;

// The paper-feed size of a template (and, switched to whole numbers, its print range).
class TFrmPrintAutoPaperSetting : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrintAutoPaperSetting(QWidget *owner = nullptr);

    QLabel *Label1;                // "纸张宽(左右)"
    TJvValidateEdit *Fedit_1;      // two decimals
    QLabel *Label2;                // "毫米"
    QLabel *Label3;                // "纸张长(上下)"
    TJvValidateEdit *Fedit_2;
    QLabel *Label4;                // "毫米"
    TXPanel *TipPanel;             // "提示："
    QLabel *TipLabel;
    TXButton *XButton1;            // "确定"
    TXRadioButton *XRadioButton1;  // single copies (hidden)
    TXRadioButton *XRadioButton2;  // several copies (hidden)
    QLabel *Label5;                // "打印份数" (hidden)
    TIntEdit *CopiesEdit;          // (hidden)

    void HideCopiesOptions();
    // The print-range use: both edits take whole numbers.
    void UseWholeNumbers();
};

// The tiling layout of continuous printing: X × Y copies of a given size per sheet.
class TFrmPrintSettings : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrintSettings(QWidget *owner = nullptr);

    QLabel *Label1;                // the note
    TXCheckBox *CBBoUserPrintSetting;
    QLabel *Label2;
    TIntEdit *EdPrintXWidth;
    QLabel *Label3;
    TIntEdit *EdPrintYWidth;
    QLabel *Label4;
    QSpinBox *EdPrintXCount;       // 1 to 30
    QLabel *Label5;
    QSpinBox *EdPrintYCount;       // 1 to 99
    TXStringGrid *StringGrid1;     // one white cell per copy
    TXMemo *XMemo1;
    TXButton *XButton1;            // "确定"

    // The grid follows the two counts.
    void CountChange();
};

// Where a run over data rows starts: the first row or the selected one.
class TFrmPrintType : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrintType(QWidget *owner = nullptr);

    TXRadioButton *XRadioButton1;  // "从第一条数据开始打印", checked
    TXRadioButton *XRadioButton2;  // "从选择的数据开始打印"
    TXButton *XButton1;            // "确定"
};
