/*
 * Runs main-window commands as a user reaches them, either by clicking a button found by object
 * name or by calling its handler, and checks what each leaves behind. Dialogs, boxes and questions
 * reach Sink as requests, whose handlers and queued answers stand in for the user. URLs and
 * started programs reach Recorder, or a launcher set in its place. Config.ini is compared byte for
 * byte and the database through row counts read by an outside tool, so a command that should
 * change nothing is caught changing either.
 */
#include "MainFixture.h"

#include "AppFolder.h"
#include "ConfigIni.h"
#include "FrmLetterHistoryDel.h"
#include "FrmViewType.h"
#include "IniFile.h"
#include "MainRibbon.h"
#include "PrivateCups.h"
#include "ProgramOptions.h"
#include "XStandard.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <functional>

namespace {

// Reads the raw bytes so any rewrite shows, even one that leaves every value equal; a file that
// cannot be opened reads as empty.
QByteArray ConfigIniBytes()
{
    QFile file(ProgramPath(QStringLiteral("Config.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A command as the user reaches it: a button clicked by name, or the handler called.
struct TCommand {
    // Used only as the trace text that names the failing row.
    const char *Name;
    std::function<void(TFrmMain &)> Run;
};

// Finds the button at run time on the window it is given. A missing button fails the test through
// ASSERT_NE, which returns from this lambda only.
std::function<void(TFrmMain &)> Click(const char *button)
{
    return [button](TFrmMain &window) {
        auto *found = window.findChild<QAbstractButton *>(QString::fromLatin1(button));
        ASSERT_NE(found, nullptr) << button;
        found->click();
    };
}

// Wraps a handler taking no arguments so it can sit in the same table as the clicked buttons.
std::function<void(TFrmMain &)> Call(void (TFrmMain::*handler)())
{
    return [handler](TFrmMain &window) { (window.*handler)(); };
}

// Starts nothing; remembers whether the typed offsets were already stored when asked to start.
class TOffsetsLauncher : public TRecordingLauncher {
public:
    // Holds a reference, so the window must outlive the launcher.
    explicit TOffsetsLauncher(TFrmMain &window) : Window(window) {}
    bool StartProgram(const QString &program, const QStringList &arguments, const QString &folder) override
    {
        // Read before recording, so it shows whether the offsets were stored before the start was
        // asked for, not after.
        PendingAtStart = Window.OffsetsChanged;
        return TRecordingLauncher::StartProgram(program, arguments, folder);
    }
    TFrmMain &Window;
    // Stays true when no start is asked for, so a reader sees the offsets as still pending.
    bool PendingAtStart = true;
};

} // namespace

class MainCommands : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        ASSERT_EQ(Create(), -1);
        // BoNoPrintRecords is global; it is cleared here and in TearDown so the history test's
        // setting never reaches another test.
        BoNoPrintRecords = false;
    }
    void TearDown() override
    {
        BoNoPrintRecords = false;
        TMainWindowTest::TearDown();
    }
    // Rows that no command of this file may change, read through Firebird's own tool.
    QString DatabaseFacts()
    {
        // The main database is closed before the outside tool reads it and reopened after, so the
        // counts come from the file rather than through the program's own connection.
        CloseMainDatabase();
        const QString facts = RunIsql(
            Folder.File("db/QELV_DATA3.FDB"),
            "set list on;\n"
            "select count(*) as configs, sum(CONFIGID) as config_ids from PP_CONFIG;\n"
            "select count(*) as logs from PP_LOG;\n"
            "select count(*) as letters from PP_EXT_LETTER;\n"
            "select count(*) as categories from PP_LIST;\n"
            "select count(*) as templates from PP_ITEMS;\n"
            "select count(*) as clients from APP_COMM_CLIENT;\n"
            "select count(*) as goods from PP_GOODS_STD;\n");
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        return facts;
    }
};

// Each window command creates its window, shows it modally once and frees it; no box comes
// with it and Config.ini stays as it was.
TEST_F(MainCommands, WindowCommandsOpenAndFreeTheirWindow)
{
    // Each row pairs a command with the class name of the one dialog it must show.
    const struct {
        TCommand Command;
        const char *Class;
    } cases[] = {
        {{"关于", Click("PNGButton10")}, "TAbout"},
        {{"ribbon help", Click("RibbonHelpButton")}, "TAbout"},
        {{"about", Call(&TFrmMain::N13Click)}, "TAbout"},
        {{"system menu", [](TFrmMain &w) { w.N1->trigger(); }}, "TAbout"},
        {{"设置中心", Click("PNGButton11")}, "TFrmConfig"},
        {{"地址按钮", Click("AddrBtnPng")}, "TFrmConfig"},
        {{"计算器按钮", Click("CalcBtnPng")}, "TFrmConfig"},
        {{"字体按钮", Click("FontBtnPng")}, "TFrmConfig"},
        {{"用户管理", Call(&TFrmMain::PNGButton12Click)}, "TFrmUser"},
        {{"打印出货单", Call(&TFrmMain::PNGButton13Click)}, "TFrmGoodsListPrn"},
        {{"商品资料", Call(&TFrmMain::PNGButton15Click)}, "TFrmGoodsIn"},
        {{"Excel设置", Call(&TFrmMain::PNGButton16Click)}, "TFrmDataBinds"},
        {{"寄件人信息", Click("PNGButton17")}, "TFrmDicts"},
        {{"客户资料", Call(&TFrmMain::PNGButton19Click)}, "TFrmClient"},
        {{"历史记录查询统计", Click("PNGButton40")}, "TFrmViewExt_Letter2"},
        {{"加入QQ群 (information)", Call(&TFrmMain::PNGButton8Click)}, "TInfoFrm"},
        {{"加入QQ群 (suppliers)", Call(&TFrmMain::PNGButton9Click)}, "TMupo_Supplier_Frm"},
        {{"导入模板", Click("PNGButton5")}, "TFrmImports"},
        {{"新建类别", Click("NewDirBtn")}, "TFrmInputStr"},
        {{"newleibie", Call(&TFrmMain::N29Click)}, "TFrmInputStr"},
    };
    // Taken once before the loop, so every row is compared with the state before any command ran.
    const QByteArray ini = ConfigIniBytes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Command.Name);
        Sink.Requests.clear();
        // A guarded pointer turns null once the dialog is deleted, which is how the check below
        // sees it freed.
        QPointer<QDialog> shown;
        QString className;
        Sink.DialogHandler = [&](QDialog *dialog) {
            shown = dialog;
            className = QString::fromLatin1(dialog->metaObject()->className());
            // Returning 0 acts as the dialog's exec result, as if it were closed without
            // accepting.
            return 0;
        };
        // Run takes the window by reference, so Click looks the button up on this window.
        c.Command.Run(*Window);
        ASSERT_EQ(Sink.Requests.size(), 1u);
        EXPECT_EQ(Sink.Requests[0].Kind, "dialog");
        EXPECT_EQ(className, c.Class);
        EXPECT_TRUE(shown.isNull()) << "the window outlives its command";
        EXPECT_EQ(ConfigIniBytes(), ini);
    }
}

