#pragma once
#include "EditPanels.h"
#include "MainPrint.h"
#include "MainSettings.h"
#include "ProcessValues.h"
#include "QELVInterface.h"
#include "StringList.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPoint>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

// What the status bar says before a page (a file's path or an address) that no program could open.
inline const QString UnopenedPageNoticePrefix = QStringLiteral("没有能打开此页的程序: ");

// The one box of a run over the bound rows that stopped at a page or sheet that did not print: the
// rows (as the grid numbers them) from its first waybill, where the run now stands, to the last,
// and the reason.
QString RunStoppedText(int firstRow, int lastRow, const QString &reason);
// The one box of a run over the bound rows that stopped after a page or sheet whose answer never came:
// the rows of that page or sheet (kept, they may be on paper), then as RunStoppedText the rows from
// where the run now stands to the last, and the answer-lost text.
QString RunAnswerLostText(int lostFirstRow, int lostLastRow, int firstRow, int lastRow, const QString &reason);
// The box of a sheet whose whole document reached the spooler and whose answer never came: the
// spooler's reason, the page's numbers kept in the history and never used again, where to look and
// how to print it again.
QString AnswerLostText(const QString &reason, const QStringList &numbers, const QString &printer);

struct TTemplateRead;
struct TJobFate;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TFireBirdQuery;
struct TRPItem;
class QCheckBox;
class QLabel;
class QLockFile;
class QTimer;
class QMenu;
class QScrollArea;
class QTableView;
class QTimer;
class QToolBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TcySpeedButton;
class THintEdit;
class TIntEdit;
class TMylinkEx;
class TPNGButton;
class TSpeedButton;
class TQELVCsvDataSet;
class TQelvRibbon;
class TQelvRibbonGroup;
class TWenkDbGrid;
class TXCheckBox;
class TXImage;
class TXLabel;
class TXMemo;
class TXPageControl;
class TXPanel;
class TXRadioButton;
class TXSpeedButton;
class TXStatusBar;
class TXBevel;
class TXComboBox;
class TExcelDbGrid;
class TDataSetModel;
class TDataSet;
class TField;
class TWenkMemoryDataSet;
class TAdoConnection;
class TAdoQuery;

// Ends the start from inside the main window's creation: the program block catches it, closes the
// connections and returns the code.
class EProgramExit : public std::runtime_error {
public:
    explicit EProgramExit(int code) : std::runtime_error("program exit"), Code(code) {}
    int Code;
};

// The main window of QelvLetter. Its members are grouped by the work they do; each group's
// definitions live in a source file of their own.
class TFrmMain : public QMainWindow, public IMainWindowOffsets {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // --- Start-up, layout, shutdown, timers and desktop integration ---
    TMainSettings Settings;

    // The creation steps in order; throws EProgramExit when the start must end.
    void FormCreate(QObject *sender);
    // Called with each step's number before it runs (tests trace the order or make a step fail).
    std::function<void(int step)> OnCreateStep;
    void CheckDbVersion();
    void CheckForUpdate(bool unused);
    QString GetCachedPrintData(const QString &key);
    void FormDestroy(QObject *sender);
    // The close query; CanClose as the caller's flag.
    void FormCloseQuery(QObject *sender, bool &CanClose);
    // The command-line arguments after the program name (the close query stores the first one).
    QStringList ProgramArguments;

    bool RibbonMode = false;
    bool ClosingFlag = false;
    QString CachedPrintKey;
    QString CachedPrintData;

    // Ribbon and command map.
    void BuildRibbon();
    int AddRibbonPage();
    void AddRibbonTab(int pageIndex, const QString &caption);
    TQelvRibbonGroup *AddRibbonGroup(int pageIndex);
    // Places the button into the group once: a child of the group, visible, from the group's next free x.
    void PlaceRibbonButton(QWidget *button, TQelvRibbonGroup *group);
    void FillCourierNames();
    int CourierImageIndex(const QString &text) const;
    void ShowTemplateSearch(bool toggle);
    void ItemOptPopup();
    void Button1Click(QObject *sender);
    void XSpeedButton2Click(QObject *sender);
    void TreeEditClick(QObject *sender);
    void AutoPrintClick(QObject *sender);
    void XMemo1Change(QObject *sender);
    void ClearTemplateTree();
    void SelectFirstTemplate();
    void FreeNavigatorPanels();
    void ClearPageButtonList();
    void SearchEditKeyPress(QObject *sender, QChar &key);
    void BtnDocSearchClick(QObject *sender);
    TQelvRibbon *Ribbon = nullptr;
    QList<TQelvRibbonGroup *> RibbonGroups;
    QList<QWidget *> PageButtonList;            // buttons the template loader puts on the page
    QList<QWidget *> RibbonPlacedButtons;       // buttons already placed in the ribbon
    QList<QWidget *> RibbonAllButtons;          // every button placed
    TStringList CourierNames;                   // name and image index
    QList<QTreeWidgetItem *> TemplateNodeList;      // template nodes in the order they were added
    QStringList TemplateTitleList;                 // their titles in the same order
    QTreeWidgetItem *TreeEditNode = nullptr;     // the node TreeEdit stands over
    TQELVCsvDataSet *CsvDataSet = nullptr;

