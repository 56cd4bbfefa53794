/*
 * Loads upgrade files from a folder, orders them and checks that their sequence numbers run
 * without a gap, then applies them to Firebird databases. ApplyUpgradeFiles keeps one
 * TUpgradeSession for the whole run and creates a TFileRun per file. Each run attaches the
 * database named in the file, runs the main script statement by statement when that database's
 * version is below the file's, records the new version, and then runs the group script on every
 * database listed in SYS_DBGROUP. A failure that stops a file also ends the whole run; a statement
 * failing in a group database is only logged.
 */
#include "UlmoUpgrade.h"

#include "AppFolder.h"
#include "FileFunctions.h"
#include "FireBirdDb.h"
#include "FormatSettings.h"
#include "ProgramClock.h"
#include "StringList.h"
#include "TextFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A log callback that is not set is skipped, so the loaders and runners can be used without one.
void Log(const TUlmoLog &log, const QString &line)
{
    if (log)
        log(line);
}

// Reads one file whole; false with errno set when opening, sizing or reading fails.
bool ReadWholeFile(const QString &path, QByteArray &bytes, bool &isFolder, bool &complete)
{
    isFolder = false;
    complete = false;
    // Opened with close-on-exec so a program started later does not inherit the descriptor.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool ok = false;
    struct stat status;
    if (::fstat(descriptor, &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            isFolder = true;
            ok = true;
        } else if (status.st_size == 0) {
            ok = complete = true;
        } else {
            try {
                bytes.resize(qsizetype(status.st_size));
                // A single read call. If it returns fewer bytes than the size reported by fstat,
                // the result is ok but not complete, and the caller logs the file as incompletely
                // read.
                const ssize_t got = ::read(descriptor, bytes.data(), size_t(bytes.size()));
                if (got >= 0) {
                    ok = true;
                    complete = got == ssize_t(bytes.size());
                }
            } catch (const std::bad_alloc &) {
                errno = ENOMEM;
            }
        }
    }
    // errno is saved before close and restored after it, so the caller sees the error from the
    // failing step, not from close.
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return ok;
}

bool IsPlainFileName(const QString &name)
{
    // Rejects empty names, "." and "..", path separators, ':' and NUL. A database name from a file
    // or from SYS_DBGROUP can therefore only name a file directly inside the db folder.
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (QChar c : name)
        if (c == '/' || c == '\\' || c == ':' || c.unicode() == 0)
            return false;
    return true;
}

QString NowText()
{
    return DateTimeToStr(ProgramNow());
}

