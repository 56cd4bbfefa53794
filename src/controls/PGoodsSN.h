#pragma once
#include "PLetterSN.h"

// The goods serial: a prefix, today as "yyyymmdd" and the zero-padded next value of one of the
// ten shared database counters, drawn with each printed job. Read-only; it prints.
class TPCostomGoodsSN : public TQelvPrintableControl<TXLabeledEdit> {
    Q_OBJECT
public:
    explicit TPCostomGoodsSN(QWidget *owner = nullptr);

    int TextStyle() const { return FTextStyle; }
    void SetTextStyle(int value);
    bool PrintFlag = true;
    bool BoAppendDate = false;
    bool BoAppendTime = false;
    int AppendTimeSec = 0;
    int RandAppendTimeSec = 0;
    bool AutoEmpty = false;
    int SNLength = 6;
    QString StarStr;
    bool BoPrintDate = true;
    QString PrevText;
    int SNIdIndex() const { return FSNIdIndex; }
    // Clamped to 0..9.
    void SetSNIdIndex(int value);

    // The text for a counter value at the program's today.
    QString SerialText(int value) const;
    // Before a page goes to the printer: keeps the page's text as PrevText and shows the counter's
    // next value. A database failure leaves the text as it was and raises.
    void NextAutoValue();
    // The page did not print: the counter gives back the value drawn, unless another draw came
    // since, and the page's text is shown again.
    void GiveBackNumber();
    void KeepNumbers() { FDrawn.clear(); }
    // The first job after a start prints a value drawn for it, not an empty text.
    void DrawFirstNumber();
    QString PrintText() const;

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;

private:
    int FTextStyle = 1;
    int FSNIdIndex = 0;
    // Per NextAutoValue not yet given back or kept: the text before it and the counter value it drew
    // (0 when none).
    QList<QPair<QString, int>> FDrawn;
};

class TPGoodsSNDesigned : public TQelvFontDesigned, public IQelvAutoValue, public IQELVDBStore {
    Q_OBJECT
public:
    explicit TPGoodsSNDesigned(TPCostomGoodsSN *control) : TQelvFontDesigned(control), FControl(control) {}
    TPCostomGoodsSN *Control() const { return FControl; }

    int GetTextStyle() override { return FControl->TextStyle(); }
    void GetHelpText(QString &text) override;
    QObject *GetDesignObject() override { return nullptr; }
    bool IsTextDesign() override { return true; }
    void SetTextStyle(int style) override { FControl->SetTextStyle(style); }

    void NextAutoValue() override { FControl->NextAutoValue(); }
    void GiveBackAutoValue() override { FControl->GiveBackNumber(); }
    void KeepAutoValue() override { FControl->KeepNumbers(); }

    int GetStoreValueType() override { return svtText; }
    void GetStoreValue(TDataStoreValue &value) override;
    // Always stored-value column 1, which stored history relies on.
    int GetDbStoreFlag() override { return 1001; }
    void SetDbStoreFlag(int value) override { FKeptStoreFlag = value; }
    bool CanStore() override { return true; }
    void SetStoreValue(const TDataStoreValue &value) override { FControl->setText(value.TextValue); }

    static void RegisterPublished();

private:
    TPCostomGoodsSN *FControl;
    int FKeptStoreFlag = 31;
};

class TPGoodsSNPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPGoodsSNPrintData(TPCostomGoodsSN *control) : FControl(control) {}
    int GetPrintItemCount() override { return FControl->PrintFlag ? 1 : 0; }
    // A text still empty (the first job after a start) first draws the counter's next value.
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomGoodsSN *FControl;
};
