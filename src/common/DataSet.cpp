/*
 * Keeps an in-memory dataset. FRecords owns the records in storage order, and FView holds pointers
 * to the records the filter accepts, in the same order; FCurrent indexes FView. Edit and Insert
 * copy a row into FEditBuffer, which Post writes back and Cancel discards; scrolling and locating
 * first post or cancel any pending edit through CheckBrowseMode. Rows are stored as TRowValues,
 * which holds only valid cells. Every change is reported to registered data links through
 * DataEvent, which DisableControls can hold back and merge into one event.
 */
#include "DataSet.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

TBookmark MakeBookmark(quint64 id)
{
    return TBookmark(reinterpret_cast<const char *>(&id), int(sizeof id));
}

bool ReadBookmark(const TBookmark &bookmark, quint64 &id)
{
    if (bookmark.size() != int(sizeof id))
        return false;
    std::memcpy(&id, bookmark.constData(), sizeof id);
    return true;
}

// Restores the dataset's state after the filter looked at a row, whatever the callback did.
struct TFilterScope {
    TDataSetState &State;
    TDataSetState Saved;
    // Switches to dsFilter so ActiveValue reads FFilterRecord. The destructor puts the saved state
    // back even when the filter callback throws.
    TFilterScope(TDataSetState &state) : State(state), Saved(state) { State = dsFilter; }
    ~TFilterScope() { State = Saved; }
};

// A name with each character folded alone, as a case-insensitive compare of two names folds them.
QString FoldedName(const QString &name)
{
    // Folding normally goes one character at a time. The first surrogate found restarts the fold
    // over the whole name as UCS-4, so that a surrogate pair folds as one code point.
    QString folded(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isSurrogate()) {
            QList<uint> points = name.toUcs4();
            for (uint &point : points)
                point = QChar::toCaseFolded(point);
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
        }
        folded[i] = name[i].toCaseFolded();
    }
    return folded;
}

} // namespace

TRowValues TRowValues::TakeFrom(std::vector<QVariant> &cells)
{
    TRowValues row;
    row.FCount = quint32(cells.size());
    // FPresent's first MarkWords() words hold one presence bit per column, 64 columns to a word.
    // After them, each 64-column block past the first gets a 32-bit count of the values stored
    // before it, two counts to a word.
    const size_t words = row.MarkWords();
    row.FPresent.assign(words + words / 2, 0);
    size_t stored = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        // At each 64-column boundary, the count of values stored so far is recorded in the low or
        // high half of a word before that column is looked at.
        if (i % 64 == 0 && i > 0) {
            const size_t slot = i / 64 - 1;
            row.FPresent[words + slot / 2] |= quint64(stored) << (32 * (slot % 2));
        }
        if (cells[i].isValid()) {
            row.FPresent[i / 64] |= quint64(1) << (i % 64);
            ++stored;
        }
    }
    row.FValues.reserve(stored);
    for (QVariant &cell : cells)
        if (cell.isValid())
            row.FValues.push_back(std::exchange(cell, QVariant()));
    return row;
}

size_t TRowValues::ValuesBefore(size_t word) const
{
    if (word == 0)
        return 0;
    const size_t slot = word - 1;
    return size_t(quint32(FPresent[MarkWords() + slot / 2] >> (32 * (slot % 2))));
}

QVariant TRowValues::operator[](size_t column) const
{
    // Columns past FCount, and unset bits, read as an invalid QVariant.
    if (column >= FCount)
        return QVariant();
    const size_t word = column / 64;
    const quint64 bit = quint64(1) << (column % 64);
    if (!(FPresent[word] & bit))
        return QVariant();
    // The position is the count stored in earlier blocks plus the set bits below this column in
    // its own block. For example, column 70 uses ValuesBefore(1) plus the bits below bit 6 of word
    // 1.
    return FValues[ValuesBefore(word) + size_t(std::popcount(FPresent[word] & (bit - 1)))];
}

std::vector<QVariant> TRowValues::Expanded() const
{
    std::vector<QVariant> cells(FCount);
    size_t at = 0;
    for (size_t i = 0; i < FCount; ++i)
        if (FPresent[i / 64] & (quint64(1) << (i % 64)))
            cells[i] = FValues[at++];
    return cells;
}

TDataSet::TDataSet() = default;

