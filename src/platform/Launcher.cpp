#include "Launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <csignal>
#include <pthread.h>

QUrl LaunchTarget(const QString &url)
{
    return QFileInfo::exists(url) ? QUrl::fromLocalFile(url) : QUrl::fromUserInput(url);
}

bool TLauncher::OpenUrl(const QString &url)
{
    if (url.trimmed().isEmpty())
        return false;
    return QDesktopServices::openUrl(LaunchTarget(url));
}

bool TLauncher::StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    // The programs block SIGINT and SIGTERM for their own watcher thread; what they start gets the
    // signals back.
    process.setChildProcessModifier([] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    });
    return process.startDetached();
}

namespace {
TLauncher DefaultLauncher;
TLauncher *CurrentLauncher = nullptr;
} // namespace

TLauncher *Launcher()
{
    return CurrentLauncher ? CurrentLauncher : &DefaultLauncher;
}

void SetLauncher(TLauncher *launcher)
{
    CurrentLauncher = launcher;
}
