/*
 * Implements the SQL-backed combobox: it owns a memory dataset, binds it to the popup's grid and,
 * when the tree view is on, its tree, and turns a code value into the displayed name. Most setters
 * store the value in a member and also push it to the popup widget when that widget already
 * exists, so settings made before the popup is built are kept. A pick from a grid double-click, a
 * tree click or the OK button goes through SelectCurrentRow or SetCodeValue, which look up the
 * code and name fields and set the text. The file also holds small helpers and address lists whose
 * queued fills run under a recursive mutex when a list is next asked for.
 */
#include "WenkSqlCombobox.h"

#include "CommonResources.h"
#include "FormatSettings.h"
#include "MemDataRoutines.h"
#include "MessageBoxes.h"
#include "PngButton.h"
#include "WenkDbGrid.h"
#include "WenkDbTreeView.h"
#include "WenkSqlDb.h"
#include "WenkSqlNavigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <mutex>

namespace WenkSqlCombobox {
// Gives the link a 10-point black font that turns blue while the pointer is over it, a hand cursor
// and the default caption "Link".
TLinkLabel::TLinkLabel(QWidget *owner) : TMylinkEx(owner)
{
    QFont linkFont = font();
    linkFont.setPointSize(10);
    setFont(linkFont);
    SetKeepUnderline(true);
    SetFontColor(clBlack);
    SetEntercolor(clBlue);
    SetLeavecolor(clBlack);
    setCursor(Qt::PointingHandCursor);
    SetCaption(QStringLiteral("Link"));
    resize(20, 15);
}
} // namespace WenkSqlCombobox

using WenkSqlCombobox::TLinkLabel;

// A panel counts as a design panel when its "Tag" property is 1; a null owner gives false.
static bool IsDesignPanel(const QWidget *owner)
{
    return owner && owner->property("Tag").toInt() == 1;
}

TWenkSqlDbCombobox::TWenkSqlDbCombobox(QWidget *owner) : TWenkSqlDbCombobox(owner, true) {}

// Inside a design panel no dataset is created, so FDataSet stays null and the accessors below
// return their defaults.
TWenkSqlDbCombobox::TWenkSqlDbCombobox(QWidget *owner, bool readOnly) : TWenkSqlCustomCombobox(owner)
{
    SetReadOnly(readOnly);
    SetText(QString());
    if (!IsDesignPanel(owner))
        NewDataSet();
}

TWenkSqlDbCombobox::~TWenkSqlDbCombobox()
{
    FDestroying = true;
    FreeDataSet();
}

// The dataset is created with new and deleted only by FreeDataSet. Widgets that already exist are
// rebound to it, and the tree only when the tree view is on.
void TWenkSqlDbCombobox::NewDataSet()
{
    FDataSet = new TWenkMemoryDataSet;
    FDataSet->OnFilter = [this](TDataSet *) { DataFiltered(); };
    if (FGrid)
        FGrid->SetDataSet(FDataSet);
    if (FTree && FShowTreeView)
        FTree->SetDataSet(FDataSet);
}

// Callbacks are cleared and the grid and tree unbound before the delete, so nothing calls into or
// points at the freed dataset. FDataSet is reset to null, so a second call returns at once.
void TWenkSqlDbCombobox::FreeDataSet()
{
    if (!FDataSet)
        return;
    FDataSet->AfterOpen = nullptr;
    FDataSet->OnFilter = nullptr;
    if (FGrid)
        FGrid->SetDataSet(nullptr);
    if (FTree)
        FTree->SetDataSet(nullptr);
    delete FDataSet;
    FDataSet = nullptr;
}

void TWenkSqlDbCombobox::SetShowNewBtn(bool show)
{
    FShowNewBtn = show;
    if (FNewLbl)
        FNewLbl->setVisible(show);
}

// Without a dataset this reports false, and SetUseDefaultDb does nothing.
bool TWenkSqlDbCombobox::UseDefaultDb() const
{
    return FDataSet ? FDataSet->UseDefaultDb() : false;
}

