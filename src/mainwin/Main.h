#pragma once
#include "EditPanels.h"
#include "MainSettings.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFireBirdQuery;
struct TRPItem;

// The main window of QelvLetter. Its members are grouped by the work they do; each group's
// definitions live in a source file of their own.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // --- Start-up, layout, shutdown, timers and desktop integration ---
    TMainSettings Settings;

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
    // Template nodes in the order they were added, and their trimmed titles.
    QList<QTreeWidgetItem *> TemplateNodeList;
    QStringList TemplateTitleList;
    TFireBirdQuery *LibraryCategoryQuery = nullptr;
    TFireBirdQuery *LibraryTemplateQuery = nullptr;
    QTreeWidgetItem *TreeEditNode = nullptr;  // the node under the mouse that TreeEdit opens

    // Loading a template into the page.
    void LoadTemplate();
    TEditPanels *BuildEditPanel(const QString &xml);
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
    void InstallExprHandlers();
    void SetupExcelRows();
    bool ExcelRowsBound() const;
    QWidget *NewAddrBtn(QWidget *parent);
    // Parts of LoadTemplate: the settings XML applied to the page, one control's wiring, and a
    // side button right of a text field.
    void ApplyLoadedSettings();
    void WireControl(QWidget *control);
    QWidget *PlaceSideButton(QWidget *field, const QString &hint);

    // Storage and the designer hand-off.
    bool SaveTemplateData(const QString &text, const QString &innerId);
    bool SaveCustomData(const QString &text, const QString &innerId);
    void SaveDesignXml(const QString &xml, const QString &innerId, bool keep);
    void SaveDesignAttributes(const QString &xml, const QString &innerId);
    void AToolBarButton6Click();
    bool BatchFontMode = false;               // set by the default-font command around the launch
    bool ReloadTemplateFlag = false;          // the 100 ms timer reloads the template when set

    // Import and export.
    void N6Click();
    void ImportUpdateTemplates();

    // Widgets of the window the library and the loader work with. The layout makes them; the
    // library makes any it finds missing.
    QToolButton *TreeEdit = nullptr;          // "修改"
    QScrollArea *histroyScroll = nullptr;     // the recently used list
    QLabel *DocInfo = nullptr;
    QLineEdit *XEdit3 = nullptr;              // left print offset
    QLineEdit *XEdit4 = nullptr;              // top print offset
    QRadioButton *OffSetRd1 = nullptr;        // pixels
    QRadioButton *OffSetRd2 = nullptr;        // millimetres
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QWidget *NavigatorBar = nullptr;          // the run-setting bar
    QTabWidget *JvPageControl1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *DbPanel = nullptr;
    QWidget *RunPanel = nullptr;
    QPlainTextEdit *XMemo1 = nullptr;
    QCheckBox *CbAddrparser = nullptr;
    QWidget *ReplaceExcelBtn = nullptr;
    QWidget *cySpeedButton9 = nullptr;        // the merge button

    // --- Print routine, history and last job ---

    // --- Widgets shared by the groups above ---
    QTreeWidget *QelvDocTreeView = nullptr;   // the template library in the left column
    QScrollArea *XScrollBox1 = nullptr;       // holds the page of the loaded template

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
};
