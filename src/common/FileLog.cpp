/*
 * Writes the program's logs from one background thread. StartLogWriter creates a single TLog on
 * first use, starts its thread and registers StopLogWriter to run at exit. Add queues text per
 * kind under FCS, raises FQueuedGeneration and wakes Execute. Each pass of Execute appends every
 * non-empty queue, in the code page with CR LF endings, to one file per kind and date under the
 * log folder, then publishes FWrittenGeneration. Flush waits for that number, and Terminate runs a
 * last pass and joins the thread.
 */
#include "FileLog.h"

#include "AppFolder.h"
#include "CodePage.h"
#include "FormatSettings.h"
#include "ProgramClock.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// One file suffix per kind, indexed by TKind.
const char *const suffixes[TLog::kKindCount] = {"_log.log",   "_Sql.log",   "_Event.log", "_TcpIp.log",    "_Memory.log",
                                                "_NetIO.log", "_EnCode.log", "_Error.log", "_BufError.log", "_BufLog.log"};
std::once_flag writerOnce;
std::mutex writerMutex;
TLog *writer = nullptr;

// The kernel's thread id, so the same thread shows the same number in every log line.
int CurrentThreadId()
{
    return int(syscall(SYS_gettid));
}

// Keeps the last two digits: 7 gives "07" and 123 gives "23".
QString Two(int v)
{
    return QString(QChar(u'0' + v / 10 % 10)) + QChar(u'0' + v % 10);
}

// "[" + short date + the time part; built by hand because every logged line pays for it.
QString LinePrefix(bool padded)
{
    // With padded, the hour, minute and second have two digits and the milliseconds three; without
    // it they are plain numbers, so 9:4:7:5.
    QDate d;
    QTime t;
    ProgramLocalNow(d, t);
    QString line;
    line.reserve(40);
    line += QLatin1Char('[');
    line += QString::number(d.year()).rightJustified(4, u'0');
    line += QLatin1Char('-') + Two(d.month()) + QLatin1Char('-') + Two(d.day()) + QLatin1Char(' ');
    if (padded) {
        line += Two(t.hour()) + QLatin1Char(':') + Two(t.minute()) + QLatin1Char(':') + Two(t.second()) + QLatin1Char(':');
        line += PadNumber(t.msec(), 3);
    } else {
        line += QString::number(t.hour()) + QLatin1Char(':') + QString::number(t.minute()) + QLatin1Char(':') +
                QString::number(t.second()) + QLatin1Char(':') + QString::number(t.msec());
    }
    line += QLatin1String("] ");
    return line;
}
} // namespace

const char *TLog::Suffix(TKind kind)
{
    return suffixes[kind];
}

// mkdir makes only the last level, so the program folder must already exist.
TLog::TLog() : FDir(ProgramFolder() + QStringLiteral("log/"))
{
    QDir().mkdir(FDir);
}

TLog::~TLog()
{
    Terminate();
}

// Does nothing while the thread runs, so repeated calls start one thread.
void TLog::Start()
{
    if (!FThread.joinable())
        FThread = std::thread([this] { Execute(); });
}

void TLog::Add(TKind kind, const QString &text)
{
    {
        std::lock_guard<std::mutex> lock(FCS);
        FQueues[kind].append(text);
        // The generation lets Flush tell which queued lines a finished pass has covered.
        ++FQueuedGeneration;
        FSignalled = true;
    }
    FEvent.notify_one();
}

// Execute reads FTerminated only after its wait and still writes every kind, so queued lines get a
// final pass before the join.
void TLog::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(FCS);
        FTerminated = true;
        FSignalled = true;
    }
    FEvent.notify_one();
    if (FThread.joinable())
        FThread.join();
}

// Without a running thread it returns at once. Otherwise it waits for a pass that read the
// generation after this call, or for termination.
void TLog::Flush()
{
    std::unique_lock<std::mutex> lock(FCS);
    if (!FThread.joinable())
        return;
    const quint64 target = FQueuedGeneration;
    FSignalled = true;
    FEvent.notify_one();
    FWritten.wait(lock, [&] { return FWrittenGeneration >= target || FTerminated; });
}

