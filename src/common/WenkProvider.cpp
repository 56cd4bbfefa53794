/*
 * Moves rows between a memory dataset and an external provider that is reached through a table of
 * installed function hooks. Field types map to provider type codes, and values are encoded to and
 * decoded from byte strings. A fetch result is a small head holding pointers to a field-definition
 * block and to a chain of column blocks. TFetchResultBuilder writes that layout from a dataset,
 * and ReadFetchResult parses it into owned copies. On the dataset side, SendRequest passes SQL to
 * the request hook, WaitForProvider runs a nested event loop until the answers catch up or time
 * out, and receiver events either load a result or count a finished request.
 */
#include "WenkProvider.h"

#include "CodePage.h"
#include "FileLog.h"
#include "ProgramClock.h"
#include "WenkSqlDb.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// The hook slots stay null until InstallProviderHooks fills them; a null slot means that provider
// function is absent.
TProviderHook gHooks[ProviderHookCount] = {};

struct TTypeCode {
    int Code;
    TFieldType Type;
};
// These pairs are used in both directions; FieldTypeToProviderCode maps types missing from this
// table before it falls back to the table.
const TTypeCode kTypeCodes[] = {
    {ptString, ftString}, {ptWideString, ftWideString}, {ptDate, ftDate}, {ptDateTime, ftDateTime},
    {ptFloat, ftFloat}, {ptBlob, ftBlob}, {ptBoolean, ftBoolean}, {ptInteger, ftInteger},
    {ptLargeint, ftLargeint}, {ptWord, ftWord}, {ptSmallint, ftSmallint}, {ptCurrency, ftCurrency},
    {ptGuid, ftGuid}, {ptBCD, ftBCD}, {ptFMTBcd, ftFMTBcd},
};

// memcpy reads values out of byte buffers without requiring alignment.
template <typename T> T Read(const quint8 *at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void Append(QByteArray &bytes, T value)
{
    bytes.append(reinterpret_cast<const char *>(&value), int(sizeof value));
}

// Returns fallback when fewer than sizeof(T) bytes are present, for example a 3-byte value read as
// quint32.
template <typename T> T ReadValue(const QByteArray &bytes, T fallback)
{
    if (bytes.size() < int(sizeof(T)))
        return fallback;
    return Read<T>(reinterpret_cast<const quint8 *>(bytes.constData()));
}

// Blocks larger than this cannot come from a sane provider.
constexpr qint64 kMaxBlock = qint64(1) << 31;

} // namespace

QString ProviderTimeoutText()
{
    return QStringLiteral("等待服务端数据超时");
}

void InstallProviderHooks(const TProviderHook *table, quint32 count, quint32)
{
    // Copies the first min(count, ProviderHookCount) slots; slots beyond count keep their old
    // hooks, and a null table clears the copied range.
    for (quint32 k = 1; k <= quint32(ProviderHookCount); ++k)
        if (count >= k)
            gHooks[k - 1] = table ? table[k - 1] : nullptr;
}

TProviderHook ProviderHook(int index)
{
    // An out-of-range index gives nullptr instead of reading past the table.
    return index >= 0 && index < ProviderHookCount ? gHooks[index] : nullptr;
}

TFieldType ProviderCodeToFieldType(int code)
{
    for (const TTypeCode &entry : kTypeCodes)
        if (entry.Code == code)
            return entry.Type;
    // Unknown codes give ftUnknown, which LoadFetchResult rejects with an error.
    return ftUnknown;
}

int FieldTypeToProviderCode(TFieldType type)
{
    // Types without their own code travel as the nearest coded type, such as memos as wide strings
    // and auto-increment as integers; -1 means the type cannot be sent.
    switch (type) {
    case ftFixedChar: return ptString;
    case ftFixedWideChar: case ftMemo: case ftWideMemo: case ftFmtMemo: return ptWideString;
    case ftTime: case ftTimeStamp: return ptDateTime;
    case ftAutoInc: return ptInteger;
    case ftGraphic: return ptBlob;
    default: break;
    }
    for (const TTypeCode &entry : kTypeCodes)
        if (entry.Type == type)
            return entry.Code;
    return -1;
}

