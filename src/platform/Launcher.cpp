#include "Launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

bool TLauncher::OpenUrl(const QString &url)
{
    if (url.trimmed().isEmpty())
        return false;
    const QUrl target = QFileInfo::exists(url) ? QUrl::fromLocalFile(url) : QUrl::fromUserInput(url);
    return QDesktopServices::openUrl(target);
}

bool TLauncher::StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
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
