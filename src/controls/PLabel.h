#pragma once
#include "QelvControlBase.h"
#include "XStandard.h"

class TPLabelDesigned;

// The label: a fixed text, optionally followed at printing by the date and time, which can be
// pushed forward by a fixed and a random number of seconds.
class TPCostomLabel : public TQelvPrintableControl<TXLabel> {
    Q_OBJECT
public:
    explicit TPCostomLabel(QWidget *owner = nullptr);

    int TextStyle() const { return FTextStyle; }
    // 2 centres, 3 right-justifies, anything else left-justifies the caption.
    void SetTextStyle(int value);
    bool PrintFlag = true;
    bool BoAppendDate = false;
    bool BoAppendTime = false;
    int AppendTimeSec = 0;
    int RandAppendTimeSec = 0;
    bool IsLink = false;

    // The print text at this moment: the caption, then the date and time when asked for.
    QString PrintText() const;

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool InDesignState() const;
    int FTextStyle = 1;
};

class TPLabelDesigned : public TQelvFontDesigned {
    Q_OBJECT
public:
    explicit TPLabelDesigned(TPCostomLabel *control) : TQelvFontDesigned(control), FControl(control) {}
    TPCostomLabel *Control() const { return FControl; }

    int GetTextStyle() override { return FControl->TextStyle(); }
    void GetHelpText(QString &text) override;
    // A label is never the source of a link.
    QObject *GetDesignObject() override { return nullptr; }
    bool IsTextDesign() override { return true; }
    void SetTextStyle(int style) override { FControl->SetTextStyle(style); }

    int KeptStoreFlag = -1;   // kept only for the template: a label's value is never stored

    static void RegisterPublished();

private:
    TPCostomLabel *FControl;
};

class TPLabelPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPLabelPrintData(TPCostomLabel *control) : FControl(control) {}
    int GetPrintItemCount() override { return FControl->PrintFlag ? 1 : 0; }
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomLabel *FControl;
};
