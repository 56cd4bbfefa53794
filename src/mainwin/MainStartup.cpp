/*
 * Runs the main window's start-up. Constants name the main and area database files and the version
 * query. Free functions attach the databases ahead, count launches and load the area file.
 * FormCreate runs a fixed, ordered table of numbered steps. The order is a rule: step 24 opens the
 * main database before step 26 checks its version and step 27 loads the settings from its
 * PP_CONFIG table. A failing step is skipped when marked swallowed and otherwise ends creation
 * with a report, while EProgramExit, thrown by the database and version checks, always escapes to
 * the caller.
 */
#include "Main.h"

#include "AppFolder.h"
#include "AppGlobals.h"
#include "ConfigIni.h"
#include "DbError.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FirebirdLocalDb.h"
#include "FormatSettings.h"
#include "HintEdit.h"
#include "NumEdit.h"
#include "IniFile.h"
#include "Launcher.h"
#include "MainDbProvider.h"
#include "FrmDataBind.h"   // DetectExcelConnection, TestWorkbookName
#include "MainRibbon.h"
#include "MainStartupApplication.h"
#include "MessageBoxes.h"
#include "MyLinkEx.h"
#include "PngButton.h"
#include "PrintRender.h"
#include "ProgramOptions.h"
#include "ProgramClock.h"
#include "SpeedButton.h"
#include "SystemFunctions.h"
#include "SystemInfo.h"
#include "WenkDbGrid.h"
#include "XAdditional.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>
#include <memory>
#include <vector>

namespace {

// Relative to the program folder, resolved through ResolveDatabaseFile or ProgramPath where used.
const QString MainDatabaseName = QStringLiteral("db\\QELV_DATA3.FDB");
const QString AreaDatabaseName = QStringLiteral("db\\QELV_AREA.FDB");
const QString AreaFileName = QStringLiteral("Area\\LetterArea.QelvAddr");
// The same text is attached ahead and later run by CheckDbVersion, so both use one statement.
const QString DbVersionSql = QStringLiteral("select Max(ver) as ver from PP_VER;");

} // namespace

void AttachDatabasesAhead()
{
    // With the tables the window reads first: the version, the settings rows, the library and the
    // regions.
    AttachAhead(ResolveDatabaseFile(MainDatabaseName), MainConnectionParams(),
                {DbVersionSql, QStringLiteral("select * from PP_CONFIG"),
                 QStringLiteral("select * from PP_LIST"), QStringLiteral("select * from PP_ITEMS"),
                 TMainSettings::RegionTreeSql});
    // The area database is attached ahead only when its file exists, but step 25 of FormCreate
    // opens it regardless.
    const QString area = ResolveDatabaseFile(AreaDatabaseName);
    if (QFileInfo(area).isFile())
        AttachAhead(area, AreaConnectionParams());
}

void CountProgramLaunch()
{
    // Read before the increment, so it holds the count of earlier launches: 0 on the first start
    // when the key is missing.
    int launchCount = 0;
    {
        // The block ends the TIniFile's life before the product page is opened.
        TIniFile updateIni(ProgramPath(QStringLiteral("update.ini")));
        launchCount = updateIni.ReadInteger(QStringLiteral("web"), QStringLiteral("c"), 0);
        // Counted on what the file holds under its lock: a count that cannot be read is left alone.
        updateIni.IncrementInteger(QStringLiteral("web"), QStringLiteral("c"));
    }
    // The page opens while the earlier count is 0 or 1, so on the first two launches. The build
    // digit is appended straight after the sub version: with main 5, sub 1 and build 0 the query
    // reads "?mainver=5?subver=10".
    if (launchCount <= 1)
        OpenPage(PageWithQuery(TFrmMain::WebLinkAddress(QStringLiteral("ProductPage")),
                                          QStringLiteral("?mainver=%1?subver=%2%3")
                                              .arg(ProgramMainVersion)
                                              .arg(ProgramSubVersion)
                                              .arg(ProgramBuildDigit)));
}

void LoadAreaFileStep(TFrmMain &window)
{
    const QString path = ProgramPath(AreaFileName);
    // Existence is checked on the full path, but LoadAreaFile gets the relative name.
    if (QFileInfo::exists(path)) {
        window.LoadAreaFile(AreaFileName);
        return;
    }
    // A missing area file is reported and the start goes on; nothing is thrown.
    ShowError(QStringLiteral("缺少 \r\n") + path + QStringLiteral("\r\n") + QStringLiteral(" 文件") + QStringLiteral("\r\n") +
                  QStringLiteral("此文件内含大头笔数据") + QStringLiteral("\r\n") + QStringLiteral("相关功能将受影响"),
              true, true);
}

