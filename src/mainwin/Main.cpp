/*
 * Builds the main window's widgets and lays them out, then hands the wiring to other members.
 * Command buttons are created from a table into a hidden tool panel and stored through member
 * pointers, and three hidden picture buttons carry glyphs drawn here for side buttons. The central
 * widget holds the left column (navigation tool box with the template tree, the recent list, the
 * search row and the links), a middle column of five stacked panels and the right page control;
 * the status bar comes last. Timers start, and only after every widget exists are the web links,
 * template library, row and window commands connected. The destructor resets the global callbacks
 * that reach into the window.
 */
#include "Main.h"

#include "CsvDataSet.h"
#include "FireBirdDb.h"
#include "MainAddress.h"
#include "MainPrint.h"
#include "JobFate.h"
#include "PrinterDevice.h"

#include "AppGlobals.h"
#include "HintEdit.h"
#include "Launcher.h"
#include "MainRibbon.h"
#include "MyLinkEx.h"
#include "NumEdit.h"
#include "PngButton.h"
#include "SpeedButton.h"
#include "WenkDbGrid.h"
#include "XAdditional.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>
#include <type_traits>

namespace {

// Creates a widget of type T owned by owner and sets its object name. A caption is applied only
// when T has a setText that takes a QString and the caption is not empty, so types without text
// compile too.
template <class T>
T *Named(QWidget *owner, const char *name, const QString &caption = QString())
{
    auto *widget = new T(owner);
    widget->setObjectName(QString::fromLatin1(name));
    // The window's labels show printers' and files' names and what the print service said: as written.
    if constexpr (std::is_base_of_v<QLabel, T>)
        widget->setTextFormat(Qt::PlainText);
    if constexpr (requires { widget->setText(caption); }) {
        if (!caption.isEmpty())
            widget->setText(caption);
    }
    return widget;
}

// The pictures of the side buttons beside text fields, drawn here: a map pin for a default
// text, a calculator for the freight field, a letter A for the font.
enum TSideGlyph { sgAddress, sgCalculator, sgFont };

// Draws a 16x16 glyph on a transparent pixmap with antialiasing; painter.end() runs before the
// pixmap is returned, so drawing is finished.
QPixmap SideButtonGlyph(TSideGlyph kind)
{
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x1f, 0x4e, 0x9a);
    switch (kind) {
    case sgAddress:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc6, 0x28, 0x28));
        // The map pin is a red triangle under a red circle, with a white dot in the circle.
        painter.drawPolygon(QPolygonF({QPointF(4, 7), QPointF(12, 7), QPointF(8, 15)}));
        painter.drawEllipse(QRectF(3.5, 1, 9, 9));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(6.5, 4, 3, 3));
        break;
    case sgCalculator:
        painter.setPen(ink);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(3.5, 0.5, 9, 15));
        painter.fillRect(QRectF(5, 2, 6, 3), ink);
        // Six keys in three rows of two, 4 px apart across and 3 px down, under a display strip:
        // the first key at (5,7), the last at (9,13).
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column)
                painter.fillRect(QRectF(5 + column * 4, 7 + row * 3, 2, 2), ink);
        break;
    case sgFont:
        painter.setPen(QPen(ink, 2));
        // A two-pixel letter A: the strokes meet at the top and are crossed at y 10.
        painter.drawPolyline(QPolygonF({QPointF(3, 15), QPointF(8, 1.5), QPointF(13, 15)}));
        painter.drawLine(QPointF(5, 10), QPointF(11, 10));
        break;
    }
    painter.end();
    return glyph;
}

// Creates a named timer with its interval; it starts only when enabled and otherwise waits for a
// start call elsewhere.
QTimer *NamedTimer(QObject *owner, const char *name, int interval, bool enabled)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    if (enabled)
        timer->start();
    return timer;
}

// A panel whose children are placed by position keeps at least the width its shown children reach,
// so that the window is never narrower than the row and its last button is never cut off.
class TPanelReachKeeper : public QObject {
public:
    // A QObject child of the panel, so it is deleted with it. It watches the panel and only the
    // direct children that exist at this moment, then fits once.
    explicit TPanelReachKeeper(QWidget *panel) : QObject(panel), FPanel(panel)
    {
        panel->installEventFilter(this);
        for (QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->installEventFilter(this);
        Fit();
    }

protected:
    // A show, hide, move or resize of any watched object refits. Returning false lets every event
    // go on to its target.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            Fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Fit()
    {
        // Takes the rightmost edge of the shown children. A child at x 5 that is 50 wide has
        // right() 54, so the reach is 55 and the minimum width 60; with no shown child the minimum
        // is 0.
        int reach = 0;
        for (QWidget *child : FPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                reach = qMax(reach, child->geometry().right() + 1);
        // The row's own left margin again on the right.
        FPanel->setMinimumWidth(reach > 0 ? reach + 5 : 0);
    }

    QWidget *FPanel;
};

} // namespace

TFrmMain::TFrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(ProgramTitle);
    resize(1024, 720);

