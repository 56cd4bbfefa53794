#pragma once
#include "CsvDataSet.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "IBScript.h"

#include <QDate>
#include <QVariantList>

class QAbstractItemView;
class TDataSetModel;
class TStringList;

class TFireBirdConnect : public TIBDatabase {};
class TFireBirdTransaction : public TIBTransaction {};

// The query of the main database. Every result can be edited in place (in its buffer).
class TFireBirdQuery : public TIBQuery {
public:
    void RunExec() { ExecSQL(); }
    bool RunOpen() { Open(); return true; }
    void RunClose() { Close(); }

protected:
    bool GetCanModify() const override { return true; }
};

class TFireBirdSqlScript : public TIBScript {};
class TFireBirdDatabaseInfo : public TIBDatabaseInfo {};
class TQELVCsvDataSet : public TCsvDataSet {};

// Values for a statement's parameters (":Name" or "?") in the order they first appear in it.
using TSqlParams = QVariantList;

// Process-wide objects of the main database: created by OpenMainDatabase, alive until the end.
extern TFireBirdConnect *MainConnection;
extern TFireBirdTransaction *MainTransaction;
extern TFireBirdQuery *SharedQueries[16];       // numbers 1 to 15; [0] stays empty
extern TFireBirdQuery *&DictDirQuery;           // shared query 9: dictionary categories
extern TFireBirdQuery *&DictDetailQuery;        // shared query 10: entries of one category
extern TFireBirdQuery *&DataBindQuery;          // shared query 11: rows of PP_DataBind
extern TFireBirdSqlScript *MainSqlScript;
extern TFireBirdDatabaseInfo *MainDatabaseInfo;
// Every failure of the SQL functions adds its text here; callers show it after their own words.
extern QString LastSqlError;
// Set: statements go to the SQL log and failures to the error log. Nothing sets it.
extern quint8 SqlLoggingFlag;

// The database passwords: Config.ini section "db", keys "MainDbPassword" and "AreaDbPassword"
// (defaults as shipped). The embedded engine does not check them; they are never logged.
QString MainDatabasePassword();
QString AreaDatabasePassword();
// The connection parameters each opener attaches with (character set, user, password).
QStringList MainConnectionParams();
QStringList AreaConnectionParams();
// A database file name as both openers resolve it: an absolute path that exists stays as it is,
// anything else ("db\QELV_DATA3.FDB") is taken under the program folder.
QString ResolveDatabaseFile(const QString &fileName);

// Opens the main database and creates the shared objects; raises on any failure.
void OpenMainDatabase(const QString &fileName);
// Closes and frees the objects of OpenMainDatabase (program end, tests).
void CloseMainDatabase();

TFireBirdQuery *NewQuery();
// The query of one statement text on the main database, kept prepared until the database closes,
// so a statement run for every page of a batch is prepared once. The query stays this module's:
// never free it, and use it at once: asking for another text may free it.
TFireBirdQuery *KeptStatementQuery(const QString &sql);
// Closes and frees the dataset the variable holds, and empties the variable.
template <class TQuery>
void FreeQuery(TQuery *&query)
{
    TQuery *doomed = query;
    query = nullptr;
    if (!doomed)
        return;
    try {
        doomed->Close();
    } catch (...) {
    }
    delete doomed;
}

// The SQL functions never raise: false, and the failure added to LastSqlError.
bool OpenSql(TFireBirdQuery *query, const QString &sql, bool commit, const TSqlParams &params = {});
bool ExecSql(TFireBirdQuery *query, const QString &sql, bool commit, const TSqlParams &params = {});
bool ExecSqlCommit(const QString &sql, const TSqlParams &params = {});
bool ExecAndRefresh(TFireBirdQuery *query, const QString &statement, const QString &select,
                    const TSqlParams &statementParams = {}, const TSqlParams &selectParams = {});
bool ReopenAndLocate(TFireBirdQuery *query, const QString &keyFieldName, qint64 key);
// Runs a statement whose parameter paramName gets the text's system code page bytes as a blob
// (other parameters keep what the caller set on the query). Raises when the statement or the
// commit fails; true when it ran (and committed).
bool ExecSqlWithBlob(TFireBirdQuery *query, const QString &sql, const QString &text, bool commit,
                     const QString &paramName);

// -1 when the name is not an identifier, the generator is missing or anything fails.
qint64 NextGeneratorValue(const QString &generatorName);
// Gen_Id(GEN_PP_APP_ID_<kind+1>, step), committed; raises after the commit on failure.
int GetAppSequenceValue(int kind, int step);
void FillListFromSql(const QString &sql, const QString &nameField, const QString &idField, TStringList *list,
                     const TSqlParams &params = {});

bool DataSetHasRows(const TDataSet *dataSet, bool requireRows);
bool DataSetHasField(const QString &fieldName, const TDataSet *dataSet, bool ignoreBlanks);
bool FindFieldIgnoringSpaces(const QString &fieldName, const TDataSet *dataSet, QString &foundName);
void RecordToText(const TDataSet *dataSet, QString &text);
// The grid: a view showing a TDataSetModel (directly or through proxies), or the model itself.
void DbGridRowToText(const QAbstractItemView *grid, int firstColumn, QString &text);
void DbGridRowToText(const TDataSetModel *grid, int firstColumn, QString &text);
int BoolToSqlInt(bool flag);

// For stored data, not as a guard: statements bind their outside values.
QString SqlSafeText(const QString &text, bool quote);
QString StripAndQuoteSql(const QString &text);
QString DateToSqlText(bool valid, const QDate &date);

// One PP_LOG row, committed; failures are swallowed. The name and message are bound values.
void WriteAppLog(int appId, int group, const QString &operationName, const QString &message);
// A log message as a PP_LOG row stores it (cut to 512 characters, "..." when longer).
QString CutAppLogMessage(const QString &message);
// The statement text of a log row (the message cut to 512 characters, "..." when longer).
QString BuildAppLogSql(int appId, int group, const QString &operationName, const QString &message);

TQELVCsvDataSet *NewCsvDataSet();
void FreeCsvDataSet(TQELVCsvDataSet *&dataSet);
void AppendCsvRow(TDataSet *csv, TDataSet *memory);
