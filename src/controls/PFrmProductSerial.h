#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The ticket-range dialog of an invoice counter: the start number fixes the end at start + N - 1.
class TPProductSerialFrm : public QDialog {
    Q_OBJECT
public:
    // count: the tickets of a range; maxLength: the counter's display length (0: no limit).
    TPProductSerialFrm(int count, int maxLength, QWidget *owner = nullptr);

    QLabel *Label1;
    QLineEdit *XEdit1;
    QLabel *Label2;
    QLineEdit *XEdit2;
    QPushButton *XButton1;

    int StartValue() const;
    int EndValue() const;
    bool Confirmed() const { return FConfirmed; }
    // The "确定" click: checks the range; closes confirmed when it holds.
    void ConfirmClick();

private:
    int LastAllowed() const;
    int FCount;
    bool FConfirmed = false;
};
