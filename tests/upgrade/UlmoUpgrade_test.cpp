/*
 * Tests the upgrade command end to end through TFrmUlmoMain. Each test writes upgrade files into
 * Ulmo/ of a temporary program folder and presses the button. It then checks the window's log, the
 * message boxes recorded by the sink, and the database contents read back with isql. The clock is
 * fixed so that log lines and PP_VER descriptions carry a known time. Upgrade clears the recorded
 * requests first, so indexes and back() refer to the latest run.
 */
#include "FrmUlmoMain.h"
#include "MessageSink.h"
#include "ProgramClock.h"
#include "TestSupport.h"
#include "UlmoUpgrade.h"
#include "XStandard.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Upgrade runs on copies of the built databases; isql-fb checks what they hold afterwards.
class UlmoUpgrade : public ::testing::Test {
protected:
    // The fixed clock makes every start, end and PP_VER time read 2026-03-01 10:20:30. Ulmo/ is
    // created because AddFile writes there.
    void SetUp() override
    {
        SetProgramNowForTest([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30)); });
        QDir().mkpath(Folder.File("Ulmo"));
    }
    // Clears the clock override set in SetUp, so later tests do not see the fixed time.
    void TearDown() override { SetProgramNowForTest(nullptr); }

    // The description "升级到" plus the version is what PP_VER is expected to record together with
    // the time. The returned path lets tests match log lines naming the file.
    QString AddFile(const QString &name, quint16 version, quint32 sequence, const QString &database,
                    const QString &script, quint8 groupFlag = 0, const QString &groupScript = QString())
    {
        TUlmoFileContent content;
        content.Version = version;
        content.SequenceNumber = sequence;
        content.GroupFlag = groupFlag;
        content.DatabaseName = database;
        content.Description = QStringLiteral("升级到") + QString::number(version);
        content.Main.Text = script;
        content.Group.Text = groupScript;
        const QString path = Folder.File("Ulmo/" + name);
        QFile file(path);
        // EXPECT is used instead of ASSERT because gtest's ASSERT macros need a void function.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WriteUlmoFile(content));
        return path;
    }
    QString Isql(const QString &sql, const QString &database = QStringLiteral("QELV_DATA3.FDB"))
    {
        return RunIsql(Folder.File("db/" + database), sql);
    }
    // The 'V=' and '|' markers let contains() find the row inside isql's output. The seeded
    // database starts at V=3 N=1.
    QString Versions() { return Isql("select 'V=' || max(VER) || ' N=' || count(*) || '|' from PP_VER;"); }
    QString Tables(const QString &database = QStringLiteral("QELV_DATA3.FDB"))
    {
        // Lists only the tables the tests create, sorted and comma-separated, so none of them
        // gives "T=|".
        return Isql("select 'T=' || coalesce(list(trim(RDB$RELATION_NAME), ','), '') || '|' from (select RDB$RELATION_NAME from "
                    "RDB$RELATIONS where RDB$RELATION_NAME in ('UP4','A4','B4','A5','G1','M4') order by 1);",
                    database);
    }
    // Runs the upgrade command in a new window (confirmed with Yes) and returns the log.
    QStringList Upgrade()
    {
        Sink.Requests.clear();
        TFrmUlmoMain window;
        window.Button1Click();
        // The window's log, one entry per line.
        return window.Memo1->toPlainText().split('\n');
    }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    // Sink is declared before Guard, so it is built first and outlives the guard that routes
    // message boxes to it.
    TMessageSinkGuard Guard{&Sink};
};

} // namespace

