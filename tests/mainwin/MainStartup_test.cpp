#include "MainFixture.h"

#include "ConfigIni.h"
#include "IniFile.h"
#include "MainExcelRows.h"
#include "MainRibbon.h"
#include "MainStartupApplication.h"
#include "PngButton.h"
#include "PrintRender.h"
#include "ProgramOptions.h"
#include "SystemInfo.h"
#include "WenkSqlCombobox.h"
#include "XAdditional.h"
#include "XWin32.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QTabWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <stdexcept>

namespace {

// The creation steps in order; 12 and 16 run two separately swallowed parts each.
std::vector<int> AllSteps()
{
    std::vector<int> steps;
    for (int step = 1; step <= 48; ++step) {
        steps.push_back(step);
        if (step == 12 || step == 16)
            steps.push_back(step);
    }
    return steps;
}

} // namespace

using MainStartup = TMainWindowTest;

// A failing step marked swallowed lets creation go on; any other failure ends creation there,
// leaving the window without the later steps.
TEST_F(MainStartup, StepsRunInOrderAndOnlySwallowedStepsGoOn)
{
    static const struct {
        int FailingStep;
        int LastStep;       // the last step whose hook ran
    } cases[] = {
        {0, 48},    // no failure: all steps
        {7, 48},    // swallowed (add-in check)
        {13, 48},   // swallowed (Excel provider)
        {20, 20},   // not swallowed: creation stops after the failing step
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        std::vector<int> trace;
        Window->OnCreateStep = [&](int step) {
            trace.push_back(step);
            if (step == c.FailingStep)
                throw std::runtime_error("step failed");
        };
        EXPECT_EQ(Create(), -1) << c.FailingStep;
        std::vector<int> expected;
        for (int step : AllSteps())
            if (step <= c.LastStep)
                expected.push_back(step);
        EXPECT_EQ(trace, expected) << c.FailingStep;
        EXPECT_EQ(Sink.Requests.size(), 0u) << "a fresh start shows nothing";
    }
}

// After a start: the ribbon's seven pages in order with "打印" active, the buttons placed by the
// group arithmetic, the caption with the version, and what the start writes beside the program.
TEST_F(MainStartup, StartBuildsTheWindowAndWritesItsRecords)
{
    ASSERT_EQ(Create(), -1);
    TQelvRibbon *ribbon = Window->Ribbon;
    ASSERT_NE(ribbon, nullptr);
    QStringList pages;
    for (int i = 0; i < ribbon->count(); ++i)
        pages << ribbon->tabText(i);
    EXPECT_EQ(pages, QStringList({"打印", "模板管理", "数据导入", "客户及价格管理", "查询统计", "设置中心", "购买咨询及版本信息"}));
    EXPECT_EQ(ribbon->currentIndex(), 0);
    EXPECT_EQ(Window->LeftPanel->width(), 235);
    EXPECT_TRUE(Window->windowTitle().endsWith("Ver: 5.03 ")) << Window->windowTitle().toStdString();
    EXPECT_EQ(Window->N1->text(), "关于 QelvLetter");

    // Each group: the first button at 5, every next one 6 pixels right of the previous one's edge.
    static const QStringList firstPage = {"打印", "快速连续打印", "录单", "重复打印", "批量重复打印", "预览", "地址识别"};
    QList<QAbstractButton *> buttons;
    for (QObject *child : Window->RibbonGroups[0]->children())
        if (auto *button = qobject_cast<QAbstractButton *>(child))
            buttons << button;
    std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    QStringList captions;
    for (QAbstractButton *button : buttons)
        captions << button->text();
    EXPECT_EQ(captions, firstPage);
    ASSERT_FALSE(buttons.isEmpty());
    EXPECT_EQ(buttons[0]->x(), 5);
    EXPECT_EQ(buttons[0]->y(), 5);
    for (int i = 1; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->x(), buttons[i - 1]->x() + buttons[i - 1]->width() + 6) << i;
    EXPECT_EQ(Window->RibbonGroups[0]->NextFreeX, buttons.last()->x() + buttons.last()->width() + 5);
    EXPECT_EQ(Window->PNGButton17->parentWidget(), Window->RibbonGroups[2]);
    EXPECT_EQ(Window->PNGButton17->text(), "寄件人信息");
    EXPECT_EQ(Window->PNGButton10->parentWidget(), Window->RibbonGroups[6]);
    EXPECT_NE(Window->ExcelSetButton->parentWidget(), Window->RibbonGroups[0]) << "offered, not placed";

    TIniFile config(Folder.File("Config.ini"));
    EXPECT_EQ(config.ReadInteger("db", "exceltype_" + QString::number(RawWindowsVersion()), 0), 3);
    EXPECT_EQ(ExcelProviderType, 3) << "the process-wide value the other windows read";
    EXPECT_EQ(config.ReadString("update", "uid", ""), "2026-03-31");
    EXPECT_EQ(config.ReadInteger("update", "AppMainVer", 0), 5);
    EXPECT_EQ(config.ReadInteger("update", "AppSubType", 0), 1);
    EXPECT_FALSE(config.ReadString("update", "LastApp", "").isEmpty());
    TIniFile registry(qEnvironmentVariable("QELV_REGISTRY"));
    EXPECT_FALSE(registry.ReadString("Software\\NordVelmo", "Qelv_647", "").isEmpty());
    EXPECT_EQ(registry.ReadString("HKEY_CLASSES_ROOT\\.Qelv", "@", ""), "Kivra软件模板");
    EXPECT_EQ(Window->CourierImageIndex("中通快递"), 9);

    // The renderer's resolver and the offsets belong to the window until it goes.
    EXPECT_TRUE(bool(PageBackgroundResolver));
    EXPECT_EQ(MainWindowOffsets(), Window.get());
    Window.reset();
    EXPECT_FALSE(bool(PageBackgroundResolver));
    EXPECT_EQ(MainWindowOffsets(), nullptr);
}

