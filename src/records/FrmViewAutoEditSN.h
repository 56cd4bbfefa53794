#pragma once
#include <QDialog>

class TXButton;
class TXEdit;
class TXLabel;

// Takes the new waybill number of one row. A barcode scanner types like a keyboard, so the
// dialog confirms by itself once the text reaches the given length (when the length is above 0).
class TLetter_AutoEditSN_Frm : public QDialog {
    Q_OBJECT
public:
    TLetter_AutoEditSN_Frm(int snLength, const QString &info, QWidget *owner = nullptr);

    TXLabel *Label1;        // "新单号  长度:" and the characters typed so far
    TXEdit *Edit1;          // the new number
    TXLabel *Label2;        // "信息"
    TXLabel *LabelInfo;     // the sender and the recipient
    TXButton *BtnCancel;    // "取消"
    TXButton *BtnOk;        // "确定"

    bool Confirmed() const { return FConfirmed; }
    QString NewNumber() const;

    void Edit1Change();
    void BtnOkClick();
    void BtnCancelClick();

private:
    int FLength;
    bool FConfirmed = false;
};