int ProviderFieldSize(TFieldType type, int size)
{
    // Wide sizes under 30 become 2 * size + 2, so 10 becomes 22; sizes of 30 or more pass through
    // unchanged.
    if (type == ftWideString && size < 30)
        return 2 * size + 2;
    return size;
}

QByteArray EncodeProviderDateTime(const QDateTime &value)
{
    QByteArray bytes;
    const QDate date = value.date();
    const QTime time = value.time();
    // The layout is nine bytes: year and milliseconds as 16-bit values, then month, day, hour,
    // minute and second as one byte each; DecodeProviderValue reads the same offsets.
    Append<quint16>(bytes, quint16(date.year()));
    Append<quint16>(bytes, quint16(time.msec()));
    Append<quint8>(bytes, quint8(date.month()));
    Append<quint8>(bytes, quint8(date.day()));
    Append<quint8>(bytes, quint8(time.hour()));
    Append<quint8>(bytes, quint8(time.minute()));
    Append<quint8>(bytes, quint8(time.second()));
    return bytes;
}

QByteArray EncodeProviderValue(TFieldType type, const QVariant &value)
{
    QByteArray bytes;
    // Null or invalid values are sent as an empty byte string.
    if (!value.isValid() || value.isNull())
        return bytes;
    // The value is coerced to the column's type first, so the plain toX conversions below apply.
    const QVariant stored = CoerceFieldValue(type, value);
    switch (type) {
    case ftString: case ftFixedChar:
        return ToCodePage(stored.toString());
    case ftWideString: case ftFixedWideChar: case ftMemo: case ftWideMemo: case ftFmtMemo: case ftGuid: {
        const QString text = stored.toString();
        // Wide text travels as raw UTF-16 code units, two bytes each, with no terminator.
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), int(text.size() * 2));
    }
    case ftSmallint: Append<quint8>(bytes, quint8(stored.toInt())); break;
    case ftInteger: case ftAutoInc: Append<qint32>(bytes, qint32(stored.toInt())); break;
    case ftWord: Append<quint16>(bytes, quint16(stored.toInt())); break;
    case ftBoolean: Append<quint8>(bytes, stored.toBool() ? 1 : 0); break;
    case ftFloat: case ftFMTBcd: Append<double>(bytes, stored.toDouble()); break;
    // Currency and BCD travel as a 64-bit count of ten-thousandths, rounded to nearest: 12.34
    // becomes 123400.
    case ftCurrency: case ftBCD: Append<qint64>(bytes, qint64(std::llround(stored.toDouble() * 10000.0))); break;
    case ftLargeint: Append<qint64>(bytes, stored.toLongLong()); break;
    case ftDate: return EncodeProviderDateTime(QDateTime(stored.toDate(), QTime(0, 0)));
    // A time alone is sent on 1899-12-30, the same zero date the decoder uses for empty values.
    case ftTime: return EncodeProviderDateTime(QDateTime(QDate(1899, 12, 30), stored.toTime()));
    case ftDateTime: case ftTimeStamp: return EncodeProviderDateTime(stored.toDateTime());
    case ftBlob: case ftGraphic: return stored.toByteArray();
    default: break;
    }
    return bytes;
}

