/*
 * Builds one template page and keeps the main window's pages. The constructor makes a hidden,
 * zero-sized page, a parentless picture holder and a design panel that it installs as the host
 * scroll box's widget. It also puts four hidden links on the panel and gives the panel a unique
 * name. The property list registered below lets the template XML write and read the page's own
 * fields, while inherited ones are dropped. A picture set through ImageData is kept as a JPEG and
 * pushed into the panel by ApplyBackground, which also sizes the panel. TEditpanelsList owns its
 * pages and deletes them on Delete, Clear or destruction.
 */
#include "EditPanels.h"

#include "Base64.h"
#include "PDesignMessenger.h"
#include "PictureTexts.h"
#include "PrinterHelpers.h"
#include "ProgramClock.h"
#include "PublishedProps.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "QelvTypes.h"

#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace {

// One link to create: the page field that receives it (a member pointer), its object name, its
// position on the panel and its tooltip.
struct TLinkRow {
    TPageLink *TEditPanels::*Field;
    const char *Name;
    int Left;
    int Top;
    const char *Hint;
};

// The constructor walks these rows in order and stores each new link through Field; SpareLink gets
// an empty hint.
const TLinkRow LinkRows[] = {
    {&TEditPanels::PaperFeedLink, "PaperFeedLink", 15, 10, "点此修改模板走纸长度!"},
    {&TEditPanels::PrintRangeLink, "PrintRangeLink", 200, 10, "点此修改模板打印范围长宽!"},
    {&TEditPanels::DefaultPrinterLink, "DefaultPrinterLink", 15, 35, "点此修改模板默认打印机!"},
    {&TEditPanels::SpareLink, "SpareLink", 50, 35, ""},
};

// Each link is 230 pixels wide and keeps the height the link control starts with. It is teal,
// turns blue under the mouse and back to teal on leave. It holds a single space and stays hidden
// until other code fills and shows it.
TPageLink *NewLink(QWidget *panel, const TLinkRow &row)
{
    auto *link = new TPageLink(panel);
    link->setObjectName(QString::fromLatin1(row.Name));
    link->setGeometry(row.Left, row.Top, 230, link->height());
    QFont font = link->font();
    font.setPointSize(9);
    link->setFont(font);
    link->SetFontColor(clTeal);
    link->SetEntercolor(clBlue);
    link->SetLeavecolor(clTeal);
    link->SetKeepUnderline(true);
    link->setText(QStringLiteral(" "));
    link->setToolTip(QString::fromUtf8(row.Hint));   // the hint shows: ShowHint on
    link->hide();
    return link;
}

// The properties a page inherits from the standard control classes are written with the values of
// a fresh control and read back into nothing: the page keeps none of them.
template <class G>
TPublishedProperty Inherited(const char *name, TPropertyKind kind, G value, QStringList names = {})
{
    // The getter ignores the object and returns the captured fresh-control value; the setter does
    // nothing, so a value read from a template is discarded.
    return {QString::fromLatin1(name), kind, names, [value](const QObject *) { return QVariant(value); },
            [](QObject *, const QVariant &) {}, {}, {}};
}

