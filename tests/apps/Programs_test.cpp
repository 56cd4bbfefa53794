#include "Base64.h"
#include "CodePage.h"
#include "FrmUlmoMain.h"
#include "IniFile.h"
#include "MessageSink.h"
#include "TestSupport.h"
#include "UlmoFile.h"
#include "XStandard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// What the build ships beside the programs: the databases, qelv.xml and the area file.
void CopyShippedFiles(const QString &home)
{
    QDir().mkpath(home + "/db");
    QDir().mkpath(home + "/Area");
    for (const char *name : {"db/QELV_DATA3.FDB", "db/QELV_AREA.FDB", "qelv.xml", "Area/LetterArea.QelvAddr"})
        ASSERT_TRUE(QFile::copy(ShippedFile(name), home + "/" + name)) << name;
}

QString ReadText(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs QelvLetter headless in the folder: messages logged, user folders inside it, update.ini past
// the two starts that open the product page in the browser, and no backup question on closing.
int RunQelvLetter(const QString &home, QByteArray &output, bool autoClose, int autoCloseMs = 300)
{
    TIniFile(home + "/update.ini").WriteInteger("web", "c", 2);
    TIniFile(home + "/Config.ini").WriteBool("dev", "QuickExit", true);
    QStringList environment = {"QELV_HOME=" + home, "QT_QPA_PLATFORM=offscreen", "QELV_MESSAGE_LOG=" + home + "/messages.txt",
                               "QELV_REGISTRY=" + home + "/registry.ini", "XDG_DATA_HOME=" + home + "/data"};
    if (autoClose)
        environment << "QELV_AUTOCLOSE_MS=" + QString::number(autoCloseMs);
    return RunProgram(BuildProgramFolder() + "QelvLetter", {}, {}, &output, 60000, environment);
}

// What the first start of a new program folder leaves, byte for byte: the settings written in
// their order, the registry stand-in, the schema steps' markers and the desktop's file for the MIME
// type (whose database is rebuilt once the start is over: see below).
void ExpectFirstStartLeftItsState(const QString &home)
{
    QString config = ReadText(home + "/Config.ini");
    config.replace(QRegularExpression("exceltype_\\d+=3"), "exceltype_N=3")
        .replace(QRegularExpression("uid=\\d{4}-\\d\\d-\\d\\d"), "uid=DATE")
        .replace("LastApp=" + BuildProgramFolder() + "QelvLetter", "LastApp=PROGRAM");
    EXPECT_EQ(config, "[dev]\r\nQuickExit=1\r\n[Server]\r\nDbServerName=127.0.0.1\r\nDBServerIP=127.0.0.1\r\n"
                      "AppServerPort=3611\r\n[db]\r\nexceltype_N=3\r\n[update]\r\nLastApp=PROGRAM\r\nAppSubType=1\r\n"
                      "uid=DATE\r\nAppMainVer=5\r\nAppSubVer=0\r\n");
    QFile registry(home + "/registry.ini");
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
    const QString importer = home + "/QelvFileImports.exe";
    EXPECT_EQ(FromCodePage(registry.readAll()),
              "[Classes]\r\nExcel.Application=\"1\"\r\n[PDf]\r\n@key=1\r\n[Software\\NordVelmo]\r\n@key=1\r\n"
              "Qelv_647=\"" + Base64EncodeText(importer) + "\"\r\n"
              "[HKEY_CLASSES_ROOT\\.Qelv]\r\n@=\"Kivra软件模板\"\r\n"
              "[HKEY_CLASSES_ROOT\\Kivra软件模板\\shell\\open\\command]\r\n@=\"\"" + importer + "\" \"%0\"\"\r\n"
              "[HKEY_CLASSES_ROOT\\Kivra软件模板\\DefaultIcon]\r\n@=\"\"" + importer + "\",0\"\r\n");
    const QString markers = RunIsql(home + "/db/QELV_DATA3.FDB",
                                    "select cast(list(CONFIG_IVALUE, ' ') as varchar(40)) as M from (select CONFIG_IVALUE from PP_CONFIG "
                                    "where CONFIGID in (18, 21, 28, 30, 40) order by CONFIGID);\n");
    EXPECT_TRUE(markers.contains(QRegularExpression("M\\s+=+\\s+1 1 1 1 1\\s"))) << markers.toStdString();
    EXPECT_TRUE(ReadText(home + "/data/mime/packages/qelvletter-qelv.xml").contains("pattern=\"*.qelv\""));
}

// The desktop's MIME database holds the template type, rebuilt by update-mime-database, a program
// started on its own: waited for.
bool MimeDatabaseHoldsTheType(const QString &home)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(home + "/data/mime/version") && clock.elapsed() < 30000)
        QThread::msleep(10);
    return ReadText(home + "/data/mime/globs2").contains("application/x-qelv-template:*.qelv");
}

} // namespace

