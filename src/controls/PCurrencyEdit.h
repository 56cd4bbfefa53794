#pragma once
#include "NotifyEvent.h"
#include "PZipCodeEdit.h"

#include <QPointer>
#include <QStringList>

class TPCostomCurrencyLabel;

// The amount box of cheques: one flat ledger cell a digit down to jiao and fen. Holds money in
// ten-thousandths of a yuan and pushes it to the linked currency labels.
class TPCostomCurrencyEdit : public TPCustomZipCodeEdit {
    Q_OBJECT
public:
    explicit TPCostomCurrencyEdit(QWidget *owner = nullptr);
    ~TPCostomCurrencyEdit() override;

    int CellCount() const override { return FCellCount; }
    int CellsAreaWidth() const override { return width() + 2; }

    // Stores the count; outside the designer the cells are rebuilt at once.
    void SetCellCount(int count);
    // Shows the amount in whole fen, right-aligned. An amount that is negative or has more fen
    // digits than cells is refused: cells emptied, a warning, nothing printed.
    void SetMoney(qint64 amount);
    qint64 Money() const { return FAmount; }
    bool AmountRefused() const { return FRefused; }
    qint64 RoundedCellsAmount() const { return CellsAmount(); }
    void SetFloatValue(double yuan, bool round);
    void PushAmountToLinks();

    TPCostomCurrencyLabel *Link() const { return FLink; }
    // Also gives the label this control's ID.
    void SetLink(TPCostomCurrencyLabel *label);
    void ClearLink() { FLink = nullptr; }
    QStringList LinkedIds;
    // Called after the user changed a cell (not when the amount is set in code).
    TNotifyEvent OnValueChange;
    bool BoPrintLabel = true;
    bool BoPrintJiao = false;   // true: the jiao cell is not printed
    bool BoPrintFen = false;    // true: the fen cell is not printed

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;

private:
    QPointer<TPCostomCurrencyLabel> FLink;
    qint64 FAmount = 0;
    int FCellCount = 11;
    bool FRefused = false;
};

class TQELVCurrencyEdit : public TPCostomCurrencyEdit {
    Q_OBJECT
public:
    explicit TQELVCurrencyEdit(QWidget *owner = nullptr) : TPCostomCurrencyEdit(owner) {}
};

class TPCurrencyEditDesigned : public TPZipCodeEditDesigned, public IQELVExprFloatValue, public IQELVEvent {
    Q_OBJECT
public:
    explicit TPCurrencyEditDesigned(TPCostomCurrencyEdit *control) : TPZipCodeEditDesigned(control), FEdit(control) {}
    TPCostomCurrencyEdit *Edit() const { return FEdit; }

    void GetName(QString &) override {}
    void SetFontColor(TColor color) override { TQelvFontDesigned::SetFontColor(color); }

    // IQELVDBStore: the amount in ten-thousandths.
    int GetStoreValueType() override { return svtInt64; }
    void GetStoreValue(TDataStoreValue &value) override;
    int GetDbStoreFlag() override { return DbStoreFlag; }
    void SetDbStoreFlag(int value) override { DbStoreFlag = value; }
    void SetStoreValue(const TDataStoreValue &value) override;
    // IQELVDataBind: the edit takes no values from bound data.
    void SetBindSource(const QString &value) override;
    void SetBindValue(const QString &) override {}
    // IQELVExprFloatValue
    double GetFloatValue() override { return double(FEdit->RoundedCellsAmount()) / 10000.0; }
    void SetFloatValue(double value) override { FEdit->SetFloatValue(value, BoRound); }
    bool IsNumeric() override { return true; }
    bool AcceptsExpr() override { return true; }
    // IQELVEvent
    int AddLinkedId(const QString &id) override;
    void RemoveLinkedId(const QString &id) override;

    bool BoRound = true;
    int DbStoreFlag = -1;
    int HotKeyIndex = 0;

    static void RegisterPublished();

private:
    TPCostomCurrencyEdit *FEdit;
};

class TPCurrencyEditPrintData : public TPZipCodeEditPrintData {
public:
    explicit TPCurrencyEditPrintData(TPCostomCurrencyEdit *control) : TPZipCodeEditPrintData(control), FEdit(control) {}
    int GetPrintItemCount() override;
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomCurrencyEdit *FEdit;
};
