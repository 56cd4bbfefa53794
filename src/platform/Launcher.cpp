#include "Launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern char **environ;

QUrl LaunchTarget(const QString &url)
{
    return QFileInfo::exists(url) ? QUrl::fromLocalFile(url) : QUrl::fromUserInput(url);
}

namespace {

// Set on the thread that asks Qt to open a page, for as long as the call runs.
thread_local bool AskingToOpen = false;
std::atomic<QtMessageHandler> HandlerBeforeAsking{nullptr};

void QuietWhileAsking(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (AskingToOpen)
        return;
    if (const QtMessageHandler before = HandlerBeforeAsking.load())
        before(type, context, message);
}

} // namespace

bool TLauncher::OpenUrl(const QString &url)
{
    if (url.trimmed().isEmpty())
        return false;
    // Messages of other threads pass on as before.
    AskingToOpen = true;
    HandlerBeforeAsking = qInstallMessageHandler(QuietWhileAsking);
    const bool opened = QDesktopServices::openUrl(LaunchTarget(url));
    qInstallMessageHandler(HandlerBeforeAsking);
    AskingToOpen = false;
    return opened;
}

QString PageName(const QString &url)
{
    const QUrl target = LaunchTarget(url);
    return target.isLocalFile() ? QDir::toNativeSeparators(target.toLocalFile()) : url;
}

TSpawnArguments::TSpawnArguments(const QString &program, const QStringList &arguments)
{
    FTexts.push_back(program.toLocal8Bit());
    for (const QString &argument : arguments)
        FTexts.push_back(argument.toLocal8Bit());
    for (QByteArray &text : FTexts)
        FArgv.push_back(text.data());
    FArgv.push_back(nullptr);
}

// posix_spawn starts the program without copying this process: a fork of it, with the database
// engine loaded, holds the caller up for many milliseconds and then costs it a fault on every page
// it writes next. As a detached program, it runs in a session of its own; a thread waits for its
// end, so it leaves no zombie behind.
bool TLauncher::StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    return SpawnDetached(program, arguments, workingFolder);
}

// Upkeep the program leaves to another (the desktop's file-type database) runs only on a processor
// nobody else wants: started during the start, it would take time from the window being built.
bool TLauncher::StartBackgroundProgram(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    // posix_spawn sets no idle policy (its attributes take the real-time ones and the normal one
    // only): util-linux's chrt starts the program under it. Without chrt it starts as any other.
    const QString chrt = QStandardPaths::findExecutable(QStringLiteral("chrt"));
    if (chrt.isEmpty())
        return SpawnDetached(program, arguments, QString());
    return SpawnDetached(chrt, QStringList{QStringLiteral("--idle"), QStringLiteral("0"), program} + arguments, QString());
}

bool TLauncher::SpawnDetached(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    if (program.isEmpty())
        return false;
    const TSpawnArguments argv(program, arguments);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A started program begins as a fresh one would: nothing blocked, and every signal that can be
    // reset at its default action (this process ignores SIGPIPE and blocks the termination signals
    // for its own watcher thread; neither belongs to what it starts).
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(workingFolder);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

    pid_t child = 0;
    // A name without a folder is looked up on PATH, as a shell would.
    const int error = program.contains(QLatin1Char('/'))
                          ? posix_spawn(&child, argv.Argv()[0], &actions, &attributes, argv.Argv(), environ)
                          : posix_spawnp(&child, argv.Argv()[0], &actions, &attributes, argv.Argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return false;
    try {
        std::thread([child] {
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error &) {
        // No thread to spare: the program runs all the same, and its end is collected with ours.
    }
    return true;
}

namespace {
TLauncher DefaultLauncher;
TLauncher *CurrentLauncher = nullptr;
TUnopenedPageNotice UnopenedPageNotice;
QStringList UnopenedPagesWaiting;
} // namespace

bool OpenPage(const QString &url)
{
    // No page, nothing to name.
    if (url.trimmed().isEmpty())
        return false;
    if (Launcher()->OpenUrl(url))
        return true;
    if (UnopenedPageNotice)
        UnopenedPageNotice(PageName(url));
    else
        UnopenedPagesWaiting << PageName(url);
    return false;
}

void SetUnopenedPageNotice(TUnopenedPageNotice notice)
{
    UnopenedPageNotice = std::move(notice);
    if (!UnopenedPageNotice)
        return;
    const QStringList waiting = std::exchange(UnopenedPagesWaiting, {});
    for (const QString &page : waiting)
        UnopenedPageNotice(page);
}

TLauncher *Launcher()
{
    return CurrentLauncher ? CurrentLauncher : &DefaultLauncher;
}

void SetLauncher(TLauncher *launcher)
{
    CurrentLauncher = launcher;
}