void TWenkSqlDbCombobox::SetUseDefaultDb(bool value)
{
    if (FDataSet)
        FDataSet->SetUseDefaultDb(value);
}

void TWenkSqlDbCombobox::SetShowDbSearch(bool show)
{
    FShowDbSearch = show;
    if (FSearch)
        FSearch->setVisible(show);
    if (FTopPanel)
        FTopPanel->setVisible(show);
}

void TWenkSqlDbCombobox::SetShowOkBtn(bool show)
{
    FShowOkBtn = show;
    if (FOkBtn)
        FOkBtn->setVisible(show);
}

// Reads the label, not FNewLblCaption, so before the label exists it returns an empty string even
// after a caption was set.
QString TWenkSqlDbCombobox::NewLblCaption() const
{
    return FNewLbl ? FNewLbl->Caption() : QString();
}

void TWenkSqlDbCombobox::SetNewLblCaption(const QString &caption)
{
    FNewLblCaption = caption;
    if (FNewLbl)
        FNewLbl->SetCaption(caption);
}

// FBuilt guards FSearch; until then the name waits in FSearchFieldName.
void TWenkSqlDbCombobox::SetSearchFieldName(const QString &name)
{
    FSearchFieldName = name;
    if (FBuilt)
        FSearch->SetSearchFieldName(name);
}

void TWenkSqlDbCombobox::SetDBTreeMasterField(const QString &name)
{
    FTreeMasterField = name;
    if (FTree)
        FTree->MasterField = name;
}

void TWenkSqlDbCombobox::SetDBTreeDetailField(const QString &name)
{
    FTreeDetailField = name;
    if (FTree)
        FTree->DetailField = name;
}

void TWenkSqlDbCombobox::SetDBTreeItemField(const QString &name)
{
    FTreeItemField = name;
    if (FTree)
        FTree->ItemField = name;
}

void TWenkSqlDbCombobox::SetDBTreeIconField(const QString &name)
{
    FTreeIconField = name;
    if (FTree)
        FTree->IconField = name;
}

void TWenkSqlDbCombobox::SetDBTreeImages(const QList<QIcon> &images)
{
    FTreeImages = images;
    if (FTree)
        FTree->Images = images;
}

void TWenkSqlDbCombobox::SetNewLblHighlight(bool highlight)
{
    FNewLblHighlight = highlight;
    ApplyNewLblHighlight();
}

// Acts only when highlighting is on and the label exists. With highlighting off, the label keeps
// whatever colours it has.
void TWenkSqlDbCombobox::ApplyNewLblHighlight()
{
    if (!FNewLblHighlight || !FNewLbl)
        return;
    FNewLbl->SetFontColor(clRed);
    FNewLbl->SetEntercolor(clRed);
    FNewLbl->SetLeavecolor(clRed);
    FNewLbl->update();
}

void TWenkSqlDbCombobox::SetGridBoWheel(bool on)
{
    FGridBoWheel = on;
    if (FGrid)
        FGrid->SetMouseWheelEnabled(on);
}

// Each stored field name is re-applied through its setter so the existing grid and tree pick it
// up. Errors from these setters are swallowed. With a tree, turning the view on binds the tree and
// hides the grid; turning it off only unbinds the tree.
void TWenkSqlDbCombobox::SetShowTreeView(bool value)
{
    try {
        SetCodeField(FCodeField);
        SetNameField(FNameField);
        SetDBTreeItemField(FTreeItemField);
        SetDBTreeMasterField(FTreeMasterField);
        SetDBTreeDetailField(FTreeDetailField);
        SetDBTreeIconField(FTreeIconField);
    } catch (...) {
    }
    FShowTreeView = value;
    if (FLoadingPanel)
        FLoadingPanel->setText(QStringLiteral("请重新启动程序，以便刷新数据..."));
    if (!FTree)
        return;
    if (value) {
        FTree->SetDataSet(FDataSet);
        FGrid->hide();
        FTree->show();
    } else {
        FTree->SetDataSet(nullptr);
    }
}