// The commands without effect open nothing, ask nothing and change neither Config.ini nor the
// database; the view styles do nothing while the ribbon shows; "清空客户历史价格" only asks.
TEST_F(MainCommands, CommandsWithoutEffectChangeNothing)
{
    const TCommand quiet[] = {
        {"银行信息", Call(&TFrmMain::PNGButton14Click)},
        {"月结|对帐", Call(&TFrmMain::PNGButton21Click)},
        {"月结|对帐单", Click("NavStatementButton")},
        {"批量导出模版", Call(&TFrmMain::PNGButton22Click)},
        {"Test", Call(&TFrmMain::TestBtnClick)},
        {"移动到最前", [](TFrmMain &w) { w.N46->trigger(); }},
        {"加载历史数据", Call(&TFrmMain::PNGButton44Click)},
        {"商品入库查询", Call(&TFrmMain::PNGButton45Click)},
        {"库存查询", Call(&TFrmMain::PNGButton46Click)},
        {"库存盘点", Call(&TFrmMain::PNGButton47Click)},
        {"重新开单", Call(&TFrmMain::PNGButton48Click)},
        {"发车扫描", Call(&TFrmMain::PNGButton51Click)},
        {"精简", Call(&TFrmMain::N15Click)},
        {"全功能", Call(&TFrmMain::N16Click)},
    };
    // Both snapshots are taken before any command runs, including the clear-prices question below.
    const QString facts = DatabaseFacts();
    const QByteArray ini = ConfigIniBytes();
    Sink.Requests.clear();
    for (const TCommand &command : quiet) {
        SCOPED_TRACE(command.Name);
        command.Run(*Window);
        EXPECT_TRUE(Sink.Requests.empty());
        EXPECT_FALSE(Window->ExitRequested);
    }
    // Yes and No are both answered; neither may change the database counts compared at the end.
    for (int answer : {IDYES, IDNO}) {
        Sink.Requests.clear();
        Sink.BoxAnswers.push_back(answer);
        Window->findChild<QAbstractButton *>("cySpeedButton14")->click();
        EXPECT_EQ(Sink.BoxTexts(), QStringList{"确定要清空客户历史价格?"});
        // A clear MB_DEFBUTTON2 bit leaves the first button as the default.
        EXPECT_EQ(Sink.LastBox()->Flags & MB_DEFBUTTON2, 0u) << "Yes is the default";
    }
    EXPECT_EQ(ConfigIniBytes(), ini);
    // The counts after every command must equal those read before them.
    EXPECT_EQ(DatabaseFacts(), facts);
}