// The links are copied and the list is cleared first. A link that unregisters itself inside
// DataSetDestroyed then does not change the vector being walked.
TDataSet::~TDataSet()
{
    const std::vector<TDataLink *> links = FLinks;
    FLinks.clear();
    for (TDataLink *link : links)
        link->DataSetDestroyed(this);
}

void TDataSet::Fire(const TDataSetNotifyEvent &event, TDataSet *dataSet)
{
    if (event)
        event(dataSet);
}

void TDataSet::DoBeforeScroll() { Fire(BeforeScroll, this); }
void TDataSet::DoAfterScroll() { Fire(AfterScroll, this); }

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckEditing() const
{
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
}

// Order: InternalOpen fills FRecords (through AddLoadedRecord) and FieldDefs, then fields are
// built, then the view. Any failure rolls back to a closed, empty dataset and rethrows.
void TDataSet::Open()
{
    if (Active())
        return;
    Fire(BeforeOpen, this);
    try {
        // Record ids restart at 1 on each open. 0 is therefore never an id, and Refresh and
        // SortRecords use 0 to mean there is no current row.
        FNextId = 1;
        FRecords.clear();
        FView.clear();
        InternalOpen();
        CreateFields();
        // Browse is set before the view is built, so TFilterScope restores browse after each
        // filtered row.
        FState = dsBrowse;
        RebuildView();
    } catch (...) {
        FState = dsInactive;
        FRecords.clear();
        FView.clear();
        FFields.clear();
        FFieldByName.clear();
        throw;
    }
    FModified = false;
    FCurrent = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    DataEvent(deLayoutChange);
    Fire(AfterOpen, this);
    // AfterScroll fires only when there is a row to be on.
    if (!IsEmpty())
        DoAfterScroll();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    Fire(BeforeClose, this);
    FEditBuffer.clear();
    FInsertRow = -1;
    FModified = false;
    InternalClose();
    FState = dsInactive;
    FView.clear();
    FRecords.clear();
    FFields.clear();
    FFieldByName.clear();
    FCurrent = -1;
    FBof = FEof = true;
    DataEvent(deLayoutChange);
    Fire(AfterClose, this);
}

void TDataSet::CreateFields()
{
    FFields.clear();
    FFieldByName.clear();
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        FFields.push_back(std::make_unique<TField>(this, FFieldDefs.Items(i), i));
        const QString key = FoldedName(FFields.back()->FieldName());
        // Each field's folded name maps to its index, so FindField avoids a linear search.
        if (!FFieldByName.contains(key))    // the first field of a name is the one found
            FFieldByName.insert(key, i);
    }
}

TField *TDataSet::FindField(const QString &name) const
{
    // By the folded name, so looking up every field of a wide table stays linear. What that does
    // not find (only a broken surrogate could fold apart) is looked for one field after the other.
    const auto found = FFieldByName.constFind(FoldedName(name));
    if (found != FFieldByName.constEnd()) {
        TField *field = FFields[size_t(*found)].get();
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    for (const auto &field : FFields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *field = FindField(name);
    if (!field)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &field : FFields)
        names << field->FieldName();
    return names;
}

// Every record gets the next id. Bookmarks store this id, so a bookmark names a record and not a
// row position.
void TDataSet::AddLoadedRecord(TRowValues values)
{
    auto record = std::make_unique<TRecordBuffer>();
    record->Id = FNextId++;
    record->Values = std::move(values);
    FRecords.push_back(std::move(record));
}

void TDataSet::AppendFetchedRows(std::vector<std::vector<QVariant>> rows)
{
    CheckActive();
    // Any pending edit is posted or cancelled first, so the appended rows never meet an open edit
    // buffer.
    CheckBrowseMode();
    const int first = int(FView.size());
    if (FFiltered)
        BeginFilterPass();
    for (std::vector<QVariant> &values : rows) {
        // Each row is padded with invalid cells, or cut, to the field count.
        values.resize(FFields.size());
        AddLoadedRecord(std::move(values));
        TRecordBuffer *record = FRecords.back().get();
        if (!FFiltered || Accepts(record))
            FView.push_back(record);
    }
    // When the filter accepted none of the rows, nothing changes and no event is sent.
    if (int(FView.size()) == first)
        return;
    // The cursor moves only when the dataset was empty, landing on the first new row. Otherwise it
    // stays where it was.
    if (FCurrent < 0) {
        FCurrent = 0;
        FBof = true;
    }
    FEof = false;
    DataEvent(deRowsAppended, first);
}

bool TDataSet::FilterRecord()
{
    bool accept = true;
    if (OnFilterRecord)
        OnFilterRecord(this, accept);
    return accept;
}

// FFilterRecord points at the candidate row while the filter runs, and is cleared even when the
// callback throws.
bool TDataSet::Accepts(TRecordBuffer *record)
{
    FFilterRecord = record;
    TFilterScope scope(FState);
    bool accept = false;
    try {
        accept = FilterRecord();
    } catch (...) {
        FFilterRecord = nullptr;
        throw;
    }
    FFilterRecord = nullptr;
    return accept;
}

// The view keeps storage order: it is the accepted subset of FRecords.
void TDataSet::RebuildView()
{
    FView.clear();
    FView.reserve(FRecords.size());
    if (FFiltered)
        BeginFilterPass();
    for (const auto &record : FRecords)
        if (!FFiltered || Accepts(record.get()))
            FView.push_back(record.get());
}

// A linear scan, so every bookmark operation costs time in proportion to the view's size.
int TDataSet::IndexOfRecordInView(quint64 id) const
{
    for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i]->Id == id)
            return int(i);
    return -1;
}

