/*
 * Resolves the program folder and paths under it. The folder is taken from the test override, else
 * QELV_HOME, else the executable's folder. It is always returned with forward slashes and a
 * trailing slash. A mutex guards the override, so it can be set while other threads resolve paths.
 */
#include "AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace {
std::mutex folderMutex;
QString overrideFolder;

QString WithSlash(QString folder)
{
    folder = ToLocalSeparators(folder);
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}
} // namespace

QString ToLocalSeparators(const QString &path)
{
    QString result = path;
    result.replace('\\', '/');
    return result;
}

QString ProgramFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Before the application object exists, the path comes from the Linux /proc/self/exe link.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ProgramFolder()
{
    {
        std::lock_guard<std::mutex> lock(folderMutex);
        if (!overrideFolder.isEmpty())
            return overrideFolder;
    }
    const QByteArray home = qgetenv("QELV_HOME");
    if (!home.isEmpty())
        return WithSlash(QDir(QString::fromLocal8Bit(home)).absolutePath());
    return WithSlash(QFileInfo(ProgramFilePath()).absolutePath());
}

void SetProgramFolderForTest(const QString &folder)
{
    std::lock_guard<std::mutex> lock(folderMutex);
    overrideFolder = folder.isEmpty() ? QString() : WithSlash(QDir(folder).absolutePath());
}

QString ProgramPath(const QString &relative)
{
    QString rel = ToLocalSeparators(relative);
    // Leading slashes are dropped, so "\db\x.fdb" and "db\x.fdb" both land inside the program
    // folder.
    while (rel.startsWith('/'))
        rel.remove(0, 1);
    return ProgramFolder() + rel;
}