void TFrmMain::FormCreate(QObject *)
{
    // A number can repeat (12 and 16 each cover two steps); it is what OnCreateStep receives and
    // what the unknown-exception report names. Swallowed steps fail silently and creation
    // continues.
    struct TStep {
        int Number;
        bool Swallowed;
        std::function<void()> Run;
    };
    const std::vector<TStep> steps = {
        {1, false, [this] {
             ToolsPanel->setFixedHeight(80);
             MylinkEx1->clear();
         }},
        {2, false, [this] { PageButtonList.clear(); }},
        {3, true, [this] {
             if (IsServerWindows())
                 WMUnsupportedSystem();
         }},
        {4, false, [this] {
             RibbonPlacedButtons.clear();
             RibbonAllButtons.clear();
         }},
        {5, true, [this] {
             // The width is set before step 10 maximizes the window.
             resize(1020, height());
             // The single-instance marker, held while the window lives; a second instance is not refused.
             InstanceLock = std::make_unique<QLockFile>(ProgramFolder() +
                                                        QStringLiteral("{96F15E30-3912-46D9-BD57-A9A663BFEE88}.lock"));
             // A stale time of 0 means the lock file is never treated as stale, and tryLock(0)
             // returns at once; its result is not used.
             InstanceLock->setStaleLockTime(0);
             InstanceLock->tryLock(0);
         }},
        {6, false, [this] { RibbonMode = true; }},
        {7, true, [this] { EnsureAddrParserRegistered(); }},
        {8, true, [this] { Timer2->start(); }},
        {9, true, [this] {
             // Made only when absent, so an existing dataset is kept.
             if (!CsvDataSet)
                 CsvDataSet = NewCsvDataSet();
         }},
        {10, false, [this] { setWindowState(windowState() | Qt::WindowMaximized); }},
        {11, false, [this] { ChooseRotatingLink(); }},
        {12, true, [this] { FillRegionTable(); }},
        {12, true, [this] { FillSurnameTable(); }},
        {13, true, [this] { DetermineExcelProviderType(); }},
        {14, false, [this] {
             BuildRibbon();
             // Every direct child of the tools panel is hidden first; steps 21 and 31 place
             // further buttons later with PlaceTableButtons.
             for (QWidget *button : ToolsPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                 button->hide();
             NavHistoryButton->hide();
             NavStatementButton->hide();
             PlaceTableButtons({PNGButton1, PNGButton2, PNGButton39, PNGButton43, PNGButton20, PNGButton27,
                                PNGButton23, PNGButton3, PNGButton5, PNGButton4, ExcelSetButton, PNGButton17,
                                PNGButton28, PNGButton29, PNGButton11, PNGButton30});
         }},
        {15, false, [this] {
             // Starting x for the row that step 47 extends.
             OffsetsRowX = 5;
             JvPageControl1->setCurrentIndex(0);
             JvPageControl1->setTabVisible(JvPageControl1->indexOf(TabSheet2), false);
         }},
        {16, true, [this] { FillVideoList(); }},
        {16, true, [this] { FillTutorialList(); }},
        {17, false, [this] {
             DbPanelCaption->setText(QStringLiteral("未打开Excel"));
             XSpeedButton1->hide();
         }},
        {18, false, [this] {
             // Steps 19 and 21 take this title before step 22 appends the version, so the About
             // text and the application name carry no version.
             setWindowTitle(ProgramTitle);
             WebLink_3->show();
             Web_imageQQ->show();
             AutoPrint->setChecked(true);
         }},
        {19, false, [this] { N1->setText(QStringLiteral("关于 ") + windowTitle()); }},
        {20, false, [this] { LayOutLeftColumn(); }},
        {21, false, [this] {
             PlaceTableButtons({PNGButton10});
             QCoreApplication::setApplicationName(windowTitle());
         }},
        {22, false, [this] {
             // With build digit 0 the suffix is "  Ver: 5.1 "; with 2 it is "  Ver: 5.12 ", the
             // digit joined to the sub version.
             const QString version = ProgramBuildDigit < 1
                                         ? QStringLiteral("  Ver: %1.%2 ").arg(ProgramMainVersion).arg(ProgramSubVersion)
                                         : QStringLiteral("  Ver: %1.%2%3 ").arg(ProgramMainVersion).arg(ProgramSubVersion).arg(ProgramBuildDigit);
             setWindowTitle(windowTitle() + version);
             Ribbon->Title = windowTitle();
         }},
        {23, false, [this] {
             TreeEdit->setParent(QelvDocTreeView);
             TreeEdit->hide();
         }},
        {24, false, [this] {
             // Not swallowed: a failed open throws EProgramExit from OpenDatabaseStep, which the
             // step loop rethrows, so steps 26 and 27 never run on an unopened database.
             OpenDatabaseStep(MainDatabaseName, true);
             // The memory datasets get their rows through the program's own provider.
             InstallMainDbProvider();
         }},
        {25, false, [this] { OpenDatabaseStep(AreaDatabaseName, false); }},
        {26, false, [this] { CheckDbVersion(); }},
        {27, false, [this] { Settings.LoadSettings(); }},
        {28, false, [this] { PageList.Clear(); }},
        {29, false, [this] {
             // The resolver captures the window, so it is valid only while the window lives.
             PageBackgroundResolver = [this](const QString &key) { return GetCachedPrintData(key); };
             SetMainWindowOffsets(this);
         }},
        {30, false, [this] {
             connect(PNGButton3, &QAbstractButton::clicked, this, [this] { AToolBarButton6Click(); });
         }},
        {31, false, [this] {
             PlaceTableButtons({PNGButton33, PNGButton34, PNGButton35, PNGButton36, PNGButton37, PNGButton38,
                                PNGButton40});
         }},
        {32, false, [this] { TaddrPanel->hide(); }},
        {33, false, [this] {
             // The grids come with the panel's first rows (SetUpExcelGrid); its commands are bound now.
             ConnectExcelCommands();
             BitBtn1->hide();
             ReplaceExcelBtn->hide();
             DbPanel->hide();
             cySpeedButton5->hide();
             XPanel4->setFixedHeight(38);
         }},
        {34, false, [this] {
             // A missing key reads -1 and takes the else branch. In the first branch the panel
             // stays as step 32 and 33 left it, hidden and 38 high; only the button text differs.
             if (GetConfigIni()->ReadInteger(QStringLiteral("letter"), QStringLiteral("smartaddr"), -1) == 1) {
                 cySpeedButton5->setText(QStringLiteral("隐藏淘宝地址识别"));
             } else {
                 TaddrPanel->hide();
                 XPanel4->setFixedHeight(38);
                 cySpeedButton5->setText(QStringLiteral("显示淘宝地址识别"));
             }
         }},
        {35, false, [this] {
             // A missing key reads 0, which hides the help pages.
             if (GetConfigIni()->ReadInteger(QStringLiteral("Help"), QStringLiteral("HelpList"), 0) == 1) {
                 JvPageControl1->show();
                 VideoPanel->show();
             } else {
                 JvPageControl1->hide();
                 JvPageControl1->setTabVisible(JvPageControl1->indexOf(TabSheet2), false);
             }
         }},
        {36, false, [this] {
             XSpeedButton1->setToolTip(XSpeedButton1->text());
             NavigationPane->setCurrentIndex(0);
         }},
        {37, false, [this] { PNGButton17->setText(QStringLiteral("寄件人信息")); }},
        {38, false, [this] { Lbl2->setGeometry(XSpeedButton1->geometry()); }},
        {39, false, [this] {
             TemplateNodeList.clear();
             TemplateTitleList.clear();
             JvPageControl2->setCurrentIndex(0);
         }},
        {40, false, [this] {
             LeftPanel->setFixedWidth(235);
             PricePanel->hide();
         }},
        {41, false, [] { ImageMessageSink = [](const QString &) {}; }},
        {42, false, [this] { setWindowState(windowState() | Qt::WindowMaximized); }},
        {43, false, [this] {
             // Appends, so running this twice would add the unit line twice.
             for (QWidget *arrow : {OffSetPtn_Bottom, OffSetPtn_Top, OffSetPtn_Right, OffSetPtn_Left})
                 arrow->setToolTip(arrow->toolTip() + QStringLiteral("\r\n") + QStringLiteral("单位:毫米"));
         }},
        {44, false, [this] { FillCourierNames(); }},
        {45, false, [this] { CheckForUpdate(false); }},
        {46, false, [this] { ImportUpdateTemplates(); }},
        {47, false, [this] {
             CbAddrparser->setToolTip(QStringLiteral("设置此项，将根据Excel内容，自动填入地址信息"));
             // With OffsetsRowX still 5 and a width of 100, the box goes to x 380 and OffsetsRowX
             // becomes 481.
             CbAddrparser->move(OffsetsRowX + 375, CbAddrparser->y());
             OffsetsRowX += 375 + CbAddrparser->width() + 1;
             CbAddrparser->hide();
         }},
        {48, true, [this] { RegisterTemplateImporter(); }},
    };

    // The hook runs inside the try, so an exception from it counts as a failure of that step.
    for (const TStep &step : steps) {
        try {
            if (OnCreateStep)
                OnCreateStep(step.Number);
            step.Run();
        } catch (const EProgramExit &) {
            // Passes on even from a swallowed step, so a failed database open or version check
            // always ends the start.
            throw;
        } catch (const std::exception &error) {
            // A swallowed failure is neither logged nor shown.
            if (step.Swallowed)
                continue;
            // Creation stops here; the window stays, without the later steps.
            XApplicationEvents1Exception(this, ExceptionMessage(error));
            return;
        } catch (...) {
            if (step.Swallowed)
                continue;
            XApplicationEvents1Exception(this, QStringLiteral("unknown exception in step %1").arg(step.Number));
            return;
        }
    }
}

// Any std::exception from the open is logged, shown and turned into EProgramExit(1); other
// exceptions pass through to FormCreate's catch-all, which reports and stops creation.
void TFrmMain::OpenDatabaseStep(const QString &fileName, bool mainDatabase)
{
    try {
        if (mainDatabase)
            OpenMainDatabase(fileName);
        else
            OpenLocalDatabase(fileName);
    } catch (const std::exception &error) {
        const QString path = ProgramPath(fileName);
        const QString text = QStringLiteral("连接数据库失败! \r\n程序无法启动...\r\n错误信息:") + ExceptionMessage(error);
        LogError(text);
        // The message depends on whether the file exists: present, it adds a hint to start as
        // administrator on the two systems tested, or goes to a plain message box elsewhere;
        // absent, it names the missing path.
        if (QFileInfo::exists(path)) {
            if (IsWindows7() || IsWindows8())
                ShowError(text + QStringLiteral("\r\n") + QStringLiteral("请尝试点击鼠标右键，选择以管理员方式启动程序!"), true, true);
            else
                MessageSink()->MessageBox(text, QStringLiteral("错误"), MB_OK | MB_ICONERROR);
        } else {
            ShowError(text + QStringLiteral("\r\n") + QStringLiteral("缺少文件:") + path);
        }
        // A start that cannot open its database is a failed start.
        throw EProgramExit(1);
    }
}

void TFrmMain::CheckDbVersion()
{
    // The query is freed before any branching, so the throw below does not leave it open.
    TFireBirdQuery *query = NewQuery();
    int version = 0;
    // A failing query counts as version 0: the program must not run on a database it cannot place.
    if (OpenSql(query, DbVersionSql, false) && !query->IsEmpty())
        version = query->FieldByName(QStringLiteral("VER"))->AsInteger();
    FreeQuery(query);
    // Versions 3 and up pass; a maximum of 2 in PP_VER, or a failed query, reaches the message and
    // the exit.
    if (version >= 3)
        return;
    const QString m1 = QStringLiteral("数据库的版本和程序不匹配!\r\n程序的版本要高于数据库的版本，请继续使用旧版程序！\r\n");
    const QString olderProgram = ProgramFolder() + QStringLiteral("QelvLetter.exe");
    if (QFileInfo::exists(olderProgram)) {
        const int answer = MessageSink()->MessageBox(m1 + QStringLiteral("\r\n") + QStringLiteral("旧版程序路径:") +
                                                         olderProgram + QStringLiteral("\r\n") +
                                                         QStringLiteral("选择[是]继续使用旧版程序"),
                                                     QStringLiteral("错误"), MB_YESNO | MB_ICONINFORMATION);
        // The older program starts only on Yes; a failed start is logged. Either way the exit
        // below is thrown.
        if (answer == IDYES && !Launcher()->StartProgram(olderProgram))
            LogError(QStringLiteral("启动旧版程序失败: ") + olderProgram);
    } else {
        ShowError(m1, true, true);
    }
    throw EProgramExit(987);
}

void TFrmMain::CheckForUpdate(bool)
{
    const QString section = QStringLiteral("update");
    // All keys go under "update" in one call; uid is today's date as yyyy-MM-dd.
    GetConfigIni()->WriteStrings({
        {section, QStringLiteral("LastApp"), ProgramFilePath()},
        {section, QStringLiteral("AppSubType"), QStringLiteral("1")},
        {section, QStringLiteral("uid"), ProgramNow().date().toString(QStringLiteral("yyyy-MM-dd"))},
        {section, QStringLiteral("AppMainVer"), QString::number(ProgramMainVersion)},
        {section, QStringLiteral("AppSubVer"), QString::number(ProgramSubVersion)},
    });
}

QString TFrmMain::GetCachedPrintData(const QString &key)
{
    // A one-entry cache: a repeated key returns the remembered data without a query.
    if (key == CachedPrintKey)
        return CachedPrintData;
    TFireBirdQuery *query = nullptr;
    try {
        query = NewQuery();
        // A failed open returns empty and leaves the cache as it was.
        if (!OpenSql(query, QStringLiteral("select ChacheData from PP_PrintDataChache where md5 = ?"), false, {key})) {
            FreeQuery(query);
            return QString();
        }
        QString data;
        // A key with no row clears the cache, so the next call for any key queries again.
        if (query->IsEmpty()) {
            CachedPrintKey.clear();
            CachedPrintData.clear();
        } else {
            data = query->FieldByName(QStringLiteral("CHACHEDATA"))->AsString();
            CachedPrintKey = key;
            CachedPrintData = data;
        }
        FreeQuery(query);
        return data;
    } catch (const std::exception &error) {
        // Any exception is logged and read as no data; the cache is left as it was.
        LogErrorWithException(&error, QStringLiteral("GetCachedPrintData"));
        FreeQuery(query);
        return QString();
    }
}

void TFrmMain::DetermineExcelProviderType()
{
    TIniFile ini(ProgramPath(QStringLiteral("Config.ini")));
    // The key carries the raw Windows version, so each system version keeps its own choice.
    const QString key = QStringLiteral("exceltype_") + QString::number(RawWindowsVersion());
    // Created before the reads, so it covers the read of the stored type below.
    TIniReadFailures failures;
    int type = ini.ReadInteger(QStringLiteral("db"), key, -1);
    // A missing key reads -1 and starts detection; a detection result below 1 falls back to 3. So
    // with no key and a detection of 0, 3 is stored and used.
    if (type < 1) {
        type = DetectExcelConnection(ProgramFolder() + TestWorkbookName);
        if (type < 1)
            type = 3;
    }
    // A stored value that read fine is written back unchanged.
    if (!failures.Any())   // the stored choice stays when it could not be read
        ini.WriteInteger(QStringLiteral("db"), key, type);
    ExcelProviderType = type;
}

void TFrmMain::LayOutLeftColumn()
{
    // Bottom-aligns the search edit 2 pixels above the panel's bottom edge.
    SearchEdit->move(SearchEdit->x(), SearchPanel->height() - SearchEdit->height() - 2);
    BtnDocSearch->move(BtnDocSearch->x(), SearchEdit->y());
    XBevel4->hide();
    // The arrow buttons follow the unit label "毫米"; the explanation comes after them, not over them.
    cySpeedButton7->move(OffSetPtn_Bottom->geometry().right() + 1 + 3, cySpeedButton7->y());
    cySpeedButton10->show();
    cySpeedButton10->move(cySpeedButton7->geometry().right() + 1 + 3, cySpeedButton3->y());
    cySpeedButton4->move(cySpeedButton10->geometry().right() + 1 + 3, cySpeedButton3->y());
    // Moved last, so the buttons before it take its y before it moves.
    cySpeedButton3->move(cySpeedButton4->geometry().right() + 1 + 3, cySpeedButton3->y());
    FontBtn->show();
    // A 5-pixel gap before the font button instead of 3.
    FontBtn->move(cySpeedButton3->geometry().right() + 1 + 5, FontBtn->y());
}
