#include "ConfigIni.h"

#include "FileLog.h"
#include "FileReplace.h"
#include "MessageSink.h"
#include "PowerCutStates.h"
#include "ProgramClock.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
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
// is told of the read and of the refused write, in one box; a missing file is only an empty one.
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
        const QString reason = QString::fromLocal8Bit(std::strerror(row.Error));
        EXPECT_EQ(sink.BoxTexts()[0].split(QStringLiteral("\r\n")),
                  QStringList({QStringLiteral("读取配置文件失败: ") + name + QStringLiteral(": ") + reason,
                               QStringLiteral("写入配置文件失败: ") + name + QStringLiteral(": 读取失败，未写入: ") + reason}));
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

// Callers that write back what they read: a read that fails once (the next read works again) leaves
// the stored values as they are instead of writing defaults over them, and the user is told.
TEST(ConfigIni, AReadThatFailsIsNeverWrittenBack)
{
    TTempProgramFolder home;
    const QString name = home.File("Config.ini");
    TIniFile ini(name);
    ASSERT_TRUE(ini.WriteStrings({{"Server", "DBServerIP", "10.1.2.3"}, {"Server", "AppServerPort", "4000"},
                                  {"Server", "DbServerName", "db"}, {"Log", "BoLog", "1"}}));
    const QByteArray before = ReadAll(name);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    static const struct {
        const char *Rule;
        std::function<void()> Run;
    } Rows[] = {
        {"the server keys written back at start", [] { WriteBackServerKeys(); }},
        {"the trace switch made visible when off", [] { TraceIfEnabled("x"); }},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Rule);
        sink.Requests.clear();
        int reads = 0;
        SetFileReadFault([&](const QString &fileName) { return fileName == name && ++reads == 1 ? EIO : 0; });
        row.Run();
        SetFileReadFault(nullptr);
        EXPECT_EQ(ReadAll(name), before);
        QCoreApplication::processEvents();
        EXPECT_EQ(sink.BoxTexts(), QStringList(QStringLiteral("读取配置文件失败: ") + name + QStringLiteral(": ") +
                                               QString::fromLocal8Bit(std::strerror(EIO))));
    }
}

// A save whose new file is in place but whose folder sync failed is told as what it is.
TEST(ConfigIni, ASaveNotYetConfirmedOnTheDiskIsToldAsSuch)
{
    TTempProgramFolder home;
    const QString name = home.File("Config.ini");
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    SetFolderSyncFault([](const QString &) { return EIO; });
    EXPECT_TRUE(GetConfigIni()->WriteString("UI", "Style", "3"));
    SetFolderSyncFault(nullptr);
    EXPECT_EQ(GetConfigIni()->ReadString("UI", "Style", ""), "3");
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.BoxTexts(), QStringList(QStringLiteral("配置已写入，但未能确认已保存到磁盘(断电后可能恢复为旧的配置): ") + name +
                                           QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EIO))));
}

// Every state a power cut can leave while settings are saved holds Config.ini whole, the old
// settings or the new, and from the moment a save returned never older than that save.
TEST(ConfigIni, EverySaveSurvivesAPowerCutAtAnyMoment)
{
    TTempProgramFolder home;
    const QString name = QFileInfo(home.File("Config.ini")).absoluteFilePath();
    ASSERT_TRUE(GetConfigIni()->WriteString("LetterSN", "SF1", "SF1000000041"));
    TPowerCutRecorder recorder({QFileInfo(name).absolutePath()});
    for (const char *number : {"SF1000000042", "SF1000000043"}) {
        ASSERT_TRUE(GetConfigIni()->WriteString("LetterSN", "SF1", number));
        recorder.MarkDone({name});
    }
    recorder.Stop();
    ASSERT_EQ(recorder.Versions(name).size(), 3);
    EXPECT_TRUE(recorder.Versions(name).last().contains("SF1=SF1000000043"));
    const QStringList failures = recorder.WholeVersionFailures(name);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}