// Files newer than the database run once and are recorded; an older file never runs; the
// database's name in the file is matched without regard to case.
TEST_F(UlmoUpgrade, NewerFilesRunOnceAndAreRecorded)
{
    // Version 3 is not newer than the database's version 3, so this broken script must never run;
    // if it did, the run would fail.
    AddFile("v3.ZQUlmo", 3, 10, "QELV_DATA3", "create table BROKEN (;");
    AddFile("v5.ZQUlmo", 5, 12, "QELV_DATA3",
            "SET SQL DIALECT 3;\r\nalter table UP4 add N2 INTEGER;\r\nupdate UP4 set N2 = 7 where ID = 1;");
    // This file is written after v5 but has the lower sequence, so it runs first and creates UP4,
    // which v5 then alters. Its empty piece and its comment-only piece must not fail.
    AddFile("v4.ZQUlmo", 4, 11, "qelv_data3",
            "create table UP4 (ID INTEGER, NAME VARCHAR(20));;\r\n/* nothing to run */;\r\n"
            "insert into UP4 values (1, '四');\r\n");

    // A clean run logs only the start and end lines.
    const QStringList log = Upgrade();
    EXPECT_EQ(log, QStringList({"开始升级:2026-03-01 10:20:30", "完毕升级:2026-03-01 10:20:30"}));
    ASSERT_EQ(Sink.Requests.size(), 2u);
    EXPECT_EQ(Sink.Requests[0].Text, "若未备份数据，请先备份数据库，继续执行选[是]");
    EXPECT_EQ(Sink.Requests[0].Flags, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_EQ(Sink.Requests[1].Text, "完毕升级！");
    EXPECT_EQ(Sink.Requests[1].Caption, "提示：");

    // N=3 is the seeded row plus one row for each of the two files that ran.
    EXPECT_TRUE(Versions().contains("V=5 N=3|")) << Versions().toStdString();
    const QString rows = Isql("select 'R=' || ID || ',' || NAME || ',' || N2 from UP4;");
    EXPECT_TRUE(rows.contains("R=1,四,7")) << rows.toStdString();
    const QString descriptions = Isql("select 'D=' || DESCRIPT from PP_VER where VER > 3 order by VER;");
    EXPECT_TRUE(descriptions.contains("D=升级到4 时间:2026-03-01 10:20:30")) << descriptions.toStdString();
    EXPECT_TRUE(descriptions.contains("D=升级到5 时间:2026-03-01 10:20:30")) << descriptions.toStdString();

    // The database is now at 5, so no file is newer and nothing is recorded.
    Upgrade();
    EXPECT_TRUE(Versions().contains("V=5 N=3|")) << "a second run records nothing: " << Versions().toStdString();
    EXPECT_EQ(Sink.Requests.back().Text, "完毕升级！");
}

// The first failing statement ends the run: its file is not recorded and the next file does not run.
TEST_F(UlmoUpgrade, FailingStatementStopsTheRun)
{
    // The second statement fails, and the log counts statements from 1.
    const QString failing = AddFile("a.ZQUlmo", 4, 1, "QELV_DATA3",
                                    "create table A4 (ID INTEGER);\ninsert into NO_SUCH values (1);\n"
                                    "create table B4 (ID INTEGER);");
    // Has a later sequence, so it must not run after the failure.
    AddFile("b.ZQUlmo", 5, 2, "QELV_DATA3", "create table A5 (ID INTEGER);");

    const QString log = Upgrade().join('\n');
    EXPECT_TRUE(log.contains("错误:" + failing + " 第2条语句: insert into NO_SUCH values (1);\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("NO_SUCH")) << "the database's message follows";
    EXPECT_TRUE(log.endsWith("完毕升级:2026-03-01 10:20:30"));
    ASSERT_FALSE(Sink.Requests.empty());
    EXPECT_EQ(Sink.Requests.back().Caption, "错误");
    EXPECT_EQ(Sink.Requests.back().Flags, unsigned(MB_ICONERROR));
    EXPECT_TRUE(Sink.Requests.back().Text.contains(failing));
    EXPECT_FALSE(Sink.BoxTexts().contains("完毕升级！"));

    // No PP_VER row is added for the failing file, and A5 does not exist.
    EXPECT_TRUE(Versions().contains("V=3 N=1|")) << Versions().toStdString();
    EXPECT_TRUE(Tables().contains("T=A4|")) << "statements before the failure stay: " << Tables().toStdString();
}

// Names that are not plain file names in db/ are refused before anything touches a database; a
// missing database fails the run with the engine's message.
TEST_F(UlmoUpgrade, DatabaseNamesStayInsideDb)
{
    // An existing file is matched regardless of case and returned with its name as on disk, while
    // a missing one gets ".fdb" appended. Anything with a path separator, drive prefix, dot name
    // or empty name is refused.
    static const struct {
        const char *name;
        bool accepted;
        const char *file;
    } names[] = {
        {"QELV_DATA3", true, "QELV_DATA3.FDB"},
        {"qelv_data3", true, "QELV_DATA3.FDB"},
        {"MISSING", true, "MISSING.fdb"},
        {"../QELV_DATA3", false, ""},
        {"/tmp/x", false, ""},
        {"..", false, ""},
        {".", false, ""},
        {"", false, ""},
        {"db\\QELV_DATA3", false, ""},
        {"C:QELV_DATA3", false, ""},
    };
    for (const auto &n : names) {
        QString path;
        EXPECT_EQ(UpgradeDatabasePath(QString::fromUtf8(n.name), path), n.accepted) << n.name;
        if (n.accepted) {
            EXPECT_EQ(path, Folder.File(QStringLiteral("db/") + n.file)) << n.name;
        }
    }

    // In each round the bad-named file has sequence 1 and stops the run, so the valid second file
    // never runs.
    for (const char *name : {"../QELV_DATA3", "/tmp/x", "MISSING"}) {
        // Empties Ulmo/ so that only this round's two files are loaded.
        QDir(Folder.File("Ulmo")).removeRecursively();
        QDir().mkpath(Folder.File("Ulmo"));
        const QString file = AddFile("x.ZQUlmo", 4, 1, QString::fromUtf8(name), "create table A4 (ID INTEGER);");
        AddFile("y.ZQUlmo", 5, 2, "QELV_DATA3", "create table A5 (ID INTEGER);");
        const QString log = Upgrade().join('\n');
        // A missing database is logged without the invalid-name text, followed by the engine's
        // message.
        EXPECT_TRUE(log.contains("错误:" + QString(QString::fromUtf8(name) == "MISSING" ? "" : "数据库名称无效 ") + file))
            << log.toStdString();
        EXPECT_EQ(Sink.Requests.back().Caption, "错误") << name;
        EXPECT_TRUE(Versions().contains("V=3 N=1|")) << name;
        // Neither A4 nor A5 may exist after any round.
        EXPECT_TRUE(Tables().contains("T=|")) << name << Tables().toStdString();
    }
    // The absolute name must not have created a database outside the program folder.
    EXPECT_FALSE(QFile::exists("/tmp/x.fdb"));
}

// The group script runs on every database of SYS_DBGROUP at every command; a failing group
// statement is logged, the others still run, and the run fails.
TEST_F(UlmoUpgrade, GroupScriptRunsOnEveryGroupDatabase)
{
    // One group name is in lowercase, and the log later shows it exactly as stored.
    Isql("insert into SYS_DBGROUP values ('QELV_AREA'); insert into SYS_DBGROUP values ('qelv_data3'); commit;");
    AddFile("g.ZQUlmo", 4, 1, "QELV_DATA3", "create table M4 (ID INTEGER);", 2,
            "create table G1 (ID INTEGER);\r\ninsert into G1 values (1);");

    // The group script runs on both group databases, and the main script creates M4 in QELV_DATA3
    // only.
    Upgrade();
    EXPECT_EQ(Sink.Requests.back().Text, "完毕升级！");
    for (const char *database : {"QELV_AREA.FDB", "QELV_DATA3.FDB"})
        EXPECT_TRUE(Isql("select 'C=' || count(*) from G1;", database).contains("C=1")) << database;
    EXPECT_TRUE(Tables().contains("T=G1,M4|")) << Tables().toStdString();

    // On this second run the file is already recorded, so only its group script runs again. Its
    // create fails on both databases, its insert still runs, and the invalid name adds an error
    // line.
    Isql("insert into SYS_DBGROUP values ('../QELV_AREA'); commit;");
    const QString log = Upgrade().join('\n');
    EXPECT_EQ(Sink.Requests.back().Caption, "错误");
    EXPECT_TRUE(log.contains("[QELV_AREA] 第1条语句: create table G1 (ID INTEGER);")) << log.toStdString();
    EXPECT_TRUE(log.contains("[qelv_data3] 第1条语句: create table G1 (ID INTEGER);")) << log.toStdString();
    EXPECT_TRUE(log.contains("错误:数据库名称无效 ")) << log.toStdString();
    for (const char *database : {"QELV_AREA.FDB", "QELV_DATA3.FDB"})
        EXPECT_TRUE(Isql("select 'C=' || count(*) from G1;", database).contains("C=2")) << database;
    // The group failure records nothing, so the file keeps its single PP_VER row from the first
    // run.
    EXPECT_TRUE(Versions().contains("V=4 N=2|")) << Versions().toStdString();
}

// Each file's version test, script and PP_VER row go to the database that the file names; an
// empty PP_VER counts as version 0.
TEST_F(UlmoUpgrade, EachFileGoesToItsOwnDatabase)
{
    ASSERT_TRUE(QFile::copy(Folder.File("db/QELV_DATA3.FDB"), Folder.File("db/SECOND.FDB")));
    // An empty PP_VER counts as version 0, so the version-1 file for SECOND is newer there.
    Isql("delete from PP_VER; commit;", "SECOND.FDB");
    AddFile("1.ZQUlmo", 4, 1, "QELV_DATA3", "create table A4 (ID INTEGER);");
    AddFile("2.ZQUlmo", 1, 2, "SECOND", "create table A5 (ID INTEGER);");

    Upgrade();
    EXPECT_EQ(Sink.Requests.back().Text, "完毕升级！");
    // QELV_DATA3 gains only the row for file 1, and the version-1 file is recorded in SECOND
    // alone.
    EXPECT_TRUE(Versions().contains("V=4 N=2|")) << Versions().toStdString();
    EXPECT_TRUE(Tables().contains("T=A4|")) << Tables().toStdString();
    const QString second = Isql("select 'V=' || max(VER) || ' N=' || count(*) || '|' from PP_VER;", "SECOND.FDB");
    EXPECT_TRUE(second.contains("V=1 N=1|")) << second.toStdString();
    EXPECT_TRUE(Tables("SECOND.FDB").contains("T=A5|")) << Tables("SECOND.FDB").toStdString();
}
