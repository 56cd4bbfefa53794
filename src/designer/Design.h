#pragma once
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class IQELVDataBind;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QBoxLayout;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeView;
class QWidget;
class IQELVElment;
class IQELVDesign;
class TEditPanels;
class TJvDesignScrollBox;
class TJvValidateEdit;
class TPNGButton;
class TQELVPInspector;
class TStringList;
struct TInspectorItem;

// A save callback of the opener: the XML text, the page's DBID and a keep flag (always false here).
using TDesignSaveEvent = std::function<void(const QString &xml, const QString &dbid, bool keep)>;

// One designer at a time: the page it edits, the control it last selected (nullptr when none) and
// the opener's loading flag (set while the main window prepares the designer).
extern TEditPanels *CurrentDesignPage;
extern IQELVElment *SelectedElement;
extern bool DesignerLoading;
// The palette's waiting class; the one string the design surface's add request takes.
QString &PendingAddClass();

// The template designer: edits one template's controls over its background picture and hands the
// template XML and the settings XML back through two callbacks.
class TFrmDesign : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDesign(QWidget *owner = nullptr);
    ~TFrmDesign() override;

    // ---- Filled by the opener before the window is shown; read by BuildSettingsXml.
    TJvValidateEdit *XEdit1 = nullptr;         // real width, mm
    TJvValidateEdit *XEdit2 = nullptr;         // real height, mm
    TJvValidateEdit *XEdit3 = nullptr;         // horizontal print offset
    TJvValidateEdit *XEdit4 = nullptr;         // vertical print offset
    QRadioButton *OffSetRd1 = nullptr;         // offsets in pixels
    QRadioButton *OffSetRd2 = nullptr;         // offsets in millimetres
    QComboBox *CB_ModelTypeList = nullptr;     // document type; holds no items
    bool BoUserPrintSetting = false;
    qint32 PrintXCount = 1;
    qint32 PrintXWidth = 10;
    qint32 PrintYCount = 1;
    qint32 PrintYWidth = 10;
    QString ExprStr;                           // plain formula text
    bool BoExprStr = false;
    QString Combine_CB_1, Combine_CB_2;
    QString Combine_CA_1, Combine_CA_2, Combine_CA_3, Combine_CA_4, Combine_CA_5;
    QString Combine_sEdit_1, Combine_sEdit_2, Combine_sEdit_3;
    QString Combine_CB_Use2, Combine_CB_Use3;
    double PrintPaperWidth = 0;                // 0: the real width serves
    double PrintPaperHeight = 0;               // 0: the real height serves
    QString SavedTemplateXml;
    QString SavedSettingsXml;
    TDesignSaveEvent OnSaveTemplateXml;
    TDesignSaveEvent OnSaveSettingsXml;
    QPointer<QWidget> SelectedControl;

    // ---- Opening, saving, closing.
    // Builds the page from the template XML; nullptr for a blank text or one without a page element.
    // Raises EXmlError for an ill-formed text.
    TEditPanels *LoadDesign(const QString &xml);
    // Builds both texts and hands them to the callbacks; a failure shows its message and calls none.
    void SaveDesign();
    void SetUseExpr(bool flag) { BoExprStr = flag; }
    void MarkCurrentPage();
    // In batch-font mode: shows the window without waiting, asks one font for the whole template,
    // saves and closes. Otherwise does nothing.
    void RunBatchFont();
    // Refills Cb_ControlList with the captions of the visible designed controls.
    void RefreshControlList();
    // The settings document: qelv.xml of the program folder with the 29 keys and the binding keys.
    // Raises EXmlError when qelv.xml cannot be read.
    QString BuildSettingsXml() const;
    // Refills the data-binding lists: dictionary categories, external sources, product serials.
    void FillBindSources();

    // ---- Palette.
    void LayoutPalette();
    void LoadGoodsCaptions();
    void GetAddClass(QObject *sender, QString &className);
    void RefuseDeleteKey(QObject *sender);
    int PaletteColumns() const { return FPaletteColumns; }

    // ---- Selection and pages.
    void SelectionChanged(QObject *sender);
    // Every pane that shows the tools' target reads it again (the property grid, the font tools, the
    // extension page, the grips, the status bar); one that is gone leaves them empty. Runs after each
    // change made through the surface, the grid, a tool, a page or a batch command.
    void RefreshPanes();
    void PickControlFromList(const QString &caption);
    void LoadGoodsNameCaptions();
    void RenameGoodsOption(int tag);
    void FillStoreOptions();
    void SetStoreFlagFromOption(int tag);
    void ApplyBarcodePage();
    void ApplyLinePage();
    void ApplyShapePage();
    void PaintFontColorGlyph(unsigned color);
    void PaintBackColorGlyph(unsigned color);
    // A panel of the status bar (0 and 1).
    QLabel *StatusPanel(int index) const;
    // The help text of the property shown below the grid.
    void ShowPropertyHelp(const QString &propertyName);

    // ---- Widgets the other parts and the tests reach.
    TJvDesignScrollBox *DesignScrollBox = nullptr;
    TQELVPInspector *Inspector1 = nullptr;
    QLabel *PropertyHelpLbl = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QComboBox *Cb_ControlList = nullptr;
    QComboBox *FontComboBox = nullptr;
    QComboBox *FontSizeCombobox = nullptr;
    QToolButton *ToolButton13 = nullptr;        // "保存模板"
    QToolButton *DelBtn = nullptr;
    QToolButton *FontBoldBtn = nullptr, *FontItalicBtn = nullptr, *FontUnderLineBtn = nullptr,
                *FontStrikeOutBtn = nullptr, *FontColorBtn = nullptr, *BkColorBtn = nullptr;
    QToolButton *TextStyleBtn1 = nullptr, *TextStyleBtn2 = nullptr, *TextStyleBtn3 = nullptr;
    QToolButton *TextStyleExBtn1 = nullptr, *TextStyleExBtn2 = nullptr, *TextStyleExBtn3 = nullptr,
                *TextStyleExBtn4 = nullptr;
    QScrollArea *XScrollBox10 = nullptr;        // the palette box
    QList<TPNGButton *> PaletteButtons;         // in layout order
    QWidget *Extpanel = nullptr;
    QTabWidget *ExtDesignedPage = nullptr;
    QGroupBox *GroupBox1 = nullptr;             // data binding
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr,
                 *RadioButton4 = nullptr;
    QLineEdit *EdBindId = nullptr;
    QComboBox *Cb_DictDir = nullptr, *DbConnCombobox = nullptr, *DbTableCombobox = nullptr,
              *CBFieldCombobox = nullptr, *SerialCombobox = nullptr;
    // Barcode page.
    QList<QRadioButton *> Rg_1DBarCode;
    QCheckBox *BarcodeChecksumCb = nullptr, *BarcodeNoTextCb = nullptr, *BarcodeAllDataCb = nullptr,
              *BarcodePartDataCb = nullptr;
    QSpinBox *BarcodeFromEdit = nullptr, *BarcodeToEdit = nullptr;
    // Line and shape pages.
    QList<QRadioButton *> RG_Line1, Rg_Shape1, Rg_Shape2;
    QList<QToolButton *> LinePenButtons, ShapePenButtons;
    QSpinBox *LineWidthEdit = nullptr, *ShapeWidthEdit = nullptr;
    QPushButton *LineColorPanel = nullptr, *ShapeColorPanel = nullptr;
    // Picture library.
    QListView *ImageThumbnails = nullptr;
    QTreeView *ImageFolders = nullptr;
    QFileSystemModel *ImageFileModel = nullptr;
    QFileSystemModel *ImageFolderModel = nullptr;
    QPushButton *OpenImageFolderBtn = nullptr;
    // Data-saving options: the option of each row of the store table, "无" and the goods page.
    QList<QRadioButton *> StoreOptions;
    QRadioButton *LetterAddrNone = nullptr;
    QList<QPushButton *> GoodsRenameButtons;
    QList<QRadioButton *> GoodsOptions;         // the hidden goods tab, in its table order

    // The page holding a tab's panel: "条码", "直线", "多边型", "图片库", "快递单数据保存选项" ...
    QWidget *ExtPage(const QString &tabCaption) const;
    // The panel inside that tab (what ShowExtPage takes).
    QWidget *ExtPanelOf(const QString &tabCaption) const;
    // The caption of the tab shown on the extension panel; empty when the panel is hidden.
    QString VisibleExtPage() const;

    // ---- Formatting, batch operations and background.
    // Batch-font mode, one flag for the process: set by the main window's batch-font command around a
    // designer launch, in which RunBatchFont applies one font to the whole template, saves and closes.
    static bool BatchFontMode;

    // Formatting tools. Each acts on SelectedElement through one design interface and does nothing
    // when no control is selected or its design object does not answer that interface.
    void FontComboBoxChange(const QString &name);
    void FontSizeComboboxChange(const QString &text);
    void FontBoldBtnClick();
    void FontItalicBtnClick();
    void FontUnderLineBtnClick();
    void FontStrikeOutBtnClick();
    void FontColorBtnClick();
    void BkColorBtnClick();
    void TextStyleBtnClick(int style);          // 1 left, 2 centred, 3 right
    void TextStyleExBtnClick(int rotation);     // 0, 900, 1800 or 2700
    // "保存组件大小及位置" and the five buttons that apply the saved values.
    void cPosBtn1Click();
    void cPosBtnClick(QToolButton *button);
    // "删除组件": hides the control unless the enabled formula names it.
    void DelBtnClick();
    QToolButton *cPosBtn1 = nullptr, *cPosBtn2 = nullptr, *cPosBtn3 = nullptr, *cPosBtn4 = nullptr,
                *cPosBtn5 = nullptr, *cPosBtn6 = nullptr;
    int SavedLeft = 0, SavedTop = 0, SavedWidth = 0, SavedHeight = 0;

    // The menu "&O操作"; its actions carry the item names (N3, N19 ...) as object names. The
    // formula items join it too.
    QMenu *OperateMenu = nullptr;
    void AlignRowClick();                       // N3, N19
    void AlignColumnClick();                    // N4, N20
    void GoodsLineClick();                      // N5, N6, N28, N29
    void ClearReadOnlyClick();                  // N7
    void HideRightButtonClick();                // N22
    void BatchFontClick();                      // N9
    void BatchNumberClick();                    // N10
    void MoveAllClick(bool horizontal);         // N13, N14
    void AlignVerticalLinesClick();             // N25
    void AlignHorizontalLinesClick();           // N26
    void AlignLeftWidthByStoreFlagClick();      // N16

    // Background picture and page size.
    QToolButton *BKImgBtn = nullptr;            // "更换背景图片 "
    QToolButton *XSpeedButton1 = nullptr;       // "√", hidden, without effect
    QToolButton *XSpeedButton2 = nullptr;       // "缩小模版大小8%"
    void BKImgBtnClick();
    void XSpeedButton1Click() {}
    void XSpeedButton2Click();

