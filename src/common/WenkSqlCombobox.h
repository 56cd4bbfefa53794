#pragma once
#include "DataSet.h"
#include "MyLinkEx.h"
#include "StringList.h"
#include "WenkSqlPopup.h"

#include <QIcon>
#include <QList>
#include <functional>
#include <vector>

class QLabel;
class QPainter;
class TPNGButton;
class TWenkDBTreeView;
class TWenkDbGrid;
class TWenkMemoryDataSet;
class TWenkSqlDbSearch;
class TWenkSqlDbCombobox;
struct TDbGridColumn;

namespace WenkSqlCombobox {
// The lookup pop-up's link label: always underlined, Entercolor under the mouse, Leavecolor after.
class TLinkLabel : public TMylinkEx {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget *owner = nullptr);
};
} // namespace WenkSqlCombobox

using TOnDbGridShowColumns = std::function<void(TWenkSqlDbCombobox *sender, TDbGridColumn &column, int &nWidth,
                                                QString &caption)>;
using TOnCreatePopupForm = std::function<TWenkSqlPopupForm *(QObject *owner)>;
using TOnAddRecord = std::function<void(TWenkSqlDbCombobox *sender, TDataSet *dataSet)>;
using TOnPaintSqlComBoBox = std::function<void(TWenkSqlDbCombobox *sender, QPainter *canvas, const QRect &rect)>;
using TComboDrawColumnCellEvent = std::function<void(QPainter *canvas, const QRect &rect, int column, TField *field,
                                                     bool selected)>;

// The lookup box: its own memory dataset shown in a pop-up grid (or tree) with a pinyin search bar;
// choosing a row stores the row's code (CodeField) and shows its name (NameField). An owner with
// the dynamic property "Tag" = 1 (the design panel of a template page) makes a plain edit without
// dataset that never drops down.
class TWenkSqlDbCombobox : public TWenkSqlCustomCombobox {
    Q_OBJECT
public:
    explicit TWenkSqlDbCombobox(QWidget *owner = nullptr);
    ~TWenkSqlDbCombobox() override;

protected:
    // For an edit that is typed into: made editable at once, not made read-only and back, which
    // costs a line edit its cursor, input method and accessibility updates twice.
    TWenkSqlDbCombobox(QWidget *owner, bool readOnly);

public:

    // Published properties.
    bool ShowNewBtn() const { return FShowNewBtn; }
    void SetShowNewBtn(bool show);
    TStringList &Sql() { return FSql; }
    void SetSql(const TStringList &sql) { FSql = sql; }
    quint32 HideFieldCount = 0;
    TOnDbGridShowColumns OnDbGridShowColumns;
    TOnCreatePopupForm OnCreatePopupForm;
    TOnAddRecord OnAddRecord;
    TComboDrawColumnCellEvent OnDBGridDrawColumnCell;
    TOnPaintSqlComBoBox OnPaintSqlComBoBox;
    QString CodeField() const { return FCodeField; }
    void SetCodeField(const QString &name) { FCodeField = name.trimmed(); }
    QString NameField() const { return FNameField; }
    void SetNameField(const QString &name) { FNameField = name.trimmed(); }
    QString Table;                  // kept for the forms; nothing reads it
    bool UseDefaultDb() const;
    void SetUseDefaultDb(bool value);
    bool ShowDbSearch() const { return FShowDbSearch; }
    void SetShowDbSearch(bool show);
    bool ShowOkBtn() const { return FShowOkBtn; }
    void SetShowOkBtn(bool show);
    bool DisablePopup = false;
    bool ShowTreeView() const { return FShowTreeView; }
    void SetShowTreeView(bool value);
    QString NewLblCaption() const;
    void SetNewLblCaption(const QString &caption);
    TNotifyEvent OnSelectData;
    QString SearchFieldName() const { return FSearchFieldName; }
    void SetSearchFieldName(const QString &name);
    QString DBTreeMasterField() const { return FTreeMasterField; }
    void SetDBTreeMasterField(const QString &name);
    QString DBTreeDetailField() const { return FTreeDetailField; }
    void SetDBTreeDetailField(const QString &name);
    QString DBTreeItemField() const { return FTreeItemField; }
    void SetDBTreeItemField(const QString &name);
    QString DBTreeIconField() const { return FTreeIconField; }
    void SetDBTreeIconField(const QString &name);
    QList<QIcon> DBTreeImages() const { return FTreeImages; }
    void SetDBTreeImages(const QList<QIcon> &images);