void DecodeProviderValue(TField &field, const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const quint8 *>(bytes.constData());
    switch (field.DataType()) {
    case ftString:
        field.SetAsString(FromCodePage(bytes));
        break;
    case ftWideString:
        // An odd trailing byte is dropped by the division by 2.
        field.SetAsString(QString::fromUtf16(reinterpret_cast<const char16_t *>(data), bytes.size() / 2));
        break;
    case ftSmallint:
        field.SetAsInteger(bytes.isEmpty() ? 0 : data[0]);
        break;
    case ftInteger:
        // A short integer value leaves the field untouched, whereas the other numeric cases fall
        // back to 0.
        if (bytes.size() >= 4)
            field.SetAsInteger(Read<qint32>(data));
        break;
    case ftWord:
        field.SetAsInteger(ReadValue<quint16>(bytes, 0));
        break;
    case ftBoolean:
        field.SetAsBoolean(!bytes.isEmpty() && data[0] != 0);
        break;
    case ftFloat: case ftFMTBcd:
        field.SetAsFloat(ReadValue<double>(bytes, 0.0));
        break;
    case ftCurrency: case ftBCD:
        field.SetAsFloat(double(ReadValue<qint64>(bytes, 0)) / 10000.0);
        break;
    case ftDate: case ftDateTime: {
        // An impossible or short value is the zero date-time.
        QDateTime value(QDate(1899, 12, 30), QTime(0, 0));
        // Fewer than nine bytes, or a value that fails isValid such as a month byte of 13, keeps
        // the zero date-time.
        if (bytes.size() >= 9) {
            const QDate date(Read<quint16>(data), data[4], data[5]);
            const QTime time(data[6], data[7], data[8], Read<quint16>(data + 2));
            if (date.isValid() && time.isValid())
                value = QDateTime(date, time);
        }
        field.SetAsDateTime(value);
        break;
    }
    case ftBlob:
        field.SetAsBytes(bytes);
        break;
    case ftLargeint:
        field.SetAsLargeInt(ReadValue<qint64>(bytes, 0));
        break;
    default:
        break;
    }
}

// ---- Building and reading fetch results

void TFetchResultBuilder::AddField(int typeCode, int size, const QString &name)
{
    // Each definition entry is an 18-byte header followed by the name: the type code at byte 0,
    // the field size at 6 and the name length in bytes at 10, with the other bytes zero.
    QByteArray entry(18, '\0');
    entry[0] = char(quint8(typeCode));
    const qint32 nameBytes = qint32(name.size() * 2);
    const qint32 fieldSize = size;
    std::memcpy(entry.data() + 6, &fieldSize, 4);
    std::memcpy(entry.data() + 10, &nameBytes, 4);
    entry.append(reinterpret_cast<const char *>(name.utf16()), nameBytes);
    FDefs.append(entry);
    ++FDefCount;
}

void TFetchResultBuilder::AddColumn(int fieldIndex, const QList<QByteArray> &values)
{
    FColumns.push_back(TColumn{fieldIndex, values});
}

// Build lays out the definition block (count, then entries) and the column blocks, then a head of
// FetchResult::Size bytes holding pointers into them. These pointers refer to the builder's own
// arrays, so the builder must outlive any reader of the head, and a later Build rewrites those
// arrays.
const void *TFetchResultBuilder::Build()
{
    FDefBlock.clear();
    Append<qint32>(FDefBlock, qint32(FDefCount));
    FDefBlock.append(FDefs);
    FColumnBlocks.clear();
    for (const TColumn &column : FColumns) {
        QByteArray lengths, values;
        for (const QByteArray &value : column.Values) {
            // Lengths and values are gathered separately because a column block stores all of its
            // lengths before all of its values.
            Append<quint32>(lengths, quint32(value.size()));
            values.append(value);
        }
        // The block header is a 16-bit field index, a 32-bit value count, the 32-bit byte size of
        // lengths plus values, and 4 zero bytes; the values "ab" and "xyz" give size 8 + 5 = 13
        // and a 27-byte block.
        Append<quint16>(FColumnBlocks, quint16(column.FieldIndex));
        Append<quint32>(FColumnBlocks, quint32(column.Values.size()));
        Append<qint32>(FColumnBlocks, qint32(lengths.size() + values.size()));
        Append<quint32>(FColumnBlocks, 0);
        FColumnBlocks.append(lengths);
        FColumnBlocks.append(values);
    }
    FHead = QByteArray(FetchResult::Size, '\0');
    // A null pointer marks a part as absent: FNoFieldDefs drops the definitions, and an empty
    // column list drops the blocks.
    const void *defs = FNoFieldDefs ? nullptr : FDefBlock.constData();
    const void *first = FColumns.empty() ? nullptr : FColumnBlocks.constData();
    const quint32 count = quint32(FColumns.size());
    std::memcpy(FHead.data() + FetchResult::FieldDefs, &defs, sizeof defs);
    std::memcpy(FHead.data() + FetchResult::FirstColumn, &first, sizeof first);
    std::memcpy(FHead.data() + FetchResult::ColumnCount, &count, sizeof count);
    return FHead.constData();
}