    // The tool panel holds the command buttons until the ribbon takes them; it is never shown.
    ToolsPanel = Named<TXPanel>(this, "ToolsPanel");
    ToolsPanel->hide();
    // QuickPanel is hidden too; SpeedButton7 lives in it.
    QuickPanel = Named<TXPanel>(this, "QuickPanel");
    QuickPanel->hide();
    SpeedButton7 = Named<TSpeedButton>(QuickPanel, "SpeedButton7", QStringLiteral("+新建纸张"));
    // Each entry gives a member pointer, an object name and a caption. The loop creates the button
    // in ToolsPanel and stores it through the pointer, so a new button needs a member and a row
    // here.
    static const struct {
        TPNGButton *TFrmMain::*Member;
        const char *Name;
        const char *Caption;
    } toolButtons[] = {
        {&TFrmMain::PNGButton1, "PNGButton1", "打印"},
        {&TFrmMain::PNGButton2, "PNGButton2", "快速连续打印"},
        {&TFrmMain::PNGButton39, "PNGButton39", "录单"},
        {&TFrmMain::PNGButton43, "PNGButton43", "操作日志"},
        {&TFrmMain::PNGButton20, "PNGButton20", "重复打印"},
        {&TFrmMain::PNGButton27, "PNGButton27", "批量重复打印"},
        {&TFrmMain::PNGButton23, "PNGButton23", "预览"},
        {&TFrmMain::PNGButton3, "PNGButton3", "修改设计模板"},
        {&TFrmMain::PNGButton5, "PNGButton5", "导入模板"},
        {&TFrmMain::PNGButton4, "PNGButton4", "导出模板"},
        {&TFrmMain::PNGButton17, "PNGButton17", "字典表设置"},
        {&TFrmMain::PNGButton28, "PNGButton28", "备份数据库"},
        {&TFrmMain::PNGButton29, "PNGButton29", "还原数据库"},
        {&TFrmMain::PNGButton11, "PNGButton11", "设置中心"},
        {&TFrmMain::PNGButton30, "PNGButton30", "地址识别"},
        {&TFrmMain::ExcelSetButton, "ExcelSetButton", "Excel设置"},
        {&TFrmMain::PNGButton10, "PNGButton10", "关于"},
        {&TFrmMain::PNGButton33, "PNGButton33", "省"},
        {&TFrmMain::PNGButton34, "PNGButton34", "市"},
        {&TFrmMain::PNGButton35, "PNGButton35", "县区"},
        {&TFrmMain::PNGButton36, "PNGButton36", "快递名称"},
        {&TFrmMain::PNGButton37, "PNGButton37", "价格级别"},
        {&TFrmMain::PNGButton38, "PNGButton38", "价格明细"},
        {&TFrmMain::PNGButton40, "PNGButton40", "历史记录查询统计"},
    };
    for (const auto &button : toolButtons) {
        TPNGButton *made = Named<TPNGButton>(ToolsPanel, button.Name, QString::fromUtf8(button.Caption));
        // At least 60 by 40, larger if the caption needs it.
        made->resize(made->sizeHint().expandedTo(QSize(60, 40)));
        this->*button.Member = made;
    }
    // PNGButton3 is made 5 px wider than that computed size.
    PNGButton3->resize(PNGButton3->width() + 5, PNGButton3->height());
    // Never shown: the side buttons take their pictures from these.
    static const struct {
        TPNGButton *TFrmMain::*Member;
        const char *Name;
        const char *Caption;
        TSideGlyph Glyph;
    } pictureButtons[] = {
        {&TFrmMain::AddrBtnPng, "AddrBtnPng", "地址按钮", sgAddress},
        {&TFrmMain::CalcBtnPng, "CalcBtnPng", "计算器按钮", sgCalculator},
        {&TFrmMain::FontBtnPng, "FontBtnPng", "字体按钮", sgFont},
    };
    for (const auto &button : pictureButtons) {
        TPNGButton *made = Named<TPNGButton>(this, button.Name, QString::fromUtf8(button.Caption));
        made->SetImageNormal(SideButtonGlyph(button.Glyph));
        made->hide();
        // A click on any of the three picture buttons runs PNGButton11Click.
        connect(made, &QAbstractButton::clicked, this, [this] { PNGButton11Click(); });
        this->*button.Member = made;
    }

