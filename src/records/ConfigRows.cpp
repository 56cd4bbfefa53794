/*
 * Keeps a single cached query over the PP_CONFIG table, sorted by CONFIGID, and reads settings
 * from it by identifier. Writes do not go through the cached query. Each write deletes and
 * reinserts the row on a short-lived query in one commit, then reopens the cache so readers see
 * the new value. Read errors give the caller's default, and write errors are logged and returned
 * as false.
 */
#include "ConfigRows.h"

#include "DbError.h"
#include "FileLog.h"
#include "FireBirdDb.h"

namespace {

// The shared snapshot, created and reopened by ReloadConfig.
TFireBirdQuery *Snapshot = nullptr;

const QString kSnapshotSql = QStringLiteral("select * from PP_CONFIG order by CONFIGID;");

// Walks the rows from the current one to the end, then from the first; true with the cursor on
// the first row of the identifier. Raises what the dataset raises.
bool SeekConfigRow(TFireBirdQuery *query, int configId)
{
    if (!query || !query->Active())
        return false;
    TField *id = query->FieldByName(QStringLiteral("CONFIGID"));
    // Pass 0 scans from the current row to the end, and pass 1 rescans from the first row. With
    // the cursor on row 3 of 5 and the target on row 1, pass 0 misses and pass 1 finds it.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            query->First();
        while (!query->Eof()) {
            // Rows with a null CONFIGID are skipped.
            if (!id->IsNull() && id->AsInteger() == configId)
                return true;
            query->Next();
        }
    }
    return false;
}

} // namespace

TFireBirdQuery *ConfigQuery()
{
    return Snapshot;
}

void ReloadConfig()
{
    // A snapshot left from an earlier connection is not reused.
    if (Snapshot && (Snapshot->Database != MainConnection || Snapshot->Transaction != MainTransaction))
        FreeQuery(Snapshot);
    if (!Snapshot)
        Snapshot = NewQuery();
    // A failed open is logged together with its SQL and is not raised.
    if (!OpenSql(Snapshot, kSnapshotSql, false))
        LogError(QStringLiteral("读取设置失败: ") + LastSqlError + QStringLiteral("\r\n") + kSnapshotSql);
}

QString ReadConfigText(TFireBirdQuery *query, int configId, const QString &defaultText)
{
    try {
        if (SeekConfigRow(query, configId))
            return query->FieldByName(QStringLiteral("CONFIG_CVALUE"))->AsString().trimmed();
    } catch (const std::exception &) {
    }
    return defaultText;
}

int ReadConfigInt(TFireBirdQuery *query, int configId, int defaultValue)
{
    try {
        if (SeekConfigRow(query, configId))
            return query->FieldByName(QStringLiteral("CONFIG_IVALUE"))->AsInteger();
    } catch (const std::exception &) {
    }
    return defaultValue;
}

bool ReplaceConfigRow(TFireBirdQuery *query, int configId, const QString &text, int value)
{
    static const QString deleteSql = QStringLiteral("delete from PP_CONFIG where CONFIGID = ?;");
    static const QString insertSql = QStringLiteral(
        "insert into PP_CONFIG (ID, CONFIGID, CONFIG_CVALUE, CONFIG_IVALUE) values (Gen_ID(GEN_PP_CONFIG_ID, 1), ?, ?, ?);");
    if (!query || !query->Transaction)
        return false;
    // statement tracks the step in progress, so the log names the step that failed.
    QString statement = deleteSql;
    try {
        // The query is closed before each change of SQL text.
        query->Close();
        query->SetSQLText(deleteSql);
        // Every row with this identifier is deleted, so the insert below leaves exactly one.
        query->Params().SetValues({configId});
        query->ExecSQL();
        statement = insertSql;
        query->Close();
        query->SetSQLText(insertSql);
        query->Params().SetValues({configId, text, value});
        query->ExecSQL();
        statement = QStringLiteral("commit");
        query->Transaction->Commit();
        return true;
    } catch (const std::exception &error) {
        // The message is added to LastSqlError rather than replacing it.
        LastSqlError += QStringLiteral("\r\n") + ExceptionMessage(error);
        LogError(QStringLiteral("写入设置 %1 失败: %2\r\n%3").arg(configId).arg(ExceptionMessage(error), statement));
        try {
            // The rollback runs only when a transaction is still open, and its own errors are
            // swallowed so the original failure is what gets reported.
            if (query->Transaction->InTransaction())
                query->Transaction->Rollback();
        } catch (...) {
        }
        return false;
    }
}

namespace {

bool WriteWithOwnQuery(int configId, const QString &text, int value)
{
    // A separate query is used for the write, so the snapshot's cursor is not moved.
    TFireBirdQuery *query = NewQuery();
    const bool ok = ReplaceConfigRow(query, configId, text, value);
    FreeQuery(query);
    // The snapshot is reloaded after failed writes too.
    ReloadConfig();
    return ok;
}

} // namespace

bool WriteConfigInt(int configId, int value)
{
    // An integer write stores empty text alongside it.
    return WriteWithOwnQuery(configId, QString(), value);
}

bool WriteConfigText(int configId, const QString &text)
{
    // A text write stores 0 as its integer.
    return WriteWithOwnQuery(configId, text, 0);
}

void FreeConfigQuery()
{
    FreeQuery(Snapshot);
}
