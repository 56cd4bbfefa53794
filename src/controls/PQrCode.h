#pragma once
#include "QelvDataBind.h"
#include "PrintGraphics.h"
#include "QelvControlBase.h"
#include "QelvQRCode.h"
#include "XAdditional.h"

class QPainter;

// The QR code control: an image control whose picture is the symbol of its text, one pixel per
// module, encoded automatically at level L.
class TPCostomQRCode : public TQelvPrintableControl<TXImage> {
    Q_OBJECT
public:
    explicit TPCostomQRCode(QWidget *owner = nullptr);
    ~TPCostomQRCode() override;

    int TextStyle = 0;
    bool PrintFlag = true;          // nothing clears it

    const QString &QRText() const { return FQRText; }
    // Encodes the text and paints the symbol bitmap and the control's picture from it; a text
    // beyond the largest symbol leaves both empty. While a template is read, that is done once,
    // after the control's last property.
    void SetQRText(const QString &text);
    int QuietZone() const { return FQuietZone; }
    // Held within 0 to 100.
    void SetQuietZone(int modules);

    const TQelvBaseQRCode &Encoder() const { return FEncoder; }
    // The padded symbol, one pixel per module; empty when the text has no symbol.
    const BitmapImage &SymbolBitmap() const { return FSymbol; }

    void Refresh() override;

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;

private:
    void DrawSymbol();

    QString FQRText;
    TQelvBaseQRCode FEncoder;
    BitmapImage FSymbol;
    int FQuietZone = 1;
};

// The QR design object: no IQELVTextDesign, so a QR print item carries no font.
class TPQRCodeDesigned : public TQelvBaseDesigned,
                         public TQelvDataBindFields,
                         public IQELVFontDesign,
                         public IQELVDesign,
                         public IQelvQueryPrintInfo {
    Q_OBJECT
public:
    explicit TPQRCodeDesigned(TPCostomQRCode *control) : FControl(control) {}
    TPCostomQRCode *Control() const { return FControl; }
    QWidget *ControlWidget() const { return FControl; }

    // IQELVDataBind
    // Shows the text as the symbol and the hint; pauses 600 ms while BoundValuePause is set.
    void SetBindValue(const QString &value) override;

    // IQELVFontDesign: the kept rotation turns only the printed rectangle.
    int GetFontDesignKind() override { return 1; }
    int GetFontExtStyle() override { return FFontExtStyle; }
    void SetFontExtStyle(int value) override { FFontExtStyle = value; }

    // IQELVDesign
    QObject *GetDesignInstance() override { return this; }
    int GetTextStyle() override { return FControl->TextStyle; }
    void GetName(QString &) override {}
    void GetHelpText(QString &text) override;
    void SetName(const QString &) override {}
    QObject *GetDesignObject() override { return this; }

    // IQelvQueryPrintInfo: False, with CR LF, the caption and the reason appended, when the text
    // has no symbol.
    bool CheckPrintCounters(QString &messages) override;

    QString GetControlId() const { return FControl->ID(); }
    void SetControlId(const QString &id) { FControl->SetID(id); }
    QString GetControlName() const { return FControl->objectName(); }
    void SetControlName(const QString &name) { WriteControlName(FControl, name); }

    static void RegisterPublished();

private:
    TPCostomQRCode *FControl;
    int FKeptFontSize = 9;          // not used by this kind
    int FFontExtStyle = 0;
};

class TPQRCodePrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPQRCodePrintData(TPCostomQRCode *control) : FControl(control) {}
    int GetPrintItemCount() override;
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomQRCode *FControl;
};

// The renderer's kind-4 hook: draws the item's base64 "_" bitmap stretched into its rectangle moved
// by the offsets. No control makes kind-4 items; the hook is installed as the renderer expects.
void DrawCode2dItem(QPainter *canvas, const TRect &rect, const PrintItem &item, int xOffset, int yOffset);
