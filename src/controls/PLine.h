#pragma once
#include "QelvPlainDesigned.h"
#include "XStandard.h"

class QPainter;
struct TGdiPen;

// One straight line of a line-type code inside (x0, y0, w, h): 0 horizontal and 1 vertical
// through the middle, 2 top-right to bottom-left, 3 top-left to bottom-right, others nothing.
// The renderer draws kind-5 items with the same table.
void DrawLineOfType(QPainter *canvas, const TGdiPen &pen, int lineType, int x0, int y0, int w, int h);

// A straight line on the template, painted as it prints (kind-5 item with a line sub-record).
class TPCostomLine : public TQelvPrintableControl<TXLabel> {
    Q_OBJECT
public:
    explicit TPCostomLine(QWidget *owner = nullptr);

    int TextStyle() const { return FTextStyle; }
    // 2 centres, 3 right-justifies, anything else left-justifies (nothing shows a caption).
    void SetTextStyle(int value);
    bool PrintFlag = true;

    int PenStyle() const { return FPenStyle; }
    void SetPenStyle(int value);
    int lineType() const { return FLineType; }
    void SetlineType(int value);
    bool AntiAliasing() const { return FAntiAliasing; }
    void SetAntiAliasing(bool value);
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int value);
    TColor PenColor() const { return FPenColor; }
    void SetPenColor(TColor value);

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void paintEvent(QPaintEvent *event) override;

private:
    int FTextStyle = 1;
    int FPenStyle = 0;
    int FLineType = 0;
    bool FAntiAliasing = false;
    int FPenWidth = 0;
    TColor FPenColor = 0;
};

class TPLineDesigned : public TQelvPlainDesigned, public IQelvLineDesign {
    Q_OBJECT
public:
    explicit TPLineDesigned(TPCostomLine *control) : TQelvPlainDesigned(control), FControl(control) {}
    TPCostomLine *Control() const { return FControl; }

    int GetTextStyle() override { return FControl->TextStyle(); }
    void GetHelpText(QString &text) override;

    // IQelvLineDesign
    void SetPenColor(TColor value) override { FControl->SetPenColor(value); }
    void SetPenStyle(int value) override { FControl->SetPenStyle(value); }
    void SetPenWidth(int value) override { FControl->SetPenWidth(value); }
    void SetlineType(int value) override { FControl->SetlineType(value); }
    void SetAntiAliasing(bool value) override { FControl->SetAntiAliasing(value); }
    TColor GetPenColor() override { return FControl->PenColor(); }
    int GetPenStyle() override { return FControl->PenStyle(); }
    int GetPenWidth() override { return FControl->PenWidth(); }
    int GetlineType() override { return FControl->lineType(); }
    bool GetAntiAliasing() override { return FControl->AntiAliasing(); }

    static void RegisterPublished();

private:
    TPCostomLine *FControl;
};

class TPLinePrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPLinePrintData(TPCostomLine *control) : FControl(control) {}
    int GetPrintItemCount() override { return FControl->PrintFlag ? 1 : 0; }
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomLine *FControl;
};

// The final class templates store.
class TQelvLine : public TPCostomLine {
    Q_OBJECT
public:
    explicit TQelvLine(QWidget *owner = nullptr) : TPCostomLine(owner) {}
};
