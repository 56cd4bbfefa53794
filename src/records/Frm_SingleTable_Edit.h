#pragma once
#include "AppGlobals.h"
#include "FireBirdDb.h"
#include "StringList.h"

#include <QColor>
#include <QDialog>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QScrollArea;
class QSplitter;
class TFireBirdQuery;
class TWenkDataSet;
class TWenkDbGrid;
class TWenkSqlDbCombobox;
class TWenkSqlDbSearch;
class TXButton;
class TXLabel;
class TXPopupMenu;
struct TDbGridColumn;

struct TDbEditInfo;
// Returns true when the column's value is valid; may raise std::runtime_error whose text becomes
// the column's ErrorText.
using TDbEditValidate = std::function<bool(TDbEditInfo &info)>;

// One column of the single-table editor.
struct TDbEditInfo {
    QString FieldName;
    QString Caption;                // padded with blanks by callers to widen the grid column
    QString Hint;
    quint8 DataType = 0;            // 1 text, 3 integer, 5 boolean, 6 float, 7 currency, 11 date-time, 18 memo, 25 int64
    quint16 MaxLength = 0;
    bool ReadOnly = false;
    bool IsUuid = false;
    int Index = 0;
    bool Found = false;
    bool Invalid = false;
    QString ErrorText;
    QString SqlValue;               // the value as an SQL literal, kept for the last insert or update
    bool IsLookup = false;
    QString LookupCodeField;
    QString LookupNameField;
    QString LookupColumns;          // "FIELD=CAPTION," repeated
    QString LookupSql;
    QString LookupAlias;
    QString LookupDisplayName;
    QString LookupLinkField;
    int PopupWidth = 0;
    TDbEditValidate OnValidate;
    int MinWidth = 0;
    bool NewLine = false;

    // UUID columns that are not read-only are filled by the database and never shown.
    bool Shown() const { return !IsUuid || ReadOnly; }
};

// The table, key and master settings of one editor.
struct TSingleTableSettings {
    QString SelectSource;
    QString UpdateTable;
    QString DeleteTable;
    QString InsertTable;
    QString KeyField;
    QString GeneratorName;
    bool UseAppIdFilter = false;
    QString AppIdField = QStringLiteral("appid");
    qint32 FilterAppId = AppId;
    QString OrderBy;
    QString DeleteWarning;
    QString RootSql;
    QString RootKeyField;
    QString RootNameField;
    QString RootCaption;
    QString DetailLinkField;
    QString ResultKeyField;
    bool ShowRoot = false;
    bool SelectMode = false;
    bool ExportEnabled = false;
    bool CopyMenu = false;
};

// What an editor holds for one column: the SQL literal and the value that is bound in its place.
struct TEditorSqlValue {
    bool HasEditor = false;
    QString Literal;
    QVariant Bound;
};

// A statement and the values of its "?" parameters in order.
struct TSqlStatement {
    QString Text;
    TSqlParams Params;
};

// The key of the current row as the where-condition needs it.
struct TRowKey {
    bool IsText = false;
    QString Text;
    QVariant Value;
};

// The statement builders: functions of the column list and the settings alone.
QString BuildSelectSql(const std::vector<TDbEditInfo> &columns, const TSingleTableSettings &settings,
                       qint64 masterKey);
// values[i] belongs to columns[i]; stores each literal in the column's SqlValue.
TSqlStatement BuildInsertSql(std::vector<TDbEditInfo> &columns, const TSingleTableSettings &settings,
                             const std::vector<TEditorSqlValue> &values, qint64 masterKey);
TSqlStatement BuildUpdateSql(std::vector<TDbEditInfo> &columns, const TSingleTableSettings &settings,
                             const std::vector<TEditorSqlValue> &values, const TRowKey &key);
TSqlStatement BuildDeleteSql(const TSingleTableSettings &settings, const TRowKey &key);
QString AddLookupCaption(const QString &list, const QString &field, const QString &caption);
// The caption listed for a field in a lookup's column list; empty when none.
QString LookupColumnCaption(const QString &lookupColumns, const QString &fieldName);
// Width of a grid column from its caption, minimum width and type.
int SingleTableGridColumnWidth(const QString &caption, int minWidth, quint8 dataType);
// Width of a caption label from the width of its text.
int SingleTableLabelWidth(int textWidth);

