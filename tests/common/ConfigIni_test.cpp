#include "ConfigIni.h"

#include "FileLog.h"
#include "FileReplace.h"
#include "MessageSink.h"
#include "ProgramClock.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(ConfigIni, TraceSwitchIsReadOnEveryCall)
{
    TTempProgramFolder home;
    SetProgramNowForTest([] { return QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6)); });
    const QString logFile = home.File("log/2020/01/2020_01_02_log.log");

    TraceIfEnabled("hidden");                       // key missing: written back as 0, nothing logged
    EXPECT_EQ(GetConfigIni()->ReadString("Log", "BoLog", "?"), "0");

    // Another program (or the user) switches it on while we run.
    TIniFile other(home.File("Config.ini"));
    other.WriteString("log", "bolog", "1");
    TraceIfEnabled("x");
    LogWriter()->Flush();
    const QByteArray line = ReadAll(logFile);
    EXPECT_TRUE(line.endsWith("]  x\r\n")) << line.constData();
    EXPECT_FALSE(line.contains("hidden"));

    other.WriteString("Log", "BoLog", "true");      // a word is not an integer: false, and reset to 0
    TraceIfEnabled("y");
    EXPECT_EQ(other.ReadString("Log", "BoLog", "?"), "0");
    SetProgramNowForTest(nullptr);
}

TEST(ConfigIni, ServerKeysAreWrittenBackWithTheirValuesOrDefaults)
{
    TTempProgramFolder home;
    TIniFile ini(home.File("Config.ini"));
    ini.WriteString("Server", "DBServerIP", "10.1.2.3");
    ini.WriteString("Server", "AppServerPort", "abc");
    WriteBackServerKeys();
    EXPECT_EQ(ini.ReadString("Server", "DbServerName", ""), "127.0.0.1");
    EXPECT_EQ(ini.ReadString("Server", "DBServerIP", ""), "10.1.2.3");
    EXPECT_EQ(ini.ReadString("Server", "AppServerPort", ""), "3611");
}

// A settings save whose read of Config.ini fails (no file handle left, no right to the file, a disk
// error) or that waits too long for another program's lock changes nothing in the file, and the user
// is told; a missing file is only an empty one.
TEST(ConfigIni, ASaveThatCannotReadOrLockTheFileLeavesItAndTellsTheUser)
{
    TTempProgramFolder home;
    const QString name = home.File("Config.ini");
    TIniFile ini(name);
    ASSERT_TRUE(ini.WriteStrings({{"LetterSN", "SF1", "SF1000000042"}, {"Server", "DbPassword", "secret"}}));
    const QByteArray before = ReadAll(name);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    static const struct {
        int Error;
        const char *Rule;
    } Rows[] = {
        {EMFILE, "out of file handles"},
        {EACCES, "the file's rights changed"},
        {EIO, "a disk error"},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Rule);
        sink.Requests.clear();
        SetFileReadFault([&](const QString &fileName) { return fileName == name ? row.Error : 0; });
        WriteBackServerKeys();
        EXPECT_FALSE(ini.WriteString("UI", "Style", "3"));
        SetFileReadFault(nullptr);
        EXPECT_EQ(ReadAll(name), before);
        QCoreApplication::processEvents();
        ASSERT_EQ(sink.BoxTexts().size(), 1) << sink.BoxTexts().join('|').toStdString();
        EXPECT_TRUE(sink.BoxTexts()[0].startsWith(QStringLiteral("写入配置文件失败: ") + name)) << sink.BoxTexts()[0].toStdString();
        EXPECT_TRUE(sink.BoxTexts()[0].contains(QString::fromLocal8Bit(std::strerror(row.Error))));
    }

    // Another program holds the lock past the limit.
    sink.Requests.clear();
    const int holder = ::open(QFile::encodeName(name + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    SetIniLockWaitLimit(50);
    EXPECT_FALSE(ini.WriteString("UI", "Style", "3"));
    ::close(holder);
    EXPECT_EQ(ReadAll(name), before);
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.BoxTexts().size(), 1);
    EXPECT_TRUE(sink.BoxTexts()[0].contains(QStringLiteral("另一个程序正在写入此文件"))) << sink.BoxTexts()[0].toStdString();
    EXPECT_TRUE(ini.WriteString("UI", "Style", "3"));
    SetIniLockWaitLimit(10000);

    // No file at all reads as an empty one.
    QFile::remove(name);
    EXPECT_TRUE(ini.WriteString("UI", "Style", "2"));
    EXPECT_EQ(ReadAll(name), QByteArray("[UI]\r\nStyle=2\r\n"));
}
