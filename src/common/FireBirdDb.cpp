/*
 * Wraps the main Firebird database for the rest of the program. OpenMainDatabase builds one
 * connection, one read-committed no-wait transaction, fifteen shared queries, a script and an info
 * object as globals, and CloseMainDatabase frees them with the queries first. Most SQL helpers run
 * text on a caller's query, catch failures, append the message to LastSqlError and return false,
 * and log only while SqlLoggingFlag is set. Kept statements cache prepared queries by exact text
 * up to a fixed limit. The rest turns datasets and grid rows into text, builds or writes PP_LOG
 * rows and sets up CSV datasets.
 */
#include "FireBirdDb.h"

#include "AppFolder.h"
#include "CodePage.h"
#include "ConfigIni.h"
#include "DataSetModel.h"
#include "FileLog.h"
#include "FormatSettings.h"
#include "StringList.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QRegularExpression>
#include <unordered_map>

// These globals stay null until OpenMainDatabase succeeds and return to null after
// CloseMainDatabase; NewQuery copies whatever they hold at the time it runs.
TFireBirdConnect *MainConnection = nullptr;
TFireBirdTransaction *MainTransaction = nullptr;
// Index 0 is never filled; OpenMainDatabase fills 1 to 15, and the three references below alias
// slots 9, 10 and 11, so freeing a slot also empties its alias.
TFireBirdQuery *SharedQueries[16] = {};
TFireBirdQuery *&DictDirQuery = SharedQueries[9];
TFireBirdQuery *&DictDetailQuery = SharedQueries[10];
TFireBirdQuery *&DataBindQuery = SharedQueries[11];
TFireBirdSqlScript *MainSqlScript = nullptr;
TFireBirdDatabaseInfo *MainDatabaseInfo = nullptr;
// Only grows here, except in ExecAndRefresh, which replaces the whole text when an exception
// escapes its inner calls.
QString LastSqlError;
quint8 SqlLoggingFlag = 0;

namespace {

// The kept statements of the main connection, by their text; freed before it closes.
std::unordered_map<QString, TFireBirdQuery *> KeptStatements;
// Enough for the statements a print repeats, for several templates' column lists.
constexpr size_t KeptStatementLimit = 64;

// Frees each kept query through FreeQuery, then empties the map, so every pointer
// KeptStatementQuery handed out is invalid afterwards.
void FreeKeptStatements()
{
    for (auto &entry : KeptStatements)
        FreeQuery(entry.second);
    KeptStatements.clear();
}

// Put before each message OpenSql adds to LastSqlError; ExecSql adds only a line break.
const QString kCopyHint = QStringLiteral("\r\nCtrl+C 拷贝此信息\r\n");

void LogStatement(const QString &sql)
{
    if (SqlLoggingFlag)
        LogSql(sql);
}

// The message and the statement go into one error-log entry, separated by a line break.
void LogFailure(const QString &message, const QString &sql)
{
    if (SqlLoggingFlag)
        LogError(message + QStringLiteral("\r\n") + sql);
}

// Clears the old text before setting the new one; values are set only when some are given, so an
// empty list leaves the query's parameters as the new text defines them.
void SetQueryText(TFireBirdQuery *query, const QString &sql, const TSqlParams &params)
{
    query->SQL().Clear();
    query->SetSQLText(sql);
    if (!params.isEmpty())
        query->Params().SetValues(params);
}

// Accepts one or more letters, digits, underscores or dollar signs and nothing else: "GEN_X"
// passes, "GEN X" and "" fail.
bool IsIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_$]+$"));
    return pattern.match(name).hasMatch();
}

// Doubles each single quote, then wraps the text: O'Neil becomes 'O''Neil'.
QString QuotedSql(const QString &text)
{
    QString doubled = text;
    doubled.replace('\'', QStringLiteral("''"));
    return '\'' + doubled + '\'';
}

// Exactly 512 characters stay as they are; 600 become the first 512 plus "...", 515 in all.
QString CutLogMessage(const QString &message)
{
    if (message.size() > 512)
        return message.left(512) + QStringLiteral("...");
    return message;
}

} // namespace

QString CutAppLogMessage(const QString &message)
{
    return CutLogMessage(message);
}

QString MainDatabasePassword()
{
    return GetConfigIni()->ReadString(QStringLiteral("db"), QStringLiteral("MainDbPassword"), QStringLiteral("pqLMhexa"));
}