    // The lookup.
    TWenkMemoryDataSet *DataSet() const { return FDataSet; }
    QString GetCodeValue() const { return FCodeValue; }
    void SetCodeValue(const QString &value);
    QString FieldAsString(const QString &fieldName) const;
    qint64 FieldAsInt64(const QString &fieldName) const;
    // Copies the source's fields and rows (after the extra leading fields) into a new dataset.
    void LoadFromDataSet(TDataSet *source, const QStringList &extraFieldNames = {},
                         const std::vector<TFieldType> &extraFieldTypes = {});
    void ShowLoading();
    void ShowTree();
    void SetNewLblHighlight(bool highlight);
    bool GetGridBoWheel() const { return FGridBoWheel; }
    void SetGridBoWheel(bool on);
    void SelectCurrentRow();
    void CancelSelection();
    void OkButtonClick();
    void GridDblClick();
    void TreeClick(QObject *sender);
    void TreeDblClick(QObject *sender);
    void NewLinkClick();
    void AfterDataOpen();

    // The pop-up's parts once built (nullptr before the first drop-down).
    bool Built() const { return FBuilt; }
    bool Loading() const { return FLoading; }
    TWenkDbGrid *Grid() const { return FGrid; }
    TWenkDBTreeView *Tree() const { return FTree; }
    TWenkSqlDbSearch *SearchBar() const { return FSearch; }
    QWidget *TopPanel() const { return FTopPanel; }
    QWidget *BottomPanel() const { return FBottomPanel; }
    TPNGButton *OkButton() const { return FOkBtn; }
    TPNGButton *CancelButton() const { return FCancelBtn; }
    WenkSqlCombobox::TLinkLabel *NewLink() const { return FNewLbl; }
    WenkSqlCombobox::TLinkLabel *CloseLink() const { return FCloseLbl; }
    QLabel *LoadingPanel() const { return FLoadingPanel; }

    void PlacePopup() override;
    TWenkSqlPopupForm *CreatePopupForm() override;
    void PopupResized() override;
    bool CanDropDown() override { return !DisablePopup && FDataSet; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void BuildPopup();
    void DataFiltered();

private:
    void NewDataSet();
    void FreeDataSet();
    void ApplyNewLblHighlight();

    TWenkMemoryDataSet *FDataSet = nullptr;
    TStringList FSql;
    QString FCodeField = QStringLiteral("SID");
    QString FNameField;
    QString FCodeValue;
    QString FSearchFieldName;
    QString FTreeMasterField, FTreeDetailField, FTreeItemField, FTreeIconField;
    QList<QIcon> FTreeImages;
    QString FNewLblCaption;
    bool FShowNewBtn = false;
    bool FShowDbSearch = false;
    bool FShowOkBtn = false;
    bool FShowTreeView = false;
    bool FGridBoWheel = false;
    bool FNewLblHighlight = false;
    bool FBuilt = false;
    bool FLoading = false;
    bool FAfterOpenFired = false;
    bool FTreeRequested = false;
    bool FInGridDblClick = false;

    TWenkDbGrid *FGrid = nullptr;
    TWenkDBTreeView *FTree = nullptr;
    TWenkSqlDbSearch *FSearch = nullptr;
    QWidget *FTopPanel = nullptr;
    QWidget *FBottomPanel = nullptr;
    TPNGButton *FOkBtn = nullptr;
    TPNGButton *FCancelBtn = nullptr;
    WenkSqlCombobox::TLinkLabel *FNewLbl = nullptr;
    WenkSqlCombobox::TLinkLabel *FCloseLbl = nullptr;
    QLabel *FLoadingPanel = nullptr;
};

int BooleanToInt(bool value);
bool IntToBoolean(int value);
// Returns after min(milliseconds, 60000) of the program clock, processing events in 100 ms steps.
void WaitWithMessages(quint32 milliseconds);

// The process-wide lists of the address recognition, filled by the main window.
TStringList &ProvinceNames();
TStringList &PlaceNames();
TStringList &PlaceSuffixes();
TStringList &SurnameNames();
// Hands a fill of the lists above to their first use: the first thread that asks for any of the
// four runs the fills handed over so far, in the order they came, while other threads asking wait
// for it; the lists never show anyone their state before those fills.
void FillAddressListsOnFirstUse(std::function<void()> fill);
// Whether fills handed over are still waiting for the lists' first use.
bool AddressListsFillWaiting();
// The names the main window's code uses for the same four lists, in that order.
inline TStringList &Province_List() { return ProvinceNames(); }
inline TStringList &City_List() { return PlaceNames(); }
inline TStringList &County_List() { return PlaceSuffixes(); }
inline TStringList &Name_List() { return SurnameNames(); }