    // Timers, messages and the address hand-over.
    void Timer1Timer(QObject *sender);
    void Timer2Timer(QObject *sender);
    void T3T(QObject *sender);
    void XEdit3Change(QObject *sender);
    // Message 2015: the warning about an unsupported server system.
    void WMUnsupportedSystem();
    void XApplicationEvents1Exception(QObject *sender, const QString &message);
    // Tab among the printable controls by hot-key index; true when the key was consumed.
    bool XApplicationEvents1ShortCut(int keyCode);
    void WriteConfigRow(int configId, int value);
    virtual void BringToFront();
    bool ReloadRequest = false;
    bool DesignerClosed = false;
    bool OffsetsChanged = false;
    qint64 LastOffsetCheck = 0;

    // Desktop integration: add-in, file association, web links and tutorials.
    void EnsureAddrParserRegistered();
    bool RegisterTemplateImporter();
    void RegisterQelvFileType();
    // Brings the desktop's MIME database up to date when it is older than the template type's file:
    // upkeep left to update-mime-database in the background, after DesktopUpkeepDelayMs.
    void UpdateDesktopMimeDatabase();
    int DesktopUpkeepDelayMs = 5000;
    bool DesktopUpkeepQueued = false;
    static QString ImporterPath();
    // The address of a maker's page: Config.ini [WebLinks] key, else the local help page.
    static QString WebLinkAddress(const QString &key);
    void ChooseRotatingLink();
    void WebLink_1Click(QObject *sender);
    void WebLink_2Click(QObject *sender);
    void WebLink_3Click(QObject *sender);
    void WebLink_BarCodeClick(QObject *sender);
    void Btn1Click(QObject *sender);
    void WebLink_VideoClick(QObject *sender);
    void FillVideoList();
    void FillTutorialList();
    QString RotatingLinkKey;                    // the [WebLinks] key of the rotating link's page

    // The offsets row, as the offset dialog sees it.
    bool OffSetRd1Checked() const override;
    void SetOffSetRd1Checked(bool value) override;
    bool OffSetRd2Checked() const override;
    void SetOffSetRd2Checked(bool value) override;
    int XEdit3Value() const override;
    void SetXEdit3Value(int value) override;
    int XEdit4Value() const override;
    void SetXEdit4Value(int value) override;

    // Filled by later work
    void cySpeedButton3Click(QObject *sender) override;
    void cySpeedButton6Click(QObject *sender) override;
    void FillRegionTable();
    void FillSurnameTable();
    void LoadAreaFile(const QString &fileName);
    virtual void ParseAddressText(const QString &text);
    void PNGButton1Click();
    void PNGButton2Click();
    void PNGButton39Click();
    // "重复打印" (hint "重复打印前次内容"): prints the last job once, as its hint promises.
    void PNGButton20Click() { N3Click(); }
    void N28Click();
    void PNGButton23Click();
    void PNGButton30Click();
    void N5Click();
    void PNGButton17Click();
    void PNGButton40Click();
    void N26Click();
    void N27Click();
    void PNGButton11Click();
    void PNGButton10Click();
    void PNGButton41Click();
    void N1Click();

    // --- Template library, loading and storage ---
    // The loaded template's texts: the template XML and its settings XML (empty before a load).
    QString CurrentTemplateXml;
    QString CurrentSettingsXml;
    // The page list owns the pages; CurrentPage is the page of the loaded template (nullptr before).
    TEditpanelsList PageList;
    TEditPanels *CurrentPage = nullptr;

    // Connects the library tree's events, its drawing and the pieces of the left column the
    // layout has not made. Called once after the layout.
    void InitTemplateLibrary();