// Without a dataset these return an empty string or 0.
QString TWenkSqlDbCombobox::FieldAsString(const QString &fieldName) const
{
    if (!FDataSet)
        return QString();
    return FDataSet->FieldByName(fieldName)->AsString();
}

qint64 TWenkSqlDbCombobox::FieldAsInt64(const QString &fieldName) const
{
    if (!FDataSet)
        return 0;
    return FDataSet->FieldByName(fieldName)->AsLargeInt();
}

// Does nothing when no dataset exists. Otherwise it swaps in a fresh dataset, copies the source
// into it and moves to the first row only if the copy succeeded. AfterDataOpen runs even when the
// copy failed, and any error it raises is ignored.
void TWenkSqlDbCombobox::LoadFromDataSet(TDataSet *source, const QStringList &extraFieldNames,
                                         const std::vector<TFieldType> &extraFieldTypes)
{
    if (!FDataSet)
        return;
    FreeDataSet();
    NewDataSet();
    FDataSet->AfterOpen = [this](TDataSet *) { AfterDataOpen(); };
    FDataSet->AfterClose = [](TDataSet *) {};
    bool copied = false;
    try {
        CopyDataSetToMemData(source, FDataSet, extraFieldNames, false, extraFieldTypes);
        copied = true;
    } catch (...) {
    }
    if (copied) {
        try {
            if (FDataSet->Active())
                FDataSet->First();
        } catch (...) {
        }
    }
    try {
        AfterDataOpen();
    } catch (...) {
    }
}

void TWenkSqlDbCombobox::SetCodeValue(const QString &value)
{
    FCodeValue = value;
    // A blank value clears the text here, but the scan below still runs and can match a row whose
    // code is also blank.
    if (value.trimmed().isEmpty())
        SetText(QString());
    if (!FDataSet || !FDataSet->Active() || FDataSet->IsEmpty()) {
        SetText(QString());
        return;
    }
    const TField *code = FDataSet->FindField(FCodeField.trimmed());
    const TField *name = FDataSet->FindField(FNameField.trimmed());
    if (!code || !name) {
        SetText(QString());
        return;
    }
    // The cursor is restored only when no row matched. On a match it stays on that row, so the
    // fields then read from the matching record.
    const TBookmark bookmark = FDataSet->GetBookmark();
    bool found = false;
    bool sameName = false;
    FDataSet->DisableControls();
    try {
        // Compares codes as exact strings. With rows A1 and A2, the value "A2" stops on the second
        // row and shows its name.
        for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) {
            if (code->AsString() == value) {
                found = true;
                // This is measured before SetText because afterwards the text always equals the
                // name.
                sameName = name->AsString() == text();
                SetText(name->AsString());
                break;
            }
        }
        if (!found && !bookmark.isEmpty() && FDataSet->BookmarkValid(bookmark))
            FDataSet->GotoBookmark(bookmark);
    } catch (...) {
        // Controls are enabled again before the error goes up, so a failed scan does not leave
        // bound widgets frozen.
        FDataSet->EnableControls();
        throw;
    }
    FDataSet->EnableControls();
    if (!found)
        SetText(QString());
    // An unchanged text raises no change of its own; the listeners still hear of the pick.
    if (found && sameName && OnChange)
        OnChange(this);
}

