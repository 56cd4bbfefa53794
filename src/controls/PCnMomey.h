#pragma once
#include "PBaseEdit.h"
#include "PZipCodeEdit.h"

#include <QLabel>

// The cash-on-delivery amount of express waybills: a whole number of yuan (0 to 99999) typed in an
// input box, shown as capital numerals in five read-only cells with "￥" before the highest digit.
class TCustomCnMoneyEdit : public TPCustomZipCodeEdit {
    Q_OBJECT
public:
    static constexpr int MaxMoney = 99999;
    explicit TCustomCnMoneyEdit(QWidget *owner = nullptr);

    int CellCount() const override { return 5; }
    QString ButtonHint() const override { return QStringLiteral("货币输入"); }
    void InitCell(TXEdit *cell) override;
    // A whole number from 0 to 99999; anything else is refused (input and cells emptied, warning).
    void SetValueText(const QString &text) override;
    int DefaultStoreFlag() const override { return FMoneyStoreFlag; }
    void SetStoreFlag(int flag) override { FMoneyStoreFlag = flag; }
    QString GetValueText() const override;

    TQelvBaseEdit *InputBox() const { return FInput; }
    QLabel *CaptionLabel() const { return FCaption; }
    void PlaceInputControls();

    bool BoShowMoneyEditRight = false;
    bool BoPrintSmallMoney = false;
    int PrintSmallMoneyOffSetX = 0;
    int PrintSmallMoneyOffSetY = 0;
    int UiMoneyOffSetX = 0;
    std::function<void(QObject *sender)> OnMoneyChange;

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnValueChange();
    int InputValue() const;
    TQelvBaseEdit *FInput = nullptr;
    QLabel *FCaption = nullptr;
    int FMoneyStoreFlag = 1101;
};

class TQelvCnMoneyEdit : public TCustomCnMoneyEdit {
    Q_OBJECT
public:
    explicit TQelvCnMoneyEdit(QWidget *owner = nullptr) : TCustomCnMoneyEdit(owner) {}
};

class TPCnMoneyEditDesigned : public TPZipCodeEditDesigned {
    Q_OBJECT
public:
    explicit TPCnMoneyEditDesigned(TCustomCnMoneyEdit *control) : TPZipCodeEditDesigned(control), FMoney(control) {}
    TCustomCnMoneyEdit *MoneyControl() const { return FMoney; }
    static void RegisterPublished();

private:
    TCustomCnMoneyEdit *FMoney;
};

// The five cells, then with BoPrintSmallMoney the figures as typed.
class TPCnMoneyEditPrintData : public TPZipCodeEditPrintData {
public:
    explicit TPCnMoneyEditPrintData(TCustomCnMoneyEdit *control) : TPZipCodeEditPrintData(control), FMoney(control) {}
    int GetPrintItemCount() override;
    PrintItem GetPrintItem(int index) override;

private:
    TCustomCnMoneyEdit *FMoney;
};
