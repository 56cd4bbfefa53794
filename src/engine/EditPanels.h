#pragma once
#include "PDesignPanel.h"
#include "PrintGraphics.h"

#include "MyLinkEx.h"
#include "XAdditional.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QScrollArea;

// The picture holder and the link labels of a page.
using TPageImageHolder = TXImage;
using TPageLink = TMylinkEx;

// A mouse-down handler as the designer installs it: sender, button, modifiers, position.
using TPanelMouseEvent = std::function<void(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                            int x, int y)>;

// One page of a template: the design panel the printable controls stand on, the blank form's
// picture drawn beneath them, the page properties that travel in the template XML and the print
// geometry the main window fills from the settings XML. The page itself is a zero-sized control
// that is never shown. A host scroll box is required.
class TEditPanels : public QWidget {
    Q_OBJECT
public:
    TEditPanels(int reserved, QScrollArea *hostScrollBox);
    ~TEditPanels() override;

    int Reserved = 0;                       // given at creation, never read
    QScrollArea *HostScrollBox = nullptr;
    QPointer<TQELVDesignPanel> DesignPanel; // owned by the host scroll box, freed by the page
    TPageImageHolder *BackgroundImage = nullptr;
    TPanelMouseEvent PanelMouseDown;        // stored for the designer, never called by the page
    QString DBID;
    bool Modified = false;
    QString Title;
    bool PanelVisible = true;
    int RealWidth = 0;                      // print range in millimetres
    int RealHeight = 0;
    int PrintTop = 0;                       // print offsets in OffsetUnit; negative: up or left
    int PrintLeft = 0;
    int OffsetUnit = 0;                     // 1 millimetres, 0 printer pixels, -1 not set
    int DocType = 0;
    double PrintPaperHeight = 0;            // paper-feed length and width in millimetres
    double PrintPaperWidth = 0;
    int PaperIndex = 0;
    TPageLink *PrintRangeLink = nullptr;
    TPageLink *PaperFeedLink = nullptr;
    bool CopiesFlag = false;
    int CopiesCount = 0;
    TPageLink *DefaultPrinterLink = nullptr;
    QString DefaultPrinter;                 // plain text; published as Base64DefaultPrint
    bool BoUseDocDefaultPrint = false;
    bool BoExcelAddrParser = false;
    int LinkPriceId = 0;
    bool BoLinkPrice = false;
    TPageLink *SpareLink = nullptr;
    bool AutoSpaceLine = false;
    // The main window's rotated-print option and the designer's page mark: not published, so the
    // template writer leaves them out.
    bool BoRoatePrint = false;
    quint8 PageFlag = 0;

    // The background picture (always a JPEG once set); nullptr while the page has none.
    JpegImage *BackgroundGraphic() const { return FBackgroundGraphic.get(); }

    QString GetImageData() const;
    void SetImageData(const QString &text);
    QString GetBase64DefaultPrint() const;
    void SetBase64DefaultPrint(const QString &text);
    void SetBoExcelAddrParser(bool flag) { BoExcelAddrParser = flag; }
    bool HasBackgroundPicture() const;
    // The page's pixel size at the design resolution, at least 1 each: the picture's, or the
    // panel's when the page has no picture.
    int GetBackgroundWidth() const;
    int GetBackgroundHeight() const;
    // Puts the background into the design panel and sizes the panel to it; a page without a
    // picture is sized from RealWidth and RealHeight (to the host scroll box when those are unset)
    // and shows a white ground.
    void ApplyBackground();
    void RepaintPanel();
    void RefreshLinks();
    void SetOnPanelMouseDown(TPanelMouseEvent handler) { PanelMouseDown = std::move(handler); }
    void SetPrintPaperHeight(double value) { PrintPaperHeight = value; }
    void SetPanelVisible(bool flag);

private:
    std::unique_ptr<JpegImage> FBackgroundGraphic;
};

// The main window's pages; the list owns them and frees them when cleared.
class TEditpanelsList {
public:
    TEditpanelsList() = default;
    ~TEditpanelsList() { Clear(); }
    TEditpanelsList(const TEditpanelsList &) = delete;
    TEditpanelsList &operator=(const TEditpanelsList &) = delete;

    int Add(TEditPanels *page);
    int Count() const { return int(FItems.size()); }
    TEditPanels *Items(int index) const { return FItems.value(index); }
    int IndexOf(TEditPanels *page) const { return int(FItems.indexOf(page)); }
    // Frees the page at the index.
    void Delete(int index);
    // Frees every page.
    void Clear();

private:
    QList<TEditPanels *> FItems;
};