// Messages of the database layer carry CR LF between their lines; the log shows plain lines.
QString LogText(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

// One connection, its transaction, a query and the script runner, reused for file after file;
// one database is attached at a time.
class TUpgradeSession {
public:
    // The session's single transaction is the connection's default and is shared by the query and
    // the script runner. Commits and rollbacks through it cover both.
    TUpgradeSession()
    {
        Transaction.Params = QStringList{QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                         QStringLiteral("nowait")};
        Connection.SetDefaultTransaction(&Transaction);
        Query.Database = &Connection;
        Query.Transaction = &Transaction;
        Script.Database = &Connection;
        Script.Transaction = &Transaction;
    }
    ~TUpgradeSession() { Disconnect(); }

    void Connect(const QString &path)
    {
        // Disconnects first, so each Connect replaces the previously attached database.
        Disconnect();
        Connection.DatabaseName = path;
        Connection.Params = QStringList{QStringLiteral("lc_ctype=UTF8"), QStringLiteral("user_name=SYSDBA"),
                                        QStringLiteral("password=") + MainDatabasePassword()};
        Connection.Open();
    }

    void Disconnect()
    {
        // Every exception is swallowed, so Disconnect can run from the destructor, before
        // reconnecting and after a failed run.
        try {
            Query.Close();
            Rollback();
            Connection.Close();
        } catch (...) {
        }
    }

    int DatabaseVersion()
    {
        Query.Close();
        Query.SetSQLText(QStringLiteral("select max(VER) as ver from PP_VER;"));
        Query.Open();
        // The maximum of VER over PP_VER, read from the field named VER through the alias.
        const int version = Query.FieldByName(QStringLiteral("VER"))->AsInteger();
        Query.Close();
        return version;
    }

    QStringList GroupDatabases()
    {
        Query.Close();
        Query.SetSQLText(QStringLiteral("select * from SYS_DBGROUP;"));
        Query.Open();
        QStringList names;
        for (Query.First(); !Query.Eof(); Query.Next())
            names << Query.FieldByName(QStringLiteral("DBFILENAME"))->AsString();
        Query.Close();
        return names;
    }

    // Runs one statement in the runner's dialect-3 frame and commits it; raises on failure (after
    // rolling back what the statement left).
    void RunStatement(const QString &statement)
    {
        QStringList lines{QStringLiteral("/**/")};
        if (!statement.toUpper().contains(QLatin1String("SET SQL DIALECT 3;")))
            lines << QStringLiteral("SET SQL DIALECT 3;");
        lines << statement << QStringLiteral("/**/");
        Script.Script().Clear();
        Script.SetScriptText(lines.join(QStringLiteral("\r\n")));
        try {
            Script.ExecuteScript();
            // Committed only when a transaction is open, since a statement may end without one.
            if (Transaction.InTransaction())
                Transaction.Commit();
        } catch (...) {
            Rollback();
            throw;
        }
    }

    void Record(quint16 version, const QString &description)
    {
        Query.Close();
        // The row's key comes from the generator GEN_PP_ITEMS_ID, advanced by one on each insert.
        Query.SetSQLText(QStringLiteral("insert into PP_VER (SID, VER, DESCRIPT) Values (Gen_id(GEN_PP_ITEMS_ID, 1), "
                                        ":VER, :DESCRIPT);"));
        Query.ParamByName(QStringLiteral("VER"))->SetAsInteger(version);
        Query.ParamByName(QStringLiteral("DESCRIPT"))->SetAsString(description);
        try {
            Query.ExecSQL();
            Transaction.Commit();
        } catch (...) {
            Rollback();
            throw;
        }
    }

private:
    void Rollback()
    {
        try {
            if (Transaction.InTransaction())
                Transaction.Rollback();
        } catch (...) {
        }
    }

    TFireBirdConnect Connection;
    TFireBirdTransaction Transaction;
    TFireBirdQuery Query;
    TFireBirdSqlScript Script;
};

QString StatementError(const UlmoFileRec &file, const QString &database, int number, const QString &statement,
                       const QString &message)
{
    // The location is the file path, plus the group database name in brackets when one is given.
    // The statement number is 1-based, the statement is collapsed to one line, and the database
    // message's CR LF pairs become plain line breaks.
    QString where = file.Path;
    if (!database.isEmpty())
        where += QStringLiteral(" [") + database + ']';
    return QStringLiteral("错误:") + where + Format(QStringLiteral(" 第%d条语句: "), {number}) +
           statement.simplified() + '\n' + LogText(message);
}

// One file's work. Every failure is logged; the first one is kept for the user's box.
class TFileRun {
public:
    TFileRun(TUpgradeSession &session, const UlmoFileRec &file, const TUlmoRunEvents &events)
        : FSession(session), FFile(file), FEvents(events) {}

    // Ok turns false on the first failure. Stop is sticky once any failure asks for it. Failure
    // holds only the first failure's text.
    bool Ok = true;
    bool Stop = false;
    QString Failure;

    void Run()
    {
        QString path;
        if (!UpgradeDatabasePath(FFile.DatabaseName(), path))
            return Fail(QStringLiteral("错误:数据库名称无效 ") + FFile.Path + QStringLiteral(" 数据库:") +
                            FFile.DatabaseName(),
                        true);
        try {
            FSession.Connect(path);
            // The database version is compared with the file's version taken as a signed 16-bit
            // value. For example, a database at 12 and a file at 13 runs the main script and
            // records 13; a database already at 13 skips straight to the group pass.
            const bool older = FSession.DatabaseVersion() < qint16(FFile.Version());
            // When the main script runs and fails, the group pass is skipped. When the main script
            // is skipped, the group pass still runs if the group flag is nonzero.
            if ((!older || MainPass()) && FFile.GroupFlag() != 0)
                GroupPass();
        } catch (const std::exception &error) {
            Fail(QStringLiteral("错误:") + FFile.Path + ' ' + LogText(ExceptionMessage(error)), true);
        }
        FSession.Disconnect();
    }

private:
    void Fail(const QString &line, bool stop)
    {
        Log(FEvents.Log, line);
        // Only the first failure text is kept for the message box, but every failure is logged.
        if (Ok)
            Failure = line;
        Ok = false;
        Stop = Stop || stop;
    }

    bool MainPass()
    {
        // Runs the statements in order and stops at the first failing one. In that case the
        // version is not recorded, and statements that already ran stay committed.
        const QStringList statements = SplitSqlStatements(FFile.MainScript().trimmed());
        for (int i = 0; i < statements.size(); ++i) {
            try {
                FSession.RunStatement(statements[i]);
            } catch (const std::exception &error) {
                Fail(StatementError(FFile, QString(), i + 1, statements[i], ExceptionMessage(error)), true);
                return false;
            }
        }
        // The version row is written only after every main statement has succeeded. Its text is
        // the file's description followed by the current time.
        FSession.Record(FFile.Version(), FFile.Description() + QStringLiteral(" 时间:") + NowText());
        return true;
    }

    // Every database of the group gets the group script; a failing statement is logged and the
    // next one runs.
    void GroupPass()
    {
        // The group list is read from the database the file named, before the loop disconnects
        // from it.
        const QStringList names = FSession.GroupDatabases();
        const QStringList statements = SplitSqlStatements(FFile.GroupScript().trimmed());
        for (const QString &name : names) {
            FSession.Disconnect();
            QString path;
            if (!UpgradeDatabasePath(name, path)) {
                Fail(QStringLiteral("错误:数据库名称无效 ") + FFile.Path + QStringLiteral(" 数据库:") + name, false);
                continue;
            }
            // A group database that cannot be opened throws out of this loop into Run's handler,
            // which stops the whole run.
            FSession.Connect(path);
            for (int i = 0; i < statements.size(); ++i) {
                try {
                    FSession.RunStatement(statements[i]);
                } catch (const std::exception &error) {
                    Fail(StatementError(FFile, name, i + 1, statements[i], ExceptionMessage(error)), false);
                }
            }
        }
    }

    TUpgradeSession &FSession;
    const UlmoFileRec &FFile;
    const TUlmoRunEvents &FEvents;
};

} // namespace

