/*
 * Implements the in-house memory dataset. Each record passes EvaluateFilter through
 * OnFilterRecord: every plain condition must match, and the conditions marked Alternative form an
 * any-of group. Text conditions match by substring or by pinyin initials. ApplySort orders rows by
 * the one field marked Sorted in the sort list, comparing text fields by their pinyin initials.
 * The constructor registers the dataset with the provider hooks under its GUID bytes, and the
 * destructor unregisters it. CopyDataSetToMemData rebuilds or refills a memory dataset from any
 * open dataset, restoring the source's row and the target's AfterScroll.
 */
#include "WenkSqlDb.h"

#include "PYCode.h"
#include "WenkComm.h"
#include "WenkProvider.h"

#include <QEventLoop>
#include <cmath>
#include <cstring>

namespace {

// Day 0 of the serial: 1900-01-01 has serial 2.
const QDate kSerialEpoch(1899, 12, 30);

struct TOperatorText {
    const char *Text;
    TFilterOperator Code;
};
// Looked up by exact text, so " >" or "=>" find nothing.
const TOperatorText kOperators[] = {
    {">", foGreater}, {">=", foGreaterEqual}, {"=", foEqual}, {"<", foLess}, {"<=", foLessEqual}, {"<>", foNotEqual},
};

// An operator code outside the six compares as false.
template <typename T> bool Compare(quint8 op, T left, T right)
{
    switch (op) {
    case foGreater: return left > right;
    case foGreaterEqual: return left >= right;
    case foEqual: return left == right;
    case foLess: return left < right;
    case foLessEqual: return left <= right;
    case foNotEqual: return left != right;
    default: return false;
    }
}

// The value's raw bytes in host byte order; ValueOf reads them back.
template <typename T> QByteArray BytesOf(T value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), int(sizeof value));
}

template <typename T> T ValueOf(const QByteArray &bytes)
{
    T value{};
    // Too few bytes, for example an empty ValueData, gives a zero-initialised value.
    if (bytes.size() >= int(sizeof value))
        std::memcpy(&value, bytes.constData(), sizeof value);
    return value;
}

// Restores a flag whatever happens in between.
struct TFlagScope {
    bool &Flag;
    // Sets the flag on entry and clears it on exit, even when an exception leaves the scope.
    explicit TFlagScope(bool &flag) : Flag(flag) { Flag = true; }
    ~TFlagScope() { Flag = false; }
};

} // namespace

qint64 TFilterCondition::IntValue() const { return ValueOf<qint64>(ValueData); }
double TFilterCondition::FloatValue() const { return ValueOf<double>(ValueData); }

// Exact, case-sensitive text without trimming; -1 for anything else.
int FilterOperatorOf(const QString &text)
{
    for (const TOperatorText &entry : kOperators)
        if (text == QLatin1String(entry.Text))
            return entry.Code;
    return -1;
}

qint64 WholeDaySerial(const QDateTime &value)
{
    // The time of day is dropped: 1899-12-31 23:59 gives 1.
    return value.isValid() ? kSerialEpoch.daysTo(value.date()) : 0;
}

TCustomWenkMemoryData::TCustomWenkMemoryData()
{
    // toRfc4122 gives the bytes big-endian. The table reverses the first four bytes and swaps each
    // of the next two pairs, so RFC byte 3 becomes byte 0.
    NewGuid(FDataSetId);
    const QByteArray id = FDataSetId.toRfc4122();
    // Windows layout: the first three groups little-endian, the last eight bytes as they stand.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        FDataSetIdBytes[size_t(i)] = quint8(id.at(order[i]));
    // Created before the register hook is called, because that hook receives the receiver.
    FReceiver = new TWenkProviderReceiver(this);
    OnFilterRecord = [this](TDataSet *, bool &accept) { EvaluateFilter(accept); };
    if (auto hook = ProviderHookAs<TProviderRegisterHook>(phRegister))
        hook(this, FReceiver, FDataSetIdBytes.data());
}

TCustomWenkMemoryData::~TCustomWenkMemoryData()
{
    // Unregisters under the same 16 bytes that were registered.
    if (auto hook = ProviderHookAs<TProviderUnregisterHook>(phUnregister))
        hook(FDataSetIdBytes.data());
    // Ends the event loop of a wait still running, so it does not keep waiting on a dataset that
    // is being destroyed.
    if (FWaitLoop)
        FWaitLoop->quit();
    delete FReceiver;
}

QObject *TCustomWenkMemoryData::ProviderReceiver() const
{
    return FReceiver;
}