    // The library tree. Each node holds one TRPItem, freed with the node.
    static TRPItem *NodeData(QTreeWidgetItem *node);
    QTreeWidgetItem *SelectedNode() const;
    void BuildTemplateTree();
    void OpenLibraryQueries();
    void AddTreeChildren(QTreeWidgetItem *node);
    void SetNodeImages(QTreeWidgetItem *node, int kind);
    void BuildRecentList();
    void NewCategory();
    void CreateTemplate();
    void RenameNode();
    void DeleteNode();
    void MoveTemplate(int step);
    void MoveTemplateToCategory(const QString &categoryInnerId);
    void PNGButton49Click();
    void N45Click();
    void N41Click();                          // "批量压缩模板": reads, changes nothing
    void N17Click() {}                        // "超精简": nothing
    void QelvDocTreeViewClick();
    void QelvDocTreeViewDblClick();
    // Places or hides TreeEdit for the tree position under the mouse (viewport coordinates).
    void PlaceTreeEdit(const QPoint &position);
    TFireBirdQuery *LibraryCategoryQuery = nullptr;
    TFireBirdQuery *LibraryTemplateQuery = nullptr;
    // Row numbers of the two cached queries by trimmed ParaID, in query order.
    QHash<QString, QList<int>> LibraryCategoryRows;
    QHash<QString, QList<int>> LibraryTemplateRows;

    // Loading a template into the page.
    void LoadTemplate();
    // With read, the text's nodes come from its read done earlier (LoadTemplate).
    TEditPanels *BuildEditPanel(const QString &xml, TTemplateRead *read = nullptr);
    void SetExprEnabled(bool enabled);
    void RotateAllControls(bool on);
    void SelectSearchedTemplate(int recordId);
    bool UserPrintSetting = false;
    int PrintXCount = 1, PrintXWidth = 10, PrintYCount = 1, PrintYWidth = 10;
    QString ExprText;
    bool ExprEnabled = false;
    QList<QScrollArea *> RunSettingBoxes;
    // Handlers the wiring attaches; each does nothing until its own work is built.
    void DataSelectionHandler(QObject *control);
    void CellButtonClick(QObject *button);
    void RegionPicked(QObject *control);
    void RecogniseArea(QObject *control);
    void FreightButtonClick(QObject *button);
    void SetupExcelRows();
    bool ExcelRowsBound() const;
    QWidget *NewAddrBtn(QWidget *parent);
    // Parts of LoadTemplate: the settings XML applied to the page, one control's wiring, and a
    // side button right of a text field with the pictures of one of the picture buttons.
    void ApplyLoadedSettings();
    void WireControl(QWidget *control);
    QWidget *PlaceSideButton(QWidget *field, const QString &hint, const TPNGButton *pictures);

    // Storage and the designer hand-off.
    bool SaveTemplateData(const QString &text, const QString &innerId);
    bool SaveCustomData(const QString &text, const QString &innerId);
    void SaveDesignXml(const QString &xml, const QString &innerId, bool keep);
    void SaveDesignAttributes(const QString &xml, const QString &innerId);
    void AToolBarButton6Click();
    bool ReloadTemplateFlag = false;          // set when the designer has closed
    // Run by the 100 ms timer: reloads the selected template once the designer has closed.
    void ReloadAfterDesigner();

    // Import and export.
    void N6Click();
    void ImportUpdateTemplates();

    // The information label of the library column.
    QLabel *DocInfo = nullptr;
    // Hidden picture holder: the glyph of the cell buttons of zip-code and ID-card fields.
    TXImage *XImage1 = nullptr;
    // Hidden picture buttons whose pictures the side buttons beside text fields take; a click on
    // one opens the settings centre.
    TPNGButton *AddrBtnPng = nullptr, *CalcBtnPng = nullptr, *FontBtnPng = nullptr;