void LoadUpgradeFiles(const QString &folder, const QString &mask, std::vector<UlmoFileRec> &list, const TUlmoLog &log)
{
    list.clear();
    TStringList *paths = nullptr;
    // ListFolderFiles allocates the list, which is freed after the loop.
    ListFolderFiles(folder, mask, paths, true);
    for (int i = 0; i < paths->Count(); ++i) {
        const QString &path = paths->Strings(i);
        QByteArray bytes;
        bool isFolder = false;
        bool complete = false;
        // The errno logged is the one ReadWholeFile preserved from the failing open, fstat or
        // read, or ENOMEM when the buffer could not be allocated.
        if (!ReadWholeFile(path, bytes, isFolder, complete)) {
            const int error = errno;
            Log(log, QStringLiteral("错误:文件读取错误 ") + path + QStringLiteral(" Code：") + QString::number(error));
            continue;
        }
        // Folders matching the mask and empty files are skipped without a log line.
        if (isFolder || (complete && bytes.isEmpty()))
            continue;
        if (!complete) {
            Log(log, QStringLiteral("错误:文件读取不完整 ") + path);
            continue;
        }
        if (!UlmoFileRec::IsWellFormed(bytes)) {
            Log(log, QStringLiteral("错误:文件格式错误 ") + path);
            continue;
        }
        // Files are kept in folder listing order. FillFileList sorts them later.
        list.push_back(UlmoFileRec{path, bytes});
    }
    delete paths;
}

QStringList FillFileList(std::vector<UlmoFileRec> &list)
{
    // A stable sort, so files with equal sequence numbers keep their listing order.
    std::stable_sort(list.begin(), list.end(),
                     [](const UlmoFileRec &a, const UlmoFileRec &b) { return CompareBySequence(&a, &b) < 0; });
    QStringList lines;
    for (const UlmoFileRec &file : list)
        lines << Format(QStringLiteral("%s Ver: %d 索引: %d "),
                        {file.Description(), int(file.Version()), qulonglong(file.SequenceNumber())});
    return lines;
}

bool CheckFileSequence(const std::vector<UlmoFileRec> &list)
{
    if (list.empty())
        return false;
    for (size_t i = 1; i < list.size(); ++i)
        if (qint64(list[i].SequenceNumber()) != qint64(list[i - 1].SequenceNumber()) + 1)
            return false;
    return true;
}

QStringList SplitSqlStatements(const QString &text)
{
    QStringList result;
    QString piece;
    for (QChar c : text) {
        // Each piece keeps its closing character and ends after a character AllCharsIn finds
        // within ";". For example, "a;b;c" gives "a;", "b;" and "c". Text after the last semicolon
        // is kept only if it is not blank.
        piece += c;
        if (AllCharsIn(QString(c), QStringLiteral(";"))) {
            result << piece;
            piece.clear();
        }
    }
    if (!piece.trimmed().isEmpty())
        result << piece;
    for (qsizetype i = result.size() - 1; i >= 0; --i)
        if (result[i].trimmed().isEmpty())
            result.removeAt(i);
    return result;
}

bool UpgradeDatabasePath(const QString &name, QString &path)
{
    path.clear();
    if (!IsPlainFileName(name))
        return false;
    const QString folder = ProgramFolder() + QStringLiteral("db/");
    const QString wanted = name + QStringLiteral(".fdb");
    path = folder + wanted;
    // An exact match is used as is. Otherwise a case-insensitive match among the db folder's files
    // replaces it. With no match, the result is still true with the exact-name path, and opening
    // it is left to Connect.
    if (QFileInfo::exists(path))
        return true;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
            path = folder + entry;
            break;
        }
    }
    return true;
}

bool ApplyUpgradeFiles(const std::vector<UlmoFileRec> &files, const TUlmoRunEvents &events, QString &failure)
{
    failure.clear();
    TUpgradeSession session;
    const int count = int(files.size());
    for (int i = 0; i < count; ++i) {
        // Called before each file with its 0-based index and the total, so the last call reports
        // count - 1, never count.
        if (events.BeforeFile)
            events.BeforeFile(i, count);
        TFileRun run(session, files[size_t(i)], events);
        run.Run();
        if (!run.Ok && failure.isEmpty())
            failure = run.Failure;
        // A stopping failure ends the loop, so later files, which assume earlier versions, are not
        // applied.
        if (run.Stop)
            break;
    }
    // True only when no file reported any failure, including group statements that did not stop
    // the run.
    return failure.isEmpty();
}
