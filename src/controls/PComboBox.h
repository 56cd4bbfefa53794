#pragma once
#include "QelvControlBase.h"
#include "XStandard.h"

// The combo box: the user picks one of a list of texts; the chosen text prints. The template keeps
// only its font, bounds, name and ID, not the choices.
class TPCostomComboBox : public TQelvPrintableControl<TXComboBox> {
    Q_OBJECT
public:
    explicit TPCostomComboBox(QWidget *owner = nullptr);

    int TextStyle = 0;   // stored and read back; neither the screen nor the item uses it

    static void RegisterPublished();

protected:
    void paintEvent(QPaintEvent *event) override;
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
};

class TPComboBoxDesigned : public TQelvFontDesigned {
    Q_OBJECT
public:
    explicit TPComboBoxDesigned(TPCostomComboBox *control) : TQelvFontDesigned(control), FControl(control) {}
    TPCostomComboBox *Control() const { return FControl; }

    int GetTextStyle() override { return FControl->TextStyle; }
    void GetHelpText(QString &text) override;
    bool IsTextDesign() override { return false; }
    void SetTextStyle(int style) override { FControl->TextStyle = style; }

    static void RegisterPublished();

private:
    TPCostomComboBox *FControl;
};

class TPComboBoxPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPComboBoxPrintData(TPCostomComboBox *control) : FControl(control) {}
    int GetPrintItemCount() override { return 1; }
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomComboBox *FControl;
};