    // --- Print routine, history and last job ---
    // Prints, previews or records the loaded page; printerChoice 0 lets the user choose the printer,
    // 1 takes the default one. Not printed after a refusal or a failure, or with its answer lost
    // (the user was told either way).
    TPrintOutcome PrintTemplate(int printerChoice, TPrintControlDef &control);
    bool UseTemplatePrinter(PrinterDevice *printer);
    // A new printer object chosen for a print (the template's printer, the default one or the
    // user's choice); nullptr after a refusal the user was told.
    std::shared_ptr<PrinterDevice> OpenOwnPrinter(int printerChoice, bool preview, bool &templatePrinter);
    // Prints a sheet in flight as one document. Once the document ended, each page is kept: last
    // job, page picture, rows committed one page after the other, and only then is the printer's
    // notice told. When it did not, no row is written, the numbers are given back unless part of
    // the sheet may be on paper (its answer lost), the user is told (TellPrintFailure or
    // TellAnswerLost) and the result says which.
    TPrintOutcome PrintSheet(PrinterDevice *printer, TSheetInFlight &sheet);
    // Tells that a page or sheet did not print and why; inside a run over the bound rows the first
    // reason is kept for the run's one stop box instead (RunFailure).
    void TellPrintFailure(const QString &reason);
    // Tells that a sheet's answer never came, so it may or may not be on paper; inside a run the
    // text is kept for the run's stop box as TellPrintFailure keeps its reason.
    void TellAnswerLost(const QString &text);
    // How the words of a fate name each waybill of a sheet: by its number, or where it has none by its
    // first value and its print time. Made before the pages are kept.
    QStringList WaybillNames(const std::vector<TPageInFlight> &pages) const;
    // Keeps the names of the waybills the printer's last job carried, for the words if that job does
    // not print; a run notes the job as its own.
    void NoteWatchedWaybills(PrinterDevice *printer, const QStringList &waybills);
    // The user's words for fates learned together: each waybill, what became of it, and what to do.
    QString JobFateWords(const QList<TJobFate> &fates);
    // Tells the fates learned, in one box, once no print is under way (asked again a little later
    // while one is); a run takes its own itself (TakeRunJobFates).
    void TellJobFates();
    // Takes the words of the run's fates learned (having asked the print service first what became of
    // the run's jobs still watched, with `askNow`, waiting for it as for a print on `printer`); empty
    // when none. A run stops before its next page when there are any. A service that did not answer
    // within the silence bound gives its no-answer words instead, and sets `unanswered`. The printer is
    // named only when the service is asked or its words are made: its name may cost the printer list.
    QString TakeRunJobFates(bool askNow = true, const PrinterDevice *printer = nullptr, bool *unanswered = nullptr);
    // While one lives, the jobs the print routine sends are the run's own (TakeRunJobFates).
    class TRunJobs {
    public:
        explicit TRunJobs(TFrmMain &main) : FMain(main) { ++FMain.RunsWatchingJobs; }
        ~TRunJobs()
        {
            if (--FMain.RunsWatchingJobs == 0)
                FMain.RunJobWatches.clear();
        }
        TRunJobs(const TRunJobs &) = delete;
        TRunJobs &operator=(const TRunJobs &) = delete;

    private:
        TFrmMain &FMain;
    };
    // Keeps the reason a page of a run over the bound rows did not print for the run's one stop box,
    // in place of a box of its own, for the guard's lifetime; the only way a run sets where
    // TellPrintFailure keeps its reason.
    class TRunFailureHeld {
    public:
        explicit TRunFailureHeld(TFrmMain &main) : FMain(main), FSaved(std::exchange(main.RunFailure, &Reason)) {}
        ~TRunFailureHeld() { FMain.RunFailure = FSaved; }
        TRunFailureHeld(const TRunFailureHeld &) = delete;
        TRunFailureHeld &operator=(const TRunFailureHeld &) = delete;

        QString Reason;

