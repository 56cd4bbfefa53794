#pragma once
#include <QDialog>

class TIntEdit;
class TXButton;
class TXComboBox;

// "流水号设置": shows one of the ten shared serial counters and restarts it at a typed value.
class TFrmGenSetting : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGenSetting(QWidget *owner = nullptr);

    TXComboBox *ComboCounter;
    TIntEdit *EditValue;
    TXButton *BtnSave;
    TXButton *BtnClose;

    void ComboCounterChange();
    void BtnSaveClick();

private:
    // The value shown when the counter was read or last saved: the old value of the log row.
    qint64 FShownValue = 0;
};

// Creates the counter dialog, shows it modally and frees it.
void ShowFrmGenSetting();