// Runs once during this file's static initialisation; enum values index their name list, so with
// booleans 0 is False and 1 True, and HelpType 1 is htContext.
const bool PageRegistered = [] {
    const QStringList booleans = {QStringLiteral("False"), QStringLiteral("True")};
    RegisterPublishedProperties(&TEditPanels::staticMetaObject, {
        Inherited("Name", pkChar, QString()),
        Inherited("Tag", pkNum, qint64(0)),
        Inherited("AlignWithMargins", pkEnum, 0, booleans),
        Inherited("Left", pkNum, qint64(0)),
        Inherited("Top", pkNum, qint64(0)),
        Inherited("Width", pkNum, qint64(0)),
        Inherited("Height", pkNum, qint64(0)),
        Inherited("Cursor", pkNum, qint64(0)),
        Inherited("Hint", pkChar, QString()),
        Inherited("HelpType", pkEnum, 1, {QStringLiteral("htKeyword"), QStringLiteral("htContext")}),
        Inherited("HelpKeyword", pkChar, QString()),
        Inherited("HelpContext", pkNum, qint64(0)),
        Inherited("ParentCustomHint", pkEnum, 1, booleans),
        CharProperty<TEditPanels>(QStringLiteral("Title"), [](const TEditPanels *p) { return p->Title; },
                                  [](TEditPanels *p, const QString &v) { p->Title = v; }),
        CharProperty<TEditPanels>(QStringLiteral("ImageData"), [](const TEditPanels *p) { return p->GetImageData(); },
                                  [](TEditPanels *p, const QString &v) { p->SetImageData(v); }),
        CharProperty<TEditPanels>(QStringLiteral("DBID"), [](const TEditPanels *p) { return p->DBID; },
                                  [](TEditPanels *p, const QString &v) { p->DBID = v; }),
        NumProperty<TEditPanels>(QStringLiteral("PaperIndex"), [](const TEditPanels *p) { return p->PaperIndex; },
                                 [](TEditPanels *p, qint64 v) { p->PaperIndex = int(v); }),
        CharProperty<TEditPanels>(QStringLiteral("Base64DefaultPrint"),
                                  [](const TEditPanels *p) { return p->GetBase64DefaultPrint(); },
                                  [](TEditPanels *p, const QString &v) { p->SetBase64DefaultPrint(v); }),
        BoolProperty<TEditPanels>(QStringLiteral("BoUseDocDefaultPrint"),
                                  [](const TEditPanels *p) { return p->BoUseDocDefaultPrint; },
                                  [](TEditPanels *p, bool v) { p->BoUseDocDefaultPrint = v; }),
        BoolProperty<TEditPanels>(QStringLiteral("BoLinkPrice"), [](const TEditPanels *p) { return p->BoLinkPrice; },
                                  [](TEditPanels *p, bool v) { p->BoLinkPrice = v; }),
        Int32Property<TEditPanels>(QStringLiteral("LinkPriceId"), [](const TEditPanels *p) { return p->LinkPriceId; },
                                 [](TEditPanels *p, qint64 v) { p->LinkPriceId = int(v); }),
        BoolProperty<TEditPanels>(QStringLiteral("BoExcelAddrParser"),
                                  [](const TEditPanels *p) { return p->BoExcelAddrParser; },
                                  [](TEditPanels *p, bool v) { p->SetBoExcelAddrParser(v); }),
        BoolProperty<TEditPanels>(QStringLiteral("AutoSpaceLine"), [](const TEditPanels *p) { return p->AutoSpaceLine; },
                                  [](TEditPanels *p, bool v) { p->AutoSpaceLine = v; }),
    });
    return true;
}();

} // namespace

// HostScrollBox must not be null, since it is used without a check. The steps run in order: the
// panel must exist before the links are parented to it and before it is named.
TEditPanels::TEditPanels(int reserved, QScrollArea *hostScrollBox) : QWidget(nullptr), Reserved(reserved),
    HostScrollBox(hostScrollBox)
{
    (void)PageRegistered;
    // 1. A zero-sized, invisible control without owner.
    resize(0, 0);
    setVisible(false);
    // 2. The picture holder: never shown, no parent.
    BackgroundImage = new TPageImageHolder(nullptr);
    BackgroundImage->setObjectName(QStringLiteral("BackgroundImage"));
    BackgroundImage->move(1, 1);
    BackgroundImage->setVisible(false);
    // 3. The design panel, owned by the host.
    DesignPanel = new TQELVDesignPanel(HostScrollBox);
    // 4. The SQL lookup box makes no dataset of its own on the designer's panel.
    const bool designerHost =
        QString::fromLatin1(HostScrollBox->metaObject()->className()).toUpper() == QLatin1String("TJVDESIGNSCROLLBOX");
    // The host is recognised by its class name compared upper-cased; only that host gets Tag 1.
    DesignPanel->setProperty("Tag", designerHost ? 1 : 0);
    // 5.
    DesignPanel->OnPaint = [this](QObject *) { RefreshLinks(); };
    // 6. The four links.
    for (const TLinkRow &row : LinkRows)
        this->*row.Field = NewLink(DesignPanel, row);
    // 7. A name no other page shares, even within the same day.
    const qint64 days = qint64(std::floor(ToTDateTime(ProgramNow())));
    // A local generator seeded from the system generator draws the two numbers.
    QRandomGenerator random(QRandomGenerator::system()->generate());
    const quint32 first = random.bounded(2147483647u);
    const quint32 second = random.bounded(2147483647u);
    DesignPanel->setObjectName(QStringLiteral("DesignPanel%1%2%3%4").arg(days).arg(first).arg(second).arg(NewUniqueId()));
    // 8. Parented to the host (as its scrolled widget), hidden, hooked by window hooks.
    if (QWidget *previous = HostScrollBox->widget(); previous && previous != DesignPanel) {
        // Another page's panel stays alive on the host; its own page frees it.
        HostScrollBox->takeWidget();
        previous->setParent(HostScrollBox->viewport());
        previous->hide();
    }
    // Not resizable, so the host keeps the size that ApplyBackground gives the panel instead of
    // stretching it.
    HostScrollBox->setWidgetResizable(false);
    HostScrollBox->setWidget(DesignPanel);
    DesignPanel->hide();
    DesignPanel->Surface()->SetMessengerClass([] { return new TJvDesignWinControlHookMessenger(); });
    // 9.
    HostScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    HostScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // 10.
    Modified = false;
    PanelVisible = true;
}

// DesignPanel is a QPointer, so it reads as null if the host already destroyed the panel, and
// deleting null does nothing; the picture holder has no parent, so only the page frees it.
TEditPanels::~TEditPanels()
{
    delete DesignPanel.data();   // the links and the controls on it go with it
    delete BackgroundImage;
}

