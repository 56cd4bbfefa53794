/*
 * Tests of the database-upgrade window, each working in a temporary program folder with user
 * prompts routed to a recording message sink. AddFile writes upgrade files named by sequence
 * number into the folder's Ulmo subfolder. The tests then build the window or call its click
 * handlers directly, and check the listed lines, the recorded prompts, the saved log's bytes and
 * the programs passed to a recording launcher.
 */
#include "CodePage.h"
#include "FrmUlmoMain.h"
#include "IniFile.h"
#include "Launcher.h"
#include "MessageSink.h"
#include "PngButton.h"
#include "TestSupport.h"
#include "UlmoFile.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

class FrmUlmoMain : public ::testing::Test {
protected:
    // The version is passed separately from the sequence, so the tests can check that the listed
    // "Ver" comes from the file and not from its name.
    void AddFile(quint32 sequence, quint16 version)
    {
        QDir().mkpath(Folder.File("Ulmo"));
        TUlmoFileContent content;
        content.Version = version;
        content.SequenceNumber = sequence;
        content.DatabaseName = QStringLiteral("QELV_DATA3");
        content.Description = QStringLiteral("第%1步").arg(sequence);
        QFile file(Folder.File(QStringLiteral("Ulmo/f%1.ZQUlmo").arg(sequence)));
        // ASSERT in a void helper only returns from the helper; the test itself goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WriteUlmoFile(content));
    }
    static QStringList Lines(const TFrmUlmoMain &window)
    {
        QStringList lines;
        for (int i = 0; i < window.XListBox1->count(); ++i)
            lines << window.XListBox1->item(i)->text();
        return lines;
    }

    TTempProgramFolder Folder;
    TRecordingMessageSink Sink;
    TMessageSinkGuard Guard{&Sink};
};

} // namespace

// The window lists the files by sequence number and enables "升级" only for a gapless sequence;
// otherwise it says where to get the missing files.
TEST_F(FrmUlmoMain, ListAndUpgradeButtonFollowTheSequence)
{
    static const struct {
        std::vector<quint32> sequences;
        bool enabled;
    } cases[] = {{{}, false}, {{5, 6, 8}, false}, {{7, 5, 6}, true}};
    for (const auto &c : cases) {
        // The folder is emptied before each case so files from an earlier case do not count.
        QDir(Folder.File("Ulmo")).removeRecursively();
        for (quint32 sequence : c.sequences)
            AddFile(sequence, quint16(sequence + 1));
        // Cleared before construction, so the recorded prompts are only those the window's
        // constructor raised.
        Sink.Requests.clear();
        TFrmUlmoMain window;
        EXPECT_EQ(window.windowTitle(), "数据库(FireBirdV2.5)升级中心 嵌入式数据库版本");
        EXPECT_EQ(window.PNGButton3->isEnabled(), c.enabled);
        EXPECT_EQ(window.PNGButton3->Caption(), "升级");
        if (c.enabled) {
            EXPECT_EQ(Lines(window), QStringList({"第5步 Ver: 6 索引: 5 ", "第6步 Ver: 7 索引: 6 ", "第7步 Ver: 8 索引: 7 "}));
            EXPECT_TRUE(Sink.Requests.empty());
        } else {
            EXPECT_EQ(Lines(window).size(), qsizetype(c.sequences.size()));
            ASSERT_EQ(Sink.Requests.size(), 1u);
            EXPECT_EQ(Sink.Requests[0].Text, "升级文件不全，请到help/index.html下载完整的文件!");
        }
    }
    // With a download page set in Config.ini, the incomplete-files message names that page in
    // place of help/index.html. An empty folder counts as incomplete.
    TIniFile(Folder.File("Config.ini")).WriteString("WebLinks", "UlmoDownloadPage", "https://example.org/ulmo/");
    QDir(Folder.File("Ulmo")).removeRecursively();
    Sink.Requests.clear();
    TFrmUlmoMain window;
    ASSERT_EQ(Sink.Requests.size(), 1u);
    EXPECT_EQ(Sink.Requests[0].Text, "升级文件不全，请到https://example.org/ulmo/下载完整的文件!");
}

// "No" at the confirmation leaves everything as it was.
TEST_F(FrmUlmoMain, UpgradeAsksFirst)
{
    AddFile(1, 4);
    TFrmUlmoMain window;
    // The queued IDNO answers the confirmation box that Button1Click raises.
    Sink.BoxAnswers.push_back(IDNO);
    window.Button1Click();
    EXPECT_EQ(window.Memo1->toPlainText(), "");
    EXPECT_EQ(window.XProgressBar1->value(), 0);
}

// The log goes to the chosen file (".txt" added when missing) as GBK lines ending in CR LF.
TEST_F(FrmUlmoMain, SaveLog)
{
    TFrmUlmoMain window;
    // The memo is cleared first so the file holds exactly the two logged lines.
    window.Memo1->clear();
    window.AddLog("开始升级:2026-03-01 10:20:30");
    window.AddLog("错误:x");
    // The first save request gets a path without an extension; the second request, answered with
    // the other queued text, writes nothing.
    Sink.TextAnswers = {Folder.File("日志"), "\x1b"};
    window.PNGButton1Click();
    ASSERT_EQ(Sink.Requests.back().Kind, "save");
    EXPECT_EQ(Sink.Requests.back().Text, "数据库升级日志|文本文件(txt)|*.txt");
    QFile file(Folder.File("日志.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), ToCodePage("开始升级:2026-03-01 10:20:30\r\n错误:x\r\n"));
    window.PNGButton1Click();     // cancelled
    EXPECT_EQ(QDir(Folder.Path()).entryList({"*.txt"}, QDir::Files).size(), 1);
}

// "备份" starts Brell.exe, else Skarn.exe, else says that neither is there; "关于本程序" shows the box.
TEST_F(FrmUlmoMain, BackupAndAbout)
{
    TRecordingLauncher launcher;
    SetLauncher(&launcher);
    TFrmUlmoMain window;
    // Cleared after construction, so only the backup click's prompt is checked.
    Sink.Requests.clear();
    window.PNGButton4Click();
    ASSERT_EQ(Sink.Requests.size(), 1u);
    EXPECT_EQ(Sink.Requests[0].Text, "未找到备份程序");
    EXPECT_EQ(Sink.Requests[0].Caption, "错误");
    EXPECT_EQ(Sink.Requests[0].Flags, unsigned(MB_ICONERROR));
    // The first file is created alone and must be launched. Once both exist, the second one is
    // preferred, and the count of 2 shows each click launched exactly one program.
    for (const char *program : {"Skarn.exe", "Brell.exe"}) {
        QFile file(Folder.File(program));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        window.PNGButton4Click();
        EXPECT_EQ(launcher.Programs.last(), Folder.File(program));
    }
    EXPECT_EQ(launcher.Programs.size(), 2);
    SetLauncher(nullptr);

    QString caption, title;
    // The handler reads the about dialog's caption and title label, and returns 1 in place of
    // running the dialog.
    Sink.DialogHandler = [&](QDialog *dialog) {
        caption = dialog->windowTitle();
        title = dialog->findChild<QLabel *>("LblTitle")->text();
        return 1;
    };
    window.PNGButton2Click();
    EXPECT_EQ(caption, "关于");
    EXPECT_EQ(title, "数据库(FireBirdV2.5)升级中心 --还原单一数据库 --还原帐套下全部数据库");
}