bool TFetchResultBuilder::Consumed() const
{
    // The reader sets the head's Consumed byte to 1 after copying the result out; before Build the
    // head is empty and this returns false.
    return !FHead.isEmpty() && FHead.at(FetchResult::Consumed) == 1;
}

std::unique_ptr<TFetchResultBuilder> TFetchResultBuilder::FromDataSet(TDataSet &dataSet)
{
    auto builder = std::make_unique<TFetchResultBuilder>();
    std::vector<const TField *> fields;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField *field = dataSet.Fields(i);
        int code = FieldTypeToProviderCode(field->DataType());
        // Fields whose type has no code are skipped, so column indexes count only the fields that
        // are sent.
        if (code < 0)
            continue;
        // The one-byte and two-byte codes cannot carry every value of a 16-bit column
        // (extract(year ...) is a SMALLINT): such columns travel as 32-bit integers.
        if (code == ptSmallint || code == ptWord)
            code = ptInteger;
        // Wide sizes below 30 grow on reading (2 * size + 2): write the size that reads back.
        int size = field->Size();
        if (code == ptWideString && size < 30)
            size = std::max(30, size);
        builder->AddField(code, size, field->FieldName());
        fields.push_back(field);
    }
    std::vector<QList<QByteArray>> columns(fields.size());
    const TBookmark bookmark = dataSet.GetBookmark();
    dataSet.DisableControls();
    try {
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            for (size_t i = 0; i < fields.size(); ++i) {
                // Each value is encoded by the type its code maps back to, widened to integer like
                // its definition, so the bytes match what the reader expects.
                TFieldType type = ProviderCodeToFieldType(FieldTypeToProviderCode(fields[i]->DataType()));
                if (type == ftSmallint || type == ftWord)
                    type = ftInteger;
                columns[i].append(EncodeProviderValue(type, fields[i]->Value()));
            }
        // The dataset's position is restored, and controls are re-enabled on both paths.
        if (!bookmark.isEmpty() && dataSet.BookmarkValid(bookmark))
            dataSet.GotoBookmark(bookmark);
    } catch (...) {
        dataSet.EnableControls();
        throw;
    }
    dataSet.EnableControls();
    for (size_t i = 0; i < fields.size(); ++i)
        builder->AddColumn(int(i), columns[i]);
    return builder;
}