QString AreaDatabasePassword()
{
    return GetConfigIni()->ReadString(QStringLiteral("db"), QStringLiteral("AreaDbPassword"), QStringLiteral("quillbend"));
}

QStringList MainConnectionParams()
{
    return {QStringLiteral("lc_ctype=UTF8"), QStringLiteral("user_name=SYSDBA"),
            QStringLiteral("password=") + MainDatabasePassword()};
}

QStringList AreaConnectionParams()
{
    return {QStringLiteral("lc_ctype=UTF8"), QStringLiteral("user_name=SYSDBA"),
            QStringLiteral("password=") + AreaDatabasePassword()};
}

// A relative name, or an absolute one that does not exist, is appended directly to ProgramFolder()
// with no separator added.
QString ResolveDatabaseFile(const QString &fileName)
{
    const QString name = ToLocalSeparators(fileName);
    const QFileInfo info(name);
    if (info.isAbsolute() && info.exists())
        return name;
    return ProgramFolder() + name;
}

// Works with nothing open: FreeQuery skips nulls and deleting a null pointer does nothing. Queries
// are freed before the connection closes, and a failing Close is ignored so the rest is still
// freed.
void CloseMainDatabase()
{
    FreeKeptStatements();
    for (TFireBirdQuery *&query : SharedQueries)
        FreeQuery(query);
    delete MainSqlScript;
    MainSqlScript = nullptr;
    delete MainDatabaseInfo;
    MainDatabaseInfo = nullptr;
    if (MainConnection) {
        try {
            MainConnection->Close();
        } catch (...) {
        }
    }
    delete MainTransaction;
    MainTransaction = nullptr;
    delete MainConnection;
    MainConnection = nullptr;
}

void OpenMainDatabase(const QString &fileName)
{
    // Closing first makes a second open replace the earlier objects instead of leaking them.
    CloseMainDatabase();
    try {
        MainConnection = new TFireBirdConnect;
        MainTransaction = new TFireBirdTransaction;
        MainConnection->DatabaseName = ResolveDatabaseFile(fileName);
        MainConnection->LoginPrompt = false;
        MainConnection->Params = MainConnectionParams();
        MainTransaction->Params = QStringList{QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                              QStringLiteral("nowait")};
        MainConnection->SetDefaultTransaction(MainTransaction);
        MainConnection->Open();
        MainTransaction->EnsureStarted();
        // The queries are created after the connection is set, because NewQuery reads
        // MainConnection and MainTransaction at the moment it runs.
        for (int i = 1; i <= 15; ++i)
            SharedQueries[i] = NewQuery();
        MainSqlScript = new TFireBirdSqlScript;
        MainSqlScript->Database = MainConnection;
        MainSqlScript->Transaction = MainTransaction;
        MainDatabaseInfo = new TFireBirdDatabaseInfo;
        MainDatabaseInfo->Database = MainConnection;
    } catch (...) {
        CloseMainDatabase();
        throw;
    }
}

// The caller owns the query and frees it with FreeQuery; called before OpenMainDatabase it gets a
// null database and transaction.
TFireBirdQuery *NewQuery()
{
    auto *query = new TFireBirdQuery;
    query->Database = MainConnection;
    query->Transaction = MainTransaction;
    return query;
}

// An exact text match reuses the stored query; a new text when 64 are held frees all of them
// first, so the map never exceeds the limit.
TFireBirdQuery *KeptStatementQuery(const QString &sql)
{
    if (const auto kept = KeptStatements.find(sql); kept != KeptStatements.end())
        return kept->second;
    if (KeptStatements.size() >= KeptStatementLimit)
        FreeKeptStatements();
    TFireBirdQuery *query = NewQuery();
    query->KeepPrepared = true;
    KeptStatements.emplace(sql, query);
    return query;
}

// Closes first so an already open query can be reused; with commit set, the transaction is
// committed after the open succeeds.
bool OpenSql(TFireBirdQuery *query, const QString &sql, bool commit, const TSqlParams &params)
{
    if (!query)
        return false;
    LogStatement(sql);
    try {
        query->Close();
        SetQueryText(query, sql, params);
        query->Open();
        if (commit)
            query->Transaction->Commit();
        return true;
    } catch (const std::exception &error) {
        const QString message = ExceptionMessage(error);
        LastSqlError += kCopyHint + message;
        LogFailure(message, sql);
        return false;
    }
}