    auto *central = new QWidget(this);
    auto *columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // BuildLeftColumn and BuildMainArea create the panels that the layout below takes, so they
    // have to run before it.
    setCentralWidget(central);
    BuildLeftColumn();
    BuildMainArea();
    columns->addWidget(LeftPanel);
    auto *mainArea = new QWidget(central);
    auto *rows = new QVBoxLayout(mainArea);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Five rows top to bottom; only XScrollBox1 has a stretch, so it takes all spare height.
    for (QWidget *row : {static_cast<QWidget *>(DbPanel), static_cast<QWidget *>(RunPanel),
                         static_cast<QWidget *>(TaddrPanel), static_cast<QWidget *>(XScrollBox1),
                         static_cast<QWidget *>(PricePanel)})
        rows->addWidget(row, row == XScrollBox1 ? 1 : 0);
    columns->addWidget(mainArea, 1);
    columns->addWidget(JvPageControl1);
    BuildStatusBar();

    // Timer1 and T3 tick every 100 ms from here on; Timer2 at 300 ms and TcpTimer at 1000 ms stay
    // stopped until started elsewhere. Each timeout handler is passed its own timer.
    Timer1 = NamedTimer(this, "Timer1", 100, true);
    Timer2 = NamedTimer(this, "Timer2", 300, false);
    T3 = NamedTimer(this, "T3", 100, true);
    TcpTimer = NamedTimer(this, "TcpTimer", 1000, false);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });
    connect(T3, &QTimer::timeout, this, [this] { T3T(T3); });
    // These calls run only once every widget above exists.
    ConnectWebLinks();
    InitTemplateLibrary();
    ConnectRowCommands();
    ConnectWindowCommands();
    // The shop-address panel: "淘宝地址识别" reads the clipboard, "清除" empties the memo.
    connect(cyAdvButton1, &QAbstractButton::clicked, this, [this] { AddMemo->setPlainText(RecogniseClipboardAddress()); });
    connect(cyAdvButton2, &QAbstractButton::clicked, this, [this] { AddMemo->clear(); });
    // Tab among the printable controls is handled application-wide.
    qApp->installEventFilter(this);
}