    private:
        TFrmMain &FMain;
        QString *FSaved;
    };
    // False when the page's waybill row was not written.
    bool KeepPrintedPage(TPageInFlight &page);
    void GiveBackNumbers(TPageInFlight &page);
    void KeepNumbers(TPageInFlight &page);
    // Lets the run's printer object go once the outermost print run has ended.
    void ReleaseRunPrinter();
    // History writers.
    TStoredValueTexts CollectStoredValues();
    // Without commit, the row waits in the main transaction for a later commit.
    bool SaveExtLetter(const QString &title, const QStringList &columnsA, const QStringList &columnsB,
                       const QVariantList &valuesA, const QVariantList &valuesB, int linkId, int kind,
                       const QByteArray &pageRecord, bool preview, bool commit = true);
    // The same with the history text given by `printData` (kind 1; empty for the other kinds), asked
    // for inside the row's savepoint so that its failure undoes the row.
    bool SaveExtLetterText(const QString &title, const QStringList &columnsA, const QStringList &columnsB,
                           const QVariantList &valuesA, const QVariantList &valuesB, int linkId, int kind,
                           const std::function<QString()> &printData, bool preview, bool commit = true);
    // A print's recipient, waybill and sender rows, as the print routine writes them, with one
    // commit; a recipient or sender row that fails is left out alone. True only when the waybill
    // row and its history row were committed.
    bool WriteRecordRows(TPrintRecordRows &rows);
    // Continuous printing opens a print run. Each page of it is settled before the next one starts:
    // its numbers stored, its print ended, its rows written and committed, so a kill loses at most
    // the page in flight. Only its history text is made on a pool thread while it prints. The last
    // job is written once, with the run's last page, when the run ends.
    void BeginPrintRun();
    void EndPrintRun();
    bool ExtLetterIsNew(const QString &key, int kind);
    bool PrintDataCached(const QString &md5);
    void SavePrintDataCache(const QString &md5, const QString &pictureText);
    // The last job and the offsets panel (the print command "打印" PNGButton1Click, the repeat
    // command N28Click and the two offset handlers are declared with the commands above).
    void ReprintLastJob(int count);
    void N3Click();                                 // print the last job once
    void cySpeedButton7Click();
    void OffSetPtn_BottomClick();
    void OffSetPtn_TopClick();
    void OffSetPtn_RightClick();
    void OffSetPtn_LeftClick();
    // Page and paper commands.
    void cySpeedButton10Click();                    // paper-feed size
    void cySpeedButton15Click();                    // print range
    void cySpeedButton4Click();                     // tile layout
    void N47Click();                                // printer form of the template's size
    void cySpeedButton13Click();                    // control gauge
    // Tile layout of the loaded template (continuous printing).
    // Notes of the print routine go to the memo XMemo1 (and the log).
    void AddPrintNote(const QString &line);
    // Tells the user where a print to the PDF stand-in went: the status bar and a desktop alert.
    void ShowPdfJob(const QString &fileName);
    // Tells the user on the status bar that the printer has no paper of the job's size (millimetres),
    // so the job printed on the printer's own paper.
    void ShowPaperNotTaken(const PrinterDevice *printer, QSizeF paperMm);
    // Connects the offsets row and the library menu to the commands above.
    void ConnectPrintCommands();