bool ExecSql(TFireBirdQuery *query, const QString &sql, bool commit, const TSqlParams &params)
{
    if (!query)
        return false;
    LogStatement(sql);
    bool ok = true;
    try {
        query->Close();
        SetQueryText(query, sql, params);
        query->ExecSQL();
    } catch (const std::exception &error) {
        ok = false;
        // The message is both appended to LastSqlError and written to the error log when logging
        // is on.
        LastSqlError += QStringLiteral("\r\n") + ExceptionMessage(error);
        LogFailure(ExceptionMessage(error), sql);
    }
    // Callers rely on the commit also after a failed statement.
    if (commit) {
        try {
            // Commits only when a transaction is running, so earlier work is committed even after
            // a failed statement; a failed commit makes the result false even when the statement
            // ran.
            if (query->Transaction && query->Transaction->InTransaction())
                query->Transaction->Commit();
        } catch (const std::exception &error) {
            ok = false;
            LastSqlError += QStringLiteral("\r\n") + ExceptionMessage(error);
            LogFailure(ExceptionMessage(error), sql);
        }
    }
    return ok;
}

bool ExecSqlCommit(const QString &sql, const TSqlParams &params)
{
    TFireBirdQuery *query = NewQuery();
    const bool ok = ExecSql(query, sql, true, params);
    FreeQuery(query);
    return ok;
}

// Executes and commits the statement, reopens with select, then tries to return to the row the
// cursor was on. Inner failures are already in LastSqlError; only an exception from the bookmark
// calls replaces it.
bool ExecAndRefresh(TFireBirdQuery *query, const QString &statement, const QString &select,
                    const TSqlParams &statementParams, const TSqlParams &selectParams)
{
    if (!query)
        return false;
    try {
        // Stays empty when the query was closed, so the reopened query is left on its first row.
        TBookmark bookmark;
        if (query->Active())
            bookmark = query->GetBookmark();
        if (!ExecSql(query, statement, true, statementParams))
            return false;
        if (!OpenSql(query, select, false, selectParams))
            return false;
        // Rows are numbered afresh at every open, so the bookmark names the same position.
        if (!bookmark.isEmpty() && query->RecordCount() > 0)
            query->GotoBookmark(bookmark);
        return true;
    } catch (const std::exception &error) {
        LastSqlError = ExceptionMessage(error);
        return false;
    }
}

// Reruns the query's own text, then walks from the first row until the key field equals key; with
// no match the cursor ends at Eof. The result is OpenSql's, whether or not the key or field was
// found.
bool ReopenAndLocate(TFireBirdQuery *query, const QString &keyFieldName, qint64 key)
{
    if (!query)
        return false;
    const bool ok = OpenSql(query, query->SQLText(), false);
    QString found;
    // The field is found with case and spaces ignored: keyFieldName "id" matches a field named "I
    // D".
    if (query->Active() && query->RecordCount() > 0 && FindFieldIgnoringSpaces(keyFieldName, query, found)) {
        TField *field = query->FieldByName(found);
        // Controls are disabled so attached views don't follow each step; an exception while
        // reading ends the search, and EnableControls still runs.
        query->DisableControls();
        try {
            for (query->First(); !query->Eof(); query->Next())
                if (field->AsLargeInt() == key)
                    break;
        } catch (...) {
        }
        query->EnableControls();
    }
    return ok;
}

// Has no try: unlike the other SQL functions, an error from the text, the blob or the commit
// reaches the caller and LastSqlError is left unchanged.
bool ExecSqlWithBlob(TFireBirdQuery *query, const QString &sql, const QString &text, bool commit,
                     const QString &paramName)
{
    if (!query)
        return false;
    LogStatement(sql);
    query->Close();
    query->SetSQLText(sql);
    query->ParamByName(paramName)->SetAsBlob(ToCodePage(text));
    query->ExecSQL();
    // Unlike the original, a failed commit is not ignored: the blob would be lost unnoticed.
    if (commit)
        query->Transaction->Commit();
    return true;
}

