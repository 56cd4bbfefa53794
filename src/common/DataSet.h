#pragma once
#include "DbError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// Field types keep the ordinal values of the original class library: stored filter conditions
// and provider blocks speak them as numbers (3 integer, 6 float, 11 date-time, 24 text).
enum TFieldType : int {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftFixedChar = 23,
    ftWideString = 24,
    ftLargeint = 25,
    ftVariant = 32,
    ftGuid = 35,
    ftTimeStamp = 36,
    ftFMTBcd = 37,
    ftFixedWideChar = 38,
    ftWideMemo = 39,
    ftLongWord = 42,
    ftShortint = 43,
    ftByte = 44,
    ftExtended = 45,
};

// Dataset states as the data-aware code tests them.
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsFilter };

// What a dataset tells its views (TDataLink). Info: the row (0-based, in view order) where it matters.
enum TDataEvent {
    deFieldChange,      // a field of the edited row changed; info = field index
    deRecordChange,     // the current row's values changed (edit, post, cancel of an edit)
    deDataSetChange,    // anything may have changed: rows, order, filter
    deDataSetScroll,    // the current row moved; info = new row or -1
    deLayoutChange,     // fields were created or removed (open, close)
    deUpdateState,      // the state changed (browse, edit, insert)
    deRowInserted,      // a row appeared at info (Append/Insert)
    deRowDeleted,       // the row at info went away (Delete, Cancel of an insert)
    deRowsAppended,     // rows fetched later were added after the last row; info = the first of them
};

bool IsTextFieldType(TFieldType type);      // ftString, ftWideString, ftFixedChar, ftFixedWideChar, ftGuid, memo kinds
bool IsBlobFieldType(TFieldType type);      // ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftWideMemo
bool IsIntegerFieldType(TFieldType type);   // ftSmallint ... ftLargeint, ftAutoInc, ftLongWord, ftShortint, ftByte
bool IsFloatFieldType(TFieldType type);     // ftFloat, ftCurrency, ftBCD, ftFMTBcd, ftExtended
// Converts a value to the form a field of that type stores (QString, int, qint64, double, bool,
// QDate, QTime, QDateTime, QByteArray); a null or invalid value stays null. Raises EConvertError.
QVariant CoerceFieldValue(TFieldType type, const QVariant &value);

class TDataSet;

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;           // characters for text types, 0 where the type fixes it
    bool Required = false;
    int Precision = 0;      // digits of BCD kinds
    int Scale = 0;          // decimals of BCD kinds
};

class TFieldDefs {
public:
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    TFieldDef &Items(int index) { return FItems.at(size_t(index)); }
    const TFieldDef &Items(int index) const { return FItems.at(size_t(index)); }
    int IndexOf(const QString &name) const;     // case-insensitive; -1 when missing
    const std::vector<TFieldDef> &List() const { return FItems; }

private:
    std::vector<TFieldDef> FItems;
};

// One column of an open dataset. Values live in the dataset's row buffers; a field reads the
// active row (the current one, the edit buffer, or the row being filtered).
class TField {
public:
    TField(TDataSet *dataSet, const TFieldDef &def, int index);

    TDataSet *DataSet() const { return FDataSet; }
    const QString &FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    int Size() const { return FSize; }
    int Index() const { return FIndex; }            // 0-based position
    int FieldNo() const { return FIndex + 1; }
    bool Required() const { return FRequired; }
    int Precision() const { return FPrecision; }
    int Scale() const { return FScale; }
    bool IsBlob() const { return IsBlobFieldType(FDataType); }