// Fields past the cells the row holds read as MissingValue(). Absent cells within the row read as
// invalid.
QVariant TDataSet::StoredValue(const TRowValues &row, int fieldIndex) const
{
    return fieldIndex < int(row.size()) ? row[size_t(fieldIndex)] : MissingValue();
}

QVariant TDataSet::EditValue(int fieldIndex) const
{
    return fieldIndex < int(FEditBuffer.size()) ? FEditBuffer[size_t(fieldIndex)] : MissingValue();
}

// The value comes from the filter candidate in dsFilter, from the edit buffer in dsEdit or
// dsInsert, and from the current view row in dsBrowse.
QVariant TDataSet::ActiveValue(int fieldIndex) const
{
    if (fieldIndex < 0)
        return QVariant();
    switch (FState) {
    case dsFilter:
        return FFilterRecord ? StoredValue(FFilterRecord->Values, fieldIndex) : QVariant();
    case dsEdit: case dsInsert:
        return EditValue(fieldIndex);
    case dsBrowse:
        return FCurrent >= 0 && FCurrent < int(FView.size()) ? StoredValue(FView[size_t(FCurrent)]->Values, fieldIndex)
                                                             : QVariant();
    default:
        return QVariant();
    }
}

void TDataSet::SetActiveValue(int fieldIndex, const QVariant &value)
{
    CheckEditing();
    TField *field = Fields(fieldIndex);
    if (field->ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
    // The value is converted to the field's type before it is stored. The buffer grows to the
    // field count if it is shorter, and the record counts as modified.
    QVariant stored = CoerceFieldValue(field->DataType(), value);
    if (int(FEditBuffer.size()) < FieldCount())
        FEditBuffer.resize(size_t(FieldCount()));
    FEditBuffer[size_t(fieldIndex)] = std::move(stored);
    FModified = true;
    DataEvent(deFieldChange, fieldIndex);
}

QVariant TDataSet::ValueAt(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= FieldCount())
        return QVariant();
    // While inserting, the pending row shows at FInsertRow and later rows shift down one place.
    // With FInsertRow 2, row 3 reads FView[2].
    if (FState == dsInsert && row == FInsertRow)
        return EditValue(fieldIndex);
    int viewRow = row;
    if (FState == dsInsert && row > FInsertRow)
        --viewRow;
    if (viewRow < 0 || viewRow >= int(FView.size()))
        return QVariant();
    return (FState == dsEdit && viewRow == FCurrent) ? EditValue(fieldIndex)
                                                     : StoredValue(FView[size_t(viewRow)]->Values, fieldIndex);
}

// While inserting, the active row is the pending row's position, which may equal FView.size() when
// appending.
int TDataSet::ActiveRow() const
{
    return FState == dsInsert ? FInsertRow : FCurrent;
}

