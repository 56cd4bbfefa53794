#pragma once
#include "MemoryDataSet.h"
#include "StringList.h"

#include <QUuid>
#include <array>
#include <unordered_map>
#include <vector>

class QEventLoop;
class TWenkProviderReceiver;

// Sort state of one field. Listed is false in the blank record returned for a name not in the list.
struct TFieldInfoExt {
    QString FieldName;
    bool Sorted = false;
    bool Descending = false;
    bool Listed = false;
};

// Operator codes of a filter condition, in the order of their texts ">", ">=", "=", "<", "<=", "<>".
enum TFilterOperator : quint8 { foGreater = 0, foGreaterEqual = 1, foEqual = 2, foLess = 3, foLessEqual = 4, foNotEqual = 5 };
// Value types of a condition: the field-type ordinals of integer, float, date-time and text.
enum TFilterValueType : quint8 { fvInteger = 3, fvFloat = 6, fvDateTime = 11, fvText = 24 };

// One condition per field name. ValueData holds a copy of the value: an 8-byte integer, an 8-byte
// double (dates as day serials), or the text's UTF-16 bytes.
struct TFilterCondition {
    quint8 Operator = foGreater;
    QByteArray ValueData;
    QString TextValue;
    int Size = 0;
    quint8 ValueType = 0;
    QString FieldName;
    bool Alternative = false;   // member of the "any of" group
    bool Result = false;        // outcome for the record evaluated last

    qint64 IntValue() const;
    double FloatValue() const;
};

// The operator code of ">", ">=", "=", "<", "<=" or "<>"; -1 for any other text.
int FilterOperatorOf(const QString &text);
// The original library's date serial (days since 1899-12-30) of a date-time's day; 0 when invalid.
qint64 WholeDaySerial(const QDateTime &value);

// The in-house memory dataset: filter conditions with pinyin-initials text search, one-column
// sorting with pinyin-initial order, and the data-provider protocol (WenkProvider.h).
class TCustomWenkMemoryData : public TMemoryDataSet {
public:
    TCustomWenkMemoryData();
    ~TCustomWenkMemoryData() override;

    // The default search field of the search bar: the stored name while a field of exactly that
    // name exists, else empty.
    QString SearchFieldName() const;
    void SetSearchFieldName(const QString &name) { FSearchFieldName = name; }
    // The SQL text sent to the provider.
    TStringList &Sql() { return FSql; }
    const TStringList &Sql() const { return FSql; }
    void SetSql(const TStringList &sql) { FSql = sql; }
    bool UseDefaultDb() const { return FUseDefaultDb; }
    void SetUseDefaultDb(bool value) { FUseDefaultDb = value; }
    // Called after each record the filter evaluates.
    TDataSetNotifyEvent OnFilter;

    // Records accepted in the current filter pass (the grid shows it); 0 after a condition change.
    int AcceptedCount() const { return FAcceptedCount; }
    const QUuid &DataSetId() const { return FDataSetId; }
    // The id's 16 bytes as the provider sees them (Windows GUID layout).
    const quint8 *DataSetIdBytes() const { return FDataSetIdBytes.data(); }
    // Open, with a field whose trimmed name equals the trimmed name, ignoring case.
    bool HasField(const QString &name) const;

    // Conditions: an operator text outside the six adds nothing; a condition on the same field
    // name replaces the old one unless keepOthers (the search form's rows each keep their own,
    // so two rows on one column make a range). Filtered is not changed.
    void AddIntFilter(const QString &fieldName, qint64 value, bool alternative, const QString &op,
                      bool keepOthers = false);
    void AddTextFilter(const QString &fieldName, const QString &value, bool alternative, const QString &op,
                       bool keepOthers = false);
    // Compared by whole days.
    void AddDateFilter(const QString &fieldName, const QDateTime &value, bool alternative, const QString &op,
                       bool keepOthers = false);
    void AddFloatFilter(const QString &fieldName, double value, bool alternative, const QString &op,
                        bool keepOthers = false);
    void ClearFilterConditions();
    const std::vector<TFilterCondition> &FilterConditions() const { return FConditions; }

    // Sorting by one column: the first listed field marked Sorted.
    TFieldInfoExt GetSortInfo(const QString &fieldName) const;
    void SetSortInfo(const QString &fieldName, const TFieldInfoExt &info);
    void ApplySort();
    bool Sorting() const { return FSorting; }

    // The provider protocol. Without an installed request hook: true, nothing sent or changed.
    // Otherwise sends Sql with rows wanted 1 and waits; false when the wait timed out.
    bool OpenThroughProvider();
    // Sends Sql with rows wanted 0; waits for the answer when asked (a timeout raises).
    void ExecThroughProvider(bool wait, quint8 flag);
    // Processes events until the provider answered the last request (message 1036), or raises
    // EDatabaseError "等待服务端数据超时" after 15,000 ms of the program clock.
    void WaitForProvider();
    // The receiver of the provider's events 1035 and 1036 (the register hook gets it).
    QObject *ProviderReceiver() const;

protected:
    void InternalOpen() override;
    void BeginFilterPass() override;
    int CompareFields(const QVariant &a, const QVariant &b, TFieldType type, bool caseInsensitive) const override;

private:
    friend class TWenkProviderReceiver;
    void EvaluateFilter(bool &accept);
    bool EvaluateCondition(TFilterCondition &condition, const TField &field) const;
    void AddCondition(TFilterCondition condition, const QString &op, bool keepOthers);
    void SendRequest(quint32 rowsWanted, quint32 requestFlag);
    void LoadFetchResult();         // event 1035
    void ProviderFinished();        // event 1036

    std::vector<TFieldInfoExt> FSortList;
    std::vector<TFilterCondition> FConditions;
    QString FSearchFieldName;
    int FAcceptedCount = 0;
    QUuid FDataSetId;
    std::array<quint8, 16> FDataSetIdBytes{};
    TWenkProviderReceiver *FReceiver = nullptr;
    TStringList FSql;
    // Each request is answered by one 1036, in order: a wait ends when the answers caught up with the
    // request it waits for (FWaitTarget), also when a nested wait took the events. Requests whose wait
    // timed out are owed: their late answers (1035 and 1036) are dropped, not taken for a newer request's.
    quint64 FRequestsSent = 0;
    quint64 FRequestsAnswered = 0;
    quint64 FWaitTarget = 0;
    quint64 FOwed = 0;
    QEventLoop *FWaitLoop = nullptr;
    bool FSorting = false;
    bool FUseDefaultDb = false;
};

class TWenkMemoryDataSet : public TCustomWenkMemoryData {};
class TWenkDataSet : public TWenkMemoryDataSet {};

// Fills a memory dataset from any open dataset: the extra fields first (size 0 for ftInteger, 128
// for other types), then the source's fields, then (unless structureOnly) the source's rows, at
// most rowCount of them (-1: all). An open Dest keeps its fields and is only emptied and refilled.
// The source returns to its row; Dest's AfterScroll is kept, also when a row fails.
void CopyDataSetToMemData(TDataSet *source, TMemoryDataSet *dest, const QStringList &extraFieldNames = {},
                          bool structureOnly = false, const std::vector<TFieldType> &extraFieldTypes = {},
                          int rowCount = -1);
