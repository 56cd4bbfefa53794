/*
 * Builds the main window's ribbon and wires its command buttons, colours the template library, and
 * supplies courier badges, the template search popup and several handlers of the template tree.
 * BuildRibbon makes one page, tab and group per caption in RibbonPageCaptions, so RibbonGroups is
 * indexed by page number. It then connects each RibbonCommands entry that has a handler.
 * PlaceTableButtons uses the same table to move buttons into their page's group, so it needs
 * BuildRibbon to have run first. Courier names carry their image indices through CourierNames, and
 * CourierIcon draws the matching badge from CourierTable.
 */
#include "Main.h"

#include "Base64.h"
#include "CommFun.h"
#include "ConfigIni.h"
#include "FrmSearchUtils.h"
#include "HintEdit.h"
#include "MainRibbon.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "PYCode.h"
#include "PlainText.h"
#include "PngButton.h"
#include "PrintDialogs.h"
#include "SettingsXml.h"
#include "SpeedButton.h"
#include "XAdditional.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// The ribbon's pages in order; each command button belongs to one of them.
const char *const RibbonPageCaptions[] = {"打印", "模板管理", "数据导入", "客户及价格管理", "查询统计", "设置中心", "购买咨询及版本信息"};

// Binds a button member of TFrmMain to a ribbon page and, through a pointer to member, to its
// click handler; Page indexes both RibbonPageCaptions and RibbonGroups.
struct TRibbonCommand {
    TPNGButton *TFrmMain::*Button;
    int Page;
    void (TFrmMain::*Click)();   // nullptr: bound elsewhere
};
// Order matters to PlaceTableButtons, where the first entry naming a button decides its page;
// entries without a handler are still placed but are not connected by BuildRibbon.
const TRibbonCommand RibbonCommands[] = {
    {&TFrmMain::PNGButton1, 0, &TFrmMain::PNGButton1Click},
    {&TFrmMain::PNGButton2, 0, &TFrmMain::PNGButton2Click},
    {&TFrmMain::PNGButton39, 0, &TFrmMain::PNGButton39Click},
    {&TFrmMain::PNGButton20, 0, &TFrmMain::PNGButton20Click},
    {&TFrmMain::PNGButton27, 0, &TFrmMain::N28Click},
    {&TFrmMain::PNGButton23, 0, &TFrmMain::PNGButton23Click},
    {&TFrmMain::PNGButton30, 0, &TFrmMain::PNGButton30Click},
    {&TFrmMain::PNGButton3, 1, nullptr},   // the designer launch, bound during creation
    {&TFrmMain::PNGButton5, 1, &TFrmMain::N5Click},
    {&TFrmMain::PNGButton4, 1, &TFrmMain::N6Click},
    {&TFrmMain::PNGButton17, 2, &TFrmMain::PNGButton17Click},
    {&TFrmMain::PNGButton33, 2, &TFrmMain::PNGButton33Click},
    {&TFrmMain::PNGButton34, 2, &TFrmMain::PNGButton34Click},
    {&TFrmMain::PNGButton35, 2, &TFrmMain::PNGButton35Click},
    {&TFrmMain::PNGButton36, 3, &TFrmMain::PNGButton36Click},
    {&TFrmMain::PNGButton37, 3, &TFrmMain::PNGButton37Click},
    {&TFrmMain::PNGButton38, 3, &TFrmMain::PNGButton38Click},
    {&TFrmMain::PNGButton40, 4, &TFrmMain::PNGButton40Click},
    {&TFrmMain::PNGButton43, 5, &TFrmMain::PNGButton43Click},
    {&TFrmMain::PNGButton28, 5, &TFrmMain::N26Click},
    {&TFrmMain::PNGButton29, 5, &TFrmMain::N27Click},
    {&TFrmMain::PNGButton11, 5, &TFrmMain::PNGButton11Click},
    {&TFrmMain::PNGButton10, 6, &TFrmMain::PNGButton10Click},
};