// Parses a head in the FetchResult layout into owned copies, throwing EDatabaseError on any bad
// count or length. A null definitions pointer returns a result with neither flag set.
TFetchedData ReadFetchResult(const void *result)
{
    TFetchedData data;
    const auto *head = static_cast<const quint8 *>(result);
    const auto *defs = Read<const quint8 *>(head + FetchResult::FieldDefs);
    const auto *block = Read<const quint8 *>(head + FetchResult::FirstColumn);
    const quint32 blockCount = Read<quint32>(head + FetchResult::ColumnCount);
    if (!defs)
        return data;
    data.HasFieldDefs = true;
    const qint32 fieldCount = Read<qint32>(defs);
    // More than 65536 fields, or more than 65536 name bytes, are treated as corrupt.
    if (fieldCount < 0 || fieldCount > 65536)
        throw EDatabaseError(QStringLiteral("Invalid field count %1").arg(fieldCount));
    const quint8 *entry = defs + 4;
    for (qint32 i = 0; i < fieldCount; ++i) {
        TFetchedField field;
        field.TypeCode = entry[0];
        field.Size = Read<qint32>(entry + 6);
        if (field.Size < 0)   // no field has a negative size; a wide one would overflow its doubling
            throw EDatabaseError(QStringLiteral("Invalid field size %1").arg(field.Size));
        const qint32 nameBytes = Read<qint32>(entry + 10);
        if (nameBytes < 0 || nameBytes > 65536)
            throw EDatabaseError(QStringLiteral("Invalid field name length %1").arg(nameBytes));
        field.Name = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry + 18), nameBytes / 2).trimmed();
        data.Fields.push_back(field);
        // Entries vary in length, so the next entry starts after this entry's name.
        entry += 18 + nameBytes;
    }
    if (!block)
        return data;
    data.HasColumns = true;
    for (quint32 b = 0; b < blockCount; ++b) {
        TFetchedColumn column;
        column.FieldIndex = Read<quint16>(block);
        const quint32 count = Read<quint32>(block + 2);
        const qint32 size = Read<qint32>(block + 6);
        // The block must hold at least the four-byte length of each value it claims, so 3 values
        // need a size of at least 12.
        if (size < 0 || qint64(count) * 4 > size)
            throw EDatabaseError(QStringLiteral("Invalid column block (%1 values in %2 bytes)").arg(count).arg(size));
        const quint8 *lengths = block + 14;
        const quint8 *value = lengths + qint64(count) * 4;
        const quint8 *end = block + 14 + size;
        for (quint32 v = 0; v < count; ++v) {
            const quint32 length = Read<quint32>(lengths + qint64(v) * 4);
            // Each value must end inside its block, and value advances by each length.
            if (qint64(length) > end - value || qint64(length) > kMaxBlock)
                throw EDatabaseError(QStringLiteral("Column block value %1 runs past its block").arg(v));
            column.Values.append(QByteArray(reinterpret_cast<const char *>(value), int(length)));
            value += length;
        }
        data.Columns.push_back(std::move(column));
        // Column blocks follow one another directly, so the next one starts at this block's end.
        block = end;
    }
    return data;
}

// ---- The dataset's side of the protocol

bool TWenkProviderReceiver::event(QEvent *event)
{
    // Only the two provider event types are handled here; all other events go to the base class.
    const int type = int(event->type());
    if (type != ProviderDataReadyEvent && type != ProviderDoneEvent)
        return QObject::event(event);
    // Nothing a provider hands over may break the caller's event loop.
    try {
        if (type == ProviderDataReadyEvent)
            FOwner->LoadFetchResult();
        else
            FOwner->ProviderFinished();
    } catch (...) {
    }
    return true;
}

void TCustomWenkMemoryData::SendRequest(quint32 rowsWanted, quint32 requestFlag)
{
    // The SQL is copied into a terminated UTF-16 buffer; the length passed is in bytes and
    // excludes the terminator.
    auto hook = ProviderHookAs<TProviderRequestHook>(phRequest);
    const QString text = FSql.Text();
    std::vector<char16_t> copy(text.utf16(), text.utf16() + text.size());
    copy.push_back(u'\0');
    // Each request raises FRequestsSent, and WaitForProvider waits until FRequestsAnswered reaches
    // that count.
    ++FRequestsSent;
    hook(copy.data(), qint32(text.size() * 2), rowsWanted, requestFlag, 0, FUseDefaultDb ? 1 : 0,
         FDataSetIdBytes.data());
}

bool TCustomWenkMemoryData::OpenThroughProvider()
{
    // Without a request hook there is nothing to ask, and opening counts as successful.
    if (!ProviderHook(phRequest))
        return true;
    // A timeout makes the open report false instead of throwing.
    SendRequest(1, 1);
    try {
        WaitForProvider();
    } catch (const EDatabaseError &) {
        return false;
    }
    return true;
}