// What the first screen does not show waits: the Excel panel's two grids are made with its first
// rows, once, in the panel, hidden, over the same data source; the library's pages are all there,
// each in its place, though they went into the tool box and the tab before they were filled.
TEST_F(MainStartup, ExcelGridsWaitForTheFirstRowsAndThePagesAreInPlace)
{
    ASSERT_EQ(Create(), -1);
    EXPECT_EQ(Window->ExcelGrid, nullptr) << "the start made the Excel grid";
    EXPECT_EQ(Window->WenkDbGrid1, nullptr) << "the start made the in-house grid";

    QStringList pages;
    for (int i = 0; i < Window->NavigationPane->count(); ++i)
        pages << Window->NavigationPane->itemText(i);
    EXPECT_EQ(pages, QStringList({"模板列表", "查询统计", "视频教程"}));
    EXPECT_EQ(Window->NavigationPane->currentIndex(), 0);
    static const struct {
        int Page;
        const char *Member;
    } pageChildren[] = {
        {0, "JvPageControl2"}, {0, "SearchPanel"}, {0, "XPanel9"}, {0, "NewDocBtn"},
        {1, "NavHistoryButton"}, {1, "NavStatementButton"}, {2, "VideoScroll"}, {2, "MylinkEx3"},
    };
    for (const auto &child : pageChildren) {
        QWidget *page = Window->NavigationPane->widget(child.Page);
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page->findChild<QWidget *>(QString::fromLatin1(child.Member)), nullptr)
            << child.Member << " is not on page " << child.Page;
    }
    ASSERT_EQ(Window->JvPageControl2->count(), 2);
    EXPECT_EQ(Window->JvPageControl2->tabText(0), "模板列表");
    EXPECT_EQ(Window->JvPageControl2->widget(0), Window->QelvDocTreeView);
    EXPECT_EQ(Window->JvPageControl2->tabText(1), "最近使用的模板");
    EXPECT_TRUE(Window->JvPageControl2->widget(1)->isAncestorOf(Window->XSpeedButton2));
    EXPECT_TRUE(Window->JvPageControl2->widget(1)->isAncestorOf(Window->histroyScroll));

    Window->SetUpExcelGrid();
    TExcelDbGrid *grid = Window->ExcelGrid;
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(Window->WenkDbGrid1, nullptr);
    for (QWidget *made : {static_cast<QWidget *>(grid), static_cast<QWidget *>(Window->WenkDbGrid1)}) {
        EXPECT_EQ(made->parentWidget(), Window->DbPanel);
        EXPECT_GE(Window->DbPanel->layout()->indexOf(made), 0);
        EXPECT_TRUE(made->isHidden());
    }
    EXPECT_EQ(Window->WenkDbGrid1->model(), Window->DBGrid1->model());
    EXPECT_EQ(Window->DataSource1, grid->Model());
    Window->SetUpExcelGrid();
    EXPECT_EQ(Window->ExcelGrid, grid) << "made again";
    EXPECT_EQ(Window->DbPanel->findChildren<TExcelDbGrid *>().size(), 1);
}