qint64 NextGeneratorValue(const QString &generatorName)
{
    // The name is pasted into the statement text, so anything but a plain identifier gives -1
    // before any SQL runs.
    if (!IsIdentifier(generatorName))
        return -1;
    qint64 result = -1;
    try {
        const QString sql = Format(QStringLiteral("SELECT GEN_ID(%s, 1) from RDB$DATABASE;"), {generatorName});
        // One kept query per generator name, so repeated calls for the same generator reuse the
        // prepared statement.
        TFireBirdQuery *query = KeptStatementQuery(sql);
        // OpenSql reports errors with false, so a missing generator gives -1 here without reaching
        // the catch.
        if (OpenSql(query, sql, false) && query->Active())
            result = query->FieldByName(QStringLiteral("GEN_ID"))->AsLargeInt();
    } catch (...) {
        result = -1;
    }
    return result;
}

// kind 0 uses GEN_PP_APP_ID_1 and kind 2 uses GEN_PP_APP_ID_3; step is the increment, so step 0
// reads the current value. The 64-bit result is cut to int.
int GetAppSequenceValue(int kind, int step)
{
    const QString generator = QStringLiteral("GEN_PP_APP_ID_%1").arg(kind + 1);
    TFireBirdQuery *query = NewQuery();
    // The first failure is held so the commit and FreeQuery still run; it is rethrown afterwards,
    // and a commit failure is kept only when the select succeeded.
    std::exception_ptr failure;
    int result = 0;
    try {
        query->SetSQLText(Format(QStringLiteral("select Gen_Id(%s, %d)  as \"newid\" from rdb$database"),
                                 {generator, step}));
        query->Open();
        result = int(query->FieldByName(QStringLiteral("newid"))->AsLargeInt());
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (query->Transaction && query->Transaction->InTransaction())
            query->Transaction->Commit();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    FreeQuery(query);
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

// The list is cleared first, so a failed query leaves it empty. Each row adds the trimmed name
// with the integer id stored as its object pointer; an exception while reading stops filling and
// keeps the rows added so far.
void FillListFromSql(const QString &sql, const QString &nameField, const QString &idField, TStringList *list,
                     const TSqlParams &params)
{
    if (!list)
        return;
    list->Clear();
    TFireBirdQuery *query = NewQuery();
    try {
        if (OpenSql(query, sql, false, params)) {
            TField *name = query->FieldByName(nameField);
            TField *id = query->FieldByName(idField);
            for (query->First(); !query->Eof(); query->Next())
                list->AddObject(name->AsString().trimmed(), reinterpret_cast<void *>(qintptr(id->AsInteger())));
        }
    } catch (...) {
    }
    FreeQuery(query);
}

bool DataSetHasRows(const TDataSet *dataSet, bool requireRows)
{
    if (!dataSet)
        return false;
    // With requireRows false an open dataset is enough; with true it also needs at least one
    // record.
    return dataSet->Active() && (!requireRows || dataSet->RecordCount() > 0);
}

namespace {

// Uppercases, trims and removes every space: " Cust Name " becomes "CUSTNAME".
QString WithoutBlanks(const QString &name)
{
    QString result = name.toUpper().trimmed();
    result.remove(' ');
    return result;
}

// Null for a closed dataset. With ignoreBlanks the field name loses all spaces but the wanted name
// only its ends, so "custname" finds "CUST NAME" while "cust name" finds nothing; otherwise names
// compare case-insensitively as given. The first match in field order wins.
const TField *MatchField(const QString &fieldName, const TDataSet *dataSet, bool ignoreBlanks)
{
    if (!dataSet || !dataSet->Active())
        return nullptr;
    const QString wanted = fieldName.toUpper().trimmed();
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField *field = dataSet->Fields(i);
        if (ignoreBlanks ? WithoutBlanks(field->FieldName()) == wanted
                         : field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

} // namespace

bool DataSetHasField(const QString &fieldName, const TDataSet *dataSet, bool ignoreBlanks)
{
    return MatchField(fieldName, dataSet, ignoreBlanks) != nullptr;
}

bool FindFieldIgnoringSpaces(const QString &fieldName, const TDataSet *dataSet, QString &foundName)
{
    const TField *field = MatchField(fieldName, dataSet, true);
    if (field)
        foundName = field->FieldName();
    return field != nullptr;
}

void RecordToText(const TDataSet *dataSet, QString &text)
{
    if (!dataSet)
        return;
    // Each field adds a space and its text, so fields "A" and "B" add " A B"; a field whose text
    // can't be read is skipped, and text is appended to, never reset.
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        try {
            const QString value = dataSet->Fields(i)->AsString();
            text += ' ' + value;
        } catch (...) {
        }
    }
}

// Hidden columns are skipped and a negative firstColumn counts from 0. Each visible column adds
// its trimmed title, its trimmed value in brackets and a line break, with empty brackets when the
// column has no field.
void DbGridRowToText(const TDataSetModel *grid, int firstColumn, QString &text)
{
    if (!grid || !grid->DataSet() || !grid->DataSet()->Active())
        return;
    const QList<TDbGridColumn> &columns = grid->Columns();
    for (int i = qMax(0, firstColumn); i < columns.size(); ++i) {
        if (!columns[i].Visible)
            continue;
        const TField *field = grid->ColumnField(i);
        const QString title = grid->headerData(i, Qt::Horizontal).toString().trimmed();
        const QString value = field ? field->DisplayText().trimmed() : QString();
        text += title + QStringLiteral(" [") + value + QStringLiteral("]\r\n");
    }
}

// Passes the model found for the view to the overload above, which does nothing when that model is
// null.
void DbGridRowToText(const QAbstractItemView *grid, int firstColumn, QString &text)
{
    DbGridRowToText(DataSetModelOf(grid), firstColumn, text);
}

int BoolToSqlInt(bool flag)
{
    return flag ? 1 : 0;
}

// Trims, then swaps percent, semicolon and comma for their full-width forms, so "a;b" becomes
// "a；b"; with quote set the result is wrapped as QuotedSql does.
QString SqlSafeText(const QString &text, bool quote)
{
    QString result = text.trimmed();
    result.replace('%', QChar(0xFF05)).replace(';', QChar(0xFF1B)).replace(',', QChar(0xFF0C));
    return quote ? QuotedSql(result) : result;
}

QString StripAndQuoteSql(const QString &text)
{
    QString result = text;
    result.remove('\'').remove('"').remove('{').remove('}').remove(QStringLiteral("/*")).remove(';');
    return '\'' + result + '\'';
}

// An unset or invalid date gives "1900-January-01"; otherwise the day is not padded, so year 2000,
// month 3, day 5 gives "2000-March-5".
QString DateToSqlText(bool valid, const QDate &date)
{
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    if (!valid || !date.isValid())
        return QStringLiteral("1900-January-01");
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(QLatin1String(months[date.month() - 1])).arg(date.day());
}

// Both texts are inlined as quoted literals, the message cut and then trimmed; the ID comes from
// GEN_PP_LOG and the time from the server.
QString BuildAppLogSql(int appId, int group, const QString &operationName, const QString &message)
{
    return Format(QStringLiteral("insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values "
                                 "(Gen_Id(GEN_PP_LOG, 1), %d, %s, current_timestamp, %d, %s)"),
                  {appId, QuotedSql(operationName.trimmed()), group, QuotedSql(CutLogMessage(message).trimmed())});
}

void WriteAppLog(int appId, int group, const QString &operationName, const QString &message)
{
    try {
        const QString sql = Format(QStringLiteral("insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values "
                                                  "(Gen_Id(GEN_PP_LOG, 1), %d, :OPNAME, current_timestamp, %d, :MSG)"),
                                   {appId, group});
        // The two values bind :OPNAME and :MSG in that order; the result of ExecSqlCommit is
        // ignored, and the catch covers anything it raises.
        ExecSqlCommit(sql, {operationName.trimmed(), CutLogMessage(message).trimmed()});
    } catch (...) {
    }
}

TQELVCsvDataSet *NewCsvDataSet()
{
    auto *dataSet = new TQELVCsvDataSet;
    dataSet->EnquoteBackslash = true;
    dataSet->ExtendedHeaderInfo = true;
    dataSet->LoadsFromFile = true;
    dataSet->ReadOnly = true;
    return dataSet;
}

// The variable is emptied before the delete, so it never points at a freed dataset.
void FreeCsvDataSet(TQELVCsvDataSet *&dataSet)
{
    TQELVCsvDataSet *doomed = dataSet;
    dataSet = nullptr;
    delete doomed;
}

// Both datasets must be non-null. Copies field values by position as text, up to the smaller field
// count, then posts the one appended row.
void AppendCsvRow(TDataSet *csv, TDataSet *memory)
{
    memory->Append();
    for (int i = 0; i < csv->FieldCount() && i < memory->FieldCount(); ++i)
        memory->Fields(i)->SetAsString(csv->Fields(i)->AsString());
    memory->Post();
}
