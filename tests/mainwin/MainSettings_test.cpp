#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "IniFile.h"
#include "MainSettings.h"
#include "OutsideReaders.h"
#include "ProgramOptions.h"
#include "WenkSqlDb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class MainSettings : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramOptions(); }
    void TearDown() override
    {
        Close();
        ResetProgramOptions();
    }
    void Open() { OpenMainDatabase("db\\QELV_DATA3.FDB"); }
    void Close()
    {
        FreeConfigQuery();
        CloseMainDatabase();
    }
    QString Isql(const QString &sql) { return RunIsql(Folder.File("db/QELV_DATA3.FDB"), sql); }
    // One start: a new settings object, the statements it ran recorded.
    QStringList Start()
    {
        Open();
        QStringList ran;
        TMainSettings settings;
        settings.StatementRunner = [&](const QString &statement) {
            ran << statement.trimmed();
            TMainSettings::RunScriptStatement(statement);
        };
        settings.LoadSettings();
        EXPECT_TRUE(settings.SettingsLoaded);
        Close();
        return ran;
    }
    // CONFIG_IVALUE of the markers as isql reads them, -99 for a missing row.
    QString Markers()
    {
        QString sql;
        for (int id : {18, 21, 28, 30, 40, 41})
            sql += QString("select coalesce((select CONFIG_IVALUE from PP_CONFIG where CONFIGID = %1), -99) "
                           "as M%1 from RDB$DATABASE;\n")
                       .arg(id);
        const QString out = Isql(sql);
        QStringList values;
        static const QRegularExpression value("M\\d+\\s+=+\\s+(-?\\d+)");
        for (auto it = value.globalMatch(out); it.hasNext();)
            values << it.next().captured(1);
        return values.join(' ');
    }
    QString ConfigIds() { return Isql("select ID, CONFIGID, CONFIG_IVALUE from PP_CONFIG order by ID;\n"); }
    // A database from before the steps: the shipped one without their objects and markers (PP_Log,
    // which the shipped database makes by step 28's statements, stays).
    void BeforeTheSteps()
    {
        Isql("alter table PP_EXT_LETTER drop VALUE_32, drop VALUE_33, drop VALUE_34, drop VALUE_35, drop VALUE_36, "
             "drop VALUE_130;\nalter table PP_PRINTHISTORY drop LINKID;\ndrop sequence GEN_PP_COUNTY;\n"
             "drop sequence GEN_PP_CITY;\ndrop index PP_EXT_LETTER_ID_DESC;\ncommit;\ndrop domain UUIDXSTRSMALL2;\n"
             "delete from PP_CONFIG where CONFIGID in (18, 21, 28, 30, 40, 41);\ncommit;\n");
    }
    QString RecordNumberIndex() { return ::RecordNumberIndex(Folder.File("db/QELV_DATA3.FDB")); }
    TTempProgramFolder Folder{true};
};

} // namespace

// The shipped database has the steps done: its first start runs none of them and writes no row.
TEST_F(MainSettings, ShippedDatabaseStartsWithTheStepsDone)
{
    EXPECT_EQ(Markers(), "1 1 1 1 1 1");
    EXPECT_EQ(RecordNumberIndex(), "PP_EXT_LETTER 1 ID");
    const QString ids = ConfigIds();
    EXPECT_TRUE(Start().isEmpty());
    EXPECT_EQ(ConfigIds(), ids);
}