void TFrmMain::BuildLeftColumn()
{
    // The left column is fixed at 235 px.
    LeftPanel = Named<TXPanel>(this, "LeftPanel");
    LeftPanel->setFixedWidth(235);
    auto *column = new QVBoxLayout(LeftPanel);
    column->setContentsMargins(0, 0, 0, 0);
    NavigationPane = Named<QToolBox>(LeftPanel, "NavigationPane");
    column->addWidget(NavigationPane, 1);
    // The loaded template's real size, under the library.
    DocInfo = Named<QLabel>(LeftPanel, "DocInfo");
    DocInfo->setWordWrap(true);
    // One text line plus 4 px, so the label keeps its space even while empty.
    DocInfo->setMinimumHeight(DocInfo->fontMetrics().height() + 4);
    column->addWidget(DocInfo);
    XMemo1 = Named<TXMemo>(LeftPanel, "XMemo1");
    // Its full height from the start: grown on its first note, it would move the library's buttons
    // above it under the user's pointer.
    XMemo1->setFixedHeight(89);
    XMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(XMemo1, &QPlainTextEdit::textChanged, this, [this] { XMemo1Change(XMemo1); });
    column->addWidget(XMemo1);

    // Each page goes into the tool box before it is filled: the tool box moves a page into a scroll
    // area of its own, and a filled page would have every child's style and size worked out again.
    // Page "模板列表": the tree in a page control, the tree buttons, the search row and the links.
    auto *listPage = new QWidget(NavigationPane);
    NavigationPane->addItem(listPage, QStringLiteral("模板列表"));
    auto *listRows = new QVBoxLayout(listPage);
    listRows->setContentsMargins(0, 0, 0, 0);
    JvPageControl2 = Named<TXPageControl>(listPage, "JvPageControl2");
    ColourLibraryPages(JvPageControl2);
    QelvDocTreeView = Named<QTreeWidget>(JvPageControl2, "QelvDocTreeView");
    QelvDocTreeView->setHeaderHidden(true);
    QelvDocTreeView->setMouseTracking(true);
    QelvDocTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    JvPageControl2->addTab(QelvDocTreeView, QStringLiteral("模板列表"));
    auto *recentPage = new QWidget(JvPageControl2);
    JvPageControl2->addTab(recentPage, QStringLiteral("最近使用的模板"));
    auto *recentRows = new QVBoxLayout(recentPage);
    // The recent-template scroll area gets an empty content widget that resizes with it.
    histroyScroll = Named<QScrollArea>(recentPage, "histroyScroll");
    histroyScroll->setWidget(new QWidget(histroyScroll));
    histroyScroll->setWidgetResizable(true);
    XSpeedButton2 = Named<TXSpeedButton>(recentPage, "XSpeedButton2", QStringLiteral("清空最近使用记录"));
    connect(XSpeedButton2, &QToolButton::clicked, this, [this] { XSpeedButton2Click(XSpeedButton2); });
    recentRows->addWidget(histroyScroll, 1);
    recentRows->addWidget(XSpeedButton2);
    listRows->addWidget(JvPageControl2, 1);

    // TreeEdit starts hidden; the itemEntered handler below places it and decides whether it
    // shows.
    TreeEdit = Named<TcySpeedButton>(listPage, "TreeEdit", QStringLiteral("修改"));
    TreeEdit->hide();
    connect(TreeEdit, &QToolButton::clicked, this, [this] { TreeEditClick(TreeEdit); });
    auto *treeButtons = new QHBoxLayout;
    NewDirBtn = Named<TcySpeedButton>(listPage, "NewDirBtn", QStringLiteral("新建类别"));
    RenameBtn = Named<TcySpeedButton>(listPage, "RenameBtn", QStringLiteral("改名"));
    NewDocBtn = Named<TcySpeedButton>(listPage, "NewDocBtn", QStringLiteral("新建模版"));
    DelDocBtn = Named<TcySpeedButton>(listPage, "DelDocBtn", QStringLiteral("删除"));
    for (QWidget *button : {NewDirBtn, RenameBtn, NewDocBtn, DelDocBtn})
        treeButtons->addWidget(button);
    listRows->addLayout(treeButtons);

    SearchPanel = Named<TXPanel>(listPage, "SearchPanel");
    SearchPanel->setFixedHeight(28);
    SearchEdit = Named<THintEdit>(SearchPanel, "SearchEdit");
    // The edit covers x 2 to 182 and the button x 186 to 230, inside the 235 px column.
    SearchEdit->setGeometry(2, 2, 180, 22);
    BtnDocSearch = Named<TcySpeedButton>(SearchPanel, "BtnDocSearch", QStringLiteral("搜索"));
    BtnDocSearch->setGeometry(186, 2, 44, 22);
    connect(SearchEdit, &QLineEdit::returnPressed, this, [this] {
        // Enter in the search edit reaches the key-press handler as character 13.
        QChar key(13);
        SearchEditKeyPress(SearchEdit, key);
    });
    connect(BtnDocSearch, &QToolButton::clicked, this, [this] { BtnDocSearchClick(BtnDocSearch); });
    listRows->addWidget(SearchPanel);
    XBevel4 = Named<TXBevel>(listPage, "XBevel4");
    XBevel4->setFixedHeight(2);
    listRows->addWidget(XBevel4);

    XPanel9 = Named<TXPanel>(listPage, "XPanel9");
    auto *links = new QGridLayout(XPanel9);
    MylinkEx1 = Named<TMylinkEx>(XPanel9, "MylinkEx1");
    XImage6 = Named<TXImage>(XPanel9, "XImage6");
    MylinkEx2 = Named<TMylinkEx>(XPanel9, "MylinkEx2", QStringLiteral("手动下载模版"));
    XImage5 = Named<TXImage>(XPanel9, "XImage5");
    WebLink_BarCode = Named<TMylinkEx>(XPanel9, "WebLink_BarCode", QStringLiteral("下载免费的条码设计打印软件"));
    Web_imageQQ = Named<TXImage>(XPanel9, "Web_imageQQ");
    WebLink_3 = Named<TMylinkEx>(XPanel9, "WebLink_3", QStringLiteral("加入QQ群"));
    // The QQ link and its image are hidden at start.
    WebLink_3->hide();
    Web_imageQQ->hide();
    // Column 0 holds the images and column 1 the links; row 0 has a link and no image.
    links->addWidget(MylinkEx1, 0, 1);
    links->addWidget(XImage6, 1, 0);
    links->addWidget(MylinkEx2, 1, 1);
    links->addWidget(XImage5, 2, 0);
    links->addWidget(WebLink_BarCode, 2, 1);
    links->addWidget(Web_imageQQ, 3, 0);
    links->addWidget(WebLink_3, 3, 1);
    listRows->addWidget(XPanel9);

    // Page "查询统计": its two buttons are hidden at start-up.
    auto *queryPage = new QWidget(NavigationPane);
    NavigationPane->addItem(queryPage, QStringLiteral("查询统计"));
    auto *queryRows = new QVBoxLayout(queryPage);
    NavHistoryButton = Named<TcySpeedButton>(queryPage, "NavHistoryButton", QStringLiteral("历史纪录"));
    NavStatementButton = Named<TcySpeedButton>(queryPage, "NavStatementButton", QStringLiteral("月结|对帐单"));
    queryRows->addWidget(NavHistoryButton);
    queryRows->addWidget(NavStatementButton);
    queryRows->addStretch(1);

    // Page "视频教程": the download link and the generated tutorial links.
    auto *videoPage = new QWidget(NavigationPane);
    NavigationPane->addItem(videoPage, QStringLiteral("视频教程"));
    auto *videoRows = new QVBoxLayout(videoPage);
    auto *videoHead = new QHBoxLayout;
    AviImage = Named<TXImage>(videoPage, "AviImage");
    XImage3 = Named<TXImage>(videoPage, "XImage3");
    MylinkEx3 = Named<TMylinkEx>(videoPage, "MylinkEx3", QStringLiteral("下载视频教程"));
    videoHead->addWidget(AviImage);
    videoHead->addWidget(MylinkEx3, 1);
    videoHead->addWidget(XImage3);
    videoRows->addLayout(videoHead);
    VideoScroll = Named<QScrollArea>(videoPage, "VideoScroll");
    VideoPanel = Named<QWidget>(VideoScroll, "VideoPanel");
    VideoScroll->setWidget(VideoPanel);
    videoRows->addWidget(VideoScroll, 1);
    ColourNavigationTabs(NavigationPane);

    // The tree's pop-up menu.
    ItemOpt = new QMenu(this);
    ItemOpt->setObjectName(QStringLiteral("ItemOpt"));
    N43 = ItemOpt->addAction(QStringLiteral("↑ 向上移动"));
    N42 = ItemOpt->addAction(QStringLiteral("↓ 向下移动"));
    N46 = ItemOpt->addAction(QStringLiteral("移动到最前"));
    // N46 stays in the menu but hidden.
    N46->setVisible(false);
    N45 = ItemOpt->addAction(QStringLiteral("设置颜色"));
    N47 = ItemOpt->addAction(QStringLiteral("按模板大小创建纸张"));
    N49 = ItemOpt->addMenu(QStringLiteral("移动到-->"));
    N50 = ItemOpt->addAction(QStringLiteral("右键菜单"));
    N43->setObjectName(QStringLiteral("N43"));
    N42->setObjectName(QStringLiteral("N42"));
    N46->setObjectName(QStringLiteral("N46"));
    N45->setObjectName(QStringLiteral("N45"));
    N47->setObjectName(QStringLiteral("N47"));
    N49->setObjectName(QStringLiteral("N49"));
    N50->setObjectName(QStringLiteral("N50"));
    // ItemOptPopup runs each time the menu is about to show.
    connect(ItemOpt, &QMenu::aboutToShow, this, [this] { ItemOptPopup(); });
    // The requested point is in viewport coordinates, hence the mapping from the viewport.
    connect(QelvDocTreeView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ItemOpt->popup(QelvDocTreeView->viewport()->mapToGlobal(at)); });
    connect(QelvDocTreeView, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem *node) {
        // "修改" stands at the right end of the node under the mouse.
        TreeEditNode = node;
        const QRect row = QelvDocTreeView->visualItemRect(node);
        // The button sits 40 px from the viewport's right edge, 38 px wide, on the row's line
        // shifted by the viewport's y inside the tree; for a 200 px viewport it starts at x 160.
        TreeEdit->setGeometry(QelvDocTreeView->viewport()->width() - 40, row.top() + QelvDocTreeView->viewport()->y(),
                              38, row.height());
        // It becomes visible only while its parent is the tree view; in every other case this call
        // hides it.
        TreeEdit->setVisible(TreeEdit->parentWidget() == QelvDocTreeView);
    });
}