    // Display properties that a grid's default columns take.
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString &label) { FDisplayLabel = label; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    int DisplayWidth() const;                       // characters
    void SetDisplayWidth(int width) { FDisplayWidth = width; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }

    // Reading: a null value reads as "", 0, 0.0, false or an invalid date-time.
    bool IsNull() const;
    QVariant Value() const;                         // null QVariant for NULL
    QVariant AsVariant() const { return Value(); }
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;                     // blob bytes; text as system code page bytes
    QString DisplayText() const;                    // what a grid cell shows
    QString DisplayTextOf(const QVariant &value) const; // the same for a stored value of this field

    // Writing: only while the dataset edits or inserts; raises EDatabaseError otherwise.
    void SetValue(const QVariant &value);
    void SetAsVariant(const QVariant &value) { SetValue(value); }
    void SetAsString(const QString &value);
    void SetAsInteger(int value);
    void SetAsLargeInt(qint64 value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(const QDateTime &value);
    void SetAsBytes(const QByteArray &value);
    void Clear();                                   // sets NULL

private:
    QString ValueText(const QVariant &value) const;

    TDataSet *FDataSet;
    QString FFieldName;
    TFieldType FDataType;
    int FSize;
    int FIndex;
    bool FRequired;
    int FPrecision;
    int FScale;
    QString FDisplayLabel;
    bool FVisible = true;
    int FDisplayWidth = 0;
    bool FReadOnly = false;
};

// Views of a dataset (the grid model, lookups) receive its data events through a link.
class TDataLink {
public:
    virtual ~TDataLink() = default;
    virtual void DataEvent(TDataEvent event, int info) = 0;
    // The dataset is being destroyed: the link must forget it.
    virtual void DataSetDestroyed(TDataSet *dataSet) = 0;

protected:
    // Moves this link from the dataset it follows to another (nullptr: none); false when unchanged.
    bool MoveLink(TDataSet *&current, TDataSet *next);
};

using TBookmark = QByteArray;
using TDataSetNotifyEvent = std::function<void(TDataSet *)>;
using TFilterRecordEvent = std::function<void(TDataSet *, bool &accept)>;

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };

// The values of one stored row. Only the cells that hold a value take room, since the rows of a
// wide table are mostly nulls: a bit per column marks them, and their values follow in column order.
// Each word of marks after the first has the count of values before it, so a cell is found in the
// same time at any column.
class TRowValues {
public:
    TRowValues() = default;
    // Null cells are invalid QVariants.
    TRowValues(std::vector<QVariant> values) : TRowValues(TakeFrom(values)) {}
    // Moves the values out of cells, leaving every cell null and the vector its size.
    static TRowValues TakeFrom(std::vector<QVariant> &cells);

    size_t size() const { return FCount; }
    // An invalid QVariant for a null cell.
    QVariant operator[](size_t column) const;
    std::vector<QVariant> Expanded() const;

private:
    size_t MarkWords() const { return (size_t(FCount) + 63) / 64; }
    size_t ValuesBefore(size_t word) const;

    quint32 FCount = 0;
    // A bit per column, then the counts of values before each word of bits but the first, two to a word.
    std::vector<quint64> FPresent;
    std::vector<QVariant> FValues;      // the cells marked present
};

// A dataset that holds its rows in memory: fields typed by TFieldType, a cursor, bookmarks, edit
// states and the Before/After events in the original library's order. Subclasses fill the rows in
// InternalOpen (a query fetches all rows there, so committing its transaction never loses them).
class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    QString Name() const { return FName; }
    void SetName(const QString &name) { FName = name; }
    qint64 Tag = 0;

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return FState; }
    bool Modified() const { return FModified; }

    // Structure.
    TFieldDefs &FieldDefs() { return FFieldDefs; }
    const TFieldDefs &FieldDefs() const { return FFieldDefs; }
    int FieldCount() const { return int(FFields.size()); }
    TField *Fields(int index) const { return FFields.at(size_t(index)).get(); }
    TField *FindField(const QString &name) const;   // case-insensitive; nullptr when missing
    TField *FieldByName(const QString &name) const; // raises EDatabaseError "Field 'X' not found"
    QStringList FieldNames() const;

    // Cursor. RecNo is 1-based; 0 when there is no current row.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const { return FView.empty(); }
    int RecordCount() const { return int(FView.size()); }
    int RecNo() const;
    void SetRecNo(int recNo);
    bool Locate(const QString &fieldName, const QVariant &value, int options = 0);

    // Bookmarks stay valid across inserts and deletes of other rows until the dataset closes.
    TBookmark GetBookmark() const;              // empty when there is no current row
    void GotoBookmark(const TBookmark &bookmark); // raises EDatabaseError when the row is gone
    bool BookmarkValid(const TBookmark &bookmark) const;
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;

    // Editing.
    virtual bool CanModify() const { return Active() && GetCanModify(); }
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();                     // posts a modified edit, cancels an unmodified one
    void AppendRecord(const QVariantList &values);

    // Views: nested; events still fire while controls are disabled.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    void AddDataLink(TDataLink *link);
    void RemoveDataLink(TDataLink *link);

    // Filtering through OnFilterRecord, evaluated on each row with that row active.
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);
    // Evaluates the filter again and keeps the current row when it is still visible.
    virtual void Refresh();

    // The current row's values, or of row (0-based, view order) for views.
    QVariant ValueAt(int row, int fieldIndex) const;
    int ActiveRow() const;                      // row a view marks: the current row or the inserted one
    int ViewRowCount() const;                   // rows a view shows (with a row being inserted)

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord;
    TFilterRecordEvent OnFilterRecord;

    // A list that fetches its rows page by page: whether more rows wait, and fetching the next
    // ones (views ask when they reach the last row). Unset: every row is there.
    std::function<bool(const TDataSet *)> OnCanFetchMore;
    TDataSetNotifyEvent OnFetchMore;
    bool CanFetchMore() const { return Active() && OnCanFetchMore && OnCanFetchMore(this); }
    void FetchMore() { if (CanFetchMore() && OnFetchMore) OnFetchMore(this); }
    // Adds fetched rows (values in field order) after the last row, in browse state, filtered like
    // the others; the current row stays where it is.
    void AppendFetchedRows(std::vector<std::vector<QVariant>> rows);

