#pragma once
#include <QDialog>

class TIntEdit;
class TXButton;
class TXCheckBox;

// "批量删除": asks for all rows or a number range. The caller shows it modally and then reads the
// check box and the two numbers; only "确定" confirms.
class TAutoDel_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TAutoDel_Frm(QWidget *owner = nullptr);

    TXCheckBox *XCheckBox1;     // "全部"
    TIntEdit *IntEdit1;         // after "编号从"
    TIntEdit *IntEdit2;         // after "到"
    TXButton *XButton1;         // "确定"

    bool Confirmed() const { return FConfirmed; }
    bool DeleteAll() const;
    qint64 FromNumber() const;
    qint64 ToNumber() const;

    void XCheckBox1Click();
    void XButton1Click();

private:
    bool FConfirmed = false;
};

// The range a batch delete covers, as the range dialog returned it.
struct TAutoDelRange {
    bool All = true;
    qint64 From = 0;
    qint64 To = 0;
};

// Shows the range dialog modally (through the message sink) and frees it; false when it was left
// without "确定".
bool AskAutoDelRange(TAutoDelRange &range, QWidget *owner = nullptr);
