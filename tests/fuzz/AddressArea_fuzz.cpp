// A recipient address as it is typed or pasted with destination analysis on: the sorting-code fields
// of the page (both letter kinds, towns shown) recognised against region rows in the database copy,
// towns in the area database copy and a few area records.
#include "FuzzSupport.h"

#include "AddressArea.h"
#include "AddressVocabulary.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "FirebirdLocalDb.h"
#include "MainAddress.h"
#include "PDesignPanel.h"
#include "PrintControls.h"
#include "ProgramOptions.h"

#include <cstdlib>
#include <memory>

namespace {
struct TAreaPage {
    // Scroll box that owns the design surface the edit panels are placed on.
    TJvDesignScrollBox Host;
    // Declared after Host, so it is destroyed before the host it sits on.
    std::unique_ptr<TEditPanels> Page;
};

// Builds the page only once per process; the order of the steps below matters because each
// database is opened only after the rows it should see have been committed.
TAreaPage *StartAreaPage()
{
    // The area database and settings file are copied into place before any connection opens them.
    CopyBuiltProgramFiles({QStringLiteral("db/QELV_AREA.FDB"), QStringLiteral("qelv.xml")});
    RegisterPrintControls();
    // The towns go into the area database through the main connection before each file takes its place.
    OpenMainDatabase(QStringLiteral("db\\QELV_AREA.FDB"));
    // Each town code begins with a county code from the region rows below, e.g. '330110005000'
    // starts with 余杭's '330110'.
    for (const char *sql : {"insert into town (code, name) values ('330110005000', '良渚镇')",
                            "insert into town (code, name) values ('330110006000', '仁和镇')",
                            "insert into town (code, name) values ('320508001000', '观前街道')"})
        ExecSqlCommit(QString::fromUtf8(sql));
    CloseMainDatabase();
    // The region tables are created in this copied connection, after the towns are in.
    OpenCopiedMainDatabase();
    // PARAID holds the parent row's ID; for example, city 湖州 (3305) points to province 1 (33).
    static const char *const regions[] = {
        "create table PROVINCE (ID INTEGER, NAME VARCHAR(32), PINYIN VARCHAR(16), SHORTPINYIN VARCHAR(16), CODE VARCHAR(16))",
        "create table CITY (ID INTEGER, NAME VARCHAR(32), PINYIN VARCHAR(16), SHORTPINYIN VARCHAR(16), CODE VARCHAR(16), "
        "PARAID INTEGER)",
        "create table COUNTY (ID INTEGER, NAME VARCHAR(32), NAMEEX VARCHAR(8), PINYIN VARCHAR(16), SHORTPINYIN VARCHAR(16), "
        "CODE VARCHAR(16), PARAID INTEGER)",
        "insert into PROVINCE (ID, NAME, SHORTPINYIN, CODE) values (1, '浙江省', '', '33')",
        "insert into PROVINCE (ID, NAME, SHORTPINYIN, CODE) values (2, '江苏', 'SU', '32')",
        "insert into PROVINCE (ID, NAME, SHORTPINYIN, CODE) values (3, '天津市', 'JIN', '12')",
        "insert into CITY (ID, NAME, CODE, PARAID) values (1, '杭州', '3301', 1)",
        "insert into CITY (ID, NAME, CODE, PARAID) values (2, '湖州', '3305', 1)",
        "insert into CITY (ID, NAME, CODE, PARAID) values (3, '苏州', '3205', 2)",
        "insert into COUNTY (ID, NAME, NAMEEX, CODE, PARAID) values (1, '余杭', '区', '330110', 1)",
        "insert into COUNTY (ID, NAME, NAMEEX, CODE, PARAID) values (2, '临安', '市', '330185', 1)",
        "insert into COUNTY (ID, NAME, NAMEEX, CODE, PARAID) values (3, '吴兴', '区', '330502', 2)",
        "insert into COUNTY (ID, NAME, NAMEEX, CODE, PARAID) values (4, '姑苏', '区', '320508', 3)",
        "insert into COUNTY (ID, NAME, NAMEEX, CODE, PARAID) values (5, '滨海新区', '区', '120116', 3)",
    };
    for (const char *sql : regions)
        ExecSqlCommit(QString::fromUtf8(sql));
    // Opened only after the region rows are committed.
    OpenLocalDatabase(QStringLiteral("db\\QELV_AREA.FDB"));
    FillRegionTable();
    FillSurnameTable();
    // Area records at city level ('3301', '3205') and town level ('330110005'); the last one
    // leaves its fourth field as a null QString.
    AreaList() = {{QStringLiteral("3301"), QStringLiteral("杭州"), QStringLiteral("浙江杭州"), QStringLiteral("杭州中转"), 0},
                  {QStringLiteral("330110005"), QStringLiteral("良渚"), QStringLiteral("浙江杭州"), QStringLiteral("良渚"), 1},
                  {QStringLiteral("3205"), QStringLiteral("苏州"), QStringLiteral("江苏苏州"), QString(), 0}};
    // These globals are set before the page and its controls are built.
    BoAnalyseDestination = true;
    DesignerOpen = false;
    auto *page = new TAreaPage;
    page->Page = std::make_unique<TEditPanels>(0, &page->Host);
    // One area edit is made for each letter kind, and both show towns.
    for (TQELVLETTERID kind : {LI_Common, LI_ZT}) {
        auto *area = dynamic_cast<TQelvAreaEdit *>(CreatePrintControl(QStringLiteral("TQelvAreaEdit"), page->Page->DesignPanel));
        area->ShowTown = true;
        area->LetterId = kind;
    }
    // A lambda with no captures converts to the plain function pointer that std::atexit takes.
    std::atexit([] { CloseLocalDatabase(); });
    return page;
}
} // namespace

void StartAreaFuzzing()
{
    StartFuzzProcess();
    // The static local runs StartAreaPage on the first call only, so later calls reuse the same
    // page.
    static TAreaPage *page = StartAreaPage();
    (void)page;
}

// Both entry points call the setup, so the page exists whichever of them runs first.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    StartAreaFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartAreaFuzzing();
    // QString::fromUtf8 turns invalid byte sequences into replacement characters, so every input
    // reaches the recogniser as text.
    RecogniseAreaOfAddress(QString::fromUtf8(FuzzBytes(data, size)));
    return 0;
}