QString TCustomWenkMemoryData::SearchFieldName() const
{
    // Exact, case-sensitive match without trimming, unlike HasField.
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->FieldName() == FSearchFieldName)
            return FSearchFieldName;
    return QString();
}

bool TCustomWenkMemoryData::HasField(const QString &name) const
{
    // A closed dataset reports no fields.
    if (!Active())
        return false;
    const QString wanted = name.trimmed();
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->FieldName().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TCustomWenkMemoryData::InternalOpen()
{
    // The count starts at zero for each open, before the base open runs.
    FAcceptedCount = 0;
    TMemoryDataSet::InternalOpen();
}

void TCustomWenkMemoryData::BeginFilterPass()
{
    FAcceptedCount = 0;
}

// ---- Filter conditions

void TCustomWenkMemoryData::AddCondition(TFilterCondition condition, const QString &op, bool keepOthers)
{
    // An unknown operator drops the condition without a word.
    const int code = FilterOperatorOf(op);
    if (code < 0)
        return;
    condition.Operator = quint8(code);
    // Byte count of the copied value: 8 for an integer or a double, 2 per UTF-16 unit for text
    // ("abc" gives 6).
    condition.Size = int(condition.ValueData.size());
    FAcceptedCount = 0;
    // Without keepOthers, the first condition on the same field name (compared case-sensitively)
    // is replaced in place and keeps its position. With keepOthers, the new condition is always
    // appended.
    for (TFilterCondition &existing : FConditions) {
        if (!keepOthers && existing.FieldName == condition.FieldName) {
            existing = std::move(condition);
            return;
        }
    }
    FConditions.push_back(std::move(condition));
}

void TCustomWenkMemoryData::AddIntFilter(const QString &fieldName, qint64 value, bool alternative, const QString &op,
                                         bool keepOthers)
{
    TFilterCondition condition;
    condition.FieldName = fieldName;
    condition.Alternative = alternative;
    condition.ValueType = fvInteger;
    condition.ValueData = BytesOf(value);
    AddCondition(std::move(condition), op, keepOthers);
}

void TCustomWenkMemoryData::AddTextFilter(const QString &fieldName, const QString &value, bool alternative,
                                          const QString &op, bool keepOthers)
{
    TFilterCondition condition;
    condition.FieldName = fieldName;
    condition.Alternative = alternative;
    condition.ValueType = fvText;
    condition.TextValue = value;
    // The text is kept both as a QString for matching and as UTF-16 bytes in ValueData.
    condition.ValueData = QByteArray(reinterpret_cast<const char *>(value.utf16()), int(value.size() * 2));
    AddCondition(std::move(condition), op, keepOthers);
}

void TCustomWenkMemoryData::AddDateFilter(const QString &fieldName, const QDateTime &value, bool alternative,
                                          const QString &op, bool keepOthers)
{
    TFilterCondition condition;
    condition.FieldName = fieldName;
    condition.Alternative = alternative;
    condition.ValueType = fvDateTime;
    // Keeps the time as a day fraction: 1900-01-01 12:00 gives 2.5. EvaluateCondition floors it
    // again.
    const double serial = value.isValid()
        ? double(kSerialEpoch.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0 : 0.0;
    condition.ValueData = BytesOf(serial);
    AddCondition(std::move(condition), op, keepOthers);
}

void TCustomWenkMemoryData::AddFloatFilter(const QString &fieldName, double value, bool alternative, const QString &op,
                                           bool keepOthers)
{
    TFilterCondition condition;
    condition.FieldName = fieldName;
    condition.Alternative = alternative;
    condition.ValueType = fvFloat;
    condition.ValueData = BytesOf(value);
    AddCondition(std::move(condition), op, keepOthers);
}

void TCustomWenkMemoryData::ClearFilterConditions()
{
    FAcceptedCount = 0;
    FConditions.clear();
}

bool TCustomWenkMemoryData::EvaluateCondition(TFilterCondition &condition, const TField &field) const
{
    switch (condition.ValueType) {
    case fvText: {
        // Text matches by substring, or by its pinyin initials (张三 -> "ZS"); the operator is not used.
        const QString text = field.AsString();
        // The substring match on the text itself is case-sensitive; only the initials side is
        // compared in upper case.
        return text.contains(condition.TextValue) || PinyinInitials(text).contains(condition.TextValue.toUpper());
    }
    case fvInteger:
        return Compare(condition.Operator, field.AsLargeInt(), condition.IntValue());
    case fvFloat:
        return Compare(condition.Operator, field.AsFloat(), condition.FloatValue());
    case fvDateTime:
        // Both sides become whole days: a field at 1900-01-01 18:00 gives 2, and a condition of
        // 2.5 floors to 2, so "=" matches.
        return Compare(condition.Operator, WholeDaySerial(field.AsDateTime()),
                       qint64(std::floor(condition.FloatValue())));
    default:
        return false;
    }
}

void TCustomWenkMemoryData::EvaluateFilter(bool &accept)
{
    accept = true;
    for (TFilterCondition &condition : FConditions) {
        // A condition whose field is missing is skipped here but still counts below, with its
        // earlier Result (false until first evaluated).
        const TField *field = FindField(condition.FieldName);
        if (!field)
            continue;   // keeps its last result
        try {
            condition.Result = EvaluateCondition(condition, *field);
        } catch (const EDatabaseError &) {
            // A value that does not convert (text in a number field) does not match.
            condition.Result = false;
        }
    }
    // Every condition not in the any-of group must have matched.
    for (const TFilterCondition &condition : FConditions)
        if (!condition.Alternative && !condition.Result)
            accept = false;
    // The any-of loop stops at the first alternative that matched.
    for (const TFilterCondition &condition : FConditions) {
        if (!condition.Alternative)
            continue;
        accept = condition.Result;
        if (accept)
            break;
    }
    // Counted per accepted record; OnFilter then runs for every record, accepted or not.
    if (accept)
        ++FAcceptedCount;
    if (OnFilter)
        OnFilter(this);
}

// ---- Sorting

TFieldInfoExt TCustomWenkMemoryData::GetSortInfo(const QString &fieldName) const
{
    for (const TFieldInfoExt &info : FSortList)
        if (info.FieldName == fieldName)
            return info;
    // A name not in the list comes back with Sorted, Descending and Listed all false.
    TFieldInfoExt blank;
    blank.FieldName = fieldName;
    return blank;
}

void TCustomWenkMemoryData::SetSortInfo(const QString &fieldName, const TFieldInfoExt &info)
{
    TFieldInfoExt *named = nullptr;
    // Marking one field clears Sorted and Descending on every other entry, so at most one field is
    // sorted.
    for (TFieldInfoExt &entry : FSortList) {
        if (entry.FieldName == fieldName) {
            named = &entry;
        } else {
            entry.Sorted = false;
            entry.Descending = false;
        }
    }
    if (!named) {
        // A new entry is Listed. The Sorted flag of the info passed in is ignored, and only
        // Descending is taken from it.
        FSortList.push_back(TFieldInfoExt{fieldName, false, false, true});
        named = &FSortList.back();
    }
    named->Sorted = true;
    named->Descending = info.Descending;
}

void TCustomWenkMemoryData::ApplySort()
{
    // Guards against a sort started while one is running, and does nothing on a closed dataset.
    if (FSorting || !Active())
        return;
    const TFieldInfoExt *sorted = nullptr;
    for (const TFieldInfoExt &info : FSortList) {
        if (info.Sorted) {
            sorted = &info;
            break;
        }
    }
    if (!sorted)
        return;
    TFlagScope guard(FSorting);
    const TField *field = FieldByName(sorted->FieldName);
    const bool descending = sorted->Descending;
    const size_t index = size_t(field->Index());
    const TFieldType type = field->DataType();
    // A record shorter than the field's index sorts as an empty value.
    auto valueOf = [index](const TRecordBuffer &record) {
        return index < record.Values.size() ? record.Values[index] : QVariant();
    };
    if (type == ftString || type == ftWideString) {
        // Initials are worked out once per row, not once per comparison.
        std::unordered_map<const TRecordBuffer *, QString> keys;
        auto keyOf = [&](const TRecordBuffer &record) -> const QString & {
            auto found = keys.find(&record);
            if (found == keys.end())
                found = keys.emplace(&record, PinyinInitials(valueOf(record).toString())).first;
            return found->second;
        };
        SortRecords([&](const TRecordBuffer &x, const TRecordBuffer &y) {
            // Case-insensitive order of the initials; descending just flips the comparison, which
            // keeps it strict.
            const int order = keyOf(x).compare(keyOf(y), Qt::CaseInsensitive);
            return descending ? order > 0 : order < 0;
        });
        return;
    }
    SortRecords([&](const TRecordBuffer &x, const TRecordBuffer &y) {
        const int order = CompareFields(valueOf(x), valueOf(y), type, false);
        return descending ? order > 0 : order < 0;
    });
}

int TCustomWenkMemoryData::CompareFields(const QVariant &a, const QVariant &b, TFieldType type,
                                         bool caseInsensitive) const
{
    // Text compares by initials only, so two different texts with the same initials compare equal.
    // Other types go to the base comparison with the flag given.
    if (type == ftString || type == ftWideString)
        return PinyinInitials(a.toString()).compare(PinyinInitials(b.toString()), Qt::CaseInsensitive);
    return TMemoryDataSet::CompareFields(a, b, type, caseInsensitive);
}

// ---- Copying another dataset

namespace {

// Restores Dest's AfterScroll, the source's row and both datasets' controls, also on failure.
struct TCopyScope {
    TDataSet *Source;
    TMemoryDataSet *Dest;
    TDataSetNotifyEvent AfterScroll;
    TBookmark Bookmark;
    // Saves the target's AfterScroll and clears it, so the row moves during the copy do not fire
    // it, and saves the source's position.
    TCopyScope(TDataSet *source, TMemoryDataSet *dest)
        : Source(source), Dest(dest), AfterScroll(dest->AfterScroll), Bookmark(source->GetBookmark())
    {
        Dest->AfterScroll = nullptr;
        Source->DisableControls();
        Dest->DisableControls();
    }
    ~TCopyScope()
    {
        // Returns to the saved row if it is still valid. A failure there is swallowed so that
        // controls and AfterScroll are still restored.
        try {
            if (!Bookmark.isEmpty() && Source->BookmarkValid(Bookmark))
                Source->GotoBookmark(Bookmark);
        } catch (const EDatabaseError &) {
        }
        Source->EnableControls();
        Dest->EnableControls();
        Dest->AfterScroll = AfterScroll;
    }
};

} // namespace

void CopyDataSetToMemData(TDataSet *source, TMemoryDataSet *dest, const QStringList &extraFieldNames,
                          bool structureOnly, const std::vector<TFieldType> &extraFieldTypes, int rowCount)
{
    if (!dest)
        return;
    // Emptied before the source is checked, so a null or closed source leaves the target empty.
    dest->EmptyTable();
    if (!source || !source->Active())
        return;
    TCopyScope scope(source, dest);
    // An open target keeps its fields; extra field names and types are then ignored.
    if (!dest->Active()) {
        for (int i = 0; i < extraFieldNames.size(); ++i) {
            // Missing types default to ftString. Extra fields come before the source's fields.
            const TFieldType type = size_t(i) < extraFieldTypes.size() ? extraFieldTypes[size_t(i)] : ftString;
            dest->FieldDefs().Add(extraFieldNames[i], type, type == ftInteger ? 0 : 128);
        }
        qint64 totalSize = 0;
        for (int i = 0; i < source->FieldCount(); ++i)
            totalSize += source->Fields(i)->Size();
        for (int i = 0; i < source->FieldCount(); ++i) {
            const TField *field = source->Fields(i);
            int size = field->Size();
            // Very wide rows keep their wide-string columns to 512 characters.
            if (field->DataType() == ftWideString && totalSize > 25600)
                size = std::min(size, 512);
            TFieldDef &def = dest->FieldDefs().Add(field->FieldName(), field->DataType(), size);
            def.Precision = field->Precision();
            def.Scale = field->Scale();
        }
        dest->Open();
    }
    if (structureOnly)
        return;
    // Dest field of each source field, by name.
    std::vector<TField *> targets;
    // A source field with no same-named target field maps to null and is not copied. Extra fields
    // match no source field and stay empty.
    for (int i = 0; i < source->FieldCount(); ++i)
        targets.push_back(dest->FindField(source->Fields(i)->FieldName()));
    int copied = 0;
    // rowCount -1 copies every row, and 0 copies none.
    for (source->First(); !source->Eof() && (rowCount < 0 || copied < rowCount); source->Next(), ++copied) {
        // Each row is appended and posted empty, then the target moves to its last record and
        // edits it, so the values go into that record.
        dest->Append();
        dest->Post();
        dest->Last();
        dest->Edit();
        for (int i = 0; i < source->FieldCount(); ++i) {
            TField *target = targets[size_t(i)];
            const TField *from = source->Fields(i);
            if (!target)
                continue;
            // NULL stays NULL, also in integer and text columns.
            if (from->IsNull())
                target->Clear();
            else if (target->DataType() == ftInteger)
                target->SetAsInteger(from->AsInteger());
            else if (target->DataType() == ftWideString)
                target->SetAsString(from->AsString());
            else
                target->SetValue(from->Value());
        }
        dest->Post();
    }
    // Leaves the target on its first row; an error doing so is ignored.
    try {
        dest->First();
    } catch (const EDatabaseError &) {
    }
}