void TFrmMain::BuildMainArea()
{
    // The Excel panel.
    DbPanel = Named<TXPanel>(this, "DbPanel");
    // The Excel tools share one row with the grid below them.
    auto *excelRows = new QVBoxLayout(DbPanel);
    auto *excelTools = new QHBoxLayout;
    DbPanelCaption = Named<QLabel>(DbPanel, "DbPanelCaption");
    LbRecordCount = Named<QLabel>(DbPanel, "LbRecordCount");
    EdExcelFind = Named<THintEdit>(DbPanel, "EdExcelFind");
    BitBtn1 = Named<TcySpeedButton>(DbPanel, "BitBtn1", QStringLiteral("查找"));
    BitBtn1->setToolTip(QStringLiteral("查找"));
    ReplaceExcelBtn = Named<TcySpeedButton>(DbPanel, "ReplaceExcelBtn", QStringLiteral("替换"));
    cySpeedButton1 = Named<TcySpeedButton>(DbPanel, "cySpeedButton1", QStringLiteral("全部选择(+)"));
    cySpeedButton2 = Named<TcySpeedButton>(DbPanel, "cySpeedButton2", QStringLiteral("全部取消(-)"));
    cySpeedButton9 = Named<TcySpeedButton>(DbPanel, "cySpeedButton9", QStringLiteral("合并重复的收件人"));
    AutoPrint = Named<TXCheckBox>(DbPanel, "AutoPrint", QStringLiteral("自动连续快速打印"));
    NextRecordCheck = Named<TXCheckBox>(DbPanel, "NextRecordCheck", QStringLiteral("打印后数据自动移向下一行"));
    connect(AutoPrint, &QCheckBox::toggled, this, [this] { AutoPrintClick(AutoPrint); });
    for (QWidget *tool : std::initializer_list<QWidget *>{DbPanelCaption, LbRecordCount, EdExcelFind, BitBtn1,
                                                          ReplaceExcelBtn, cySpeedButton1, cySpeedButton2,
                                                          cySpeedButton9, AutoPrint, NextRecordCheck})
        excelTools->addWidget(tool);
    excelRows->addLayout(excelTools);
    DBGrid1 = Named<QTableView>(DbPanel, "DBGrid1");
    // DBGrid1 starts hidden.
    DBGrid1->hide();
    excelRows->addWidget(DBGrid1, 1);

    // The run panel: the offsets row stands in XPanel4, placed by x from the left.
    RunPanel = Named<TXPanel>(this, "RunPanel");
    auto *runRows = new QVBoxLayout(RunPanel);
    runRows->setContentsMargins(0, 0, 0, 0);
    XPanel4 = Named<TXPanel>(RunPanel, "XPanel4");
    XPanel4->setFixedHeight(38);
    runRows->addWidget(XPanel4);
    Label3 = Named<QLabel>(XPanel4, "Label3", QStringLiteral("打印偏移左右"));
    XEdit3 = Named<TIntEdit>(XPanel4, "XEdit3");
    Label1 = Named<QLabel>(XPanel4, "Label1", QStringLiteral("毫米"));
    Label4 = Named<QLabel>(XPanel4, "Label4", QStringLiteral("打印偏移上下"));
    XEdit4 = Named<TIntEdit>(XPanel4, "XEdit4");
    Label2 = Named<QLabel>(XPanel4, "Label2", QStringLiteral("毫米"));
    // Both offset edits accept negative values, start at 0 and report each change to XEdit3Change
    // with the edit that changed.
    for (TIntEdit *edit : {XEdit3, XEdit4}) {
        edit->SetAllowNegative(true);
        edit->setText(QStringLiteral("0"));
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { XEdit3Change(edit); });
    }
    OffSetRd1 = Named<TXRadioButton>(XPanel4, "OffSetRd1", QStringLiteral("像素(更精确)"));
    OffSetRd2 = Named<TXRadioButton>(XPanel4, "OffSetRd2", QStringLiteral("毫米"));
    // The pixel and millimetre choices exist but are hidden.
    OffSetRd1->hide();
    OffSetRd2->hide();
    OffSetPtn_Left = Named<TcySpeedButton>(XPanel4, "OffSetPtn_Left", QStringLiteral("←"));
    OffSetPtn_Right = Named<TcySpeedButton>(XPanel4, "OffSetPtn_Right", QStringLiteral("→"));
    OffSetPtn_Top = Named<TcySpeedButton>(XPanel4, "OffSetPtn_Top", QStringLiteral("↑"));
    OffSetPtn_Bottom = Named<TcySpeedButton>(XPanel4, "OffSetPtn_Bottom", QStringLiteral("↓"));
    OffSetPtn_Left->setToolTip(QStringLiteral("向左偏移"));
    OffSetPtn_Right->setToolTip(QStringLiteral("向右偏移"));
    OffSetPtn_Top->setToolTip(QStringLiteral("向上偏移"));
    OffSetPtn_Bottom->setToolTip(QStringLiteral("向下偏移"));
    cySpeedButton7 = Named<TcySpeedButton>(XPanel4, "cySpeedButton7", QStringLiteral("调整打印偏移说明"));
    cySpeedButton10 = Named<TcySpeedButton>(XPanel4, "cySpeedButton10", QStringLiteral("批量打印走纸设置"));
    cySpeedButton10->hide();
    cySpeedButton4 = Named<TcySpeedButton>(XPanel4, "cySpeedButton4", QStringLiteral("打印布局"));
    cySpeedButton4->setToolTip(QStringLiteral("设置每行、每列打印数量"));
    cySpeedButton3 = Named<TcySpeedButton>(XPanel4, "cySpeedButton3", QStringLiteral("保存设置"));
    FontBtn = Named<TcySpeedButton>(XPanel4, "FontBtn", QStringLiteral("批量设置字体"));
    FontBtn->hide();
    cySpeedButton5 = Named<TcySpeedButton>(XPanel4, "cySpeedButton5", QStringLiteral("显示淘宝地址识别"));
    CbAddrparser = Named<TXCheckBox>(XPanel4, "CbAddrparser", QStringLiteral("自动识别Excel中的地址"));
    CbRoatePrint = Named<TXCheckBox>(XPanel4, "CbRoatePrint", QStringLiteral("旋转打印"));
    CbRoatePrint->hide();
    connect(cySpeedButton3, &QToolButton::clicked, this, [this] { cySpeedButton3Click(cySpeedButton3); });
    // The row is placed before the keeper is made, because the keeper's constructor sizes the
    // panel from those positions.
    PlaceOffsetsRow();
    // Owned by XPanel4; it keeps the panel's minimum width at the row's reach.
    new TPanelReachKeeper(XPanel4);

    // The shop-address panel, the page's scroll box and the price panel.
    TaddrPanel = Named<TXPanel>(this, "TaddrPanel");
    auto *addrRow = new QHBoxLayout(TaddrPanel);
    AddMemo = Named<TXMemo>(TaddrPanel, "AddMemo");
    cyAdvButton1 = Named<TcySpeedButton>(TaddrPanel, "cyAdvButton1", QStringLiteral("淘宝地址识别"));
    cyAdvButton2 = Named<TcySpeedButton>(TaddrPanel, "cyAdvButton2", QStringLiteral("清除"));
    addrRow->addWidget(AddMemo, 1);
    addrRow->addWidget(cyAdvButton1);
    addrRow->addWidget(cyAdvButton2);
    XScrollBox1 = Named<QScrollArea>(this, "XScrollBox1");
    PricePanel = Named<TXPanel>(this, "PricePanel");
    auto *priceRows = new QVBoxLayout(PricePanel);
    XPanel16 = Named<TXPanel>(PricePanel, "XPanel16");
    XPanel16->setFixedHeight(24);
    PriceScrollBox = Named<QScrollArea>(PricePanel, "PriceScrollBox");
    priceRows->addWidget(XPanel16);
    priceRows->addWidget(PriceScrollBox, 1);

    // Run-parameter pages on the right.
    JvPageControl1 = Named<TXPageControl>(this, "JvPageControl1");
    TabSheet1 = Named<QWidget>(JvPageControl1, "TabSheet1");
    TabSheet2 = Named<QWidget>(JvPageControl1, "TabSheet2");
    auto *runParameters = new QVBoxLayout(TabSheet2);
    NavigatorBar = Named<QToolBox>(TabSheet2, "NavigatorBar");
    runParameters->addWidget(NavigatorBar);
    JvPageControl1->addTab(TabSheet1, QStringLiteral("帮助"));
    JvPageControl1->addTab(TabSheet2, QStringLiteral("模板运行参数"));
    // The right pages, help and then run parameters, are fixed at 200 px.
    JvPageControl1->setFixedWidth(200);
}

