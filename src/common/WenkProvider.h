#pragma once
#include "DataSet.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <memory>
#include <vector>

class TCustomWenkMemoryData;

// The data-provider protocol: an outside host (or the program's own provider) installs up to
// eleven hooks; the memory datasets register with it, send SQL, and load the rows it hands back.

// The name under which the host finds the install function.
inline constexpr char ProviderInstallFunctionName[] = "{073A60DE-136B-4CB1-8A41-C5A3C5D5737E}";
constexpr int ProviderHookCount = 11;
enum TProviderHookIndex { phFetch = 0, phRegister = 1, phUnregister = 2, phRequest = 4 };

// Events the provider posts (QCoreApplication::postEvent, any thread) to a dataset's receiver.
constexpr int ProviderDataReadyEvent = 1035;    // fetch and load
constexpr int ProviderDoneEvent = 1036;         // the request is finished
constexpr qint64 ProviderWaitTimeoutMs = 15000;
// The text of the error a provider wait raises when it timed out.
QString ProviderTimeoutText();

// Hook signatures. Ids are pointers to the dataset's 16 id bytes; the SQL text is UTF-16.
using TProviderHook = void (*)();
using TProviderFetchHook = const void *(*)(const quint8 *dataSetId);
using TProviderRegisterHook = void (*)(TCustomWenkMemoryData *dataSet, QObject *receiver, const quint8 *dataSetId);
using TProviderUnregisterHook = void (*)(const quint8 *dataSetId);
using TProviderRequestHook = void (*)(const char16_t *sql, qint32 byteLength, quint32 rowsWanted, quint32 requestFlag,
                                      quint32 reserved, quint32 useDefaultDb, const quint8 *dataSetId);

// The install function: for k = 1..11 with count >= k, entry k-1 of the table becomes hook k-1;
// entries beyond count stay as they were. The third argument is not used.
void InstallProviderHooks(const TProviderHook *table, quint32 count, quint32 unused);
TProviderHook ProviderHook(int index);      // nullptr when not installed
template <typename T> T ProviderHookAs(int index) { return reinterpret_cast<T>(ProviderHook(index)); }

// Provider type codes of the field-definition block.
enum TProviderTypeCode : quint8 {
    ptString = 0, ptWideString = 1, ptDate = 3, ptDateTime = 4, ptFloat = 5, ptBlob = 7, ptBoolean = 8,
    ptInteger = 9, ptLargeint = 10, ptWord = 12, ptSmallint = 13, ptCurrency = 14, ptGuid = 19, ptBCD = 21,
    ptFMTBcd = 23,
};
TFieldType ProviderCodeToFieldType(int code);      // ftUnknown outside the table
int FieldTypeToProviderCode(TFieldType type);      // -1 when the type has no code
// Size of a field made from a provider definition: wide strings below 30 get 2 * size + 2.
int ProviderFieldSize(TFieldType type, int size);

// Fetch-result layout (little-endian; the two pointers are 8 bytes wide).
namespace FetchResult {
constexpr int Consumed = 0;         // 1 byte: set to 1 when the dataset consumed the result
constexpr int FieldDefs = 8;        // pointer to the field-definition block; nullptr: nothing changes
constexpr int FirstColumn = 32;     // pointer to the first column block; nullptr: no rows
constexpr int ColumnCount = 40;     // 32-bit number of column blocks
constexpr int Size = 48;
} // namespace FetchResult

// Value encodings of the column blocks.
QByteArray EncodeProviderValue(TFieldType type, const QVariant &value);   // empty for NULL
// Sets the field (in edit or insert) from an encoded value; values too short give the default.
void DecodeProviderValue(TField &field, const QByteArray &bytes);
QByteArray EncodeProviderDateTime(const QDateTime &value);    // 9 bytes

// Builds a fetch result in memory: the provider keeps it until the dataset consumed it.
class TFetchResultBuilder {
public:
    void AddField(int typeCode, int size, const QString &name);
    // A column block: the field index it names and its values (already encoded).
    void AddColumn(int fieldIndex, const QList<QByteArray> &values);
    // Without field definitions the result's definition pointer stays nil.
    void SetNoFieldDefs(bool noFieldDefs) { FNoFieldDefs = noFieldDefs; }
    // Lays out the blocks; the pointer stays valid while the builder lives and is not changed.
    const void *Build();
    bool Consumed() const;

    // The whole result of an open dataset: every field whose type has a code, every row.
    static std::unique_ptr<TFetchResultBuilder> FromDataSet(TDataSet &dataSet);

private:
    struct TColumn {
        int FieldIndex;
        QList<QByteArray> Values;
    };
    QByteArray FDefs;
    int FDefCount = 0;
    std::vector<TColumn> FColumns;
    bool FNoFieldDefs = false;
    QByteArray FHead;
    QByteArray FDefBlock;
    QByteArray FColumnBlocks;
};

// What a dataset reads from a fetch result.
struct TFetchedField {
    int TypeCode = 0;
    int Size = 0;
    QString Name;
};
struct TFetchedColumn {
    int FieldIndex = 0;
    QList<QByteArray> Values;
};
struct TFetchedData {
    bool HasFieldDefs = false;
    std::vector<TFetchedField> Fields;
    bool HasColumns = false;
    std::vector<TFetchedColumn> Columns;
};
// Reads the blocks behind a fetch result; raises EDatabaseError on sizes that cannot be right.
TFetchedData ReadFetchResult(const void *result);

// The receiver of one dataset: turns the provider's events into loads and finished requests.
class TWenkProviderReceiver : public QObject {
public:
    explicit TWenkProviderReceiver(TCustomWenkMemoryData *owner) : FOwner(owner) {}
    bool event(QEvent *event) override;

private:
    TCustomWenkMemoryData *FOwner;
};