int TDataSet::ViewRowCount() const
{
    return int(FView.size()) + (FState == dsInsert ? 1 : 0);
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    FCurrent = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    DataEvent(deDataSetScroll, FCurrent);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    // An empty view gives FCurrent -1, with both Bof and Eof true.
    FCurrent = int(FView.size()) - 1;
    FEof = true;
    FBof = FView.empty();
    DataEvent(deDataSetScroll, FCurrent);
    DoAfterScroll();
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Returns the distance actually moved. With 5 rows, current 3 and MoveBy(4), the target is
// min(7,4)=4, so 1 is returned and Eof becomes true because 7 > 4. A distance of 0 still sends the
// scroll events.
int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    int moved = 0;
    const int count = int(FView.size());
    if (count == 0) {
        FBof = FEof = true;
    } else if (distance > 0) {
        FBof = false;
        const int target = std::min(FCurrent + distance, count - 1);
        moved = target - FCurrent;
        FEof = FCurrent + distance > count - 1;
        FCurrent = target;
    } else if (distance < 0) {
        FEof = false;
        const int target = std::max(FCurrent + distance, 0);
        moved = target - FCurrent;
        FBof = FCurrent + distance < 0;
        FCurrent = target;
    }
    DataEvent(deDataSetScroll, FCurrent);
    DoAfterScroll();
    return moved;
}

int TDataSet::RecNo() const
{
    // RecNo is 1-based and 0 when the dataset is closed. With no current row, -1 + 1 also gives 0.
    if (!Active())
        return 0;
    return ActiveRow() + 1;
}

void TDataSet::MoveTo(int row)
{
    // The row is not checked here, so callers pass a valid view index.
    DoBeforeScroll();
    FCurrent = row;
    FBof = FEof = false;
    DataEvent(deDataSetScroll, FCurrent);
    DoAfterScroll();
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    // Record numbers outside 1..row count are ignored without an error or scroll events.
    if (recNo >= 1 && recNo <= int(FView.size()))
        MoveTo(recNo - 1);
}

bool TDataSet::Locate(const QString &fieldName, const QVariant &value, int options)
{
    CheckActive();
    CheckBrowseMode();
    const TField *field = FieldByName(fieldName);
    const int index = field->Index();
    // The comparison is textual for text fields, or whenever a case-insensitive or partial match
    // is asked for. Otherwise the wanted value is converted to the field's type.
    const bool asText = IsTextFieldType(field->DataType()) || (options & (loCaseInsensitive | loPartialKey));
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QVariant wanted;
    QString wantedText;
    if (asText)
        wantedText = value.toString();
    else
        wanted = CoerceFieldValue(field->DataType(), value);
    for (size_t row = 0; row < FView.size(); ++row) {
        const QVariant stored = StoredValue(FView[row]->Values, index);
        bool match;
        if (asText) {
            const QString text = stored.toString();
            match = (options & loPartialKey) ? text.startsWith(wantedText, cs) : text.compare(wantedText, cs) == 0;
            // A null stored value matches only an empty search text.
            match = match && !(stored.isNull() && !wantedText.isEmpty());
        } else {
            // Outside text mode, null matches only null.
            match = stored.isNull() ? wanted.isNull() : (!wanted.isNull() && stored == wanted);
        }
        if (match) {
            MoveTo(int(row));
            return true;
        }
    }
    return false;
}

TBookmark TDataSet::GetBookmark() const
{
    // No bookmark is given while inserting or with no current row. Otherwise the bookmark is the
    // id's sizeof(quint64) bytes in native order.
    if (FState == dsInsert || FCurrent < 0 || FCurrent >= int(FView.size()))
        return TBookmark();
    return MakeBookmark(FView[size_t(FCurrent)]->Id);
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckActive();
    CheckBrowseMode();
    quint64 id = 0;
    // A record that is filtered out or deleted is not found in the view, and raises an error.
    const int row = ReadBookmark(bookmark, id) ? IndexOfRecordInView(id) : -1;
    if (row < 0)
        throw EDatabaseError(QStringLiteral("Record not found"));
    MoveTo(row);
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    quint64 id = 0;
    return Active() && ReadBookmark(bookmark, id) && IndexOfRecordInView(id) >= 0;
}

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    quint64 ida = 0, idb = 0;
    const bool va = ReadBookmark(a, ida), vb = ReadBookmark(b, idb);
    if (!va || !vb)
        return va == vb ? 0 : (va ? 1 : -1);
    const int ra = IndexOfRecordInView(ida), rb = IndexOfRecordInView(idb);
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