// The offsets row, left to right; FormCreate moves the later buttons behind the unit label.
void TFrmMain::PlaceOffsetsRow()
{
    // Starts at x 5. Integer edits are 50 wide and every other widget takes its size hint, each
    // followed by a 3 px gap, all at y 8 and 22 high, centred in the 38 px panel. A 70 px label at
    // 5 puts the next widget at 78, and OffsetsRowX ends as the x after the last widget. Hidden
    // widgets still take their slot.
    OffsetsRowX = 5;
    for (QWidget *widget : std::initializer_list<QWidget *>{Label3, XEdit3, Label1, Label4, XEdit4, Label2,
                                                            OffSetPtn_Left, OffSetPtn_Right, OffSetPtn_Top,
                                                            OffSetPtn_Bottom, cySpeedButton7, cySpeedButton10,
                                                            cySpeedButton4, cySpeedButton3, FontBtn, cySpeedButton5}) {
        const int width = qobject_cast<TIntEdit *>(widget) ? 50 : widget->sizeHint().width();
        widget->setGeometry(OffsetsRowX, 8, width, 22);
        OffsetsRowX += width + 3;
    }
}

void TFrmMain::BuildStatusBar()
{
    // HintLabel stretches; Lbl2, the hidden progress bar, the website button and the printer
    // button stay on the right in that order.
    XStatusBar2 = Named<TXStatusBar>(this, "XStatusBar2");
    HintLabel = Named<QLabel>(XStatusBar2, "HintLabel");
    XSpeedButton1 = Named<TXSpeedButton>(XStatusBar2, "XSpeedButton1", QStringLiteral("点此访问网站，查看升级信息!"));
    Lbl2 = Named<TXLabel>(XStatusBar2, "Lbl2");
    XStatusBar2->addWidget(HintLabel, 1);
    XStatusBar2->addPermanentWidget(Lbl2);
    PageProgressBar = Named<QProgressBar>(XStatusBar2, "PageProgressBar");
    PageProgressBar->setFixedWidth(150);
    XStatusBar2->addPermanentWidget(PageProgressBar);
    PageProgressBar->hide();
    XStatusBar2->addPermanentWidget(XSpeedButton1);
    PNGButton41 = Named<TPNGButton>(XStatusBar2, "PNGButton41", QStringLiteral("打印机属性"));
    XStatusBar2->addPermanentWidget(PNGButton41);
    setStatusBar(XStatusBar2);
    connect(XSpeedButton1, &QToolButton::clicked, this, [this] { Btn1Click(XSpeedButton1); });
    connect(PNGButton41, &QAbstractButton::clicked, this, [this] { PNGButton41Click(); });
    // A notice of an unopened page appears in HintLabel, with UnopenedPageNoticePrefix before the
    // page's name.
    SetUnopenedPageNotice([this](const QString &page) { HintLabel->setText(UnopenedPageNoticePrefix + page); });
    // Print commands are connected here, after the main area's and the status bar's widgets exist.
    ConnectPrintCommands();
}

