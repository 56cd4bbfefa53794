#include "IniFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
TEST(Programs, StartAndEndCleanly)
{
    for (const char *program : {"QelvLetter", "Ulmo"}) {
        QTemporaryDir home;
        CopyBuiltDatabases(home.path());
        const QString messages = home.filePath("messages.txt");
        QByteArray output;
        const int code = RunProgram(BuildProgramFolder() + program, {}, {}, &output, 60000,
                                    {"QELV_HOME=" + home.path(), "QELV_AUTOCLOSE_MS=300", "QT_QPA_PLATFORM=offscreen",
                                     "QELV_MESSAGE_LOG=" + messages});
        EXPECT_EQ(code, 0) << program << ": " << output.constData();
        EXPECT_EQ(ReadText(messages), "") << program;
        if (QString::fromLatin1(program) == "QelvLetter") {
            TIniFile ini(home.path() + "/Config.ini");
            EXPECT_EQ(ini.ReadString("Server", "DbServerName", ""), "127.0.0.1");
            EXPECT_EQ(ini.ReadString("Server", "DBServerIP", ""), "127.0.0.1");
            EXPECT_EQ(ini.ReadInteger("Server", "AppServerPort", 0), 3611);
        }
    }
}

// Without its main database QelvLetter says so through the message sink and ends at once with 0.
TEST(Programs, QelvLetterEndsWithoutItsDatabase)
{
    QTemporaryDir home;
    CopyBuiltDatabases(home.path());
    ASSERT_TRUE(QFile::rename(home.filePath("db/QELV_DATA3.FDB"), home.filePath("db/QELV_DATA3.FDB.away")));
    const QString messages = home.filePath("messages.txt");
    QByteArray output;
    const int code = RunProgram(BuildProgramFolder() + "QelvLetter", {}, {}, &output, 60000,
                                {"QELV_HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen", "QELV_MESSAGE_LOG=" + messages});
    EXPECT_EQ(code, 0) << output.constData();
    const QString text = ReadText(messages);
    EXPECT_TRUE(text.startsWith("错误\r\n连接数据库失败! \r\n程序无法启动...\r\n错误信息:")) << text.toStdString();
    EXPECT_TRUE(text.contains("\r\n缺少文件:" + QDir(home.path()).canonicalPath() + "/db/QELV_DATA3.FDB") ||
                text.contains("\r\n缺少文件:" + home.path() + "/db/QELV_DATA3.FDB"))
        << text.toStdString();
    EXPECT_EQ(text.count("----"), 1) << "one message, then the end";
}
