#include "FrmUlmoMain.h"
#include "IniFile.h"
#include "MessageSink.h"
#include "TestSupport.h"
#include "UlmoFile.h"
#include "XStandard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

void CopyBuiltDatabases(const QString &home)
{
    QDir().mkpath(home + "/db");
    for (const char *name : {"QELV_DATA3.FDB", "QELV_AREA.FDB"})
        ASSERT_TRUE(QFile::copy(BuildProgramFolder() + "db/" + name, home + "/db/" + name)) << name;
}

QString ReadText(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Both programs start offscreen in a program folder, close their main window and end with 0.
// Ulmo, with no upgrade files in its Ulmo/ folder, first says that files are missing.
TEST(Programs, StartAndEndCleanly)
{
    for (const char *program : {"QelvLetter", "Ulmo"}) {
        QTemporaryDir home;
        CopyBuiltDatabases(home.path());
        QDir().mkpath(home.filePath("Ulmo"));
        const QString messages = home.filePath("messages.txt");
        QByteArray output;
        const int code = RunProgram(BuildProgramFolder() + program, {}, {}, &output, 60000,
                                    {"QELV_HOME=" + home.path(), "QELV_AUTOCLOSE_MS=300", "QT_QPA_PLATFORM=offscreen",
                                     "QELV_MESSAGE_LOG=" + messages});
        EXPECT_EQ(code, 0) << program << ": " << output.constData();
        if (QString::fromLatin1(program) == "Ulmo") {
            EXPECT_EQ(ReadText(messages), "数据库升级程序\r\n升级文件不全，请到help/index.html下载完整的文件!\r\n----\r\n");
            EXPECT_FALSE(QFile::exists(home.filePath("Config.ini"))) << "Ulmo writes no settings";
        } else {
            EXPECT_EQ(ReadText(messages), "") << program;
        }
        if (QString::fromLatin1(program) == "QelvLetter") {
            TIniFile ini(home.path() + "/Config.ini");
            EXPECT_EQ(ini.ReadString("Server", "DbServerName", ""), "127.0.0.1");
            EXPECT_EQ(ini.ReadString("Server", "DBServerIP", ""), "127.0.0.1");
            EXPECT_EQ(ini.ReadInteger("Server", "AppServerPort", 0), 3611);
        }
    }
}

// Without its main database QelvLetter says so through the message sink and ends at once with 1.
TEST(Programs, QelvLetterEndsWithoutItsDatabase)
{
    QTemporaryDir home;
    CopyBuiltDatabases(home.path());
    ASSERT_TRUE(QFile::rename(home.filePath("db/QELV_DATA3.FDB"), home.filePath("db/QELV_DATA3.FDB.away")));
    const QString messages = home.filePath("messages.txt");
    QByteArray output;
    const int code = RunProgram(BuildProgramFolder() + "QelvLetter", {}, {}, &output, 60000,
                                {"QELV_HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen", "QELV_MESSAGE_LOG=" + messages});
    EXPECT_EQ(code, 1) << output.constData();
    const QString text = ReadText(messages);
    EXPECT_TRUE(text.startsWith("错误\r\n连接数据库失败! \r\n程序无法启动...\r\n错误信息:")) << text.toStdString();
    EXPECT_TRUE(text.contains("QELV_DATA3.FDB")) << "the engine's error names the file: " << text.toStdString();
    EXPECT_EQ(text.count("----"), 1) << "one message, then the end";
}

// Two upgrade files applied by Ulmo's upgrade command give a database that QelvLetter starts on.
TEST(Programs, QelvLetterStartsOnAnUpgradedDatabase)
{
    TTempProgramFolder home(true);
    QDir().mkpath(home.File("Ulmo"));
    for (quint16 version : {4, 5}) {
        TUlmoFileContent content;
        content.Version = version;
        content.SequenceNumber = version;
        content.DatabaseName = "QELV_DATA3";
        content.Main.Text = QStringLiteral("create table UPGRADED%1 (ID INTEGER);").arg(version);
        QFile file(home.File(QStringLiteral("Ulmo/%1.ZQUlmo").arg(version)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WriteUlmoFile(content));
    }
    {
        TRecordingMessageSink sink;
        TMessageSinkGuard guard(&sink);
        TFrmUlmoMain window;
        window.Button1Click();
        ASSERT_EQ(sink.BoxTexts().last(), "完毕升级！") << window.Memo1->toPlainText().toStdString();
    }
    const QString versions =
        RunIsql(home.File("db/QELV_DATA3.FDB"), "select 'V=' || list(VER, ',') || '|' from PP_VER; select 'T=' || "
                                                 "count(*) || '|' from RDB$RELATIONS where RDB$RELATION_NAME starting "
                                                 "with 'UPGRADED';");
    EXPECT_TRUE(versions.contains("V=3,4,5|") && versions.contains("T=2|")) << versions.toStdString();

    const QString messages = home.File("messages.txt");
    QByteArray output;
    const int code = RunProgram(BuildProgramFolder() + "QelvLetter", {}, {}, &output, 60000,
                                {"QELV_HOME=" + home.Path(), "QELV_AUTOCLOSE_MS=300", "QT_QPA_PLATFORM=offscreen",
                                 "QELV_MESSAGE_LOG=" + messages});
    EXPECT_EQ(code, 0) << output.constData();
    EXPECT_EQ(ReadText(messages), "");
}

// SIGTERM and Ctrl+C end both programs like closing their window: at once, with 0, the databases
// closed whole (isql-fb reads them afterwards); a signal in the middle of QelvLetter's start ends it
// too, without a box (before main runs, the signal's default still ends the process).
TEST(Programs, TerminationSignalsEndThePrograms)
{
    struct TCase {
        const char *program;
        int signal;
        int afterMs;
    };
    for (const TCase &c : {TCase{"QelvLetter", SIGTERM, 2500}, TCase{"QelvLetter", SIGINT, 2500},
                           TCase{"QelvLetter", SIGTERM, 400}, TCase{"Ulmo", SIGTERM, 1500}}) {
        SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.signal) + " after " + std::to_string(c.afterMs));
        QTemporaryDir home;
        CopyBuiltDatabases(home.path());
        const QString messages = home.filePath("messages.txt");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QELV_HOME", home.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QELV_MESSAGE_LOG", messages);
        process.setProcessEnvironment(environment);
        process.start(BuildProgramFolder() + c.program, {});
        ASSERT_TRUE(process.waitForStarted());
        EXPECT_FALSE(process.waitForFinished(c.afterMs)) << "ended on its own";
        ::kill(pid_t(process.processId()), c.signal);
        ASSERT_TRUE(process.waitForFinished(5000)) << "still running after the signal";
        if (c.afterMs > 1000) {
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0);
        }
        if (QString::fromLatin1(c.program) == "QelvLetter") {
            EXPECT_EQ(ReadText(messages), "");
        }
        const QString out = RunIsql(home.filePath("db/QELV_DATA3.FDB"), "select count(*) from PP_VER;\n");
        EXPECT_TRUE(out.contains("COUNT")) << out.toStdString();
    }
}