TEST_F(MainSettings, FirstStartsRunEveryStepOnceAndThenNothing)
{
    // A database from before the steps, with PP_LOG and rows 1 to 3.
    BeforeTheSteps();
    const QString shipped = Isql(
        "select count(*) as STEP_OBJECTS from RDB$RELATION_FIELDS where (RDB$RELATION_NAME = 'PP_PRINTHISTORY' and "
        "RDB$FIELD_NAME = 'LINKID') or (RDB$RELATION_NAME = 'PP_EXT_LETTER' and RDB$FIELD_NAME = 'VALUE_32');\n"
        "select count(*) as STEP_GENS from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_PP_COUNTY';\n"
        "select count(*) as LOGS from RDB$RELATIONS where RDB$RELATION_NAME = 'PP_LOG';\n"
        "select count(*) as ROWS_SHIPPED from PP_CONFIG where CONFIGID in (1, 2, 3) and CONFIG_IVALUE = 0;\n");
    EXPECT_TRUE(shipped.contains(QRegularExpression("STEP_OBJECTS\\s+=+\\s+0\\s"))) << shipped.toStdString();
    EXPECT_TRUE(shipped.contains(QRegularExpression("STEP_GENS\\s+=+\\s+0\\s"))) << shipped.toStdString();
    EXPECT_TRUE(shipped.contains(QRegularExpression("LOGS\\s+=+\\s+1\\s"))) << shipped.toStdString();
    EXPECT_TRUE(shipped.contains(QRegularExpression("ROWS_SHIPPED\\s+=+\\s+3\\s"))) << shipped.toStdString();

    const QStringList first = Start();
    EXPECT_EQ(first.size(), 2 + 6 + 3 + 5 + 1 + 1) << first.join('\n').toStdString();
    EXPECT_EQ(first.value(0), "CREATE DOMAIN UINT64 AS BIGINT;");
    EXPECT_EQ(first.value(2), "CREATE DOMAIN UUIDXSTRSMALL2 AS VARCHAR(32) CHARACTER SET UTF8 COLLATE UTF8;");
    EXPECT_EQ(first.value(8).left(20), "create table PP_Log ");
    EXPECT_EQ(first.value(11), "CREATE SEQUENCE GEN_PP_COUNTY;");
    EXPECT_EQ(first.value(12), "ALTER SEQUENCE GEN_PP_COUNTY RESTART WITH 3131;");
    EXPECT_EQ(first.value(14), "ALTER SEQUENCE GEN_PP_CITY RESTART WITH 345;");
    EXPECT_EQ(first.value(16), "ALTER TABLE PP_EXT_LETTER ADD VALUE_130 UUIDXSTR;");
    EXPECT_EQ(first.last(), "CREATE DESCENDING INDEX PP_EXT_LETTER_ID_DESC ON PP_EXT_LETTER (ID);");
    // PP_Log is there: 28 is done at once; 30's index statement fails on it.
    EXPECT_EQ(Markers(), "1 1 1 0 1 1");
    EXPECT_EQ(RecordNumberIndex(), "PP_EXT_LETTER 1 ID");

    const QStringList second = Start();
    EXPECT_EQ(second.size(), 5) << "only step 30 again";
    EXPECT_EQ(Markers(), "1 1 1 1 1 1");
    const QString out = Isql(
        "select count(*) as COLS from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PP_EXT_LETTER' and "
        "(RDB$FIELD_NAME in ('VALUE_32', 'VALUE_33', 'VALUE_34', 'VALUE_35', 'VALUE_36', 'VALUE_130'));\n"
        "select count(*) as LINK from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PP_PRINTHISTORY' and "
        "RDB$FIELD_NAME = 'LINKID';\n"
        "select count(*) as GENS from RDB$GENERATORS where RDB$GENERATOR_NAME in ('GEN_PP_COUNTY', 'GEN_PP_CITY', "
        "'GEN_PP_LOG');\n"
        "select gen_id(GEN_PP_COUNTY, 0) as COUNTY, gen_id(GEN_PP_CITY, 0) as CITY from RDB$DATABASE;\n");
    EXPECT_TRUE(out.contains(QRegularExpression("COLS\\s+=+\\s+6\\s"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("LINK\\s+=+\\s+1\\s"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("GENS\\s+=+\\s+3\\s"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("COUNTY\\s+CITY\\s+=+\\s+=+\\s+3131\\s+345\\s")))
        << "the second run's restarts keep the values: " << out.toStdString();

    const QString ids = ConfigIds();
    EXPECT_TRUE(Start().isEmpty());
    EXPECT_EQ(ConfigIds(), ids) << "a settled start writes no row";
}

TEST_F(MainSettings, StepsRecreateTheLogAndKeepHigherGenerators)
{
    BeforeTheSteps();
    Isql("drop index PP_Log_Index_1;\ncommit;\ndrop table PP_Log;\ndrop sequence GEN_PP_LOG;\n"
         "create sequence GEN_PP_COUNTY;\ncommit;\nalter sequence GEN_PP_COUNTY restart with 5000;\n"
         "delete from PP_CONFIG where CONFIGID = 28;\ncommit;\n");
    ASSERT_FALSE(Isql("show table PP_LOG;\n").contains("OPNAME"));
    const QStringList ran = Start();
    EXPECT_TRUE(ran.contains("ALTER SEQUENCE GEN_PP_COUNTY RESTART WITH 5000;")) << ran.join('\n').toStdString();
    // 28 ran in full; 30's first statement failed on an existing generator, so it counts as done.
    EXPECT_EQ(Markers(), "1 1 1 1 1 1");
    Open();
    WriteAppLog(29, 4, "admin", "日志");
    Close();
    const QString out = Isql("select count(*) as N, min(ID) as FIRST_ID from PP_LOG;\n"
                             "select gen_id(GEN_PP_COUNTY, 0) as COUNTY from RDB$DATABASE;\n"
                             "select RDB$INDEX_NAME from RDB$INDICES where RDB$RELATION_NAME = 'PP_LOG';\n");
    EXPECT_TRUE(out.contains(QRegularExpression("N\\s+FIRST_ID\\s+=+\\s+=+\\s+1\\s+1\\s"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("COUNTY\\s+=+\\s+5000\\s"))) << out.toStdString();
    EXPECT_TRUE(out.contains("PP_LOG_INDEX_1")) << out.toStdString();
}

// Step 41 brings the record-number index to a database made before it shipped; where the index is
// there already (a new database whose marker row went), the failed statement counts the step done.
TEST_F(MainSettings, RecordNumberIndexStepRunsOnceWhateverTheDatabaseHolds)
{
    struct TCase {
        const char *Before;   // isql on the shipped database
        const char *Comment;
    };
    static const TCase cases[] = {
        {"drop index PP_EXT_LETTER_ID_DESC;\ndelete from PP_CONFIG where CONFIGID = 41;\n", "made before the index"},
        {"drop index PP_EXT_LETTER_ID_DESC;\nupdate PP_CONFIG set CONFIG_IVALUE = 0 where CONFIGID = 41;\n",
         "an earlier start failed the step"},
        {"delete from PP_CONFIG where CONFIGID = 41;\n", "the index is there, its marker is not"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Comment);
        const QString database = Folder.File("db/QELV_DATA3.FDB");
        ASSERT_TRUE(QFile::remove(database) && QFile::copy(ShippedFile("db/QELV_DATA3.FDB"), database));
        // Rows with equal and missing record numbers: the index is not unique and keeps them all.
        Isql(QString::fromLatin1(c.Before) +
             "insert into PP_EXT_LETTER (ID, ITYPE, APPID, VALUE_0) values (7, 1, 1, '甲');\n"
             "insert into PP_EXT_LETTER (ID, ITYPE, APPID, VALUE_0) values (7, 1, 1, '乙');\n"
             "insert into PP_EXT_LETTER (ID, ITYPE, APPID, VALUE_0) values (null, 1, 1, '丙');\ncommit;\n");
        const QString rows = Isql("select ID, VALUE_0 from PP_EXT_LETTER order by ID, VALUE_0;\n");
        EXPECT_EQ(Start(), QStringList{"CREATE DESCENDING INDEX PP_EXT_LETTER_ID_DESC ON PP_EXT_LETTER (ID);"});
        EXPECT_EQ(Markers(), "1 1 1 1 1 1");
        EXPECT_EQ(RecordNumberIndex(), "PP_EXT_LETTER 1 ID");
        EXPECT_EQ(Isql("select ID, VALUE_0 from PP_EXT_LETTER order by ID, VALUE_0;\n"), rows);
        EXPECT_TRUE(Start().isEmpty()) << "done once";
    }
}

TEST_F(MainSettings, FailedFirstStatementWithoutItsObjectFailsTheStep)
{
    // UNAMEID gone: step 28 cannot create PP_Log, and it is not there either.
    Isql("drop index PP_Log_Index_1;\ncommit;\ndrop table PP_Log;\ncommit;\ndrop domain UNAMEID;\n"
         "delete from PP_CONFIG where CONFIGID = 28;\ncommit;\n");
    Start();
    EXPECT_EQ(Markers().section(' ', 2, 2), "0");
}

// A step's statements share one commit; a statement that fails only there (here a unique index
// over duplicate values stands in for step 21's VALUE_34) must fail alone, not take its step along.
TEST_F(MainSettings, AStatementFailingAtItsCommitFailsAlone)
{
    BeforeTheSteps();
    Open();
    QStringList ran;
    TMainSettings settings;
    settings.StatementRunner = [&](const QString &statement) {
        ran << statement.trimmed();
        TMainSettings::RunScriptStatement(statement.contains("VALUE_34")
                                              ? QStringLiteral("CREATE UNIQUE INDEX PP_CONFIG_SAME ON PP_CONFIG (CONFIG_IVALUE);")
                                              : statement);
    };
    settings.LoadSettings();
    Close();
    EXPECT_EQ(Markers(), "1 0 1 0 1 1");
    const QString out = Isql(
        "select count(*) as COLS from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PP_EXT_LETTER' and "
        "(RDB$FIELD_NAME in ('VALUE_32', 'VALUE_33', 'VALUE_35', 'VALUE_36', 'VALUE_130'));\n"
        "select count(*) as SAME from RDB$INDICES where RDB$INDEX_NAME = 'PP_CONFIG_SAME';\n"
        "select count(*) as LINK from RDB$RELATION_FIELDS where RDB$FIELD_NAME = 'LINKID';\n");
    EXPECT_TRUE(out.contains(QRegularExpression("COLS\\s+=+\\s+5\\s"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("SAME\\s+=+\\s+0\\s"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("LINK\\s+=+\\s+1\\s"))) << out.toStdString();
}

// Rows set with isql before the load, against the options they give.
TEST_F(MainSettings, ReadsTheOptionsByTheirRules)
{
    struct TRow {
        int Id;
        int Value;
        const char *Text;
    };
    static const TRow rows[] = {
        {1, 5, ""},         // non-zero
        {2, 7, ""}, {3, -20, ""},
        {4, 2, ""},         // non-zero
        {5, 50, ""},        // as stored
        {6, 3, ""},
        {7, 2, ""},         // = 1 only: off
        {8, 40, ""},        // larger of 100 and the row
        {9, 1, ""},
        {10, 0, ""},        // inverted: on
        {12, 1, ""},        // larger of 3 and the row
        {16, 1, ""},        // inverted: off
        {24, 1, ""}, {25, 2, ""},
        {33, 1, ""}, {34, 0, " 原地址 "}, {36, 1, ""},
        {18, 1, ""}, {21, 1, ""}, {28, 1, ""}, {30, 1, ""}, {40, 1, ""}, {41, 1, ""},
    };
    QString sql = "update PP_CONFIG set CONFIG_IVALUE = 0 where CONFIGID in (1, 2, 3);\n";
    for (const TRow &row : rows)
        sql += QString("update or insert into PP_CONFIG (ID, CONFIGID, CONFIG_CVALUE, CONFIG_IVALUE) "
                       "values (gen_id(GEN_PP_CONFIG_ID, 1), %1, '%2', %3) matching (CONFIGID);\n")
                   .arg(row.Id)
                   .arg(QString::fromUtf8(row.Text))
                   .arg(row.Value);
    Isql(sql + "commit;\n");
    EXPECT_TRUE(Start().isEmpty()) << "every marker done";
    EXPECT_TRUE(BoGlobalOffset);
    EXPECT_EQ(GlobalOffsetX, 7);
    EXPECT_EQ(GlobalOffsetY, -20);
    EXPECT_TRUE(BoAutoTimedPrint);
    EXPECT_EQ(AutoPrintInterval, 50);
    EXPECT_EQ(OffsetUnit, 3);
    EXPECT_FALSE(BoAutoPaperFeed);
    EXPECT_EQ(MaxStoreTextLen, 100);
    EXPECT_TRUE(BoMaskPhoneSymbols);
    EXPECT_TRUE(BoPaperWidthCompensation);
    EXPECT_EQ(StatementDecimals, 3);
    EXPECT_FALSE(BoLandscapePrint);
    EXPECT_TRUE(BoAnalyseDestination);
    EXPECT_FALSE(BoNoPrintRecords);
    EXPECT_TRUE(BoUseModifiedAddress);
    EXPECT_EQ(SourceAddressField, "原地址");
    EXPECT_EQ(ModifiedAddressField, "");
    EXPECT_TRUE(BoPreferExcel);
    EXPECT_EQ(PriceDecimals, 2) << "not read by the load";
}

// The program itself loads the settings at its start on a database from before the steps:
// silently, and step 30 settles at the second.
TEST_F(MainSettings, ProgramStartsRunTheSteps)
{
    BeforeTheSteps();
    const QString messages = Folder.File("messages.txt");
    // A start as shipped (the area file beside it), past the first two starts that open the product
    // page, closed without the backup question, with the user's folders kept inside the test's.
    QDir().mkpath(Folder.File("Area"));
    ASSERT_TRUE(QFile::copy(ShippedFile("Area/LetterArea.QelvAddr"), Folder.File("Area/LetterArea.QelvAddr")));
    TIniFile(Folder.File("update.ini")).WriteInteger("web", "c", 2);
    TIniFile(Folder.File("Config.ini")).WriteBool("dev", "QuickExit", true);
    for (const char *expected : {"1 1 1 0 1 1", "1 1 1 1 1 1"}) {
        QByteArray output;
        const int code = RunProgram(BuildProgramFolder() + "QelvLetter", {}, {}, &output, 60000,
                                    {"QELV_HOME=" + Folder.Path(), "QELV_AUTOCLOSE_MS=300",
                                     "QT_QPA_PLATFORM=offscreen", "QELV_MESSAGE_LOG=" + messages,
                                     "QELV_REGISTRY=" + Folder.File("registry.ini"), "XDG_DATA_HOME=" + Folder.File("data")});
        EXPECT_EQ(code, 0) << output.constData();
        EXPECT_EQ(Markers(), expected);
    }
    QFile log(messages);
    EXPECT_TRUE(!log.exists() || log.size() == 0) << "no message box";
}

// The tree holds counties under cities under provinces.
TEST_F(MainSettings, RegionTreeFromTheRegionTables)
{
    Isql("insert into PROVINCE (ID, NAME) values (11, '浙江省');\n"
         "insert into CITY (ID, NAME, PARAID) values (21, '杭州', 11);\n"
         "insert into COUNTY (ID, NAME, NAMEEX, PARAID) values (31, '西湖', '区', 21);\ncommit;\n");
    Open();
    TMainSettings settings;
    settings.StatementRunner = [](const QString &) {};
    settings.LoadSettings();
    TWenkMemoryDataSet &tree = *settings.RegionTreeData;
    QStringList rows;
    for (tree.First(); !tree.Eof(); tree.Next()) {
        QStringList row;
        for (const char *field : {"id", "name", "PARAID", "itype", "PARAID2"})
            row << tree.FieldByName(field)->AsString().trimmed();
        rows << row.join(',');
    }
    rows.sort();
    EXPECT_EQ(rows, QStringList({"100011,浙江省,-1,0,-1", "10021,杭州,100011,1,11", "31,西湖区,10021,2,21"}));
}
