#pragma once
#include "QelvControlBase.h"
#include "XAdditional.h"

class TPGridDesigned;

// A cell outline on the design page with a border on each chosen side; it never prints.
class TPCostomGrid : public TQelvPrintableControl<TXShape> {
    Q_OBJECT
public:
    explicit TPCostomGrid(QWidget *owner = nullptr);

    int TextStyle = 0;   // stored only

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void paintEvent(QPaintEvent *event) override;
};

class TPGridDesigned : public TQelvBaseDesigned, public IQELVDesign {
    Q_OBJECT
public:
    explicit TPGridDesigned(TPCostomGrid *control) : FControl(control) {}
    TPCostomGrid *Control() const { return FControl; }
    QWidget *ControlWidget() const { return FControl; }

    // IQELVDesign
    QObject *GetDesignInstance() override { return this; }
    int GetTextStyle() override { return FControl->TextStyle; }
    void GetName(QString &) override {}
    void GetHelpText(QString &text) override;
    void SetName(const QString &) override {}
    QObject *GetDesignObject() override { return this; }

    bool BoRight() const { return FBoRight; }
    bool BoBottom() const { return FBoBottom; }
    bool BoTop() const { return FBoTop; }
    bool BoLeft() const { return FBoLeft; }
    // Each stores the flag and repaints the control.
    void SetBoRight(bool value);
    void SetBoBottom(bool value);
    void SetBoTop(bool value);
    void SetBoLeft(bool value);

    QString GetControlId() const { return FControl->ID(); }
    void SetControlId(const QString &id) { FControl->SetID(id); }
    QString GetControlName() const { return FControl->objectName(); }
    void SetControlName(const QString &name) { WriteControlName(FControl, name); }

    int KeptFontSize = 9;

    static void RegisterPublished();

private:
    TPCostomGrid *FControl;
    bool FBoRight = false;
    bool FBoBottom = false;
    bool FBoTop = false;
    bool FBoLeft = false;
};

// Four items, every one nil: a print job takes nothing from a grid.
class TPGridPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPGridPrintData(TPCostomGrid *control) : FControl(control) {}
    int GetPrintItemCount() override { return 4; }
    PrintItem GetPrintItem(int) override { return PrintItem(); }

private:
    [[maybe_unused]] TPCostomGrid *FControl;
};

// The final class templates store.
class TQELVGrid : public TPCostomGrid {
    Q_OBJECT
public:
    explicit TQELVGrid(QWidget *owner = nullptr) : TPCostomGrid(owner) {}
};
