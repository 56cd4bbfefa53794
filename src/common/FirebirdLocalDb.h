#pragma once
#include "FireBirdDb.h"

// The area database of towns: its own connection, transaction, script runner and last error.
class TFireBirdLocalDbConnect : public TIBDatabase {};
class TFireBirdLocalDbTransaction : public TIBTransaction {};

class TFireBirdLocalDbQuery : public TIBQuery {
public:
    bool RunOpen() { Open(); return true; }

protected:
    bool GetCanModify() const override { return true; }
};

class TFireBirdLocalDbSqlScript : public TIBScript {};
class TFireBirdLocalDbDatabaseInfo : public TIBDatabaseInfo {};

extern TFireBirdLocalDbConnect *LocalConnection;
extern TFireBirdLocalDbTransaction *LocalTransaction;
extern TFireBirdLocalDbSqlScript *LocalSqlScript;
extern TFireBirdLocalDbDatabaseInfo *LocalDatabaseInfo;
extern QString LocalLastSqlError;

// Opens the area database when its file exists (resolved as ResolveDatabaseFile does);
// otherwise does nothing. Raises when an existing file fails to open.
void OpenLocalDatabase(const QString &fileName);
void CloseLocalDatabase();

TFireBirdLocalDbQuery *NewLocalQuery();
template <class TQuery>
void FreeLocalQuery(TQuery *&query)
{
    FreeQuery(query);
}
bool LocalOpenSql(TFireBirdLocalDbQuery *query, const QString &sql, const TSqlParams &params = {});