// Each courier's picture in the library's image list: a badge of its colour with the name's first
// character.
const struct {
    const char *Name;
    // Stored as each name's object in CourierNames, returned by CourierImageIndex and looked up
    // again by CourierIcon.
    int ImageIndex;
    QRgb Colour;
} CourierTable[] = {
    {"汇通", 4, 0xff2e7d32},   {"申通", 5, 0xffd84315},     {"顺丰", 6, 0xff212121},   {"圆通", 7, 0xff6a1b9a},
    {"韵达", 8, 0xfff9a825},   {"中通", 9, 0xff1565c0},     {"天天", 10, 0xff00838f},  {"EMS", 11, 0xff2e7d32},
    {"邮政", 12, 0xff1b5e20},  {"宅急送", 13, 0xffc62828},  {"运通中港", 14, 0xff4e342e}, {"全峰", 15, 0xffef6c00},
    {"城市100", 16, 0xff0277bd}, {"国通", 17, 0xff283593}, {"民航快递", 18, 0xff37474f}, {"赛澳递", 19, 0xffad1457},
};

// Colours in the application's TColor form, turned into QColor by TColorToQColor wherever Qt draws
// with them.
const TColor LightBlue = 16767935;
const TColor DeepBlue = 16756081;

// The navigation pane's tabs: flat, light blue, the open one deep blue; all else as the
// application's style draws it.
class TNavigationTabsStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Only the tab's shape is replaced; its label and focus frame are still drawn by the base
    // style.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override
    {
        // State_Selected marks the open page's tab, which gets the deep blue.
        if (element == CE_ToolBoxTabShape)
            painter->fillRect(option->rect, TColorToQColor(option->state & State_Selected ? DeepBlue : LightBlue));
        else
            QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

void ColourLibraryPages(QTabWidget *pages)
{
    // The page control and everything in it: its own background, the tabs, the tree's and the
    // scroll areas' backgrounds and the buttons take these roles from it.
    QPalette colours = pages->palette();
    // Child widgets that have no palette of their own inherit these roles from the page control.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        colours.setColor(role, TColorToQColor(LightBlue));
    pages->setPalette(colours);
    // The tab row and the pages' stack paint these backgrounds; the page control's own edge does not.
    pages->tabBar()->setAutoFillBackground(true);
    // The stack is looked for among direct children only; if none is found, only the tab row
    // paints its background.
    if (auto *stack = pages->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
        stack->setAutoFillBackground(true);
}

void ColourNavigationTabs(QToolBox *pane)
{
    // Each tab is a button of the tool box that draws itself with its own style.
    QStyle *application = QApplication::style();
    // The base style is unwrapped so that the style created by name below is a fresh copy of the
    // real style, not of a proxy.
    if (auto *proxy = qobject_cast<QProxyStyle *>(application))
        application = proxy->baseStyle();
    auto *style = new TNavigationTabsStyle(QStyleFactory::create(application->name()));
    // Parented to the pane, so the style is deleted with it; only tabs that exist at this call get
    // the style.
    style->setParent(pane);
    for (QAbstractButton *tab : pane->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        tab->setStyle(style);
}

namespace {

// Hides the wait window however the save ends.
struct TWaitGuard {
    // Destruction hides the wait window, even when the save throws.
    explicit TWaitGuard(const QString &message) { GetCommFun()->ShowWait(message); }
    ~TWaitGuard() { GetCommFun()->HideWait(); }
};

} // namespace

TQelvRibbon::TQelvRibbon(QWidget *owner) : QTabWidget(owner)
{
    setObjectName(QStringLiteral("Ribbon"));
    QFont tabFont = font();
    tabFont.setPointSize(15);
    tabBar()->setFont(tabFont);
    HelpButton = new QToolButton(this);
    HelpButton->setObjectName(QStringLiteral("RibbonHelpButton"));
    HelpButton->setText(QStringLiteral("?"));
    // With MenuButtonPopup, a click on the button's body emits clicked and its arrow opens
    // HelpMenu.
    HelpButton->setPopupMode(QToolButton::MenuButtonPopup);
    HelpMenu = new QMenu(HelpButton);
    HelpButton->setMenu(HelpMenu);
    setCornerWidget(HelpButton, Qt::TopRightCorner);
}

void TFrmMain::BuildRibbon()
{
    // Colours of the column and the panels.
    for (TXPanel *panel : {XPanel9, XPanel16, RunPanel})
        panel->SetColor(LightBlue);
    PricePanel->SetColor(DeepBlue);
    // No main menu; the tool panel stays hidden.
    setMenuBar(nullptr);
    ToolsPanel->hide();

    Ribbon = new TQelvRibbon(this);
    // The about item is added with an empty caption and runs N1Click.
    N1 = Ribbon->HelpMenu->addAction(QString());
    N1->setObjectName(QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(Ribbon->HelpButton, &QToolButton::clicked, this, [this] { PNGButton10Click(); });
    // Because Ribbon is new and empty, each page's index equals its caption's index, and
    // RibbonGroups lines up with the pages.
    for (const char *caption : RibbonPageCaptions) {
        const int page = AddRibbonPage();
        AddRibbonTab(page, QString::fromUtf8(caption));
        RibbonGroups << AddRibbonGroup(page);
    }
    Ribbon->setCurrentIndex(0);
    TaddrPanel->hide();
    setMenuWidget(Ribbon);

    // Entries without a handler, such as PNGButton3, are skipped here.
    for (const TRibbonCommand &command : RibbonCommands) {
        if (!command.Click)
            continue;
        TPNGButton *button = this->*command.Button;
        const auto click = command.Click;
        // The pointer to member is captured by value and called on this window on each click.
        connect(button, &QAbstractButton::clicked, this, [this, click] { (this->*click)(); });
    }
}

int TFrmMain::AddRibbonPage()
{
    // The count before addTab is the index the appended page receives.
    const int index = Ribbon->count();
    auto *page = new QWidget(Ribbon);
    page->setObjectName(QStringLiteral("RibbonPage%1").arg(index));
    page->setMinimumHeight(50);
    Ribbon->addTab(page, QString());
    return index;
}

void TFrmMain::AddRibbonTab(int pageIndex, const QString &caption)
{
    Ribbon->setTabText(pageIndex, caption);
}

TQelvRibbonGroup *TFrmMain::AddRibbonGroup(int pageIndex)
{
    QWidget *page = Ribbon->widget(pageIndex);
    auto *group = new TQelvRibbonGroup(page);
    group->setObjectName(QStringLiteral("RibbonGroup%1").arg(pageIndex));
    // A margin-free horizontal layout makes the single group fill its page.
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    return group;
}

void TFrmMain::PlaceRibbonButton(QWidget *button, TQelvRibbonGroup *group)
{
    // Null buttons, null groups and buttons already placed are ignored, so calling this again for
    // a button changes nothing.
    if (!button || !group || RibbonPlacedButtons.contains(button))
        return;
    button->setParent(group);
    QFont buttonFont = button->font();
    buttonFont.setPointSize(9);
    button->setFont(buttonFont);
    // Absolute placement: in an empty group NextFreeX is 0, so the button goes to x = max(1, 5) =
    // 5; a 60-pixel-wide button then sets NextFreeX to 70, and the next button goes to x = 71.
    button->move(qMax(group->NextFreeX + 1, 5), 5);
    button->show();
    group->NextFreeX = button->x() + button->width() + 5;
    // The minimum width grows with each button, so the group is never squeezed narrower than its
    // buttons.
    group->setMinimumWidth(group->NextFreeX);
    RibbonPlacedButtons << button;
    RibbonAllButtons << button;
}

// Each button goes into its page's group; a button of no page ("Excel设置") stays where it is.
void TFrmMain::PlaceTableButtons(const QList<QWidget *> &buttons)
{
    for (QWidget *button : buttons) {
        for (const TRibbonCommand &command : RibbonCommands) {
            if (this->*command.Button == button) {
                // QList::value yields nullptr for a page with no group, and PlaceRibbonButton then
                // leaves the button where it is.
                PlaceRibbonButton(button, RibbonGroups.value(command.Page));
                break;
            }
        }
    }
}

void TFrmMain::FillCourierNames()
{
    // Cleared first, so refilling does not add the names twice.
    CourierNames.Clear();
    for (const auto &courier : CourierTable)
        CourierNames.AddObject(QString::fromUtf8(courier.Name), reinterpret_cast<void *>(qintptr(courier.ImageIndex)));
}

int TFrmMain::CourierImageIndex(const QString &text) const
{
    for (int i = 0; i < CourierNames.Count(); ++i) {
        // Substring match in table order, so the first courier whose name appears anywhere in the
        // text wins; for example, text containing "EMS" gives 11.
        if (text.contains(CourierNames[i]))
            return int(reinterpret_cast<qintptr>(CourierNames.Objects(i)));
    }
    // Index 2 is returned when no name matches, including when the list is empty.
    return 2;
}

QIcon CourierIcon(int imageIndex)
{
    for (const auto &courier : CourierTable) {
        if (courier.ImageIndex != imageIndex)
            continue;
        QPixmap badge(16, 16);
        badge.fill(Qt::transparent);
        QPainter painter(&badge);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(courier.Colour));
        // The half-pixel offset keeps the antialiased 15 by 15 rounded square inside the 16-pixel
        // pixmap.
        painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        QFont glyphFont = painter.font();
        glyphFont.setPixelSize(12);
        glyphFont.setBold(true);
        painter.setFont(glyphFont);
        painter.setPen(Qt::white);
        // Only the name's first character is drawn: "城市100" gives "城" and "EMS" gives "E".
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(courier.Name).left(1));
        painter.end();
        return QIcon(badge);
    }
    return QIcon();
}

void TFrmMain::ShowTemplateSearch(bool toggle)
{
    // If the search box is empty, its initials are empty and every node matches, because an empty
    // string is contained in any string.
    const QString initials = PinyinInitials(SearchEdit->text());
    TFrmSearch *popup = GetFrmSearch();
    popup->XListBox1->clear();
    for (QTreeWidgetItemIterator it(QelvDocTreeView); *it; ++it) {
        if (!PinyinInitials((*it)->text(0)).contains(initials, Qt::CaseInsensitive))
            continue;
        const TRPItem *record = NodeData(*it);
        // Each tree node whose title's initials contain the typed ones is listed, in tree order; a
        // node without data is listed with id 0.
        popup->XListBox1->AddObject((*it)->text(0), record ? record->DbId : 0);
    }
    // The list is refilled even when this call only closes an open popup.
    if (toggle && popup->IsOpen) {
        popup->IsOpen = false;
        popup->hide();
        popup->close();
        return;
    }
    popup->resize(SearchEdit->width(), popup->height());
    popup->move(SearchEdit->mapToGlobal(QPoint(0, SearchEdit->height())));
    popup->IsOpen = true;
    // Replaced on each show; closing with no row selected (row -1) selects nothing.
    popup->OnClose = [this, popup](QObject *) {
        const int row = popup->XListBox1->ItemIndex();
        if (row >= 0)
            SelectSearchedTemplate(int(popup->XListBox1->ObjectAt(row)));
    };
    popup->show();
}

void TFrmMain::ItemOptPopup()
{
    // The menu is rebuilt from scratch on each popup, with one action for each Kind 1 record in
    // tree order.
    N49->clear();
    for (QTreeWidgetItemIterator it(QelvDocTreeView); *it; ++it) {
        const TRPItem *record = NodeData(*it);
        if (!record || record->Kind != 1)
            continue;
        QAction *item = N49->addAction(QStringLiteral("  ") + PlainCaption(record->Title.trimmed()));
        // The InnerId is captured by value, so each action keeps its own key after the loop moves
        // on.
        const QString key = record->InnerId;
        item->setData(key);
        connect(item, &QAction::triggered, this, [this, key] { MoveTemplateToCategory(key); });
    }
}

void TFrmMain::Button1Click(QObject *)
{
    const TRPItem *selected = NodeData(QelvDocTreeView->currentItem());
    // Only a selected Kind 2 node with a current page is handled.
    if (!selected || selected->Kind != 2 || !CurrentPage)
        return;
    const QString innerId = selected->InnerId;
    {
        TDefaultPrintFrm dialog(this);
        dialog.XCheckBox1->setChecked(CurrentPage->BoUseDocDefaultPrint);
        dialog.SelectPrinter(CurrentPage->DefaultPrinter);
        MessageSink()->ExecDialog(&dialog);
        CurrentPage->BoUseDocDefaultPrint = dialog.XCheckBox1->isChecked();
        // A list that did not come offers nothing to choose: the template keeps its printer.
        const bool listCame = dialog.ListErrorLabel->text().isEmpty();
        // If the checkbox is off, or no printer is chosen from a list that did load, the printer
        // is cleared. If a printer is chosen, it is taken. If nothing is chosen and the list
        // failed to load, the old printer is kept.
        if (!CurrentPage->BoUseDocDefaultPrint || (dialog.PrintList->currentIndex() < 0 && listCame))
            CurrentPage->DefaultPrinter.clear();
        else if (dialog.PrintList->currentIndex() >= 0)
            CurrentPage->DefaultPrinter = dialog.PrintList->currentText();
    }
    // Both properties are written into the template XML before it is stored and saved, encoded,
    // under the InnerId read before the dialog.
    QString xml = XmlSetElementProp(CurrentTemplateXml, QStringLiteral("TEditPanels"), QStringLiteral("BoUseDocDefaultPrint"),
                                    QStringLiteral("ENUM"),
                                    CurrentPage->BoUseDocDefaultPrint ? QStringLiteral("True") : QStringLiteral("False"), this);
    xml = XmlSetElementProp(xml, QStringLiteral("TEditPanels"), QStringLiteral("Base64DefaultPrint"), QStringLiteral("CHAR"),
                            CurrentPage->GetBase64DefaultPrint(), this);
    TWaitGuard wait(QStringLiteral("保存模板设置..."));
    CurrentTemplateXml = xml;
    SaveTemplateData(EncodeStringEx(xml), innerId);
}

void TFrmMain::XSpeedButton2Click(QObject *)
{
    // The message comes before the deletions; each template node's trimmed InnerId is removed as a
    // key of the "histroy" section.
    ShowInfo(QStringLiteral("最近使用的模板列表已清除，重启程序后生效"));
    for (QTreeWidgetItem *node : std::as_const(TemplateNodeList)) {
        if (const TRPItem *record = NodeData(node))
            GetConfigIni()->DeleteKey(QStringLiteral("histroy"), record->InnerId.trimmed());
    }
}

void TFrmMain::TreeEditClick(QObject *)
{
    if (!TreeEditNode)
        return;
    // The node is made current first, so AToolBarButton6Click acts on it.
    QelvDocTreeView->setCurrentItem(TreeEditNode);
    AToolBarButton6Click();
}

void TFrmMain::AutoPrintClick(QObject *)
{
    // Checking AutoPrint also checks NextRecordCheck; unchecking AutoPrint leaves NextRecordCheck
    // as it is.
    if (AutoPrint->isChecked())
        NextRecordCheck->setChecked(true);
}

void TFrmMain::XMemo1Change(QObject *)
{
    // Only a memo collapsed to 10 pixels or less is expanded, to 89 pixels with a permanent scroll
    // bar; later changes do nothing.
    if (XMemo1->height() > 10)
        return;
    XMemo1->setFixedHeight(89);
    XMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TFrmMain::ClearTemplateTree()
{
    // Cleared before the tree, whose clear deletes the items that these pointers and lists refer
    // to.
    TreeEditNode = nullptr;
    TemplateNodeList.clear();
    TemplateTitleList.clear();
    QelvDocTreeView->clear();
}

void TFrmMain::SelectFirstTemplate()
{
    // Pre-order walk: the first Kind 2 node in tree order is selected and loaded.
    for (QTreeWidgetItemIterator it(QelvDocTreeView); *it; ++it) {
        const TRPItem *record = NodeData(*it);
        if (!record || record->Kind != 2)   // templates only
            continue;
        QelvDocTreeView->setCurrentItem(*it);
        try {
            // A failing load is swallowed, and the walk stops after the first template either way.
            LoadTemplate();
        } catch (...) {
        }
        return;
    }
}

void TFrmMain::FreeNavigatorPanels()
{
    // Removing from the end keeps the remaining indices valid; removeItem does not delete the
    // widget, so it is deleted here.
    for (int i = NavigatorBar->count() - 1; i >= 0; --i) {
        QWidget *panel = NavigatorBar->widget(i);
        NavigatorBar->removeItem(i);
        delete panel;
    }
}

void TFrmMain::ClearPageButtonList()
{
    PageButtonList.clear();
}

void TFrmMain::SearchEditKeyPress(QObject *, QChar &key)
{
    // Character 13 is the Enter key; it searches with toggling on, so Enter on an open popup
    // closes it.
    if (key == QChar(13))
        BtnDocSearchClick(BtnDocSearch);
}

void TFrmMain::BtnDocSearchClick(QObject *)
{
    // Toggles: opens the popup when it is closed and closes it when it is open.
    ShowTemplateSearch(true);
}
