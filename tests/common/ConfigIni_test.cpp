#include "ConfigIni.h"

#include "FileLog.h"
#include "ProgramClock.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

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
