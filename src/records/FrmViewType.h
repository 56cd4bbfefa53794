#pragma once
#include <QDialog>

class TXButton;
class TXRadioButton;

// The small choice shown before the history windows: pictures of printed pages, the waybill
// rows as text, or the stored senders and recipients. The opener reads the checked button.
class TFrmViewType : public QDialog {
    Q_OBJECT
public:
    explicit TFrmViewType(QWidget *owner = nullptr);

    TXRadioButton *XRadioButton1;   // pictures, can be printed again (checked at start)
    TXRadioButton *XRadioButton2;   // text, can be exported
    TXRadioButton *XRadioButton3;   // delete stored senders (hidden until the opener shows it)
    TXRadioButton *XRadioButton4;   // delete stored recipients (hidden until the opener shows it)
    TXButton *XButton1;             // "确定"

    // 0 to 3: the checked button.
    int ChosenView() const;

    void XButton1Click();
};