// The modal editor of one table: rows in a grid, one label and one editor per shown column,
// an optional master list on the left that filters the rows.
class TSingleTable_Edit_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TSingleTable_Edit_Frm(QWidget *owner = nullptr);
    ~TSingleTable_Edit_Frm() override;

    TSingleTableSettings Settings;
    QString &SelectSource = Settings.SelectSource;
    QString &UpdateTable = Settings.UpdateTable;
    QString &DeleteTable = Settings.DeleteTable;
    QString &InsertTable = Settings.InsertTable;
    QString &KeyField = Settings.KeyField;
    QString &GeneratorName = Settings.GeneratorName;
    bool &UseAppIdFilter = Settings.UseAppIdFilter;
    QString &AppIdField = Settings.AppIdField;
    qint32 &FilterAppId = Settings.FilterAppId;
    QString &OrderBy = Settings.OrderBy;
    QString &DeleteWarning = Settings.DeleteWarning;
    QString &RootSql = Settings.RootSql;
    QString &RootKeyField = Settings.RootKeyField;
    QString &RootNameField = Settings.RootNameField;
    QString &RootCaption = Settings.RootCaption;
    QString &DetailLinkField = Settings.DetailLinkField;
    QString &ResultKeyField = Settings.ResultKeyField;

    qint32 PickResult = 0;
    qint64 ResultKey = 0;

    // Components.
    QSplitter *JvNetscapeSplitter1;
    QWidget *Leftpanel;
    TWenkDbGrid *RootDbGrid;
    TWenkSqlDbSearch *SearchBar;
    TXLabel *XLabel1;
    TXButton *ExcelExportBtn;
    TWenkDbGrid *MainDbGrid;
    TXButton *BtnNew, *BtnEdit, *BtnDel, *BtnCancle, *BtnSave, *BtnClose;
    QSplitter *JvNetscapeSplitter2;
    QWidget *EditPanel;
    QScrollArea *DbScrollBox;
    TXPopupMenu *XPopupMenu1;

    // The opener's calls.
    void SetSelectMode(bool on);
    void SetShowRoot(bool on);
    void SetTableName(const QString &table);
    void SetCopyMenu(bool on);
    void SetExportEnabled(bool on);
    void SetFormWidth(int width);
    void SetTitle(const QString &text, const QColor &color, int fontSize, bool leftAligned);
    int AddField(const QString &fieldName, const QString &caption, const QString &hint, quint8 dataType,
                 quint16 maxLength, bool readOnly, bool isUuid);
    void GetFieldInfo(int index, TDbEditInfo &info) const;
    void SetFieldInfo(int index, const TDbEditInfo &info);
    void SetFieldLookup(int index, const QString &lookupSql, const QString &codeField, const QString &nameField,
                        const QString &lookupColumns, const QString &alias, const QString &displayName,
                        const QString &linkField, int popupWidth);
    void SetFieldOnChange(int index, const std::function<void()> &handler);
    void BuildEditors();

    // Behaviour.
    QString BuildSelectSql() const;
    TEditorSqlValue EditorSqlValue(const TDbEditInfo &info) const;
    TSqlStatement BuildInsertSql();
    TSqlStatement BuildUpdateSql();
    void DeleteCurrentRow();
    void OpenData();
    void SetupGridColumns();
    void LookupPopupColumn(TWenkSqlDbCombobox *sender, TDbGridColumn &column, int &width, QString &caption);
    void ShowCurrentRow();
    void ClearEditors();
    bool ValidateFields();
    void BtnSaveClick();
    void BtnDelClick();
    void SetEditMode(int mode);
    void MainDbGridDblClick();
    void N1Click();
    void ExcelExportBtnClick();
    void RootAfterScroll();

    // State for the opener and tests.
    int Mode() const { return FMode; }
    const std::vector<TDbEditInfo> &Fields() const { return FFields; }
    const std::vector<QWidget *> &Editors() const { return FEditors; }
    const std::vector<TXLabel *> &Labels() const { return FLabels; }
    QWidget *EditorOf(int index) const;
    TXLabel *LabelOf(int index) const;
    TWenkDataSet *MainData() const { return FMainData.get(); }
    TWenkDataSet *RootData() const { return FRootData.get(); }
    bool ShowRoot() const { return Settings.ShowRoot; }
    bool SelectMode() const { return Settings.SelectMode; }
    int FormWidth() const { return FFormWidth; }

private:
    void BuildLayout();
    void OpenMain();
    void OpenRoot();
    qint64 MasterKey() const;
    TRowKey CurrentRowKey() const;
    void LayOutEditor(const TDbEditInfo &info, int &x, int y);
    void ResizeEditPanel(int height);

    std::vector<TDbEditInfo> FFields;
    std::vector<QWidget *> FEditors;
    std::vector<TXLabel *> FLabels;
    QWidget *FEditorArea = nullptr;
    std::unique_ptr<TWenkDataSet> FMainData;
    std::unique_ptr<TWenkDataSet> FRootData;
    TFireBirdQuery *FMainQuery = nullptr;
    TFireBirdQuery *FRootQuery = nullptr;
    int FMode = 4;
    int FFormWidth = 0;
    TStringList FLookupCaptions;
};

TSingleTable_Edit_Frm *NewSingleTableEditor(QWidget *owner = nullptr);