protected:
    struct TRecordBuffer {
        quint64 Id = 0;
        TRowValues Values;
    };

    // Subclass hooks. InternalOpen sets FieldDefs and loads rows with AddLoadedRecord.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    virtual bool GetCanModify() const { return true; }
    // Called inside Post before the edit buffer becomes the row; raising cancels the post.
    virtual void InternalPost() {}
    // Called inside Delete before the row goes; raising keeps it.
    virtual void InternalDelete() {}
    // Whether the active row passes the filter; the default asks OnFilterRecord.
    virtual bool FilterRecord();
    // Called before the filter looks at the rows again (open, Filtered, Refresh, a sort).
    virtual void BeginFilterPass() {}

    void AddLoadedRecord(std::vector<QVariant> values) { AddLoadedRecord(TRowValues(std::move(values))); }
    void AddLoadedRecord(TRowValues values);
    // What a field reads past the values its row stores (a short loaded row).
    virtual QVariant MissingValue() const { return QVariant(); }
    // Reorders every row (stable) and keeps the current row; views are told.
    void SortRecords(const std::function<bool(const TRecordBuffer &, const TRecordBuffer &)> &less);
    // Removes every row while open, without events other than the view notice.
    void ClearRows();
    void DataEvent(TDataEvent event, int info = 0);
    void DoAfterScroll();
    void DoBeforeScroll();

private:
    friend class TField;
    QVariant ActiveValue(int fieldIndex) const;
    QVariant StoredValue(const TRowValues &row, int fieldIndex) const;
    QVariant EditValue(int fieldIndex) const;
    void SetActiveValue(int fieldIndex, const QVariant &value);
    void CreateFields();
    void RebuildView();
    bool Accepts(TRecordBuffer *record);
    void MoveTo(int row);                       // scroll with events
    int IndexOfRecordInView(quint64 id) const;
    void CheckActive() const;
    void CheckEditing() const;
    void BeginInsert(bool append);
    static void Fire(const TDataSetNotifyEvent &event, TDataSet *dataSet);

    QString FName;
    TDataSetState FState = dsInactive;
    TFieldDefs FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    QHash<QString, int> FFieldByName;   // the first field of each name, folded as FindField compares
    std::vector<std::unique_ptr<TRecordBuffer>> FRecords;   // every row, in its order
    std::vector<TRecordBuffer *> FView;                     // the rows that pass the filter
    int FCurrent = -1;
    bool FBof = true;
    bool FEof = true;
    quint64 FNextId = 1;
    std::vector<QVariant> FEditBuffer;
    int FInsertRow = -1;
    bool FModified = false;
    TRecordBuffer *FFilterRecord = nullptr;
    bool FFiltered = false;
    int FDisableCount = 0;
    bool FChangedWhileDisabled = false;
    std::vector<TDataLink *> FLinks;
};