void TCustomWenkMemoryData::ExecThroughProvider(bool wait, quint8 flag)
{
    if (!ProviderHook(phRequest))
        return;
    SendRequest(0, flag);
    if (wait)
        WaitForProvider();
}

void TCustomWenkMemoryData::ProviderFinished()
{
    // FOwed absorbs answers to requests whose wait already timed out, so they do not count toward
    // a newer wait.
    if (FOwed > 0) {
        --FOwed;   // the late end of a request whose wait timed out
        return;
    }
    ++FRequestsAnswered;
    // Only the innermost loop is quit, and only once the answer count reaches its target.
    if (FWaitLoop && FRequestsAnswered >= FWaitTarget)
        FWaitLoop->quit();
}

void TCustomWenkMemoryData::WaitForProvider()
{
    // Runs a nested event loop until the answer to the latest request is counted or
    // ProviderWaitTimeoutMs passes, showing a busy cursor in a GUI application.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    const qint64 start = ProgramTickCount();
    const quint64 target = FRequestsSent;   // this wait ends with the answer to the last request sent
    bool timedOut = false;
    QEventLoop loop;
    // The loop and target of an outer wait are saved and put back afterwards, so waits can nest.
    QEventLoop *outer = FWaitLoop;
    const quint64 outerTarget = FWaitTarget;
    FWaitLoop = &loop;
    FWaitTarget = target;
    QTimer clock;
    // The 5 ms timer checks both the answer count and the elapsed time, because ProviderFinished
    // may have quit another loop instead of this one.
    clock.setInterval(5);
    QObject::connect(&clock, &QTimer::timeout, &loop, [&] {
        // A nested wait may have taken this request's answer: look again on every tick.
        if (FRequestsAnswered >= target) {
            loop.quit();
        } else if (ProgramTickCount() - start >= ProviderWaitTimeoutMs) {
            timedOut = true;
            loop.quit();
        }
    });
    // The answer may already have been processed by an earlier loop.
    if (FRequestsAnswered < target) {
        clock.start();
        loop.exec();
    }
    FWaitLoop = outer;
    FWaitTarget = outerTarget;
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    // If 5 requests were sent and 3 answered at the timeout, FOwed grows by 2 and the answered
    // count jumps to 5, so the two late answers are dropped.
    if (timedOut && FRequestsAnswered < target) {
        // The answers still owed are dropped when they come, so they cannot end a later wait.
        FOwed += target - FRequestsAnswered;
        FRequestsAnswered = target;
        throw EDatabaseError(ProviderTimeoutText());
    }
}