// The version check: below 3 the start ends with 987; with the older program beside, the user
// may start it.
TEST_F(MainStartup, OldDatabaseEndsTheStartWith987)
{
    static const struct {
        bool OlderProgram;
        int Answer;
        int Programs;       // older programs started
    } cases[] = {
        {false, IDOK, 0},
        {true, IDYES, 1},
        {true, IDNO, 0},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        RunIsql(Folder.File("db/QELV_DATA3.FDB"), "update PP_VER set VER = 2; commit;");
        if (c.OlderProgram) {
            QFile older(Folder.File("QelvLetter.exe"));
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        }
        Sink.Requests.clear();
        Recorder.Programs.clear();
        Sink.BoxAnswers = {c.Answer};
        EXPECT_EQ(Create(), 987);
        ASSERT_EQ(Sink.BoxTexts().size(), 1);
        const QString text = Sink.BoxTexts().first();
        EXPECT_TRUE(text.contains("数据库的版本和程序不匹配!")) << text.toStdString();
        EXPECT_EQ(text.contains("旧版程序路径:" + Folder.File("QelvLetter.exe")), c.OlderProgram);
        EXPECT_EQ(Recorder.Programs.size(), c.Programs);
    }
}

// On a server system the window warns through message 2015 and goes on.
TEST_F(MainStartup, ServerSystemIsWarnedAbout)
{
    TWindowsVersion server;
    server.Major = 6;
    server.Minor = 1;
    server.ProductType = 3;
    SetWindowsVersionForTest(server);
    std::vector<int> trace;
    Window->OnCreateStep = [&](int step) { trace.push_back(step); };
    EXPECT_EQ(Create(), -1);
    ResetWindowsVersionForTest();
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_TRUE(Sink.BoxTexts().first().contains("不被支持的下列操作系统之一:\r\nWin Nt"));
    EXPECT_EQ(trace.back(), 48);
}

// A missing main database ends the start with 1 and names the file it looked for.
TEST_F(MainStartup, MissingMainDatabaseEndsTheStartWith1)
{
    ASSERT_TRUE(QFile::remove(Folder.File("db/QELV_DATA3.FDB")));
    EXPECT_EQ(Create(), 1);
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    const QString text = Sink.BoxTexts().first();
    EXPECT_TRUE(text.startsWith("连接数据库失败! \r\n程序无法启动...\r\n错误信息:")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\r\n缺少文件:" + Folder.File("db/QELV_DATA3.FDB"))) << text.toStdString();
}

// The picture resolver: one remembered pair; an unknown key forgets it; the key is a bound value.
TEST_F(MainStartup, CachedPrintDataRemembersTheLastPicture)
{
    ASSERT_EQ(Create(), -1);
    ASSERT_TRUE(ExecSqlCommit("insert into PP_PrintDataChache (ID, innerid, md5, ChacheData) values (1, 'A', ?, ?)",
                              {"0123abcd", "picture-text"}));
    EXPECT_EQ(PageBackgroundResolver("0123abcd"), "picture-text");
    ASSERT_TRUE(ExecSqlCommit("delete from PP_PrintDataChache"));
    EXPECT_EQ(Window->GetCachedPrintData("0123abcd"), "picture-text") << "remembered, no query";
    EXPECT_EQ(Window->GetCachedPrintData("x' or '1'='1"), "");
    EXPECT_EQ(Window->CachedPrintKey, "");
}

// The area file: missing, the box names the full path and the start goes on; present, no box.
TEST_F(MainStartup, AreaFileStep)
{
    LoadAreaFileStep(*Window);
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_TRUE(Sink.BoxTexts().first().contains("缺少 \r\n" + Folder.File("Area/LetterArea.QelvAddr") + "\r\n 文件\r\n此文件内含大头笔数据"));
    QDir().mkpath(Folder.File("Area"));
    ASSERT_TRUE(QFile::copy(ShippedFile("Area/LetterArea.QelvAddr"), Folder.File("Area/LetterArea.QelvAddr")));
    EXPECT_EQ(QFileInfo(Folder.File("Area/LetterArea.QelvAddr")).size(), 1832);
    LoadAreaFileStep(*Window);
    EXPECT_EQ(Sink.BoxTexts().size(), 1);
}

// The address vocabulary waits for its first use: the whole start, the area file's load and the
// template tree among it, reads none of it, and the first list asked for brings all four lists.
TEST_F(MainStartup, AddressVocabularyWaitsForItsFirstUse)
{
    QDir().mkpath(Folder.File("Area"));
    ASSERT_TRUE(QFile::copy(ShippedFile("Area/LetterArea.QelvAddr"), Folder.File("Area/LetterArea.QelvAddr")));
    for (TStringList *list : {&Province_List(), &City_List(), &County_List(), &Name_List()})
        list->Clear();
    ASSERT_NO_THROW(StartMainWindow(*Window));
    EXPECT_EQ(Sink.Requests.size(), 0u);
    EXPECT_TRUE(AddressListsFillWaiting()) << "the start filled the vocabulary";
    EXPECT_EQ(Name_List().Count(), 1070);
    EXPECT_FALSE(AddressListsFillWaiting());
    EXPECT_EQ(Province_List().Count(), 68);
    EXPECT_EQ(City_List().Count(), 345);
    EXPECT_EQ(County_List().Count(), 3133);
}
