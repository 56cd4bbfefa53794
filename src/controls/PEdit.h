#pragma once
#include "Colors.h"
#include "PBaseEdit.h"
#include "PDesignPanel.h"
#include "QelvControlBase.h"

#include <QPointer>
#include <QStringList>

class TPEditDesigned;
class TPEditPrintData;

enum TQELVEditLink { CLNone, CLOne };
enum TQELVLETTERID { LI_Common, LI_ZT };

// Measures text in a control's font on the 96-dpi design page.
class TControlCanvas {
public:
    explicit TControlCanvas(const QWidget *control) : FControl(control) {}
    int TextWidth(const QString &text) const;
    int TextHeight(const QString &text) const;
private:
    const QWidget *FControl;
};

// The text field: one value typed or picked, printed at the field's place on one line or wrapped
// over several. It can follow another text field by control ID and pass its own text on to the
// fields that follow it.
class TPCostomEdit : public TQelvPrintableControl<TQelvBaseEdit>, public IQELVPanelPainter {
    Q_OBJECT
public:
    explicit TPCostomEdit(QWidget *owner = nullptr);
    ~TPCostomEdit() override;

    int TextStyle = 0;
    QPointer<TPCostomEdit> Link;     // the text field this one follows
    bool AutoWrapble = false;
    int LineSapce = 0;
    bool ForceShowEndText = false;
    bool BoPrint = true;
    bool TryNum = false;
    bool BoPrintZero = false;
    int DbStoreFlag = 0;
    int BindType = 0;
    bool BoPrintMoney = false;
    int GoodsLine = -1;
    int ClientId = -1;
    QString ClientName, ClientFax, ClientPhone, ClientMPhone, ClientAddr;
    QString StarStr;
    QString EndStr;
    bool EnWrapble = false;
    QString DefaultStr;
    int BindDirItemid = -1;
    bool ShowRightQuickConfig = true;
    int PrintXOffSet = 0;
    int AutoWrapblePrintYOffSet = 0;

    bool DropButtonVisible() const { return FDropButtonVisible; }
    void SetDropButtonVisible(bool visible);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);

    // Followers by control ID: added once (case ignored), removed by the last exact match.
    const QStringList &Followers() const { return FFollowers; }
    void AddFollower(const QString &id);
    void RemoveFollower(const QString &id);
    // The OnChange handler: every follower takes this field's text (its number form when its
    // TryNum is on). A follower that fails is left as it was.
    void PushTextToFollowers(QObject *sender);
    // The default OnChange, for code that replaced it and puts it back.
    TNotifyEvent DefaultOnEditChange();
    // The number in a text ("12.50元" gives "12.5"); the text unchanged when it holds none.
    static QString TryNumText(const QString &text);

    // Repaints the panel when the text changed since the last preview; the panel then draws the
    // second and later wrapped lines under the field (PaintOnPanel).
    void PaintWrapPreview();
    void PaintOnPanel(QPainter &painter) override;

    TControlCanvas &Canvas() { return FCanvas; }
    TPEditDesigned *EditDesign();
    TPEditPrintData *EditPrintData();

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void Change() override;
    void paintEvent(QPaintEvent *event) override;
    bool WrapPreviewApplies() const;

private:
    QStringList FFollowers;
    bool FDropButtonVisible = false;
    TControlCanvas FCanvas{this};
    QString FLastPreviewText;
    TColor FColor = clWindow;
};

// The sorting-code field (大头笔): light blue, bold, size 22, with the drop button shown. The main
// window's address recognition fills it; this kind only holds the three settings.
class TPCostomAreaEdit : public TPCostomEdit {
    Q_OBJECT
public:
    explicit TPCostomAreaEdit(QWidget *owner = nullptr);

    bool ShowParaName = false;
    bool ShowTown = false;
    TQELVLETTERID LetterId = LI_Common;

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
};