void TDataSet::BeginInsert(bool append)
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(BeforeInsert, this);
    DoBeforeScroll();
    // Append, or an empty cursor, puts the new row at the end. Insert puts it before the current
    // row.
    FInsertRow = (append || FCurrent < 0) ? int(FView.size()) : FCurrent;
    FEditBuffer.assign(size_t(FieldCount()), QVariant());
    FState = dsInsert;
    FBof = FEof = false;
    DataEvent(deRowInserted, FInsertRow);
    DataEvent(deUpdateState);
    Fire(OnNewRecord, this);
    // Modified is reset after OnNewRecord, so defaults set there alone do not make CheckBrowseMode
    // post the row; it cancels it instead.
    FModified = false;
    Fire(AfterInsert, this);
    DoAfterScroll();
}

void TDataSet::Append() { BeginInsert(true); }
void TDataSet::Insert() { BeginInsert(false); }

void TDataSet::Edit()
{
    if (FState == dsEdit || FState == dsInsert)
        return;
    CheckActive();
    // Editing an empty dataset starts an insert instead.
    if (FView.empty()) {
        Insert();
        return;
    }
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(BeforeEdit, this);
    // The edit buffer gets every field: absent cells expand to invalid values, and the buffer is
    // padded to the field count.
    FEditBuffer = FView[size_t(FCurrent)]->Values.Expanded();
    FEditBuffer.resize(size_t(FieldCount()));
    FState = dsEdit;
    FModified = false;
    DataEvent(deUpdateState);
    DataEvent(deRecordChange, FCurrent);
    Fire(AfterEdit, this);
}

void TDataSet::Post()
{
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        return;
    Fire(BeforePost, this);
    // InternalPost runs before anything is stored. If it throws, the dataset stays in edit or
    // insert mode with its buffer intact.
    InternalPost();
    if (FState == dsInsert) {
        auto record = std::make_unique<TRecordBuffer>();
        record->Id = FNextId++;
        record->Values = TRowValues(std::move(FEditBuffer));
        TRecordBuffer *raw = record.get();
        auto at = FRecords.end();
        // The new record goes into FRecords just before the record it precedes in the view, or at
        // the end when appended, so a later RebuildView keeps its place.
        if (FInsertRow < int(FView.size())) {
            TRecordBuffer *before = FView[size_t(FInsertRow)];
            at = std::find_if(FRecords.begin(), FRecords.end(), [before](const auto &r) { return r.get() == before; });
        }
        FRecords.insert(at, std::move(record));
        FView.insert(FView.begin() + FInsertRow, raw);
        FCurrent = FInsertRow;
    } else {
        // An edit replaces the values in place and the id is unchanged, so bookmarks stay valid.
        // The row is not re-filtered.
        FView[size_t(FCurrent)]->Values = TRowValues(std::move(FEditBuffer));
    }
    FEditBuffer.clear();
    FInsertRow = -1;
    FState = dsBrowse;
    FModified = false;
    FBof = FEof = false;
    DataEvent(deUpdateState);
    DataEvent(deRecordChange, FCurrent);
    Fire(AfterPost, this);
}