QString TEditPanels::GetImageData() const
{
    // An empty text when no picture was ever set.
    return FBackgroundGraphic ? JpegToBase64(FBackgroundGraphic.get()) : QString();
}

void TEditPanels::SetImageData(const QString &text)
{
    // Any exception from decoding or applying the text is caught and dropped, so this setter never
    // throws to the template reader.
    try {
        if (!FBackgroundGraphic) {
            // The graphic is created on the first set, at quality 100, and reused afterwards.
            FBackgroundGraphic = std::make_unique<JpegImage>();
            FBackgroundGraphic->SetQuality(100);
        }
        SetBase64ToImg(FBackgroundGraphic.get(), text);
        // The holder receives the decoded image and takes its size; ApplyBackground then loads the
        // same picture into the panel.
        BackgroundImage->SetPicture(QPixmap::fromImage(FBackgroundGraphic->Image()));
        BackgroundImage->adjustSize();
        ApplyBackground();
    } catch (...) {
    }
}

QString TEditPanels::GetBase64DefaultPrint() const
{
    // The printer name is kept as plain text and only encoded when published.
    return EncodeStringEx(DefaultPrinter);
}

void TEditPanels::SetBase64DefaultPrint(const QString &text)
{
    DefaultPrinter = DecodeStringEx(text);
}

bool TEditPanels::HasBackgroundPicture() const
{
    // Whether a picture exists is judged by what the panel has loaded, not by FBackgroundGraphic.
    return DesignPanel && !DesignPanel->BackgroundJpeg().isNull();
}

int TEditPanels::GetBackgroundWidth() const
{
    if (!DesignPanel)
        return 1;
    // Clamped to at least 1, e.g. a panel 0 pixels wide reports 1.
    return qMax(1, HasBackgroundPicture() ? DesignPanel->BackgroundJpeg().width() : DesignPanel->width());
}

int TEditPanels::GetBackgroundHeight() const
{
    if (!DesignPanel)
        return 1;
    return qMax(1, HasBackgroundPicture() ? DesignPanel->BackgroundJpeg().height() : DesignPanel->height());
}

void TEditPanels::ApplyBackground()
{
    if (!DesignPanel)
        return;
    // Fewer than 8 bytes, or a load the panel rejects, counts as no picture.
    const QByteArray bytes = FBackgroundGraphic ? FBackgroundGraphic->SaveToBytes() : QByteArray();
    if (bytes.size() >= 8 && DesignPanel->LoadBackgroundJpeg(bytes)) {
        RepaintPanel();
        // With a picture, the panel takes exactly the picture's pixel size.
        DesignPanel->resize(DesignPanel->BackgroundJpeg().size());
        return;
    }
    // Without a picture the page is the template's real size at the design resolution, so controls
    // can be placed on it and print where they stand; a page of unknown size fills the host.
    DesignPanel->SetBackgroundJpeg(QImage());
    RepaintPanel();
    // RealWidth is in millimetres and is divided by 10 for centimetres, e.g. 210 becomes 21.0 cm,
    // then converted at the screen canvas resolution.
    if (RealWidth > 0 && RealHeight > 0)
        DesignPanel->resize(CmToPixelsX(&ScreenCanvas(), RealWidth / 10.0), CmToPixelsY(&ScreenCanvas(), RealHeight / 10.0));
    else
        DesignPanel->resize(HostScrollBox->width(), HostScrollBox->height());
}

void TEditPanels::RepaintPanel()
{
    // Only a repaint: clicks posted to an active surface would drop the selection or create the
    // pending class.
    if (DesignPanel)
        DesignPanel->repaint();
}

void TEditPanels::RefreshLinks()
{
    // Called from the panel's own paint: schedule, do not paint inside it.
    PaperFeedLink->update();
    // Only these two links are refreshed; update only schedules a repaint, so nothing is drawn
    // inside the panel's paint.
    PrintRangeLink->update();
}

void TEditPanels::SetPanelVisible(bool flag)
{
    // The flag is stored even when the panel is already gone.
    PanelVisible = flag;
    if (DesignPanel)
        DesignPanel->setVisible(flag);
}

int TEditpanelsList::Add(TEditPanels *page)
{
    FItems.append(page);
    // Returns the new page's index, e.g. 2 for the third page.
    return int(FItems.size()) - 1;
}

void TEditpanelsList::Delete(int index)
{
    // An out-of-range index is ignored.
    if (index < 0 || index >= FItems.size())
        return;
    delete FItems.takeAt(index);
}

void TEditpanelsList::Clear()
{
    // The list is emptied before any page is deleted, so Count reads 0 while page destructors run.
    const QList<TEditPanels *> items = std::exchange(FItems, {});
    for (TEditPanels *page : items)
        delete page;
}
