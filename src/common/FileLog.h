#pragma once
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// The log writer: any thread queues lines on one of ten kinds; one writer thread appends them to
// log/<yyyy>/<mm>/<yyyy>_<mm>_<dd><suffix> under the program folder, in the system code page.
class TLog {
public:
    enum TKind { kMessage, kSql, kEvent, kTcpIp, kMemory, kNetIo, kEnCode, kError, kBufError, kBufLog, kKindCount };

    TLog();
    ~TLog();

    void AddMsg(const QString &text) { Add(kMessage, text); }
    void AddSqlMsg(const QString &text) { Add(kSql, text); }
    void AddEventMsg(const QString &text) { Add(kEvent, text); }
    void AddTcpIpMsg(const QString &text) { Add(kTcpIp, text); }
    void AddMemMsg(const QString &text) { Add(kMemory, text); }
    void AddNetIoMsg(const QString &text) { Add(kNetIo, text); }
    void AddEnCodeMsg(const QString &text) { Add(kEnCode, text); }
    void AddErrorMsg(const QString &text) { Add(kError, text); }
    void AddBufErrormsg(const QString &text) { Add(kBufError, text); }
    void AddBufLog(const QString &text) { Add(kBufLog, text); }

    void Start();
    // Tells the writer to end after a last pass over everything queued, and waits for it.
    void Terminate();
    // Blocks until every line queued before the call has been handed to the files (tests, shutdown).
    void Flush();
    const QString &Dir() const { return FDir; }
    static const char *Suffix(TKind kind);

private:
    void Add(TKind kind, const QString &text);
    void Execute();
    void FlushKind(TKind kind, const QString &dayFolder, const QString &datePrefix);

    std::mutex FCS;
    std::condition_variable FEvent;
    bool FSignalled = false;    // the auto-reset event's state
    bool FTerminated = false;
    quint64 FQueuedGeneration = 0;
    quint64 FWrittenGeneration = 0;
    std::condition_variable FWritten;
    QStringList FQueues[kKindCount];
    QStringList FLogList;       // the writer's scratch list
    QString FDir;
    std::thread FThread;
};

// The process-wide writer, created by the first logged line.
TLog *StartLogWriter();
TLog *LogWriter();              // nullptr until started
// Ends the writer after a last pass (program end).
void StopLogWriter();

void LogMessage(const QString &text);
void LogSql(const QString &text);
void LogError(const QString &text);
QString PadNumber(int number, int width);
void LogErrorWithException(const std::exception *error, const QString &text);
void LogByKind(const QString &text, int kind);
void NoOpTrace();
void NoOpTraceValue(int value);
