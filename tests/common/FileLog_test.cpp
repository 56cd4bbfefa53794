/*
 * Tests the process-wide log writer's file layout, line formats, encoding and threading inside a
 * temporary program folder, with the program clock pinned so file names and stamps are fixed.
 * Files go under log/YYYY/MM/ as YYYY_MM_DD_<kind>.log, one each for messages, SQL and errors.
 * Lines wait in the writer's queue, so each test flushes before reading a file back. The fixture
 * builds the shared folder before the first test and unpins the clock after each one.
 */
#include "FileLog.h"

#include "AppFolder.h"
#include "CodePage.h"
#include "ProgramClock.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {
// One program folder for the whole binary: the process-wide writer keeps the folder it started with.
TTempProgramFolder &Home()
{
    // A function-local static, built on the first call, which each SetUp makes before any logging.
    static TTempProgramFolder home;
    return home;
}

void PinClock(const QDateTime &moment)
{
    // The lambda captures the moment by value, so the clock keeps returning it after PinClock has
    // returned.
    SetProgramNowForTest([moment] { return moment; });
}

QByteArray ReadLogFile(const QString &relative)
{
    QFile f(Home().File(relative));
    // A missing or unreadable file reads as an empty array, so the expectation fails instead of
    // throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FileLog : public ::testing::Test {
protected:
    void SetUp() override { Home(); }
    // Drops the pinned clock so it does not carry into the next test.
    void TearDown() override { SetProgramNowForTest(nullptr); }
};
} // namespace

TEST_F(FileLog, LineFormatsOfTheThreeKinds)
{
    PinClock(QDateTime(QDate(2016, 5, 1), QTime(9, 5, 7, 42)));
    LogMessage(QStringLiteral("消息"));
    LogSql(QStringLiteral("select 1"));
    LogError(QStringLiteral("boom"));
    // Flush writes out the queued lines so the three files can be read.
    LogWriter()->Flush();

    // The message holds non-ASCII text, so the file is decoded from the code page before
    // comparing.
    const QString message = FromCodePage(ReadLogFile("log/2016/05/2016_05_01_log.log"));
    // Message lines carry a zero-padded stamp with milliseconds and the caller's kernel thread id
    // from gettid; e.g. 9:05:07 and 42 ms print as 09:05:07:042.
    const QString expectedStart = QStringLiteral("[2016-05-01 09:05:07:042] [ThreadId:%1]消息\r\n").arg(gettid());
    EXPECT_EQ(message, expectedStart);
    // SQL and error lines use the unpadded stamp 9:5:7:42 and no thread id; the SQL text follows
    // one blank, the error text three.
    EXPECT_EQ(ReadLogFile("log/2016/05/2016_05_01_Sql.log"), QByteArray("[2016-05-01 9:5:7:42] select 1\r\n"));
    EXPECT_EQ(ReadLogFile("log/2016/05/2016_05_01_Error.log"), QByteArray("[2016-05-01 9:5:7:42]   boom\r\n"));
}

TEST_F(FileLog, ItemsWithLineBreaksAndCharactersOutsideGbk)
{
    PinClock(QDateTime(QDate(2016, 6, 2), QTime(10, 0)));
    // Lines added straight to the writer carry no stamp, as the expected bytes show.
    TLog *log = StartLogWriter();
    log->AddErrorMsg(QStringLiteral("one\r\ntwo"));
    // The first character has no form in the code page and is written as '?', while 中 is encoded
    // through ToCodePage.
    log->AddErrorMsg(QString::fromUtf8("\xEA\xB0\x80 中"));
    log->Flush();
    const QByteArray bytes = ReadLogFile("log/2016/06/2016_06_02_Error.log");
    // An embedded CRLF is written as given, and every item ends with its own CRLF.
    EXPECT_EQ(bytes, QByteArray("one\r\ntwo\r\n? ") + ToCodePage(QStringLiteral("中")) + "\r\n");

    // Outside reader: iconv decodes the file as GBK.
    QByteArray decoded;
    // Exit code 0 means iconv accepted every byte as GBK; decoded receives its output.
    EXPECT_EQ(RunProgram("iconv", {"-f", "GBK", "-t", "UTF-8", Home().File("log/2016/06/2016_06_02_Error.log")}, {}, &decoded), 0);
    EXPECT_EQ(QString::fromUtf8(decoded), QStringLiteral("one\r\ntwo\r\n? 中\r\n"));
}