private:
    void BuildFormatTools(QWidget *host, QBoxLayout *first, QBoxLayout *second);
    void BuildOperateMenu(QMenuBar *menu);
    // The model of the batch commands: the selected control; with `answers`, only when it passes
    // that check. nullptr, after the message, when there is none or it does not pass.
    QWidget *BatchModel(bool (*answers)(QWidget *) = nullptr);
    void ShowNotSupported();
public:

    // ---- Data binding and formulas.
    // Lays the binding group out for a kind (0 entry, 1 category, 2 external source, 3 serial list,
    // 4 only the serial radio) with the radios' events detached.
    void ShowBindPanel(int kind);
    // Writes the checked radio's binding into the selected control.
    void ApplyBinding();
    // Opens a source (kind 0 Excel, 1 connection string, 2 CSV) and fills the table and field
    // lists; index is the source's place in the lists (-1 when not listed).
    void OpenBindSource(const QString &connection, int kind, int index, const QString &wantedTable);
    void DbConnComboboxChange();
    void DbTableComboboxChange();
    void XBitBtn2Click();           // 选择数据
    void BitBtn2Click();            // 取消绑定
    void BitBtn3Click();            // 批量取消绑定
    void BitBtn1Click();            // 查看说明
    void ToolButton7Click();        // 设置字典数据
    void ToolButton8Click();        // 设置外部Excel数据
    // Window message 2013: queues the external-source window.
    void PostDataBindsMessage();
    void OpenDataBindsWindow();
    // The formula window, modal (N2) and non-modal (N17); the open one, when any.
    void N2Click();
    void N17Click();
    QWidget *ExprWindow() const;
    // Selects the control whose ID the text is (";" and blanks around it ignored).
    void PickExprControl(const QString &text);
    void ToolButton31Click();       // 公式 A=
    void ToolButton32Click();       // B *
    void ToolButton33Click();       // C
    void XButton2Click();           // 复制公式
    void XButton1Click();           // 清除公式

    QStringList DictDirIds;                     // parallel to Cb_DictDir
    QStringList BindSourceIds, BindSourceValues; // parallel to DbConnCombobox from its entry 1
    QList<int> BindSourceTypes;
    QList<QPointer<QWidget>> SerialControls;    // parallel to SerialCombobox
    int ExcelProviderType = 1;                  // set by the opener
    QLabel *DbConnLabel = nullptr, *DbTableLabel = nullptr, *CBFieldLabel = nullptr;
    QPushButton *XBitBtn2 = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;
    QToolButton *ToolButton7 = nullptr, *ToolButton8 = nullptr, *ToolButton16 = nullptr;
    QToolButton *ToolButton12 = nullptr;        // 公式 (hidden)
    QAction *N2 = nullptr, *N17 = nullptr;
    QWidget *JvToolBar5 = nullptr;
    QToolButton *ToolButton31 = nullptr, *ToolButton32 = nullptr, *ToolButton33 = nullptr;
    QLineEdit *CurrExprEdit = nullptr;
    QPushButton *XButton1 = nullptr, *XButton2 = nullptr;
    QCheckBox *XCheckBox1 = nullptr;
