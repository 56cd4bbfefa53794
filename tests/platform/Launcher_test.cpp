#include "Launcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

// The file's lines once it is there, waiting up to five seconds for it.
QStringList LinesOnceWritten(const QString &name)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(name) && clock.elapsed() < 5000)
        QThread::msleep(5);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// True once no process of that id is left, a zombie included (a zombie still answers kill 0).
bool Gone(pid_t pid)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        QThread::msleep(5);
    }
    return false;
}

} // namespace

TEST(Launcher, StartsAProgramDetachedWithItsArgumentsFolderAndSignals)
{
    QTemporaryDir dir;
    // The shell writes its folder, its arguments, its session, its blocked and ignored signals and
    // its id, then gives the report its name in one step.
    const QString script = QStringLiteral(
        "{ pwd -P; printf '%s|' \"$@\"; echo; cut -d' ' -f6 /proc/$$/stat; grep SigBlk /proc/$$/status | cut -f2; "
        "grep SigIgn /proc/$$/status | cut -f2; echo $$; } > report.tmp && mv report.tmp report.txt");
    // The programs' watcher thread takes SIGINT and SIGTERM; a caller may block and ignore others.
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (const int signal : {SIGINT, SIGTERM, SIGUSR1})
        sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    struct sigaction ignore = {}, hangUpBefore = {}, pipeBefore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &hangUpBefore);
    sigaction(SIGPIPE, &ignore, &pipeBefore);
    // "sh" is found on PATH; the arguments reach it as they are, blanks, wildcards and Chinese kept.
    const bool started = TLauncher().StartProgram(
        "sh", {"-c", script, "sh", "a b", QStringLiteral("张三"), "*", "$HOME"}, dir.path());
    sigaction(SIGHUP, &hangUpBefore, nullptr);
    sigaction(SIGPIPE, &pipeBefore, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(started);

    const QStringList lines = LinesOnceWritten(dir.filePath("report.txt"));
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QDir(dir.path()).canonicalPath());
    EXPECT_EQ(lines[1], QStringLiteral("a b|张三|*|$HOME|"));
    EXPECT_NE(lines[2].toLongLong(), qint64(::getsid(0))) << "a session of its own";
    bool blockedRead = false, ignoredRead = false;
    EXPECT_EQ(lines[3].toULongLong(&blockedRead, 16), 0u) << "nothing blocked";
    const qulonglong ignored = lines[4].toULongLong(&ignoredRead, 16);
    EXPECT_TRUE(blockedRead && ignoredRead) << lines[3].toStdString() << " " << lines[4].toStdString();
    EXPECT_EQ(ignored & ((1ull << (SIGHUP - 1)) | (1ull << (SIGPIPE - 1))), 0u) << "the caller's ignored signals are not passed on";
    EXPECT_TRUE(Gone(pid_t(lines[5].toLongLong()))) << "its end is collected: no zombie is left";
}

// Upkeep started in the background runs under the idle policy, which only takes a processor nobody
// else wants; a program started for the user runs as the program does.
TEST(Launcher, UpkeepRunsOnlyWhenAProcessorIsIdle)
{
    QTemporaryDir dir;
    struct TStart {
        bool Background;
        const char *Policy;   // the scheduling policy in /proc/<pid>/stat: 0 normal, 5 idle
    };
    for (const TStart &start : {TStart{true, "5"}, TStart{false, "0"}}) {
        const QString report = dir.filePath(start.Background ? "background.txt" : "normal.txt");
        const QStringList script{"-c", QStringLiteral("cut -d' ' -f41 /proc/$$/stat > '%1.tmp' && mv '%1.tmp' '%1'").arg(report)};
        ASSERT_TRUE(start.Background ? TLauncher().StartBackgroundProgram("sh", script) : TLauncher().StartProgram("sh", script));
        // An idle program may wait long for a processor on a busy machine.
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(report) && clock.elapsed() < 120000)
            QThread::msleep(10);
        EXPECT_EQ(LinesOnceWritten(report), QStringList{start.Policy}) << (start.Background ? "in the background" : "for the user");
    }
}

TEST(Launcher, AProgramThatCannotRunIsNotStarted)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString &program : {QString(), dir.filePath("missing"), QStringLiteral("qelv-no-such-program"),
                                   dir.filePath("plain.txt")})
        EXPECT_FALSE(TLauncher().StartProgram(program)) << program.toStdString();
    EXPECT_FALSE(TLauncher().StartProgram("sh", {"-c", "true"}, dir.filePath("no-such-folder")));
}

namespace {
QStringList CapturedMessages;
void CaptureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    CapturedMessages << message;
}
} // namespace

// With nothing that can open a page, Qt's note about it stays off the terminal; the messages of the
// rest of the program still reach the handler in place.
TEST(Launcher, APageNothingCanOpenLeavesTheTerminalAlone)
{
    QTemporaryDir dir;
    const QString page = dir.filePath("index.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    CapturedMessages.clear();
    const QtMessageHandler before = qInstallMessageHandler(CaptureMessage);
    const bool opened = TLauncher().OpenUrl(page);
    qWarning("after the page");
    qInstallMessageHandler(before);
    qputenv("PATH", path);
    EXPECT_FALSE(opened);
    EXPECT_EQ(CapturedMessages, QStringList{"after the page"});
}

// A page that did not open is named to the notice in place, or to the next one installed when none
// is; a page that opened is not, nor an empty address.
TEST(Launcher, APageThatDidNotOpenIsNamedToTheNotice)
{
    QTemporaryDir dir;
    const QString page = dir.filePath("help page.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TRecordingLauncher recording;
    recording.Answer = false;
    SetLauncher(&recording);
    QStringList named;
    EXPECT_FALSE(OpenPage(page));                                // before any notice: kept
    EXPECT_FALSE(OpenPage(QStringLiteral("https://example.org/a?b=1")));
    SetUnopenedPageNotice([&named](const QString &name) { named << name; });
    EXPECT_EQ(named, QStringList({page, "https://example.org/a?b=1"}));
    recording.Answer = true;
    EXPECT_TRUE(OpenPage(page));
    recording.Answer = false;
    EXPECT_FALSE(OpenPage(QString()));
    SetUnopenedPageNotice(nullptr);
    SetLauncher(nullptr);
    EXPECT_EQ(named, QStringList({page, "https://example.org/a?b=1"}));
    EXPECT_EQ(recording.Urls.size(), 3);
}