void TWenkSqlDbCombobox::SelectCurrentRow()
{
    ClosePopup();
    bool codeFound = false;
    bool nameFound = false;
    // Names are compared trimmed and upper-cased, so a field named " code" matches a code field
    // set as "CODE".
    const QString codeName = FCodeField.trimmed().toUpper();
    const QString nameName = FNameField.trimmed().toUpper();
    for (int i = 0; FDataSet && FDataSet->Active() && i < FDataSet->FieldCount(); ++i) {
        const TField *field = FDataSet->Fields(i);
        const QString upper = field->FieldName().trimmed().toUpper();
        if (upper == codeName) {
            SetCodeValue(field->AsString());
            codeFound = true;
        }
        if (upper == nameName) {
            SetText(field->AsString());
            // The pick ends the edit as leaving the control would.
            QMetaObject::invokeMethod(this, [this] {
                QFocusEvent leave(QEvent::FocusOut, Qt::OtherFocusReason);
                focusOutEvent(&leave);
            }, Qt::QueuedConnection);
            nameFound = true;
        }
    }
    // Both fields must exist. Otherwise the value and text are cleared and an error box names both
    // fields.
    if (!codeFound || !nameFound) {
        SetCodeValue(QString());
        SetText(QString());
        ShowMessageBoxEx(this, Format(QStringLiteral("字段[%s]或字段[%s]未找到"), {FCodeField, FNameField}),
                         QStringLiteral("选则无效"), MB_ICONERROR, true);
        return;
    }
    if (OnSelectData)
        OnSelectData(this);
    // Only an editable control takes the focus back, with the cursor at the end of the text;
    // errors here are ignored.
    if (!ReadOnly()) {
        try {
            setFocus();
            setCursorPosition(text().length());
            update();
        } catch (...) {
        }
    }
}

// Clears FCodeValue directly instead of going through SetCodeValue, so no rows are scanned and the
// cursor does not move.
void TWenkSqlDbCombobox::CancelSelection()
{
    ClosePopup();
    FCodeValue.clear();
    SetText(QString());
}

void TWenkSqlDbCombobox::OkButtonClick()
{
    if (FDataSet && FDataSet->Active())
        SelectCurrentRow();
    else
        ClosePopup();
}

void TWenkSqlDbCombobox::GridDblClick()
{
    // Blocks a nested double-click while one is being handled. Errors are swallowed, so the flag
    // is always reset.
    if (FInGridDblClick)
        return;
    FInGridDblClick = true;
    try {
        SelectCurrentRow();
    } catch (...) {
    }
    FInGridDblClick = false;
}

void TWenkSqlDbCombobox::TreeClick(QObject *sender)
{
    auto *tree = dynamic_cast<TWenkDBTreeView *>(sender);
    if (!tree || !FDataSet || !FDataSet->Active())
        return;
    // A tree click uses the tree's MasterField as the code, not FCodeField.
    if (const TField *master = FDataSet->FindField(tree->MasterField.trimmed()))
        SetCodeValue(master->AsString());
}

// Works like TreeClick and also sets the name and toggles the popup. Errors from OnSelectData are
// ignored.
void TWenkSqlDbCombobox::TreeDblClick(QObject *sender)
{
    auto *tree = dynamic_cast<TWenkDBTreeView *>(sender);
    if (!tree || !FDataSet || !FDataSet->Active())
        return;
    const TField *master = FDataSet->FindField(tree->MasterField.trimmed());
    if (!master)
        return;
    SetCodeValue(master->AsString());
    if (const TField *name = FDataSet->FindField(FNameField.trimmed()))
        SetText(name->AsString());
    TogglePopup();
    try {
        if (OnSelectData)
            OnSelectData(this);
    } catch (...) {
    }
}

void TWenkSqlDbCombobox::NewLinkClick()
{
    // Runs only when an add handler is set and the dataset is open. Without SQL text the popup is
    // closed and the list is not reloaded.
    if (!OnAddRecord || !FDataSet || !FDataSet->Active())
        return;
    OnAddRecord(this, FDataSet);
    PopupForm()->close();
    if (FSql.Text().trimmed().isEmpty())
        return;
    // Reloaded through the program's data provider; without one the list stays closed.
    FDataSet->Close();
    MemDataOpenSql(FDataSet, FSql.Text());
}

void TWenkSqlDbCombobox::DataFiltered()
{
    // The dataset reports each record it filters; the tree is rebuilt once the pass is over.
    if (!FShowTreeView || !FTree)
        return;
    // The zero-delay timer moves the rebuild until after the filtering pass returns to the event
    // loop. The condition is checked again because the tree view may have been turned off in the
    // meantime.
    QTimer::singleShot(0, FTree, [this] {
        if (FShowTreeView && FTree) {
            FTree->RefreshTree();
            FTree->expandAll();
        }
    });
}