void TLog::Execute()
{
    for (;;) {
        quint64 generation = 0;
        bool terminated = false;
        {
            std::unique_lock<std::mutex> lock(FCS);
            FEvent.wait(lock, [this] { return FSignalled; });
            FSignalled = false;    // auto-reset: signals while busy collapse into one more pass
            generation = FQueuedGeneration;
            terminated = FTerminated;
        }
        // One moment per pass names the folder and every file, so a pass never mixes two days.
        const QDate today = ProgramNow().date();
        // The folders are made when a file is written, not on every pass.
        const QString yearFolder = FDir + FormatDateTime(QStringLiteral("yyyy"), QDateTime(today, QTime())) + '/';
        const QString dayFolder = yearFolder + FormatDateTime(QStringLiteral("mm"), QDateTime(today, QTime())) + '/';
        const QString datePrefix = FormatDateTime(QStringLiteral("yyyy_mm_dd"), QDateTime(today, QTime()));
        // Kinds are written in TKind order, each to its own file.
        for (int kind = 0; kind < kKindCount; ++kind)
            FlushKind(TKind(kind), dayFolder, datePrefix);
        {
            std::lock_guard<std::mutex> lock(FCS);
            // max keeps the published generation from going back if passes report out of order.
            FWrittenGeneration = std::max(FWrittenGeneration, generation);
        }
        FWritten.notify_all();
        if (terminated)
            return;
    }
}

// FLogList is used outside the lock; in the code shown only Execute calls this, on the writer
// thread.
void TLog::FlushKind(TKind kind, const QString &dayFolder, const QString &datePrefix)
{
    {
        std::lock_guard<std::mutex> lock(FCS);
        if (!FQueues[kind].isEmpty()) {
            // Joined and split again, so an item holding a line break becomes two lines.
            QString text = FQueues[kind].join(QStringLiteral("\r\n"));
            FQueues[kind].clear();
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace('\r', '\n');
            FLogList = text.split('\n');
        }
    }
    if (FLogList.isEmpty())
        return;
    // The log lives in the program folder: a folder that is gone (a test's temporary one, removed while
    // lines were still queued) is not made again just for them.
    if (!QDir(dayFolder).exists() && (!QFileInfo::exists(QDir::cleanPath(FDir + QStringLiteral(".."))) || !QDir().mkpath(dayFolder))) {
        FLogList.clear();
        return;
    }
    QFile file(dayFolder + datePrefix + QString::fromLatin1(suffixes[kind]));
    // When the file cannot be opened the lines are dropped too, since FLogList is cleared either
    // way.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QByteArray bytes;
        for (const QString &line : FLogList) {
            bytes += ToCodePage(line);
            bytes += "\r\n";
        }
        file.write(bytes);
        file.close();
    }
    FLogList.clear();
}

TLog *StartLogWriter()
{
    // call_once makes one writer and registers one atexit handler, even when the first calls race.
    std::call_once(writerOnce, [] {
        auto *log = new TLog();
        log->Start();
        std::lock_guard<std::mutex> lock(writerMutex);
        writer = log;
        // The last pass runs when the process ends normally.
        std::atexit([] { StopLogWriter(); });
    });
    std::lock_guard<std::mutex> lock(writerMutex);
    return writer;
}

TLog *LogWriter()
{
    std::lock_guard<std::mutex> lock(writerMutex);
    return writer;
}

void StopLogWriter()
{
    TLog *log = LogWriter();
    if (log)
        log->Terminate();
}

void LogMessage(const QString &text)
{
    TLog *log = StartLogWriter();
    // Message lines carry the padded prefix and the thread id; SQL and error lines use the plain
    // prefix.
    log->AddMsg(LinePrefix(true) + QLatin1String("[ThreadId:") + QString::number(CurrentThreadId()) + QLatin1Char(']') + text);
}

void LogSql(const QString &text)
{
    TLog *log = StartLogWriter();
    log->AddSqlMsg(LinePrefix(false) + text);
}

void LogError(const QString &text)
{
    TLog *log = StartLogWriter();
    log->AddErrorMsg(LinePrefix(false) + QStringLiteral("  ") + text);
}

QString PadNumber(int number, int width)
{
    // The number is cast to quint16 first: 5 with width 3 gives "005", and 70000 gives "4464".
    QString text = QString::number(quint16(number));
    while (text.size() < width)
        text.prepend('0');
    return text;
}

void LogErrorWithException(const std::exception *error, const QString &text)
{
    // Any exception while logging is swallowed, so reporting an error never throws.
    try {
        if (error)
            LogError(QString::fromUtf8(error->what()) + QStringLiteral(" | \r\n") + text);
        else
            LogError(text);
    } catch (...) {
    }
}

void LogByKind(const QString &text, int kind)
{
    // Kind 1000 goes to the message log and 23 to stderr with the thread id; any other kind is
    // ignored.
    if (kind == 1000) {
        LogMessage(text);
    } else if (kind == 23) {
        const QByteArray line = (QStringLiteral("Threadid: ") + QString::number(CurrentThreadId()) + QStringLiteral("  ") + text).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
    }
}

void NoOpTrace() {}

void NoOpTraceValue(int) {}