TFrmMain::~TFrmMain()
{
    // FormDestroy runs first, while the widgets still exist. The writer and notice hooks are then
    // reset to null, so none of them calls into the destroyed window.
    FormDestroy(this);
    SetTemplateSettingsWriter(nullptr);
    SetPdfJobNotice(nullptr);
    SetJobFateNotice(nullptr);
    SetUnopenedPageNotice(nullptr);
    // The two library queries and the CSV data set are released, and CsvDataSet is set back to
    // null.
    FreeQuery(LibraryCategoryQuery);
    FreeQuery(LibraryTemplateQuery);
    delete CsvDataSet;
    CsvDataSet = nullptr;
}

bool TFrmMain::OffSetRd1Checked() const { return OffSetRd1->isChecked(); }
void TFrmMain::SetOffSetRd1Checked(bool value) { OffSetRd1->setChecked(value); }
bool TFrmMain::OffSetRd2Checked() const { return OffSetRd2->isChecked(); }
void TFrmMain::SetOffSetRd2Checked(bool value) { OffSetRd2->setChecked(value); }
// The edits' Value() is converted to int.
int TFrmMain::XEdit3Value() const { return int(XEdit3->Value()); }
void TFrmMain::SetXEdit3Value(int value) { XEdit3->SetValue(value); }
int TFrmMain::XEdit4Value() const { return int(XEdit4->Value()); }
void TFrmMain::SetXEdit4Value(int value) { XEdit4->SetValue(value); }

void TFrmMain::closeEvent(QCloseEvent *event)
{
    // The window closes unless FormCloseQuery clears canClose or throws.
    bool canClose = true;
    try {
        FormCloseQuery(this, canClose);
    } catch (const std::exception &error) {
        // A failure while asking keeps the window open; the application handler logs it.
        XApplicationEvents1Exception(this, QString::fromUtf8(error.what()));
        canClose = false;
    }
    if (canClose)
        event->accept();
    else
        event->ignore();
}
