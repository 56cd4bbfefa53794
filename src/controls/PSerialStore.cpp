/*
 * Stores and reads a product serial's persistent state in the Firebird database. The counters are
 * the sequences GEN_PP_APP_ID_1 to GEN_PP_APP_ID_10. The last date and last integer are kept in
 * PP_EXTDATA rows, keyed by AppId, save index and the trimmed control ID. Invoice ranges live in
 * PP_EXT_INVIOCESERIAL, and dictionary entries are read from PP_DICTDETAIL. Most calls run through
 * WithQuery, which always frees its query. Failures are handled differently per function: counter
 * and date reads throw, stores log, and integer and dictionary reads return an empty value.
 */
#include "PSerialStore.h"

#include "AppGlobals.h"
#include "FileLog.h"
#include "FireBirdDb.h"

#include <stdexcept>

namespace SerialStore {
namespace {
QString SequenceName(int counter)
{
    // Counter 0 maps to GEN_PP_APP_ID_1 and counter 9 to GEN_PP_APP_ID_10. Any other number throws
    // before any SQL is run.
    if (counter < 0 || counter > 9)
        throw std::runtime_error("counter number outside 0..9");
    return QStringLiteral("GEN_PP_APP_ID_%1").arg(counter + 1);
}

void CommitQuery(TFireBirdQuery *query)
{
    // Commits only when a transaction exists and is active, so a query that never started one
    // commits nothing.
    if (query->Transaction && query->Transaction->InTransaction())
        query->Transaction->Commit();
}

// Runs body on a new query and frees it; with commit, the transaction is committed also after a
// failure, whose exception then goes on.
template <class Body>
void WithQuery(bool commit, Body body)
{
    TFireBirdQuery *query = NewQuery();
    std::exception_ptr failure;
    try {
        // The body's failure is kept instead of being thrown at once, so the commit and FreeQuery
        // still run.
        body(query);
    } catch (...) {
        failure = std::current_exception();
    }
    if (commit) {
        try {
            CommitQuery(query);
        } catch (...) {
            // When the body already failed, its exception is the one rethrown, and a later commit
            // failure is dropped.
            if (!failure)
                failure = std::current_exception();
        }
    }
    FreeQuery(query);
    if (failure)
        std::rethrow_exception(failure);
}

void SetQuery(TFireBirdQuery *query, const QString &sql, const QVariantList &values)
{
    query->SetSQLText(sql);
    query->Params().SetValues(values);
}
} // namespace

int ReadCounter(int counter)
{
    // The call is made only for its range check, which throws for a counter outside 0..9.
    // GetAppSequenceValue receives a step of 0 here, 1 in AdvanceCounter and -1 in
    // GiveBackCounter.
    SequenceName(counter);
    return GetAppSequenceValue(counter, 0);
}

int AdvanceCounter(int counter)
{
    SequenceName(counter);
    return GetAppSequenceValue(counter, 1);
}

void RestartCounter(int counter, int value)
{
    // DDL takes no parameters: both values are integers written in the C locale.
    const QString sql = QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2").arg(SequenceName(counter)).arg(value);
    WithQuery(true, [&](TFireBirdQuery *query) {
        // ParamCheck is off so the statement text is passed through without any parameter parsing.
        query->ParamCheck = false;
        query->SetSQLText(sql);
        query->RunExec();
    });
}

void GiveBackCounter(int counter, int drawn)
{
    // The step back is made only while the sequence still equals the drawn value. For example,
    // with 41 drawn and 41 read the counter steps back; with 42 read it is left alone.
    if (ReadCounter(counter) == drawn)
        GetAppSequenceValue(counter, -1);
}

QDate ReadLastDate(int saveIndex, const QString &controlId)
{
    // 1900-01-01 is returned when there is no row or the value is null. This function has no
    // catch, so a database failure reaches the caller.
    QDate result(1900, 1, 1);
    WithQuery(false, [&](TFireBirdQuery *query) {
        SetQuery(query,
                 QStringLiteral("select dVALUE from PP_EXTDATA where Appid = ? and iValueIdx = ? and Extid = 0 and Trim(SVALUE) = ?;"),
                 {AppId, saveIndex, controlId.trimmed()});
        query->RunOpen();
        if (!query->Eof() && !query->Fields(0)->IsNull())
            result = query->Fields(0)->AsDateTime().date();
    });
    return result;
}

void StoreLastDate(int saveIndex, const QString &controlId, const QDate &date)
{
    try {
        // The delete and the insert run on one query with a single commit afterwards, which keeps
        // one row per key. The row is stored with EXTID 0 and IVALUETYPE 5.
        WithQuery(true, [&](TFireBirdQuery *query) {
            SetQuery(query,
                     QStringLiteral("delete from PP_EXTDATA where ExtId = 0 and  Appid = ? and iValueIdx = ? and Trim(SVALUE) = ?;"),
                     {AppId, saveIndex, controlId.trimmed()});
            query->RunExec();
            SetQuery(query,
                     QStringLiteral(" insert into PP_EXTDATA (ID, INNERID, APPID, OPCODE, EXTID, PrintID, ITYPE, iValueIdx, IVALUETYPE, DVALUE, SVALUE, STATUS) values (Gen_Id(GEN_PP_EXTDATA_ID, 1), UUID_TO_CHAR(GEN_UUID()), ?, ?, ?, ?, ?, ?, ?, ?, ?,   0)"),
                     {AppId, CurrentOperatorId, 0, 0, 0, saveIndex, 5, date, controlId.trimmed()});
            query->RunExec();
        });
    } catch (const std::exception &error) {
        LogError(QStringLiteral("PP_EXTDATA 日期: ") + QString::fromLocal8Bit(error.what()));
    }
}

std::optional<int> ReadLastInteger(int saveIndex, const QString &controlId, bool perOperator)
{
    std::optional<int> result;
    try {
        WithQuery(false, [&](TFireBirdQuery *query) {
            // With perOperator, the OPCODE filter limits the read to the current operator's row.
            // Only the first row is read.
            if (perOperator)
                SetQuery(query,
                         QStringLiteral("select IVALUE from PP_EXTDATA where Appid = ? and iValueIdx = ? and OPCODE = ? and Trim(SVALUE) = ?;"),
                         {AppId, saveIndex, CurrentOperatorId, controlId.trimmed()});
            else
                SetQuery(query,
                         QStringLiteral("select IVALUE from PP_EXTDATA where Appid = ? and iValueIdx = ?  and Trim(SVALUE) = ?;"),
                         {AppId, saveIndex, controlId.trimmed()});
            query->RunOpen();
            if (!query->Eof() && !query->Fields(0)->IsNull())
                result = query->Fields(0)->AsInteger();
        });
    } catch (...) {
        // A failure reads the same as no stored value.
        result.reset();
    }
    return result;
}

void StoreLastInteger(int saveIndex, const QString &controlId, bool perOperator, int value)
{
    try {
        WithQuery(true, [&](TFireBirdQuery *query) {
            if (perOperator)
                SetQuery(query,
                         QStringLiteral("delete from PP_EXTDATA where Appid = ? and iValueIdx = ? and OPCODE = ? and Trim(SVALUE) = ?;"),
                         {AppId, saveIndex, CurrentOperatorId, controlId.trimmed()});
            else
                SetQuery(query,
                         QStringLiteral("delete from PP_EXTDATA where Appid = ? and iValueIdx = ? and Trim(SVALUE) = ?;"),
                         {AppId, saveIndex, controlId.trimmed()});
            query->RunExec();
            // EXTID is 1 for a per-operator value and 0 otherwise, and IVALUETYPE is 2 for
            // integers.
            SetQuery(query,
                     QStringLiteral(" insert into PP_EXTDATA (ID, INNERID, APPID, OPCODE, EXTID, PrintID, ITYPE, iValueIdx, IVALUETYPE, IVALUE, SVALUE, STATUS) values (Gen_Id(GEN_PP_EXTDATA_ID, 1), UUID_TO_CHAR(GEN_UUID()), ?, ?, ?, ?, ?, ?, ?, ?, ?,   0)"),
                     {AppId, CurrentOperatorId, perOperator ? 1 : 0, 0, 0, saveIndex, 2, value, controlId.trimmed()});
            query->RunExec();
        });
    } catch (const std::exception &error) {
        LogError(QStringLiteral("PP_EXTDATA 整数: ") + QString::fromLocal8Bit(error.what()));
    }
}

QPair<int, int> ReadInvoiceRange(const QString &controlId, int partIndex)
{
    // (0, 0) is returned when the select fails or finds no row.
    QPair<int, int> range(0, 0);
    TFireBirdQuery *query = NewQuery();
    if (OpenSql(query,
                QStringLiteral("select IVALUE1, IVALUE2, IVALUE3 from PP_EXT_INVIOCESERIAL where trim(CONTROLID) = Trim(?) and appid = ? and SERIALID = ?;"),
                false, {controlId.trimmed(), AppId, partIndex})
        && !query->Eof()) {
        range.first = query->FieldByName(QStringLiteral("IVALUE1"))->AsInteger();
        range.second = query->FieldByName(QStringLiteral("IVALUE2"))->AsInteger();
    }
    FreeQuery(query);
    return range;
}

void StoreInvoiceRange(const QString &controlId, int partIndex, int first, int end)
{
    TFireBirdQuery *query = NewQuery();
    const QString id = controlId.trimmed();
    if (OpenSql(query,
                QStringLiteral("select count(*) as \"c1\" from PP_EXT_INVIOCESERIAL where trim(CONTROLID) = Trim(?) and appid = ? and SERIALID = ?;"),
                false, {id, AppId, partIndex})) {
        // Existence decides between an update and an insert. If the count query itself fails,
        // nothing is written.
        const bool exists = !query->Eof() && query->FieldByName(QStringLiteral("c1"))->AsInteger() > 0;
        // The open result set is closed before the same query runs the write.
        query->Close();
        if (exists)
            ExecSql(query,
                    QStringLiteral(" Update PP_EXT_INVIOCESERIAL set IVALUE1 = ?, IVALUE2 = ?, IVALUE3 = ?  where trim(CONTROLID) = Trim(?) and appid = ? and SERIALID = ?  ;"),
                    true, {first, end, 0, id, AppId, partIndex});
        else
            ExecSql(query,
                    QStringLiteral(" insert into PP_EXT_INVIOCESERIAL (ID, INNERID,                            APPID, CONTROLID, SERIALID, IVALUE1, IVALUE2, IVALUE3) values (Gen_Id(GEN_PP_EXT_INVIOCESERIAL_ID, 1), UUID_TO_CHAR(GEN_UUID()),       ?,        ?,       ?,      ?,      ?,     ?  );"),
                    true, {AppId, id, partIndex, first, end, 0});
    }
    FreeQuery(query);
}

std::optional<QString> ReadDictData(const QString &category, int id)
{
    std::optional<QString> result;
    try {
        WithQuery(false, [&](TFireBirdQuery *query) {
            SetQuery(query, QStringLiteral("select * from PP_DICTDETAIL where Trim(DirId) = ? and id = ?;"),
                     {category.trimmed(), id});
            query->RunOpen();
            // Only the first matching row's DICTDATA is returned.
            if (!query->Eof())
                result = query->FieldByName(QStringLiteral("DICTDATA"))->AsString();
        });
    } catch (...) {
        result.reset();
    }
    return result;
}

QList<QPair<int, QString>> ReadDictList(const QString &category)
{
    QList<QPair<int, QString>> rows;
    try {
        WithQuery(false, [&](TFireBirdQuery *query) {
            SetQuery(query, QStringLiteral("select * from PP_DICTDETAIL where Trim(DirId) = ?;"), {category.trimmed()});
            query->RunOpen();
            for (; !query->Eof(); query->Next())
                rows.append({query->FieldByName(QStringLiteral("ID"))->AsInteger(),
                             query->FieldByName(QStringLiteral("TITLE"))->AsString()});
        });
    } catch (...) {
        // Any failure while walking the rows discards the rows already read, so the caller gets
        // either the whole list or an empty one.
        rows.clear();
    }
    return rows;
}
} // namespace SerialStore