// Help, the maker's page and the printers page open through the launcher.
TEST_F(MainCommands, HelpWebAndPrinterPages)
{
    // Without InfoPage, both help and 网站 open this local page.
    const QString help = ProgramPath("help/index.html");
    const struct {
        TCommand Command;
        const char *InfoPage;   // Config.ini [WebLinks] InfoPage, nullptr when not set
        const char *Server;     // the print service named (CUPS_SERVER), nullptr for this machine's
        QString Url;
    } cases[] = {
        {{"帮助文档", Call(&TFrmMain::N10Click)}, nullptr, nullptr, help},
        {{"网站", Call(&TFrmMain::N12Click)}, nullptr, nullptr, help},
        {{"网站 (set)", Call(&TFrmMain::N12Click)}, "https://example.org/info", nullptr, "https://example.org/info"},
        {{"打印机属性", Click("PNGButton41")}, nullptr, nullptr, "http://localhost:631/printers/"},
        {{"打印机属性 of a print server", Click("PNGButton41")}, nullptr, "printhost.example:8631",
         "http://printhost.example:8631/printers/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Command.Name);
        // InfoPage is set or deleted on every row so one row's value never reaches the next.
        if (c.InfoPage)
            GetConfigIni()->WriteString("WebLinks", "InfoPage", c.InfoPage);
        else
            GetConfigIni()->DeleteKey("WebLinks", "InfoPage");
        if (c.Server)
            PointCupsAt(QString::fromUtf8(c.Server));
        Recorder.Urls.clear();
        c.Command.Run(*Window);
        // Reset after the command so later rows go back to this machine's print service.
        if (c.Server)
            UseNoPrinter();
        EXPECT_EQ(Recorder.Urls, QStringList{c.Url});
        EXPECT_TRUE(Recorder.Programs.isEmpty());
    }
    // No file of this name may appear beside the program while the printer page is opened.
    EXPECT_FALSE(QFileInfo::exists(ProgramPath("打印机.{2227a280-3aea-1069-a2de-08002b30309d}")));
}

// Backup and restore ask first; with Yes they store typed offsets, start the program beside this
// one and end it; a missing program or a failed start is an error and the window stays.
TEST_F(MainCommands, BackupAndRestoreStartTheirProgramAndEnd)
{
    const struct {
        const char *Button;
        const char *Program;
        bool Present;
        bool Starts;
        int Answer;
        const char *Question;
        const char *Error;   // nullptr: the program runs and this one ends
    } cases[] = {
        {"PNGButton28", "Brell.exe", true, true, IDYES, "备份前要关闭程序。\r\n选择[是]关闭程序并执行备份", nullptr},
        {"PNGButton28", "Brell.exe", false, true, IDYES, "备份前要关闭程序。\r\n选择[是]关闭程序并执行备份", "未找到备份程序"},
        {"PNGButton28", "Brell.exe", true, false, IDYES, "备份前要关闭程序。\r\n选择[是]关闭程序并执行备份", "未找到备份程序"},
        {"PNGButton28", "Brell.exe", true, true, IDNO, "备份前要关闭程序。\r\n选择[是]关闭程序并执行备份", nullptr},
        {"PNGButton29", "Dovra_QELV.exe", true, true, IDYES, "还原前要关闭程序。\r\n选择[是]关闭程序并执行还原", nullptr},
        {"PNGButton29", "Dovra_QELV.exe", false, true, IDYES, "还原前要关闭程序。\r\n选择[是]关闭程序并执行还原", "未找到还原程序"},
        {"PNGButton29", "Dovra_QELV.exe", true, true, IDCANCEL, "还原前要关闭程序。\r\n选择[是]关闭程序并执行还原", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Program) + " answer " + std::to_string(c.Answer) + (c.Present ? " present" : " missing"));
        // The program is removed on each row and, when present, made as an empty file; being found
        // needs only the file.
        QFile::remove(Folder.File(c.Program));
        if (c.Present) {
            QFile program(Folder.File(c.Program));
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        }
        TOffsetsLauncher launcher(*Window);
        // Answer sets what StartProgram returns, so a present program can still fail to start.
        // That case shows the same not-found error, with one start recorded.
        launcher.Answer = c.Starts;
        SetLauncher(&launcher);
        Window->ExitRequested = false;
        // Set true so a cleared flag shows the offsets were stored.
        Window->OffsetsChanged = true;
        Sink.Requests.clear();
        Sink.BoxAnswers.push_back(c.Answer);
        Window->findChild<QAbstractButton *>(c.Button)->click();
        // The recorder is put back before the row ends, since the local launcher is destroyed at
        // the end of each iteration.
        SetLauncher(&Recorder);

        ASSERT_GE(Sink.Requests.size(), 1u);
        EXPECT_EQ(Sink.Requests[0].Text, c.Question);
        EXPECT_EQ(Sink.Requests[0].Caption, "提示");
        EXPECT_EQ(Sink.Requests[0].Flags, unsigned(MB_ICONINFORMATION | MB_YESNO));
        // No and Cancel behave alike: only the question is shown and nothing else happens.
        if (c.Answer != IDYES) {
            EXPECT_EQ(Sink.Requests.size(), 1u);
            EXPECT_TRUE(launcher.Programs.isEmpty());
            EXPECT_TRUE(Window->OffsetsChanged) << "nothing runs after No";
            EXPECT_FALSE(Window->ExitRequested);
            continue;
        }
        // Yes stores the offsets before anything else, even when the program then turns out to be
        // missing.
        EXPECT_FALSE(Window->OffsetsChanged);
        if (c.Error) {
            ASSERT_EQ(Sink.Requests.size(), 2u);
            EXPECT_EQ(Sink.Requests[1].Text, c.Error);
            EXPECT_EQ(Sink.Requests[1].Caption, "错误");
            EXPECT_FALSE(Window->ExitRequested);
            // A start is recorded only when the file existed; a missing file is refused before any
            // start.
            EXPECT_EQ(launcher.Programs.size(), c.Present ? 1 : 0);
        } else {
            EXPECT_EQ(Sink.Requests.size(), 1u);
            EXPECT_EQ(launcher.Programs, QStringList{Folder.File(c.Program)});
            EXPECT_FALSE(launcher.PendingAtStart) << "offsets stored before the program starts";
            EXPECT_TRUE(Window->ExitRequested);
        }
    }
}