void TDataSet::Cancel()
{
    if (FState != dsEdit && FState != dsInsert)
        return;
    Fire(BeforeCancel, this);
    const bool wasInsert = FState == dsInsert;
    if (wasInsert)
        DoBeforeScroll();
    const int insertRow = FInsertRow;
    FEditBuffer.clear();
    FInsertRow = -1;
    FState = dsBrowse;
    FModified = false;
    FBof = FEof = FView.empty();
    // A cancelled insert removes its pending row from linked views at the position it held.
    if (wasInsert)
        DataEvent(deRowDeleted, insertRow);
    DataEvent(deUpdateState);
    DataEvent(deRecordChange, FCurrent);
    Fire(AfterCancel, this);
    if (wasInsert)
        DoAfterScroll();
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting the pending inserted row is the same as cancelling it.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (FView.empty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    Fire(BeforeDelete, this);
    DoBeforeScroll();
    InternalDelete();
    const int row = FCurrent;
    TRecordBuffer *doomed = FView[size_t(row)];
    FView.erase(FView.begin() + row);
    FRecords.erase(std::find_if(FRecords.begin(), FRecords.end(), [doomed](const auto &r) { return r.get() == doomed; }));
    FEditBuffer.clear();
    FState = dsBrowse;
    FModified = false;
    // The cursor keeps its index. When the last row is deleted, the cursor moves to the new last
    // row, or to -1 when none are left.
    if (FCurrent >= int(FView.size()))
        FCurrent = int(FView.size()) - 1;
    FBof = FEof = FView.empty();
    DataEvent(deRowDeleted, row);
    DataEvent(deUpdateState);
    Fire(AfterDelete, this);
    DoAfterScroll();
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // A pending edit with changes is posted, and one without changes is cancelled. Navigation
    // therefore commits edits without asking.
    if (FState == dsEdit || FState == dsInsert) {
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    // Values past the field count are ignored. Each value goes through the field's SetValue, and
    // so through type conversion.
    for (int i = 0; i < values.size() && i < FieldCount(); ++i)
        Fields(i)->SetValue(values[i]);
    Post();
}

void TDataSet::DisableControls()
{
    // Calls nest: only the outermost call resets the changed flag.
    if (FDisableCount++ == 0)
        FChangedWhileDisabled = false;
}

void TDataSet::EnableControls()
{
    if (FDisableCount == 0)
        return;
    // An extra EnableControls is ignored. The last matching call sends one deDataSetChange if
    // anything changed meanwhile.
    if (--FDisableCount == 0 && FChangedWhileDisabled) {
        FChangedWhileDisabled = false;
        DataEvent(deDataSetChange);
    }
}

void TDataSet::AddDataLink(TDataLink *link)
{
    // Adding a link that is already registered does nothing.
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
        FLinks.push_back(link);
}

void TDataSet::RemoveDataLink(TDataLink *link)
{
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}

bool TDataLink::MoveLink(TDataSet *&current, TDataSet *next)
{
    // Returns false, and changes nothing, when the link already points at this dataset.
    if (current == next)
        return false;
    if (current)
        current->RemoveDataLink(this);
    current = next;
    if (current)
        current->AddDataLink(this);
    return true;
}

void TDataSet::DataEvent(TDataEvent event, int info)
{
    if (FDisableCount > 0) {
        FChangedWhileDisabled = true;
        return;
    }
    // Links are walked from a copy, and each is checked again before it is called. A link removed
    // during notification is skipped, and one added is not called this round.
    const std::vector<TDataLink *> links = FLinks;
    for (TDataLink *link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->DataEvent(event, info);
}

void TDataSet::SetFiltered(bool filtered)
{
    if (FFiltered == filtered)
        return;
    // While closed, only the flag changes. It takes effect on the next Open.
    if (!Active()) {
        FFiltered = filtered;
        return;
    }
    CheckBrowseMode();
    FFiltered = filtered;
    RebuildView();
    // The cursor is set before the event so links read a valid row. First then sends the scroll
    // events.
    FCurrent = FView.empty() ? -1 : 0;
    DataEvent(deDataSetChange);
    First();
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    // The current record's id lets the cursor follow it after the view is rebuilt. If the record
    // is now filtered out, the cursor falls back to the first row.
    const quint64 id = FCurrent >= 0 ? FView[size_t(FCurrent)]->Id : 0;
    RebuildView();
    const int row = id ? IndexOfRecordInView(id) : -1;
    FCurrent = row >= 0 ? row : (FView.empty() ? -1 : 0);
    FBof = FCurrent <= 0;
    FEof = FView.empty();
    DataEvent(deDataSetChange);
}

void TDataSet::SortRecords(const std::function<bool(const TRecordBuffer &, const TRecordBuffer &)> &less)
{
    CheckActive();
    CheckBrowseMode();
    const quint64 id = FCurrent >= 0 ? FView[size_t(FCurrent)]->Id : 0;
    // A stable sort keeps records that compare equal in their old storage order. The view is then
    // rebuilt from the new order.
    std::stable_sort(FRecords.begin(), FRecords.end(), [&less](const auto &a, const auto &b) { return less(*a, *b); });
    RebuildView();
    const int row = id ? IndexOfRecordInView(id) : -1;
    FCurrent = row >= 0 ? row : (FView.empty() ? -1 : 0);
    DataEvent(deDataSetChange);
}

void TDataSet::ClearRows()
{
    CheckActive();
    // The pending edit is dropped without Cancel's events, then every record is freed.
    FEditBuffer.clear();
    FInsertRow = -1;
    FState = dsBrowse;
    FModified = false;
    FView.clear();
    FRecords.clear();
    FCurrent = -1;
    FBof = FEof = true;
    DataEvent(deDataSetChange);
}