    // --- Widgets shared by the groups above ---
    QTreeWidget *QelvDocTreeView = nullptr;   // the template library in the left column
    QScrollArea *XScrollBox1 = nullptr;       // holds the page of the loaded template
    // Tool panel (never shown: its buttons appear where the ribbon takes them) and quick panel.
    TXPanel *ToolsPanel = nullptr;
    TXPanel *QuickPanel = nullptr;
    TSpeedButton *SpeedButton7 = nullptr;      // "+新建纸张": the control gauge
    TPNGButton *PNGButton1 = nullptr, *PNGButton2 = nullptr, *PNGButton3 = nullptr, *PNGButton4 = nullptr,
               *PNGButton5 = nullptr, *PNGButton10 = nullptr, *PNGButton11 = nullptr, *PNGButton17 = nullptr,
               *PNGButton20 = nullptr, *PNGButton23 = nullptr, *PNGButton27 = nullptr, *PNGButton28 = nullptr,
               *PNGButton29 = nullptr, *PNGButton30 = nullptr, *PNGButton33 = nullptr, *PNGButton34 = nullptr,
               *PNGButton35 = nullptr, *PNGButton36 = nullptr, *PNGButton37 = nullptr, *PNGButton38 = nullptr,
               *PNGButton39 = nullptr, *PNGButton40 = nullptr, *PNGButton41 = nullptr, *PNGButton43 = nullptr,
               *ExcelSetButton = nullptr;
    // Left column.
    TXPanel *LeftPanel = nullptr;
    QToolBox *NavigationPane = nullptr;
    TXPageControl *JvPageControl2 = nullptr;   // "模板列表" and "最近使用的模板"
    QScrollArea *histroyScroll = nullptr;
    TXSpeedButton *XSpeedButton2 = nullptr;
    TcySpeedButton *NewDirBtn = nullptr, *RenameBtn = nullptr, *NewDocBtn = nullptr, *DelDocBtn = nullptr;
    TcySpeedButton *TreeEdit = nullptr;
    TXPanel *SearchPanel = nullptr;
    THintEdit *SearchEdit = nullptr;
    TcySpeedButton *BtnDocSearch = nullptr;
    TXBevel *XBevel4 = nullptr;
    TXPanel *XPanel9 = nullptr;                // the column's bottom panel with the links
    TMylinkEx *MylinkEx1 = nullptr, *MylinkEx2 = nullptr, *MylinkEx3 = nullptr;
    TMylinkEx *WebLink_BarCode = nullptr, *WebLink_3 = nullptr;
    TXImage *XImage3 = nullptr, *XImage5 = nullptr, *XImage6 = nullptr, *Web_imageQQ = nullptr, *AviImage = nullptr;
    TcySpeedButton *NavHistoryButton = nullptr, *NavStatementButton = nullptr;   // page "查询统计"
    QScrollArea *VideoScroll = nullptr;
    QWidget *VideoPanel = nullptr;
    QList<QWidget *> TutorialWidgets;
    TXMemo *XMemo1 = nullptr;
    QMenu *ItemOpt = nullptr;
    QAction *N43 = nullptr, *N42 = nullptr, *N46 = nullptr, *N45 = nullptr, *N47 = nullptr, *N50 = nullptr;
    QMenu *N49 = nullptr;
    QAction *N1 = nullptr;                     // "关于 " + caption on the ribbon's help menu
    // Run-parameter pages.
    TXPageControl *JvPageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr;
    QToolBox *NavigatorBar = nullptr;
    // Main area: the Excel panel.
    TXPanel *DbPanel = nullptr;
    QLabel *DbPanelCaption = nullptr;          // "未打开Excel" while no rows are open
    QTableView *DBGrid1 = nullptr;
    TWenkDbGrid *WenkDbGrid1 = nullptr;        // made with the Excel grid, never shown
    QLabel *LbRecordCount = nullptr;
    THintEdit *EdExcelFind = nullptr;
    TcySpeedButton *BitBtn1 = nullptr, *ReplaceExcelBtn = nullptr;
    TcySpeedButton *cySpeedButton1 = nullptr, *cySpeedButton2 = nullptr, *cySpeedButton9 = nullptr;
    TXCheckBox *AutoPrint = nullptr, *NextRecordCheck = nullptr;
    // The run panel with the offsets row.
    TXPanel *RunPanel = nullptr;
    TXPanel *XPanel4 = nullptr;
    QLabel *Label3 = nullptr, *Label4 = nullptr;   // "打印偏移左右", "打印偏移上下"
    TIntEdit *XEdit3 = nullptr, *XEdit4 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;   // unit labels
    TXRadioButton *OffSetRd1 = nullptr, *OffSetRd2 = nullptr;
    TcySpeedButton *OffSetPtn_Left = nullptr, *OffSetPtn_Right = nullptr, *OffSetPtn_Top = nullptr,
                   *OffSetPtn_Bottom = nullptr;
    TcySpeedButton *cySpeedButton3 = nullptr, *cySpeedButton4 = nullptr, *cySpeedButton7 = nullptr,
                   *cySpeedButton10 = nullptr;
    TcySpeedButton *FontBtn = nullptr, *cySpeedButton5 = nullptr;
    TXCheckBox *CbAddrparser = nullptr, *CbRoatePrint = nullptr;
    int OffsetsRowX = 5;                       // next free x of the offsets row
    // Shop-address panel.
    TXPanel *TaddrPanel = nullptr;
    TXMemo *AddMemo = nullptr;
    TcySpeedButton *cyAdvButton1 = nullptr, *cyAdvButton2 = nullptr;
    // Price panel.
    TXPanel *PricePanel = nullptr, *XPanel16 = nullptr;
    QScrollArea *PriceScrollBox = nullptr;
    // Status bar.
    TXStatusBar *XStatusBar2 = nullptr;
    QLabel *HintLabel = nullptr;
    TXSpeedButton *XSpeedButton1 = nullptr;
    TXLabel *Lbl2 = nullptr;
    QProgressBar *PageProgressBar = nullptr;   // the control gauge, hidden until the command runs
    // Timers.
    QTimer *Timer1 = nullptr, *Timer2 = nullptr, *T3 = nullptr, *TcpTimer = nullptr;

