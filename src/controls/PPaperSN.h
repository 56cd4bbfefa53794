/*
 * Declares the page-number label, its designed object and its print data. The control holds the
 * page index and count, and its setters rebuild the caption from them. The designed object
 * supplies the help text and text style. The print data yields one text item while PrintFlag is
 * set and none otherwise.
 */
#pragma once
#include "PLetterSN.h"
#include "XStandard.h"

// The page number: a printable label "(index/count)页".
class TPCostomPaperSN : public TQelvPrintableControl<TXLabel> {
    Q_OBJECT
public:
    explicit TPCostomPaperSN(QWidget *owner = nullptr);

    int TextStyle() const { return FTextStyle; }
    void SetTextStyle(int value);
    // Read by the print data: false makes the item count 0 and makes GetPrintItem return an empty
    // item.
    bool PrintFlag = true;
    // These four values are passed unchanged to AppendPrintMoment each time the text is printed.
    bool BoAppendDate = false;
    bool BoAppendTime = false;
    int AppendTimeSec = 0;
    int RandAppendTimeSec = 0;

    // The control keeps the index written to it, so the print workflow can number each page.
    int PaperIndex() const { return FPaperIndex; }
    void SetPaperIndex(int value);
    int PaperCount() const { return FPaperCount; }
    void SetPaperCount(int value);

    QString PrintText() const;

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;

private:
    void UpdateCaption();
    int FTextStyle = 1;
    // Zero-based: the caption shows this value plus one.
    int FPaperIndex = 0;
    // 0 leaves the caption empty whatever the index is.
    int FPaperCount = 0;
};

class TPPaperSNDesigned : public TQelvFontDesigned {
    Q_OBJECT
public:
    explicit TPPaperSNDesigned(TPCostomPaperSN *control) : TQelvFontDesigned(control), FControl(control) {}
    TPCostomPaperSN *Control() const { return FControl; }

    int GetTextStyle() override { return FControl->TextStyle(); }
    void GetHelpText(QString &text) override;
    QObject *GetDesignObject() override { return nullptr; }
    bool IsTextDesign() override { return true; }
    void SetTextStyle(int style) override { FControl->SetTextStyle(style); }

    static void RegisterPublished();

private:
    TPCostomPaperSN *FControl;
};

class TPPaperSNPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPPaperSNPrintData(TPCostomPaperSN *control) : FControl(control) {}
    int GetPrintItemCount() override { return FControl->PrintFlag ? 1 : 0; }
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomPaperSN *FControl;
};
