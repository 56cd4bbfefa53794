/*
 * Opens a second Firebird database from a file, with its own connection, transaction, script and
 * info globals, built and freed in the same order as the main database's. NewLocalQuery binds each
 * new query to whatever local connection is current, and LocalOpenSql reports failures in
 * LocalLastSqlError instead of LastSqlError.
 */
#include "FirebirdLocalDb.h"

#include "FileLog.h"

#include <QFileInfo>

TFireBirdLocalDbConnect *LocalConnection = nullptr;
TFireBirdLocalDbTransaction *LocalTransaction = nullptr;
TFireBirdLocalDbSqlScript *LocalSqlScript = nullptr;
TFireBirdLocalDbDatabaseInfo *LocalDatabaseInfo = nullptr;
QString LocalLastSqlError;

void CloseLocalDatabase()
{
    delete LocalSqlScript;
    LocalSqlScript = nullptr;
    delete LocalDatabaseInfo;
    LocalDatabaseInfo = nullptr;
    if (LocalConnection) {
        try {
            LocalConnection->Close();
        } catch (...) {
        }
    }
    delete LocalTransaction;
    LocalTransaction = nullptr;
    delete LocalConnection;
    LocalConnection = nullptr;
}

void OpenLocalDatabase(const QString &fileName)
{
    // Resolved against the program folder, so a start from another folder still finds the towns.
    const QString path = ResolveDatabaseFile(fileName);
    // A missing file returns quietly before anything is closed, so an earlier local connection
    // stays open and the globals keep their values.
    if (!QFileInfo(path).isFile())
        return;
    // Closed only once the file is known to exist; a failed open frees the partial objects and
    // rethrows.
    CloseLocalDatabase();
    try {
        LocalConnection = new TFireBirdLocalDbConnect;
        LocalTransaction = new TFireBirdLocalDbTransaction;
        LocalConnection->DatabaseName = path;
        LocalConnection->LoginPrompt = false;
        // Uses the area password; the transaction settings match the main database's.
        LocalConnection->Params = AreaConnectionParams();
        LocalTransaction->Params = QStringList{QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                               QStringLiteral("nowait")};
        LocalConnection->SetDefaultTransaction(LocalTransaction);
        LocalConnection->Open();
        LocalTransaction->EnsureStarted();
        LocalSqlScript = new TFireBirdLocalDbSqlScript;
        LocalSqlScript->Database = LocalConnection;
        LocalSqlScript->Transaction = LocalTransaction;
        LocalDatabaseInfo = new TFireBirdLocalDbDatabaseInfo;
        LocalDatabaseInfo->Database = LocalConnection;
    } catch (...) {
        CloseLocalDatabase();
        throw;
    }
}

TFireBirdLocalDbQuery *NewLocalQuery()
{
    auto *query = new TFireBirdLocalDbQuery;
    query->Database = LocalConnection;
    query->Transaction = LocalTransaction;
    return query;
}

// Never commits; logging follows the main module's SqlLoggingFlag, and each failure adds the copy
// hint and message to LocalLastSqlError.
bool LocalOpenSql(TFireBirdLocalDbQuery *query, const QString &sql, const TSqlParams &params)
{
    if (!query)
        return false;
    if (SqlLoggingFlag)
        LogSql(sql);
    try {
        query->Close();
        query->SQL().Clear();
        query->SetSQLText(sql);
        if (!params.isEmpty())
            query->Params().SetValues(params);
        query->Open();
        return true;
    } catch (const std::exception &error) {
        const QString message = ExceptionMessage(error);
        LocalLastSqlError += QStringLiteral("\r\nCtrl+C 拷贝此信息\r\n") + message;
        if (SqlLoggingFlag)
            LogError(message + QStringLiteral("\r\n") + sql);
        return false;
    }
}