    // --- Excel rows ---
    // The rows of the page's external source, the grid over them and the panel's commands.
    TExcelDbGrid *ExcelGrid = nullptr;          // made over DataSource1 when rows first come
    TDataSetModel *DataSource1 = nullptr;
    TXComboBox *XComboBox1 = nullptr;           // the search field
    QLabel *ExcelImage = nullptr;               // its hint names the bound file
    TWenkMemoryDataSet *ExcelTabel2 = nullptr;  // the rows dataset, replaced by each open
    std::shared_ptr<TWenkMemoryDataSet> ExcelRowsOwner;   // owns ExcelTabel2
    QString ExcelBoundFile;                     // the file, or the connection string of kind 1
    std::shared_ptr<TAdoConnection> ExcelConn;
    std::shared_ptr<TAdoQuery> AdoTabel;
    // Tests observe members that other work fills (SaveTemplateData, RotateAllControls,
    // ParseAddressText) through this hook: the member's name and its argument.
    std::function<void(const QString &member, const QVariant &argument)> ExcelRowsHook;
    // Makes the Excel grid (once) when the panel first gets rows; the panel's commands are bound
    // at start-up, the grid itself is not needed until then.
    void SetUpExcelGrid();
    void ConnectExcelCommands();
    bool ExcelCommandsConnected = false;
    void OpenBoundData();
    void ExcelTabel2AfterOpen(TDataSet *dataSet);
    void ExcelTabel2AfterScroll(TDataSet *dataSet);
    void ExcelTabel2AfterClose(TDataSet *dataSet);
    void SelectAllRows();
    bool RowCheckState(TExcelDbGrid *grid, int row);
    bool FindRow();
    void ExcelFindClick();
    void ReplaceExcelBtnClick();
    void CbAddrparserClick();
    void CbRoatePrintClick();
    void EdExcelFindChange();
    void EdExcelFindKeyDown();
    void ToggleRowPrintFlag();
    // The print-selection field of the rows ("BoPrint", or the name in double quotes); nullptr when none.
    TField *RowPrintField() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLeftColumn();
    void BuildMainArea();
    void BuildStatusBar();
    void PlaceOffsetsRow();
    void LayOutLeftColumn();
    void DetermineExcelProviderType();
    void OpenDatabaseStep(const QString &fileName, bool mainDatabase);
    void PlaceTableButtons(const QList<QWidget *> &buttons);
    QWidget *MakeTutorialLink(int index, int base, const QString &path, bool video);
    void FillTutorials(const QString &folder, const QString &mask, int base, bool video);
    void ConnectWebLinks();
    bool WebImageClicked(QObject *watched);
    int VideoCount = 0;
    std::unique_ptr<QLockFile> InstanceLock;
    int PrintRunDepth = 0;
    std::unique_ptr<TLastJob> PendingLastJob;
    // A print run prints on one printer object, chosen with the run's first page; released when
    // the run ends.
    std::shared_ptr<PrinterDevice> RunPrinter;
    bool RunTemplatePrinter = false;
    // While a run over the bound rows prints (TRunFailureHeld): where TellPrintFailure keeps its reason.
    QString *RunFailure = nullptr;
    // Prints of the print routine under way: a job's fate is not told in the middle of one.
    int PrintsUnderway = 0;
    // The waybill numbers of the jobs watched (JobWatch), by watch; an entry for a waybill whose page
    // carries no number is empty.
    QMap<quint64, QStringList> WatchedWaybills;
    bool JobFateRetryArmed = false;
    // The watches of the jobs of the run under way (TRunJobs).
    QList<quint64> RunJobWatches;
    int RunsWatchingJobs = 0;

public:
    // --- Reference tables ---
    void PNGButton33Click();
    void PNGButton34Click();
    void PNGButton35Click();
    void PNGButton36Click();
    void PNGButton37Click();
    void PNGButton38Click();
    void PNGButton43Click();
    void PNGButton50Click();

    // --- Address recognition and data-entry pickers ---
    // Pop-up columns of the drop-downs: dictionary entries, stored recipients, stored senders.
    void DictBindDbGridShowColumns(class TWenkSqlDbCombobox *sender, struct TDbGridColumn &column, int &width,
                                   QString &caption);
    void LetterDbGridShowColumns(TWenkSqlDbCombobox *sender, TDbGridColumn &column, int &width, QString &caption);
    void LetterDbGridShowColumns2(TWenkSqlDbCombobox *sender, TDbGridColumn &column, int &width, QString &caption);
    // A stored recipient (sender) picked in a drop-down fills the page's recipient (sender) fields.
    void RecipientPicked(QObject *control);
    void SenderPicked(QObject *control);
    void EditStoredRecipients(TWenkSqlDbCombobox *sender, class TDataSet *dataSet);
    void EditStoredSenders(TWenkSqlDbCombobox *sender, TDataSet *dataSet);
    // The side button of a text field: its dictionary entry's default text, or the field's font.
    void AddrBtnClick(QWidget *button);
    // Gives the side button's field the font (alignment 1 left, 2 centre, 3 right) and stores it in
    // the template, starting from the template as it stands now.
    void SaveFieldFont(QWidget *button, const QString &fontName, int fontSize, int alignment, bool bold);

