#pragma once
#include "QelvDataBind.h"
#include "QelvControlBase.h"
#include "Qelvbarcode.h"

#include <QPointer>

class QPainter;
class TPBarCodeDesigned;

// Decides whether a control found by its ID is a product serial, the one kind whose text a barcode
// follows. By default the control's class chain must name TCustomProductSerial, so the barcode needs
// nothing of that kind's unit; tests put a stand-in in its place.
using TProductSerialTest = bool (*)(const QObject *control);
bool IsProductSerialByClassName(const QObject *control);
extern TProductSerialTest IsProductSerialControl;

// The barcode control: a 1-D barcode that paints itself through the barcode engine it derives from.
// The control's template font (TQelvControlCore::Font) is copied into the engine's drawing font.
class TPCostomBarCode : public TQelvPrintableControl<QWidget>, public TQelvBarcode {
    Q_OBJECT
public:
    explicit TPCostomBarCode(QWidget *owner = nullptr);
    ~TPCostomBarCode() override;

    int TextStyle = 0;                   // 1 left, 2 centre, 3 right, copied into the print item
    int BarCodeSubTextMax = 0;           // kept for the designer only
    int BarCodeSubTextMin = 0;
    int BarCodeSubTextType = 0;
    int BarCodeTextType = 0;             // 0 shows the human-readable text
    bool BoBaseRotate = true;            // the print rectangle stays where the control stands
    QPointer<QWidget> LinkedControl;     // the product serial this barcode follows

    void DataChanged() override;
    QString ClassName() const override;
    void Refresh() override;

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void FontChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

class TPBarCodeDesigned : public TQelvFontDesigned,
                          public IQELVDBStore,
                          public IQELVSerialDataBind,
                          public IQelv1dBarCodeDesign,
                          public TQelvDataBindFields,
                          public IQelvQueryPrintInfo {
    Q_OBJECT
public:
    explicit TPBarCodeDesigned(TPCostomBarCode *control) : TQelvFontDesigned(control), FControl(control) {}
    TPCostomBarCode *Control() const { return FControl; }

    // IQELVDesign / IQELVTextDesign
    int GetTextStyle() override { return FControl->TextStyle; }
    void GetHelpText(QString &text) override;
    bool IsTextDesign() override { return false; }
    void SetTextStyle(int style) override { FControl->TextStyle = style; }
    // A changed font name or a style switched on may make the symbol unreadable: asked first.
    void SetFontName(const QString &name) override;
    void SetFontBold(bool value) override;
    void SetFontItalic(bool value) override;
    void SetFontUnderLine(bool value) override;
    void SetFontStrikeOut(bool value) override;

    // IQELVFontDesign: the rotation also turns the engine (0, 90, 180, 270 degrees).
    void SetFontExtStyle(int value) override;

    // IQELVDBStore
    int GetStoreValueType() override { return svtText; }
    void GetStoreValue(TDataStoreValue &value) override;
    int GetDbStoreFlag() override { return FStoreFlag; }
    void SetDbStoreFlag(int value) override { FStoreFlag = value; }
    bool CanStore() override { return true; }
    void SetStoreValue(const TDataStoreValue &value) override;

    // IQELVSerialDataBind
    int GetSerialBindId() override { return -1; }

    // IQelv1dBarCodeDesign
    void SetBarCode1DType(int value) override;
    int GetBarCode1DType() override { return int(FControl->CodeType); }
    void SetChecksum(bool value) override;
    bool GetChecksum() override { return FControl->Checksum; }
    void SetBarCodeTextType(int value) override;
    int GetBarCodeTextType() override { return FControl->BarCodeTextType; }
    void SetBarCodeSubTextType(int value) override { FControl->BarCodeSubTextType = value; }
    int GetBarCodeSubTextType() override { return FControl->BarCodeSubTextType; }
    void SetBarCodeSubTextMin(int value) override { FControl->BarCodeSubTextMin = value; }
    int GetBarCodeSubTextMin() override { return FControl->BarCodeSubTextMin; }
    void SetBarCodeSubTextMax(int value) override { FControl->BarCodeSubTextMax = value; }
    int GetBarCodeSubTextMax() override { return FControl->BarCodeSubTextMax; }

    // IQELVDataBind
    void SetBindType(int value) override;
    void SetBindSource(const QString &value) override;
    void SetBindValue(const QString &value) override;

    // IQelvQueryPrintInfo: False, with CR LF, the caption and the reason appended, when the text
    // would not print as it stands (see TQelvBarcode::CheckText).
    bool CheckPrintCounters(QString &messages) override;

    // Property 10: the linked control's published ID; writing links (leaving the previous one).
    QString GetDateLinkId() const;
    void SetDateLinkId(const QString &id);
    QString BarCodeText() const;
    void SetBarCodeText(const QString &text);

    static void RegisterPublished();

private:
    // The confirmation of a font change; true to go ahead.
    static bool ConfirmFontChange(const QString &text);

    TPCostomBarCode *FControl;
    QString FDateLinkIdText;
    int FStoreFlag = -1;
};

class TPBarCodePrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPBarCodePrintData(TPCostomBarCode *control) : FControl(control) {}
    int GetPrintItemCount() override { return 1; }
    PrintItem GetPrintItem(int index) override;

private:
    TPCostomBarCode *FControl;
};

// The renderer's kind-3 hook: rebuilds the barcode of the item with a temporary engine and draws it
// into the item's rectangle moved by the offsets (the rectangle argument is not used). Raises as the
// engine does for a text its symbology cannot build; the renderer swallows it.
void DrawBarcode1dItem(QPainter *canvas, const TRect &rect, const PrintItem &item, int xOffset, int yOffset);
