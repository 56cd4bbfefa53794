#include "FuzzSupport.h"

#include "AppFolder.h"
#include "FireBirdDb.h"
#include "MessageSink.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {
// Answers every message box and dialog at once and keeps nothing, so a run of millions stays small
// and never waits for a user.
class TForgettingMessageSink : public TRecordingMessageSink {
public:
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override
    {
        const int answer = TRecordingMessageSink::MessageBox(text, caption, flags);
        Requests.clear();
        return answer;
    }
    int ExecDialog(QDialog *dialog) override
    {
        const int answer = TRecordingMessageSink::ExecDialog(dialog);
        Requests.clear();
        return answer;
    }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    QString OpenFileName(const QString &, const QString &, const QString &) override { return QString(); }
    QString SaveFileName(const QString &, const QString &, const QString &) override { return QString(); }
    QString SelectFolder(const QString &, const QString &) override { return QString(); }
};

// Both are released by the exit handler, so a run leaves no folder behind.
QTemporaryDir *Folder = nullptr;
QApplication *Application = nullptr;

void EndFuzzProcess()
{
    delete Application;
    Application = nullptr;
    delete Folder;
    Folder = nullptr;
}
} // namespace

void StartFuzzProcess()
{
    if (Folder)
        return;
    Folder = new QTemporaryDir;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QELV_HOME", Folder->path().toLocal8Bit());
    qputenv("QELV_REGISTRY", (Folder->path() + "/registry.ini").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", Folder->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Folder->path()));
    SetProgramFolderForTest(Folder->path());
    // The engine's lock files stay inside the run's folder and go with it.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(Folder->path()));
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Hostile text makes Qt warn about fonts and scripts on nearly every input; those warnings say
    // nothing about our readers and would drown the log, so the harnesses keep Qt quiet.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    Application = new QApplication(argc, argv);
    static TForgettingMessageSink sink;
    SetMessageSink(&sink);
    std::atexit(EndFuzzProcess);
}

QString FuzzFolder()
{
    return ProgramFolder();
}

void CopyBuiltProgramFiles(const QStringList &files)
{
    const QString built = qEnvironmentVariable("QELV_BUILD_BIN", QStringLiteral(QELV_BUILD_BIN_DEFAULT));
    for (const QString &file : files) {
        const QString target = FuzzFolder() + file;
        QDir().mkpath(QFileInfo(target).path());
        // As the build ships them: the program folder's copies are the user's.
        QFile::copy(built + "/../shipped/" + file, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
}

void OpenCopiedMainDatabase()
{
    static bool opened = false;
    if (opened)
        return;
    opened = true;
    StartFuzzProcess();
    CopyBuiltProgramFiles({QStringLiteral("db/QELV_DATA3.FDB")});
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    std::atexit([] { CloseMainDatabase(); });
}

QString WriteFuzzFile(const QByteArray &bytes, const QString &suffix)
{
    const QString path = FuzzFolder() + QStringLiteral("input") + suffix;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

qint64 LastCategoryId()
{
    qint64 last = 0;
    TFireBirdQuery *query = NewQuery();
    if (OpenSql(query, QStringLiteral("select coalesce(max(ID), 0) as LAST from PP_List"), false))
        last = query->FieldByName(QStringLiteral("LAST"))->AsLargeInt();
    FreeQuery(query);
    return last;
}

void RemoveImportedTemplates(qint64 lastCategory)
{
    ExecSqlCommit(QStringLiteral("delete from PP_CustomData"));
    ExecSqlCommit(QStringLiteral("delete from PP_Items"));
    ExecSqlCommit(QStringLiteral("delete from PP_List where ID > ?"), {lastCategory});
}