    // --- Formulas, row merging and the shipping list ---
    // Replaces the rows dataset by its merged copy under the template's merge options.
    void MergeExcelRows();
    // Gives the change events of the page's numeric fields the formula evaluation.
    void InstallFormulaHandlers();
    // Runs every statement of the formula text in order; not re-entered while it runs.
    void EvaluateFormulas();
    bool EvaluatingFormulas = false;
    bool FormulaWarningShown = false;        // the refused-statement warning, once per load

    // --- Preview, continuous, batch and repeat printing, freight ---
    void PNGButton42Click();                        // "Excel批量录单"
    void RepeatPrint();                             // "快速连续开单销售打印"
    void cySpeedButton1Click();                     // "全部选择(+)"
    void cySpeedButton2Click();                     // "全部取消(-)"
    void cySpeedButton9Click();                     // "合并重复的收件人"
    // Connects the row commands of the Excel panel.
    void ConnectRowCommands();
    // The current row of the bound rows is not to be printed (its print-selection value is 0).
    bool RowSkipped() const;
    // Price-list picker beside the total field, then the freight of the picked price row.
    void PickPriceAndCalculate();
    void CalculateFreight(qint64 priceId);
    // Links the selected template to a courier's price classes.
    void OnSetUpBtnPriceClick();

    // --- Window, panel and help commands ---
    // Windows of other parts, each created, shown modally and freed.
    void N13Click();
    void PNGButton12Click();
    void PNGButton13Click();
    void PNGButton15Click();
    void PNGButton16Click();
    void PNGButton19Click();
    void PNGButton8Click();
    void PNGButton9Click();
    // Forwarders to commands of the library, the start-up and address recognition.
    void PNGButton26Click();
    void NewDirBtnClick();
    void NewDocBtnClick();
    void N29Click();
    void N30Click();
    void N31Click();
    void N32Click();
    void N42Click();
    void N43Click();
    // Commands bound to a control that do nothing.
    void PNGButton14Click() {}
    void PNGButton21Click() {}
    void PNGButton22Click() {}
    void TestBtnClick() {}
    void N46Click() {}
    void PNGButton44Click() {}
    void PNGButton45Click() {}
    void PNGButton46Click() {}
    void PNGButton47Click() {}
    void PNGButton48Click() {}
    void PNGButton51Click() {}
    // Help, the maker's page and the printers page, through the launcher.
    void N10Click();
    void N12Click();
    // Batch font: the designer launch in batch-font mode, refused while a run is going on.
    void FontBtnClick();
    // Panels of the main area and their Config.ini switches.
    void cySpeedButton5Click();
    void cySpeedButton11Click();
    void cySpeedButton8Click();
    void cySpeedButton12Click();
    void PriceBtnMinClick();
    void cySpeedButton14Click();
    // View styles; nothing while the ribbon shows.
    void N15Click();
    void N16Click();
    // Exit, backup and restore end the program at once (no close query).
    void N7Click();
    // The history chooser: pictures, waybill rows, or the stored senders or recipients to delete.
    void PNGButton6Click();
    // Tells the application to end, without the close query.
    void ExitApplication();
    // Set when a command has told the application to end.
    bool ExitRequested = false;
    // The price panel's buttons and the connections of the commands above; run once by the constructor.
    void ConnectWindowCommands();
    TcySpeedButton *cySpeedButton8 = nullptr, *cySpeedButton12 = nullptr, *PriceBtnMin = nullptr,
                   *cySpeedButton14 = nullptr;

};

// The program block around the main window: counts the start in update.ini and opens the
// product page on the first two starts.
// A web page with a query appended to its address; a local page (the help file standing in for a
// missing [WebLinks] address) as its file URL, without the query.
QString PageWithQuery(const QString &address, const QString &query);
void CountProgramLaunch();
// Loads the area file when it ships; otherwise tells the user which file is missing.
void LoadAreaFileStep(TFrmMain &window);
