#include "IniFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What the build ships beside the programs: the databases, qelv.xml and the area file.
void CopyShippedFiles(const QString &home)
{
    QDir().mkpath(home + "/db");
    QDir().mkpath(home + "/Area");
    for (const char *name : {"db/QELV_DATA3.FDB", "db/QELV_AREA.FDB", "qelv.xml", "Area/LetterArea.QelvAddr"})
        ASSERT_TRUE(QFile::copy(BuildProgramFolder() + name, home + "/" + name)) << name;
}

QString ReadText(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs QelvLetter headless in the folder: messages logged, user folders inside it, and update.ini
// past the two starts that open the product page in the browser.
int RunQelvLetter(const QString &home, QByteArray &output, bool autoClose)
{
    TIniFile(home + "/update.ini").WriteInteger("web", "c", 2);
    QStringList environment = {"QELV_HOME=" + home, "QT_QPA_PLATFORM=offscreen", "QELV_MESSAGE_LOG=" + home + "/messages.txt",
                               "QELV_REGISTRY=" + home + "/registry.ini", "XDG_DATA_HOME=" + home + "/data"};
    if (autoClose)
        environment << "QELV_AUTOCLOSE_MS=300";
    return RunProgram(BuildProgramFolder() + "QelvLetter", {}, {}, &output, 60000, environment);
}

} // namespace

// Both programs start offscreen in a program folder, close their main window and end with 0.
TEST(Programs, StartAndEndCleanly)
{
    {
        QTemporaryDir home;
        CopyShippedFiles(home.path());
        TIniFile(home.filePath("Config.ini")).WriteBool("dev", "QuickExit", true);
        QByteArray output;
        EXPECT_EQ(RunQelvLetter(home.path(), output, true), 0) << output.constData();
        EXPECT_EQ(ReadText(home.filePath("messages.txt")), "") << "a fresh start shows no box";
        TIniFile ini(home.path() + "/Config.ini");
        EXPECT_EQ(ini.ReadString("Server", "DbServerName", ""), "127.0.0.1");
        EXPECT_EQ(ini.ReadString("Server", "DBServerIP", ""), "127.0.0.1");
        EXPECT_EQ(ini.ReadInteger("Server", "AppServerPort", 0), 3611);
        EXPECT_EQ(ini.ReadInteger("update", "AppMainVer", 0), 5);
        EXPECT_EQ(ini.ReadSection("db").filter("exceltype_").size(), 1);
        EXPECT_EQ(TIniFile(home.filePath("update.ini")).ReadInteger("web", "c", 0), 3);
        TIniFile registry(home.filePath("registry.ini"));
        EXPECT_FALSE(registry.ReadString("Software\\NordVelmo", "Qelv_647", "").isEmpty());
        EXPECT_EQ(registry.ReadString("HKEY_CLASSES_ROOT\\.Qelv", "@", ""), "Kivra软件模板");
    }
    {
        QTemporaryDir home;
        CopyShippedFiles(home.path());
        const QString messages = home.filePath("messages.txt");
        QByteArray output;
        const int code = RunProgram(BuildProgramFolder() + "Ulmo", {}, {}, &output, 60000,
                                    {"QELV_HOME=" + home.path(), "QELV_AUTOCLOSE_MS=300", "QT_QPA_PLATFORM=offscreen",
                                     "QELV_MESSAGE_LOG=" + messages});
        EXPECT_EQ(code, 0) << output.constData();
        EXPECT_EQ(ReadText(messages), "");
    }
}

// Without its main database QelvLetter says which file is missing and ends at once with 1; with a
// database older than the program it ends with 987.
TEST(Programs, QelvLetterEndsWithoutAFittingDatabase)
{
    {
        QTemporaryDir home;
        CopyShippedFiles(home.path());
        ASSERT_TRUE(QFile::rename(home.filePath("db/QELV_DATA3.FDB"), home.filePath("db/QELV_DATA3.FDB.away")));
        QByteArray output;
        EXPECT_EQ(RunQelvLetter(home.path(), output, false), 1) << output.constData();
        const QString text = ReadText(home.filePath("messages.txt"));
        EXPECT_TRUE(text.startsWith("错误\r\n连接数据库失败! \r\n程序无法启动...\r\n错误信息:")) << text.toStdString();
        EXPECT_TRUE(text.contains("\r\n缺少文件:" + home.path() + "/db/QELV_DATA3.FDB\r\n----")) << text.toStdString();
        EXPECT_EQ(text.count("----"), 1) << "one message, then the end";
    }
    {
        QTemporaryDir home;
        CopyShippedFiles(home.path());
        RunIsql(home.filePath("db/QELV_DATA3.FDB"), "update PP_VER set VER = 2; commit;");
        QByteArray output;
        // A Unix exit status keeps the low eight bits of 987.
        EXPECT_EQ(RunQelvLetter(home.path(), output, false), 987 & 0xFF) << output.constData();
        const QString text = ReadText(home.filePath("messages.txt"));
        EXPECT_TRUE(text.contains("数据库的版本和程序不匹配!")) << text.toStdString();
        EXPECT_EQ(text.count("----"), 1);
    }
}