TEST_F(FileLog, APassAfterMidnightWritesTheNewDay)
{
    // A writer that has not started yet: the lines wait in its queue while the day changes.
    TLog log;
    PinClock(QDateTime(QDate(2016, 12, 31), QTime(23, 59, 59, 999)));
    // The line is queued at the last millisecond of the old day while this local writer is not
    // running.
    log.AddMsg(QStringLiteral("late"));
    PinClock(QDateTime(QDate(2017, 1, 1), QTime(0, 0, 0, 5)));
    // The file is chosen when the queue is written, not when the line was added, so the clock's
    // new day decides the folder and name.
    log.Start();
    log.Flush();
    log.Terminate();
    EXPECT_EQ(ReadLogFile("log/2017/01/2017_01_01_log.log"), QByteArray("late\r\n"));
    // No file is made for the day the line was queued in.
    EXPECT_FALSE(QFile::exists(Home().File("log/2016/12/2016_12_31_log.log")));
}

TEST_F(FileLog, AKindThatCannotOpenItsFileLosesOnlyItsLines)
{
    PinClock(QDateTime(QDate(2016, 7, 3), QTime(8, 0)));
    // A directory where the message file should be: root ignores file modes, a directory it cannot open.
    ASSERT_TRUE(QDir().mkpath(Home().File("log/2016/07/2016_07_03_log.log")));
    TLog *log = StartLogWriter();
    // Message lines are dropped while their file cannot be opened; SQL lines still go to their own
    // file.
    log->AddMsg(QStringLiteral("lost"));
    log->AddSqlMsg(QStringLiteral("kept"));
    log->Flush();
    EXPECT_EQ(ReadLogFile("log/2016/07/2016_07_03_Sql.log"), QByteArray("kept\r\n"));
    // A second pass still loses messages, while errors, another kind, are written as usual.
    log->AddMsg(QStringLiteral("again"));
    log->AddErrorMsg(QStringLiteral("still"));
    log->Flush();
    EXPECT_EQ(ReadLogFile("log/2016/07/2016_07_03_Error.log"), QByteArray("still\r\n"));
}

TEST_F(FileLog, ThreadsLoggingAtOnceLoseNoLine)
{
    PinClock(QDateTime(QDate(2016, 8, 4), QTime(12, 0)));
    // 4 threads × 2500 lines = 10000 SQL lines pushed through the shared writer at once.
    constexpr int threads = 4, perThread = 2500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                LogSql(QStringLiteral("t%1 #%2").arg(t).arg(i));
        });
    for (auto &w : workers)
        w.join();
    LogWriter()->Flush();
    const QList<QByteArray> lines = ReadLogFile("log/2016/08/2016_08_04_Sql.log").split('\n');
    // Each line ends in CRLF, so splitting on LF leaves one empty piece after the last line: 10001
    // pieces.
    EXPECT_EQ(lines.size(), threads * perThread + 1);   // the last split piece is empty
    for (int t = 0; t < threads; ++t) {
        // Each producer's own lines keep their order.
        int expected = 0;
        // The tag begins at the stamp's closing bracket, so the number after '#' is the producer's
        // own index for that line.
        const QByteArray tag = "] t" + QByteArray::number(t) + " #";
        for (const QByteArray &line : lines) {
            const int at = int(line.indexOf(tag));
            if (at >= 0) {
                // trimmed drops the trailing CR before toInt reads the index.
                EXPECT_EQ(line.mid(at + tag.size()).trimmed().toInt(), expected);
                ++expected;
            }
        }
        // Reaching 2500 means every index 0..2499 of this thread was found, in order.
        EXPECT_EQ(expected, perThread);
    }
}

TEST(LogHelpers, PadNumberAndExceptionLines)
{
    // PadNumber pads with leading zeros up to the width; a wider number stays whole, e.g. 123 at
    // width 2 gives "123".
    struct Row { int Number, Width; const char *Expected; } rows[] = {
        {7, 2, "07"}, {42, 3, "042"}, {123, 2, "123"}, {-1, 2, "65535"}, {0, 0, "0"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(PadNumber(r.Number, r.Width), QString::fromLatin1(r.Expected));
}