private:
    void BuildBindTools(QWidget *toolHost);
    void BuildExprTools(QWidget *toolHost);
    void FillBindSelection(IQELVDataBind *bind, int type);
    void SelectBoundControl(QWidget *control);
    // Hands an open formula window's text back and frees it.
    void FreeExprWindow();
    void ExprHandBack(const QString &text, bool enabled);
    QString FLastOpenedSource;
    QString FExprA, FExprB, FExprC;
    QStringList FExprSum;
    QPointer<QDialog> FExprWindow;
    bool FBindEventsOff = false;
public:

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void BuildWindow();
    void BuildToolBars(QWidget *host);
    void BuildLeftTabs(QWidget *host);
    void BuildExtPanel();
    void BuildBarcodePage(QWidget *page);
    void BuildLinePage(QWidget *page);
    void BuildShapePage(QWidget *page);
    void BuildPictureLibraryPage(QWidget *page);
    void BuildStorePage(QWidget *page);
    void BuildGoodsPage(QWidget *page);
    void BuildBindGroup(QWidget *host);
    void FillBindGroup(IQELVDesign *design);
    void HideExtPages();
    void ShowExtPage(QWidget *page);
    void FitExtPanelWidth(QScrollArea *shown);
    void FillBarcodePage();
    void FillLinePage();
    void FillShapePage();
    void Inspector1AfterItemCreate(TInspectorItem &item);
    void ClearSelectionState();
    // The panes of a selection as they are with no control: empty grid, no page, no binding.
    void ClearSelectionPanes();
    void RefreshTimerTick();
    // Asks before closing when a text differs from the one last loaded or saved; true to close.
    bool QueryClose();
    void ApplyFontTools(IQELVDesign *design);
    // The font and size boxes show nothing while no text control is the tools' target.
    void ClearFontBoxes();

    bool FillingPage = false;
    bool FRefreshingPanes = false;
    bool FClosed = false;
    int FPaletteColumns = 1;
    QTimer *FRefreshTimer = nullptr;
    std::unique_ptr<TStringList> FPageStrings;
    std::unique_ptr<TStringList> FPageStrings2;
};
