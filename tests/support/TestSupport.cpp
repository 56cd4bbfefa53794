/*
 * Gives tests shared helpers. Folders are located from the QELV_BUILD_BIN and QELV_SOURCE_DIR
 * variables, and TTempProgramFolder builds a temporary program folder and resets it when
 * destroyed. Other helpers run external programs such as isql-fb, read INI sections and whole
 * files, and print a QString in GoogleTest failures.
 */
#include "TestSupport.h"

#include "AppFolder.h"
#include "CodePage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <dlfcn.h>

QString BuildProgramFolder()
{
    const QByteArray env = qgetenv("QELV_BUILD_BIN");
    // When the variable is unset, the result is empty and paths built on it become relative to the
    // working folder.
    return env.isEmpty() ? QString() : QString::fromLocal8Bit(env) + '/';
}

QString ShippedFile(const QString &relative)
{
    // With QELV_BUILD_BIN=/b/bin, "db/X.FDB" gives /b/bin/../shipped/db/X.FDB, which cleanPath
    // turns into /b/shipped/db/X.FDB.
    return QDir::cleanPath(BuildProgramFolder() + "../shipped/" + relative);
}

QString SourceFolder()
{
    const QByteArray env = qgetenv("QELV_SOURCE_DIR");
    return env.isEmpty() ? QString() : QString::fromLocal8Bit(env) + '/';
}

QString ReviewFolder()
{
    const QString folder = QDir::cleanPath(BuildProgramFolder() + "../review") + '/';
    QDir().mkpath(folder);
    return folder;
}

TTempProgramFolder::TTempProgramFolder(bool copyDatabases) : FDir(std::make_unique<QTemporaryDir>())
{
    // The program is pointed at the temporary folder before any database is copied in.
    SetProgramFolderForTest(FDir->path());
    if (copyDatabases) {
        QDir().mkpath(FDir->path() + "/db");
        for (const char *name : {"QELV_DATA3.FDB", "QELV_AREA.FDB"})
            QFile::copy(ShippedFile(QStringLiteral("db/") + name), FDir->path() + "/db/" + name);
        QFile::copy(ShippedFile("qelv.xml"), FDir->path() + "/qelv.xml");
    }
}

TTempProgramFolder::~TTempProgramFolder()
{
    // Runs before FDir is destroyed, so the program stops naming the folder before the
    // QTemporaryDir removes it.
    SetProgramFolderForTest(QString());
}

QString TTempProgramFolder::Path() const
{
    return FDir->path() + '/';
}

QString TTempProgramFolder::File(const QString &relative) const
{
    return Path() + relative;
}

int RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input, QByteArray *output,
               int timeoutMs, const QStringList &extraEnvironment)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : extraEnvironment) {
        const int eq = pair.indexOf('=');
        // Split at the first "=", so "A=b=c" sets A to "b=c".
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        process.write(input);
    // Closed even with no input, so a program that reads standard input to its end sees the end at
    // once instead of waiting out the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // A program that overran is killed and reaped before returning -1.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    // A crash counts as -1, like a failed start or a timeout.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString RunIsql(const QString &databaseFile, const QString &sql)
{
    QByteArray out;
    // The exit code is ignored. The caller judges by the merged standard output and error that
    // isql-fb printed.
    RunProgram(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("-user"), QStringLiteral("SYSDBA"), databaseFile},
               sql.toUtf8(), &out);
    return QString::fromUtf8(out);
}

void KeepOdbcInstallerLoaded()
{
    // RTLD_NODELETE keeps the library mapped even after Qt's unload closes its last handle.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
}

QStringList IniSectionLines(const QString &file, const QString &section)
{
    QFile ini(file);
    if (!ini.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    bool inSection = false;
    for (const QString &raw : FromCodePage(ini.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Any bracketed line ends the current section. Sections repeated under the same name
        // contribute all their lines in file order.
        if (line.startsWith(QLatin1Char('[')))
            inSection = line.compare(QLatin1Char('[') + section + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
        else if (inSection && !line.isEmpty())
            lines << line;
    }
    return lines;
}

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

QByteArray FileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFileBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // WriteOnly truncates an existing file. A short write or a failed flush returns false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}