TWenkSqlPopupForm *TWenkSqlDbCombobox::CreatePopupForm()
{
    // Falls back to the default popup form when no handler is set or the handler returns null.
    TWenkSqlPopupForm *form = OnCreatePopupForm ? OnCreatePopupForm(nullptr) : nullptr;
    return form ? form : new TWenkSqlDbPopupForm;
}

void TWenkSqlDbCombobox::PopupResized()
{
    // Keeps the search box as wide as the popup, but only once the popup is built.
    if (FBuilt)
        FSearch->resize(int(PopupWidth()), FSearch->height());
}

void TWenkSqlDbCombobox::paintEvent(QPaintEvent *event)
{
    TWenkSqlCustomCombobox::paintEvent(event);
    // Custom painting is drawn over the base painting, and only while a dataset exists.
    if (OnPaintSqlComBoBox && FDataSet) {
        QPainter painter(this);
        OnPaintSqlComBoBox(this, &painter, rect());
    }
}

int BooleanToInt(bool value)
{
    return value ? 1 : 0;
}

bool IntToBoolean(int value)
{
    // Any nonzero value is true.
    return value != 0;
}

void WaitWithMessages(quint32 milliseconds)
{
    // Waits at most 60 seconds and sleeps in 100 ms steps, so a wait of 250 ms lasts about 300 ms
    // and a wait of 0 returns at once. Events are processed between the sleeps.
    const qint64 limit = qMin<qint64>(milliseconds, 60000);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limit) {
        QThread::msleep(100);
        QCoreApplication::processEvents();
    }
}

namespace {

std::recursive_mutex addressListsMutex;
// Fills queued for the address lists run in the order they were added.
std::vector<std::function<void()>> addressListsFills;   // these two guarded by addressListsMutex
// Set while a run is in progress, so a fill on the same thread that asks for a list gets it as it
// stands instead of starting the queue again.
bool addressListsFilling = false;
// Atomic so callers can skip the lock when nothing is queued.
std::atomic<bool> addressListsWaiting{false};

// The list once the fills handed over have run. A fill asking for the lists itself comes back here
// on its own thread and gets the list as it stands.
TStringList &Filled(TStringList &list)
{
    if (!addressListsWaiting.load(std::memory_order_acquire))
        return list;
    std::lock_guard<std::recursive_mutex> lock(addressListsMutex);
    if (addressListsFilling)
        return list;
    addressListsFilling = true;
    // Resets the flags even when a fill throws. Fills still queued keep the waiting flag set and
    // run on the next request.
    struct TDone {
        ~TDone()
        {
            addressListsFilling = false;
            addressListsWaiting.store(!addressListsFills.empty(), std::memory_order_release);
        }
    } done;
    while (!addressListsFills.empty()) {
        // The fill is taken out before it runs. A fill that queues another one on the same thread
        // (the mutex is recursive) has its addition picked up by the loop.
        const std::function<void()> fill = std::move(addressListsFills.front());
        addressListsFills.erase(addressListsFills.begin());
        fill();
    }
    return list;
}

} // namespace

// Fills queued here run only when one of the lists is next asked for. A fill queued from another
// thread during a run waits for the lock.
void FillAddressListsOnFirstUse(std::function<void()> fill)
{
    std::lock_guard<std::recursive_mutex> lock(addressListsMutex);
    addressListsFills.push_back(std::move(fill));
    addressListsWaiting.store(true, std::memory_order_release);
}

bool AddressListsFillWaiting()
{
    return addressListsWaiting.load(std::memory_order_acquire);
}

// Each list is a function-local static. Asking for any of the four lists runs every queued fill,
// not just the fills for that list.
TStringList &ProvinceNames()
{
    static TStringList list;
    return Filled(list);
}

TStringList &PlaceNames()
{
    static TStringList list;
    return Filled(list);
}

TStringList &PlaceSuffixes()
{
    static TStringList list;
    return Filled(list);
}

TStringList &SurnameNames()
{
    static TStringList list;
    return Filled(list);
}
