/*
 * Declares the figure control, its design object and its print data. TPCostomShape holds every
 * shape setting. TPShapeDesigned and TPShapePrintData each keep a pointer to the control and read
 * or forward every setting through it, so the values live in one place. TQelvShape adds only its
 * constructor.
 */
#pragma once
#include "QelvPlainDesigned.h"
#include "XAdditional.h"

// One figure on the template (circle, ellipse, rectangle, rounded rectangle, rounded square,
// square), painted by the renderer's own shape routine so screen and paper agree; prints a kind-6
// item with a shape sub-record.
class TPCostomShape : public TQelvPrintableControl<TXShape> {
    Q_OBJECT
public:
    explicit TPCostomShape(QWidget *owner = nullptr);

    int TextStyle() const { return FTextStyle; }
    void SetTextStyle(int value) { FTextStyle = value; }
    // Read by the print data. When false, the control yields no print item.
    bool PrintFlag = true;

    int penStyle() const { return FPenStyle; }
    void SetpenStyle(int value);
    int ShapeType() const { return FShapeType; }
    void SetShapeType(int value);
    bool AntiAliasing() const { return FAntiAliasing; }
    void SetAntiAliasing(bool value);
    int penWidth() const { return FPenWidth; }
    void SetpenWidth(int value);
    TColor penColor() const { return FPenColor; }
    void SetpenColor(TColor value);
    bool FullFill() const { return FFullFill; }
    void SetFullFill(bool value);

    // The figure as the platform shape knows it, kept in step with ShapeType.
    TShapeType Figure() const { return FFigure; }

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // These are the starting values. The constructor sets FTextStyle again and calls
    // SetShapeType(0), which replaces the rectangle default of FFigure with whatever code 0 maps
    // to.
    int FTextStyle = 1;
    int FPenStyle = 0;
    int FShapeType = 0;
    bool FAntiAliasing = false;
    int FPenWidth = 0;
    TColor FPenColor = 0;
    bool FFullFill = false;
    TShapeType FFigure = TShapeType::stRectangle;
};

class TPShapeDesigned : public TQelvPlainDesigned, public IQelvShapeDesign {
    Q_OBJECT
public:
    // Gives the control to the plain design base and also keeps a typed pointer of its own for the
    // shape interface.
    explicit TPShapeDesigned(TPCostomShape *control) : TQelvPlainDesigned(control), FControl(control) {}
    TPCostomShape *Control() const { return FControl; }

    int GetTextStyle() override { return FControl->TextStyle(); }
    void GetHelpText(QString &text) override;

    // IQelvShapeDesign
    void SetpenColor(TColor value) override { FControl->SetpenColor(value); }
    // Each interface setter and getter goes straight to the control, so a change made through the
    // design also repaints the control.
    void SetpenStyle(int value) override { FControl->SetpenStyle(value); }
    void SetpenWidth(int value) override { FControl->SetpenWidth(value); }
    void SetShapeType(int value) override { FControl->SetShapeType(value); }
    void SetAntiAliasing(bool value) override { FControl->SetAntiAliasing(value); }
    void SetFullFill(bool value) override { FControl->SetFullFill(value); }
    TColor GetpenColor() override { return FControl->penColor(); }
    int GetpenStyle() override { return FControl->penStyle(); }
    int GetpenWidth() override { return FControl->penWidth(); }
    int GetShapeType() override { return FControl->ShapeType(); }
    bool GetAntiAliasing() override { return FControl->AntiAliasing(); }
    bool GetFullFill() override { return FControl->FullFill(); }

    static void RegisterPublished();

private:
    TPCostomShape *FControl;
};

class TPShapePrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPShapePrintData(TPCostomShape *control) : FControl(control) {}
    // One item when PrintFlag is set and none otherwise. GetPrintItem checks the same flag.
    int GetPrintItemCount() override { return FControl->PrintFlag ? 1 : 0; }
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomShape *FControl;
};

// The final class templates store.
class TQelvShape : public TPCostomShape {
    Q_OBJECT
public:
    // Only passes the owner on.
    explicit TQelvShape(QWidget *owner = nullptr) : TPCostomShape(owner) {}
};