// The functions a start runs are linked side by side (apps/QelvLetter/StartOrder.txt): they span
// little more than their own size, where scattered over the code they would span nearly all of it
// and a start would keep the whole code resident.
TEST(Programs, QelvLetterKeepsItsStartFunctionsTogether)
{
    QFile order(QStringLiteral(QELV_START_ORDER));
    ASSERT_TRUE(order.open(QIODevice::ReadOnly)) << QELV_START_ORDER;
    QSet<QByteArray> wanted;
    for (const QByteArray &line : order.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            wanted.insert(line.trimmed());
    QByteArray symbols;
    ASSERT_EQ(RunProgram("nm", {"--defined-only", "--print-size", BuildProgramFolder() + "QelvLetter"}, {}, &symbols, 60000), 0);
    quint64 low = ~quint64(0), high = 0, size = 0, codeLow = ~quint64(0), codeHigh = 0;
    int found = 0;
    for (const QByteArray &line : symbols.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');   // address size type name
        if (parts.size() != 4 || (parts[2] != "t" && parts[2] != "T"))
            continue;
        const quint64 start = parts[0].toULongLong(nullptr, 16), length = parts[1].toULongLong(nullptr, 16);
        codeLow = qMin(codeLow, start);
        codeHigh = qMax(codeHigh, start + length);
        if (!wanted.contains(parts[3]))
            continue;
        ++found;
        low = qMin(low, start);
        high = qMax(high, start + length);
        size += length;
    }
    ASSERT_GT(found, 1000) << "the program has few of the listed functions: make the list again (tools/make_start_order.py)";
    EXPECT_LT(high - low, size + size / 4) << "the start's " << found << " functions (" << size << " bytes) span " << (high - low)
                                           << " bytes of the program's " << (codeHigh - codeLow);
}

// Both programs start offscreen in a program folder, close their main window and end with 0.
// Ulmo, with no upgrade files in its Ulmo/ folder, first says that files are missing.
TEST(Programs, StartAndEndCleanly)
{
    {
        QTemporaryDir home;
        CopyShippedFiles(home.path());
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
        ExpectFirstStartLeftItsState(home.path());
        // The MIME database is rebuilt a few seconds after the start: a start that ended before
        // then leaves it to the next, which stays open long enough.
        EXPECT_FALSE(QFile::exists(home.filePath("data/mime/mime.cache"))) << "not rebuilt during the start";
        EXPECT_EQ(RunQelvLetter(home.path(), output, true, 8000), 0) << output.constData();
        EXPECT_TRUE(MimeDatabaseHoldsTheType(home.path()));
    }
    {
        QTemporaryDir home;
        CopyShippedFiles(home.path());
        QDir().mkpath(home.filePath("Ulmo"));
        const QString messages = home.filePath("messages.txt");
        QByteArray output;
        const int code = RunProgram(BuildProgramFolder() + "Ulmo", {}, {}, &output, 60000,
                                    {"QELV_HOME=" + home.path(), "QELV_AUTOCLOSE_MS=300", "QT_QPA_PLATFORM=offscreen",
                                     "QELV_MESSAGE_LOG=" + messages});
        EXPECT_EQ(code, 0) << output.constData();
        EXPECT_EQ(ReadText(messages), "数据库升级程序\r\n升级文件不全，请到help/index.html下载完整的文件!\r\n----\r\n");
        EXPECT_FALSE(QFile::exists(home.filePath("Config.ini"))) << "Ulmo writes no settings";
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

// Two upgrade files applied by Ulmo's upgrade command give a database that QelvLetter starts on.
TEST(Programs, QelvLetterStartsOnAnUpgradedDatabase)
{
    TTempProgramFolder home(true);
    QDir().mkpath(home.File("Area"));
    ASSERT_TRUE(QFile::copy(ShippedFile("Area/LetterArea.QelvAddr"), home.File("Area/LetterArea.QelvAddr")));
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

    QByteArray output;
    EXPECT_EQ(RunQelvLetter(home.Path(), output, true), 0) << output.constData();
    EXPECT_EQ(ReadText(home.File("messages.txt")), "");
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
        CopyShippedFiles(home.path());
        const QString messages = home.filePath("messages.txt");
        // Set up as RunQelvLetter does: no product page, no backup question, user folders inside.
        TIniFile(home.path() + "/update.ini").WriteInteger("web", "c", 2);
        TIniFile(home.path() + "/Config.ini").WriteBool("dev", "QuickExit", true);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QELV_HOME", home.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QELV_MESSAGE_LOG", messages);
        environment.insert("QELV_REGISTRY", home.path() + "/registry.ini");
        environment.insert("XDG_DATA_HOME", home.path() + "/data");
        process.setProcessEnvironment(environment);
        process.start(BuildProgramFolder() + c.program, {});
        ASSERT_TRUE(process.waitForStarted());
        EXPECT_FALSE(process.waitForFinished(c.afterMs)) << "ended on its own";
        ::kill(pid_t(process.processId()), c.signal);
        // Generous for a loaded machine: the point is that the signal ends it, not how fast.
        ASSERT_TRUE(process.waitForFinished(20000)) << "still running after the signal";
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