// "退出" ends at once: no close query, pending offsets stored first.
TEST_F(MainCommands, ExitEndsWithoutTheCloseQuery)
{
    // Set true so the exit can be seen storing them.
    Window->OffsetsChanged = true;
    Window->N7Click();
    EXPECT_TRUE(Window->ExitRequested);
    EXPECT_FALSE(Window->OffsetsChanged);
    EXPECT_TRUE(Sink.Requests.empty());
}

// The history chooser shows all four choices; each opens its window, the two views after the
// notice when print records are off, the deletion windows for senders (2) and recipients (0).
TEST_F(MainCommands, HistoryChooserOpensTheChosenWindow)
{
    // The box puts its own copy hint in front of this notice, as the expectation below shows.
    const QString notice = "您已设置为不保存打印记录，也许能查看部分设置前生成的记录\r\n 可在设置中心更改设置";
    const struct {
        int Choice;
        const char *Class;
        int Kind;             // deletion windows only
        const char *Caption;  // deletion windows only
    } cases[] = {
        {0, "TFrmView", -1, nullptr},
        {1, "TFrmViewExt_Letter2", -1, nullptr},
        {2, "TFrm_Letter_HistoryDel", 2, "删除寄件人信息"},
        {3, "TFrm_Letter_HistoryDel", 0, "删除收件人信息"},
    };
    for (bool recordsOff : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(c.Choice) + (recordsOff ? " records off" : ""));
            BoNoPrintRecords = recordsOff;
            Sink.Requests.clear();
            QStringList opened;
            QList<QPointer<QDialog>> windows;
            int kind = -1;
            QString caption;
            bool allChoicesShown = false;
            // The chooser is accepted with the row's choice checked; every other dialog returns 0.
            Sink.DialogHandler = [&](QDialog *dialog) {
                windows << dialog;
                opened << QString::fromLatin1(dialog->metaObject()->className());
                if (auto *chooser = qobject_cast<TFrmViewType *>(dialog)) {
                    TXRadioButton *buttons[] = {chooser->XRadioButton1, chooser->XRadioButton2, chooser->XRadioButton3,
                                                chooser->XRadioButton4};
                    // Choices three and four must be visible, and the second must carry its
                    // text-view caption.
                    allChoicesShown = !buttons[2]->isHidden() && !buttons[3]->isHidden() &&
                                      buttons[1]->text() == "以文本形式查看(数据可导出Excel,可查询快递单号)";
                    buttons[c.Choice]->setChecked(true);
                    return 1;
                }
                if (auto *deletion = qobject_cast<TFrm_Letter_HistoryDel *>(dialog)) {
                    kind = deletion->Kind;
                    caption = deletion->windowTitle();
                }
                return 0;
            };
            Window->findChild<QAbstractButton *>("NavHistoryButton")->click();
            EXPECT_TRUE(allChoicesShown);
            EXPECT_EQ(opened, QStringList({"TFrmViewType", c.Class}));
            // The notice comes only for the two view choices, and only with print records off.
            const bool noticeShown = recordsOff && c.Choice < 2;
            EXPECT_EQ(Sink.BoxTexts(), noticeShown ? QStringList{"Ctrl+C 拷贝以下信息:\r\n\r\n" + notice} : QStringList{});
            if (c.Caption) {
                EXPECT_EQ(kind, c.Kind);
                EXPECT_EQ(caption, c.Caption);
            }
            // Every dialog the command opened, the chooser included, must be freed by the time the
            // click returns.
            for (const auto &window : windows)
                EXPECT_TRUE(window.isNull());
        }
    }
}

// "地址识别" runs the shop-address recognition (an empty clipboard is refused with its box);
// "自动下载模板" runs the update check, which leaves its record in Config.ini.
TEST_F(MainCommands, ForwardersReachTheirCommands)
{
    // An empty clipboard makes the recognition stop at its refusal box.
    QGuiApplication::clipboard()->clear();
    Sink.Requests.clear();
    Window->findChild<QAbstractButton *>("PNGButton30")->click();
    EXPECT_EQ(Sink.BoxTexts(), QStringList{"请将地址拷贝到粘贴板！"});

    // Erased first so the values read below can only come from this update check.
    GetConfigIni()->EraseSection("update");
    Window->PNGButton26Click();
    EXPECT_EQ(GetConfigIni()->ReadInteger("update", "AppSubType", 0), 1);
    EXPECT_EQ(GetConfigIni()->ReadString("update", "uid", ""), "2026-03-31");
}