// Fetches the provider's result for this dataset, copies it out and marks it consumed, then
// rebuilds the structure and rows from it.
void TCustomWenkMemoryData::LoadFetchResult()
{
    auto fetch = ProviderHookAs<TProviderFetchHook>(phFetch);
    if (!fetch)
        return;
    // A temporary dataset takes the field definitions, so its opened structure can be copied into
    // this one.
    auto temporary = std::make_unique<TCustomWenkMemoryData>();
    std::array<quint8, 16> id = FDataSetIdBytes;
    const void *result = fetch(id.data());
    if (!result)
        return;
    // Everything is copied out of the provider's block before any event handler runs: a handler may
    // send a new request, and the provider then frees this block.
    std::optional<TFetchedData> fetched;
    try {
        fetched = ReadFetchResult(result);
    } catch (...) {
    }
    // The Consumed byte is set even when parsing failed.
    static_cast<quint8 *>(const_cast<void *>(result))[FetchResult::Consumed] = 1;
    result = nullptr;
    if (FOwed > 0 || !fetched)
        return;   // rows of a request whose wait timed out, or a malformed block
    // All five handlers are restored below on every path; AfterScroll, AfterInsert and AfterOpen
    // are silenced so that the appended rows do not fire them.
    const TDataSetNotifyEvent afterScroll = AfterScroll, afterOpen = AfterOpen, afterPost = AfterPost,
                              beforePost = BeforePost, afterInsert = AfterInsert;
    // The load fires AfterOpen once, with the rows, at its end.
    AfterScroll = nullptr;
    AfterInsert = nullptr;
    AfterOpen = nullptr;
    TBookmark bookmark;
    bool disabled = false;
    bool reopenedByHandler = false;
    try {
        const TFetchedData &data = *fetched;
        if (data.HasFieldDefs) {
            // The position is remembered before the table is emptied and closed, so it can be
            // restored after the load.
            bookmark = GetBookmark();
            EmptyTable();
            Close();
            for (const TFetchedField &def : data.Fields) {
                const TFieldType type = ProviderCodeToFieldType(def.TypeCode);
                if (type == ftUnknown)
                    throw EDatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(def.Name));
                // Sizes pass through ProviderFieldSize, so a wide size of 10 becomes 22.
                temporary->FieldDefs().Add(def.Name, type, ProviderFieldSize(type, def.Size));
            }
            temporary->Open();
            CopyStructure(*temporary);
            temporary.reset();
            Open();
            DisableControls();
            disabled = true;
            const int fieldCount = FieldCount();
            bool sameLength = true;
            // Rows load only when every column block has the same value count; unequal counts
            // empty the table instead.
            for (const TFetchedColumn &column : data.Columns)
                sameLength = sameLength && column.Values.size() == data.Columns.front().Values.size();
            if (data.HasColumns && !data.Columns.empty() && sameLength) {
                const int rows = int(data.Columns.front().Values.size());
                // Blocks are matched to fields by position, not by FieldIndex, and blocks beyond
                // the field count are ignored.
                const int columns = std::min(fieldCount, int(data.Columns.size()));
                for (int row = 0; row < rows; ++row) {
                    Append();
                    try {
                        for (int c = 0; c < columns; ++c)
                            DecodeProviderValue(*Fields(c), data.Columns[size_t(c)].Values[row]);
                        Post();
                    } catch (const EDatabaseError &) {
                        // A row that cannot be set or posted is cancelled, and the load continues
                        // with the next row.
                        Cancel();
                    }
                }
            } else if (!sameLength) {
                EmptyTable();
            }
            if (!data.Columns.empty()) {
                // Every field position must be named by some block's FieldIndex; a gap empties the
                // table and is logged.
                for (int position = 0; position < fieldCount; ++position) {
                    bool found = false;
                    for (const TFetchedColumn &column : data.Columns)
                        found = found || column.FieldIndex == position;
                    if (!found) {
                        EmptyTable();
                        LogError(QStringLiteral("FillDataSet Not Find Field Index:%1 | \r\nFillDataSet->Result")
                                     .arg(position));
                    }
                }
            }
            AfterScroll = afterScroll;
            AfterOpen = afterOpen;
            if (AfterOpen && Active()) {
                const quint64 sentBefore = FRequestsSent;
                AfterOpen(this);
                // If AfterOpen sent a new request, that request's load owns the position, so First
                // and the bookmark restore are skipped.
                reopenedByHandler = FRequestsSent != sentBefore;
            }
            if (!reopenedByHandler)
                First();
        }
    } catch (...) {
        // The dataset keeps what was loaded so far.
    }
    AfterOpen = afterOpen;
    AfterScroll = afterScroll;
    AfterPost = afterPost;
    BeforePost = beforePost;
    AfterInsert = afterInsert;
    if (reopenedByHandler) {
        // The handler's own load has set the rows and the position.
        if (disabled)
            EnableControls();
        return;
    }
    try {
        // Reopening and restoring the bookmark are best effort; a failure leaves the dataset as it
        // is.
        Open();
        if (!IsEmpty() && !bookmark.isEmpty() && BookmarkValid(bookmark))
            GotoBookmark(bookmark);
    } catch (...) {
    }
    // Controls are re-enabled only if this call disabled them.
    if (disabled)
        EnableControls();
}
