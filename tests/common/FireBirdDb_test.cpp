/*
 * Runs the Firebird access layer against copies of the built databases in a temporary program
 * folder. Each test's setup opens the main database, which fills the shared MainConnection,
 * MainTransaction and related globals, and takes a fresh query; teardown frees that query and
 * closes both databases. The tests cover value types, bound parameters, kept prepared statements,
 * the error text gathered in LastSqlError, generators, blobs and scripts. Others cover resolving
 * names against the program folder, attaching ahead, and the provider choice for local files, and
 * some read the file back with isql once the connection is closed.
 */
#include "AppGlobals.h"
#include "CodePage.h"
#include "FbClient.h"
#include "FireBirdDb.h"
#include "FirebirdLocalDb.h"
#include "IBDatabase.h"
#include "StringList.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Each test works on its own copies of the built databases (one process per file).
class FireBirdDb : public ::testing::Test {
protected:
    // The Windows-style relative name is resolved against the program folder, as the
    // working-folder test shows.
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(Folder.File("db/QELV_DATA3.FDB")));
        // LastSqlError gathers failures across calls, so it starts empty for each test.
        LastSqlError.clear();
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        Query = NewQuery();
    }
    void TearDown() override
    {
        FreeQuery(Query);
        CloseMainDatabase();
        CloseLocalDatabase();
    }
    QString MainFile() const { return Folder.File("db/QELV_DATA3.FDB"); }
    void MakeTable()
    {
        // One column for each type the round-trip test maps; ExecSqlCommit commits the DDL so
        // later statements see the table.
        ASSERT_TRUE(ExecSqlCommit("create table T (ID BIGINT, NAME VARCHAR(64), DT TIMESTAMP, N INTEGER, "
                                  "MEMO BLOB SUB_TYPE 1, BIN BLOB, D DATE, F DOUBLE PRECISION, C CHAR(4), "
                                  "M NUMERIC(18,2), B BOOLEAN, S SMALLINT, TM TIME)"))
            << LastSqlError.toStdString();
    }

    TTempProgramFolder Folder{true};
    TFireBirdQuery *Query = nullptr;
};

} // namespace

TEST_F(FireBirdDb, ValuesRoundTripWithTheirTypes)
{
    MakeTable();
    const QDateTime stamp(QDate(2016, 5, 1), QTime(13, 45, 12, 345));
    // The explicit length 10 keeps the leading zero byte, where the plain C-string constructor
    // would stop.
    const QByteArray bytes("\x00\x01\xff binary", 10);
    // Values bind by position in column order; INT64 max, a near-minimum INT32, 1900-01-01 and a
    // timestamp with milliseconds probe range and precision.
    const TSqlParams full{Q_INT64_C(9223372036854775807), "中文名字 'x'", stamp, -2147483647, "备注\r\n第二行",
                          bytes, QDate(1900, 1, 1), 1.25, "ab", 12345.67, true, 7, QTime(23, 59, 58)};
    ASSERT_TRUE(ExecSqlCommit("insert into T values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", full))
        << LastSqlError.toStdString();
    // The named parameter :ID binds the single value; every other column of this row stays null.
    ASSERT_TRUE(ExecSqlCommit("insert into T (ID) values (:ID)", {-1}));
    // Descending order puts the full row with the largest ID first and the -1 row second.
    ASSERT_TRUE(OpenSql(Query, "select * from T order by ID desc;", false)) << LastSqlError.toStdString();
    ASSERT_EQ(Query->RecordCount(), 2);

    static const struct {
        const char *Field;
        TFieldType Type;
        int Size;
    } types[] = {{"ID", ftLargeint, 0}, {"NAME", ftWideString, 64}, {"DT", ftDateTime, 0}, {"N", ftInteger, 0},
                 {"MEMO", ftMemo, 0},   {"BIN", ftBlob, 0},           {"D", ftDate, 0},      {"F", ftFloat, 0},
                 {"C", ftWideString, 4}, {"M", ftBCD, 0},             {"B", ftBoolean, 0},   {"S", ftSmallint, 0},
                 {"TM", ftTime, 0}};
    for (const auto &t : types) {
        EXPECT_EQ(Query->FieldByName(t.Field)->DataType(), t.Type) << t.Field;
        EXPECT_EQ(Query->FieldByName(t.Field)->Size(), t.Size) << t.Field;
    }
    Query->First();
    EXPECT_EQ(Query->FieldByName("ID")->AsLargeInt(), Q_INT64_C(9223372036854775807));
    EXPECT_EQ(Query->FieldByName("NAME")->AsString(), "中文名字 'x'");
    EXPECT_EQ(Query->FieldByName("DT")->AsDateTime(), stamp);
    EXPECT_EQ(Query->FieldByName("N")->AsInteger(), -2147483647);
    EXPECT_EQ(Query->FieldByName("MEMO")->AsString(), "备注\r\n第二行");
    EXPECT_EQ(Query->FieldByName("BIN")->AsBytes(), bytes);
    EXPECT_EQ(Query->FieldByName("D")->AsDateTime().date(), QDate(1900, 1, 1));
    EXPECT_EQ(Query->FieldByName("F")->AsFloat(), 1.25);
    EXPECT_EQ(Query->FieldByName("C")->AsString(), "ab") << "CHAR padding is not data";
    // 12345.67 has no exact binary form, so the NUMERIC value is compared within a few ULPs.
    EXPECT_DOUBLE_EQ(Query->FieldByName("M")->AsFloat(), 12345.67);
    EXPECT_TRUE(Query->FieldByName("B")->AsBoolean());
    EXPECT_EQ(Query->FieldByName("S")->AsInteger(), 7);
    // A TIME value reads back as text with seconds.
    EXPECT_EQ(Query->FieldByName("TM")->AsString(), "23:59:58");
    Query->Next();
    EXPECT_EQ(Query->FieldByName("ID")->AsLargeInt(), -1);
    for (const char *name : {"NAME", "DT", "N", "MEMO", "BIN", "D", "F", "C", "M", "B"})
        EXPECT_TRUE(Query->FieldByName(name)->IsNull()) << name;

    // Edits of a query change its buffer only.
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("改");
    Query->Post();
    EXPECT_EQ(Query->FieldByName("NAME")->AsString(), "改");
    // Reopening reads the stored row, still null, so Post sent nothing to the database.
    ASSERT_TRUE(OpenSql(Query, "select NAME from T where ID = -1", false));
    EXPECT_TRUE(Query->FieldByName("NAME")->IsNull());
}

// Outside text goes in as a bound value: quotes, ";" and "--" are stored as typed.
TEST_F(FireBirdDb, ParametersHoldAnyText)
{
    MakeTable();
    // Mixes quotes, a statement separator, a line comment and the start of a block comment.
    const QString nasty = "O'Brien\"; drop table T; -- '' /* x";
    ASSERT_TRUE(ExecSqlCommit("insert into T (ID, NAME) values (1, :NAME)", {nasty})) << LastSqlError.toStdString();
    Query->SetSQLText("select NAME from T where NAME = :NAME and ID = :ID");
    // The lookup matches "name" to :NAME regardless of case.
    Query->ParamByName("name")->SetAsString(nasty);
    Query->ParamByName("ID")->SetAsLargeInt(1);
    // OpenSql given the query's own text keeps the values already set on its parameters.
    ASSERT_TRUE(OpenSql(Query, Query->SQLText(), false)) << LastSqlError.toStdString();
    ASSERT_EQ(Query->RecordCount(), 1) << "values set before OpenSql stay with their names";
    EXPECT_EQ(Query->FieldByName("NAME")->AsString(), nasty);
    // An unknown parameter name throws instead of returning null.
    EXPECT_THROW(Query->ParamByName("missing"), EDatabaseError);
}

TEST_F(FireBirdDb, OpenQueryStaysReadableAfterCommit)
{
    MakeTable();
    for (int i = 1; i <= 50; ++i)
        ASSERT_TRUE(ExecSql(Query, "insert into T (ID, NAME) values (?, ?)", false, {i, QString("名%1").arg(i)}));
    MainTransaction->Commit();
    // true commits right after opening: the transaction ends, yet the fetched rows stay readable.
    ASSERT_TRUE(OpenSql(Query, "select ID, NAME from T order by ID", true)) << "open with commit";
    EXPECT_FALSE(MainTransaction->InTransaction());
    ASSERT_TRUE(ExecSqlCommit("delete from T"));
    // ExecSqlCommit has already ended the transaction, so another Commit throws.
    EXPECT_THROW(MainTransaction->Commit(), EDatabaseError);
    int count = 0;
    qint64 sum = 0;
    for (Query->First(); !Query->Eof(); Query->Next()) {
        ++count;
        sum += Query->FieldByName("ID")->AsLargeInt();
    }
    EXPECT_EQ(count, 50);
    // 50·51/2 = 1275: all 50 fetched rows remain although the table is now empty.
    EXPECT_EQ(sum, 50 * 51 / 2);
    // Record numbers start at 1: record 7 holds ID 7 and its name.
    Query->SetRecNo(7);
    EXPECT_EQ(Query->FieldByName("NAME")->AsString(), "名7");
}

TEST_F(FireBirdDb, KeptStatementRunsAgainUntilTheConnectionChanges)
{
    MakeTable();
    ASSERT_TRUE(ExecSqlCommit("insert into T (ID, NAME) values (1, 'one')"));
    ASSERT_TRUE(ExecSqlCommit("insert into T (ID, NAME) values (2, 'two')"));
    TFireBirdQuery *kept = NewQuery();
    // KeepPrepared keeps the prepared statement between runs of the query.
    kept->KeepPrepared = true;
    const QString sql = "select NAME from T where ID = :ID";
    // Run again with other values, after a statement of another text, after a failed run.
    const struct {
        const char *Sql;
        int Id;
        bool Opens;
        const char *Name;
    } Runs[] = {{"", 1, true, "one"},      {"", 2, true, "two"},   {"select NAME from T where ID = :ID + 1", 1, true, "two"},
                {"", 1, true, "one"},      {"select X from T where ID = :ID", 1, false, ""}, {"", 2, true, "two"}};
    for (const auto &run : Runs) {
        const QString text = *run.Sql ? QString(run.Sql) : sql;
        EXPECT_EQ(OpenSql(kept, text, false, {run.Id}), run.Opens) << run.Sql << run.Id;
        if (run.Opens) {
            EXPECT_EQ(kept->FieldByName("NAME")->AsString(), run.Name) << run.Sql << run.Id;
        }
    }
    // A new connection prepares the statement afresh: the one kept belongs to the old.
    kept->Close();
    CloseMainDatabase();
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    // The reopen made new MainConnection and MainTransaction objects; the kept query is pointed at
    // them before its next run.
    kept->Database = MainConnection;
    kept->Transaction = MainTransaction;
    // The changed name shows that the run reads current data through the new connection.
    ASSERT_TRUE(ExecSqlCommit("update T set NAME = 'new' where ID = 2"));
    ASSERT_TRUE(OpenSql(kept, sql, false, {2})) << LastSqlError.toStdString();
    EXPECT_EQ(kept->FieldByName("NAME")->AsString(), "new");
    FreeQuery(kept);
    // Query was made on the connection closed above, so it is replaced before teardown frees it.
    FreeQuery(Query);
    Query = NewQuery();
}

// The kept query of a text serves every run of it, past many other texts, until the database closes.
TEST_F(FireBirdDb, KeptStatementQueriesServeTheirTextUntilTheDatabaseCloses)
{
    MakeTable();
    const QString insert = "insert into T (ID, NAME) values (?, ?)";
    const QString select = "select NAME from T where ID = ?";
    // One query per SQL text: the same text returns the same object, another text a different one.
    TFireBirdQuery *kept = KeptStatementQuery(insert);
    EXPECT_EQ(KeptStatementQuery(insert), kept);
    EXPECT_NE(KeptStatementQuery(select), kept);
    // true commits each insert.
    for (int id = 1; id <= 3; ++id)
        ASSERT_TRUE(ExecSql(KeptStatementQuery(insert), insert, true, {id, QString("名%1").arg(id)}))
            << LastSqlError.toStdString();
    // 150 distinct texts each get their own kept query; binding 2 - i to "ID = ? + i" always
    // selects ID 2, e.g. i = 5 binds -3.
    for (int i = 0; i < 150; ++i) {
        const QString text = QString("select NAME from T where ID = ? + %1").arg(i);
        TFireBirdQuery *query = KeptStatementQuery(text);
        ASSERT_TRUE(OpenSql(query, text, false, {2 - i})) << i << LastSqlError.toStdString();
        EXPECT_EQ(query->FieldByName("NAME")->AsString(), "名2") << i;
    }
    // 300 characters overflow VARCHAR(64), so the run fails; the next run of the same kept query
    // still succeeds and commits.
    ASSERT_FALSE(ExecSql(KeptStatementQuery(insert), insert, false, {4, QString(300, 'x')}));
    ASSERT_TRUE(ExecSql(KeptStatementQuery(insert), insert, true, {4, "名4"})) << LastSqlError.toStdString();
    FreeQuery(Query);
    CloseMainDatabase();
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    Query = NewQuery();
    // After the reopen the select text gets a query that works on the new connection and sees the
    // committed row 4.
    TFireBirdQuery *query = KeptStatementQuery(select);
    ASSERT_TRUE(OpenSql(query, select, false, {4})) << LastSqlError.toStdString();
    EXPECT_EQ(query->FieldByName("NAME")->AsString(), "名4");
}

TEST_F(FireBirdDb, FailuresAddToLastSqlError)
{
    // A null query fails with false rather than throwing.
    EXPECT_FALSE(OpenSql(nullptr, "select 1 from RDB$DATABASE", false));
    EXPECT_FALSE(OpenSql(Query, "select * from NO_SUCH_TABLE", false));
    // Each failure text starts with a fixed CRLF-framed header, followed by the server message
    // that names the table.
    ASSERT_TRUE(LastSqlError.startsWith("\r\nCtrl+C 拷贝此信息\r\n")) << LastSqlError.toStdString();
    EXPECT_TRUE(LastSqlError.contains("NO_SUCH_TABLE"));
    const QString first = LastSqlError;
    EXPECT_FALSE(ExecSql(Query, "update NO_OTHER set A = 1", false));
    EXPECT_TRUE(LastSqlError.startsWith(first + "\r\n")) << "the second failure is appended";
    EXPECT_TRUE(LastSqlError.contains("NO_OTHER"));

    // ExecSql with commit commits also after a failed statement.
    MakeTable();
    // false leaves the insert pending in an open transaction.
    ASSERT_TRUE(ExecSql(Query, "insert into T (ID) values (5)", false));
    EXPECT_TRUE(MainTransaction->InTransaction());
    // With commit true, the failing statement still commits the pending insert of ID 5.
    EXPECT_FALSE(ExecSql(Query, "insert into NO_SUCH_TABLE values (1)", true));
    EXPECT_FALSE(MainTransaction->InTransaction());
    // Starting and rolling back changes nothing, so a count of 1 proves row 5 was committed.
    MainTransaction->StartTransaction();
    MainTransaction->Rollback();
    ASSERT_TRUE(OpenSql(Query, "select count(*) as N from T", false));
    EXPECT_EQ(Query->FieldByName("N")->AsInteger(), 1);
}

TEST_F(FireBirdDb, GeneratorsAndSequences)
{
    const qint64 First = NextGeneratorValue("GEN_PP_CONFIG_ID");
    EXPECT_GT(First, 0);
    // Each call raises the generator by one.
    EXPECT_EQ(NextGeneratorValue("GEN_PP_CONFIG_ID"), First + 1);
    // Both an unknown generator and a name that is not an identifier give -1.
    EXPECT_EQ(NextGeneratorValue("GEN_NO_SUCH"), -1);
    EXPECT_EQ(NextGeneratorValue("GEN_PP_LOG, 1) from RDB$DATABASE; --"), -1) << "not an identifier";
    // The second argument is the step: two calls with 5 on index 0 give 5, then 10.
    EXPECT_EQ(GetAppSequenceValue(0, 5), 5);
    EXPECT_EQ(GetAppSequenceValue(0, 5), 10);
    // Index 9 uses the generator whose name ends in 10, as the message says; stepping by 1 gives
    // 1.
    EXPECT_EQ(GetAppSequenceValue(9, 1), 1) << "GEN_PP_APP_ID_10";
    // Index 10 has no generator and throws, yet the transaction is still committed.
    EXPECT_THROW(GetAppSequenceValue(10, 1), EDatabaseError);
    EXPECT_FALSE(MainTransaction->InTransaction()) << "committed also after the failure";
}

TEST_F(FireBirdDb, BlobsThroughExecSqlWithBlob)
{
    MakeTable();
    const QString text = "模板内容 with \"quotes\" and ' ; --";
    // :DATA appears twice, and ExecSqlWithBlob fills both with the text.
    Query->SetSQLText("insert into T (ID, BIN, MEMO) values (:ID, :DATA, :DATA)");
    Query->ParamByName("ID")->SetAsInteger(3);
    EXPECT_TRUE(ExecSqlWithBlob(Query, Query->SQLText(), text, true, "DATA"));
    EXPECT_FALSE(MainTransaction->InTransaction());
    ASSERT_TRUE(OpenSql(Query, "select BIN from T where ID = 3", false));
    // A binary blob holds the text in the program code page, and AsString decodes it back.
    EXPECT_EQ(Query->FieldByName("BIN")->AsBytes(), ToCodePage(text));
    EXPECT_EQ(Query->FieldByName("BIN")->AsString(), text);
    ASSERT_TRUE(OpenSql(Query, "select MEMO from T where ID = 3", false));
    EXPECT_EQ(Query->FieldByName("MEMO")->AsString(), text) << "a text blob takes the text";
    // An unknown table throws, while a null query returns false.
    EXPECT_THROW(ExecSqlWithBlob(Query, "insert into NO_SUCH (X) values (:DATA)", text, true, "DATA"), EDatabaseError);
    EXPECT_FALSE(ExecSqlWithBlob(nullptr, "x", text, true, "DATA"));
}

TEST_F(FireBirdDb, RefreshAndLocateAndLists)
{
    MakeTable();
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(ExecSqlCommit("insert into T (ID, NAME, N) values (?, ?, ?)", {i * 10, QString(" n%1 ").arg(i), i}));
    ASSERT_TRUE(OpenSql(Query, "select * from T order by ID", false));
    Query->SetRecNo(3);
    // ExecAndRefresh runs the update with its values, reopens the select and returns to the
    // remembered record: still record 3, now with N 3 + 100 = 103.
    ASSERT_TRUE(ExecAndRefresh(Query, "update T set N = N + 100 where ID = ?", "select * from T order by ID", {30}));
    EXPECT_EQ(Query->RecNo(), 3);
    EXPECT_EQ(Query->FieldByName("N")->AsInteger(), 103);
    // A failing update returns false.
    EXPECT_FALSE(ExecAndRefresh(Query, "update NO_SUCH set A = 1", "select * from T"));
    Query->Close();
    ASSERT_TRUE(OpenSql(Query, "select * from T order by ID", false));
    Query->Last();
    // The remembered fourth row is gone after the reopen: the bookmark fails and replaces the text.
    LastSqlError = "old";
    EXPECT_FALSE(ExecAndRefresh(Query, "delete from T where ID = 40", "select * from T order by ID"));
    EXPECT_FALSE(LastSqlError.startsWith("old"));

    // The field name is trimmed and matched regardless of case; ID 20 is the second row.
    ASSERT_TRUE(ReopenAndLocate(Query, " id ", 20));
    EXPECT_EQ(Query->FieldByName("ID")->AsInteger(), 20);
    // A value that no row holds leaves the query at Eof and still returns true.
    ASSERT_TRUE(ReopenAndLocate(Query, "ID", 999));
    EXPECT_TRUE(Query->Eof());

    TStringList list;
    list.Add("stale");
    // The list is cleared first ("stale" goes); NAME gives each item trimmed (" n1 " becomes "n1")
    // and N its object; row 40 was deleted, so 3 remain.
    FillListFromSql("select NAME, N from T order by ID", "NAME", "N", &list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], "n1");
    // Row 3's object is its N, 103 after the earlier update.
    EXPECT_EQ(qintptr(list.Objects(2)), 103);
    // A failing query still leaves the list cleared.
    FillListFromSql("select * from NO_SUCH", "NAME", "N", &list);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(FireBirdDb, ScriptRunnerAndDatabaseInfo)
{
    // SET TERM switches the terminator to ^ for the procedure body and back; the ';' inside the
    // quoted 'a;b' does not split its statement.
    MainSqlScript->SetScriptText("create table S (A varchar(10));\n"
                                 "insert into S values ('a;b');\n"
                                 "SET TERM ^ ;\n"
                                 "create procedure P returns (R integer) as begin R = 41 + 1; suspend; end^\n"
                                 "SET TERM ; ^\n"
                                 "commit;");
    MainSqlScript->ExecuteScript();
    ASSERT_TRUE(OpenSql(Query, "select A from S", false));
    EXPECT_EQ(Query->FieldByName("A")->AsString(), "a;b");
    ASSERT_TRUE(OpenSql(Query, "select R from P", false)) << LastSqlError.toStdString();
    EXPECT_EQ(Query->FieldByName("R")->AsInteger(), 42);
    MainSqlScript->SetScriptText("insert into NO_SUCH values (1);");
    // A failing script statement throws.
    EXPECT_THROW(MainSqlScript->ExecuteScript(), EDatabaseError);

    // Page size and on-disk structure version of the built file.
    EXPECT_EQ(MainDatabaseInfo->PageSize(), 16384);
    EXPECT_EQ(MainDatabaseInfo->ODSMajorVersion(), 12);
    EXPECT_TRUE(MainDatabaseInfo->DBFileName().endsWith("QELV_DATA3.FDB")) << MainDatabaseInfo->DBFileName().toStdString();
    EXPECT_FALSE(MainDatabaseInfo->Version().isEmpty());
    EXPECT_GT(MainDatabaseInfo->CurrentMemory(), 0);
}

// The database names resolve against the program folder whatever the working folder is.
TEST_F(FireBirdDb, OpensFromAnotherWorkingFolder)
{
    // Closing first makes the open below create a new connection from the other working folder.
    CloseMainDatabase();
    QTemporaryDir elsewhere;
    const QString saved = QDir::currentPath();
    // Changes the process working folder; it is restored right after the two opens.
    QDir::setCurrent(elsewhere.path());
    EXPECT_NO_THROW(OpenMainDatabase("db\\QELV_DATA3.FDB"));
    EXPECT_NO_THROW(OpenLocalDatabase("db\\QELV_AREA.FDB"));
    QDir::setCurrent(saved);
    ASSERT_NE(MainConnection, nullptr);
    EXPECT_TRUE(MainConnection->Connected());
    ASSERT_NE(LocalConnection, nullptr);
    EXPECT_TRUE(LocalConnection->Connected());
    // The open also fills SharedQueries 1..15, and DictDetailQuery is entry 10.
    for (int i = 1; i <= 15; ++i)
        EXPECT_NE(SharedQueries[i], nullptr);
    EXPECT_EQ(DictDetailQuery, SharedQueries[10]);
    // Query was made on the closed connection, so a new one is taken.
    FreeQuery(Query);
    Query = NewQuery();

    TFireBirdLocalDbQuery *local = NewLocalQuery();
    EXPECT_TRUE(LocalOpenSql(local, "select 1 as ONE from RDB$DATABASE"));
    EXPECT_FALSE(LocalOpenSql(local, "select * from NO_TOWN"));
    EXPECT_TRUE(LocalLastSqlError.startsWith("\r\nCtrl+C 拷贝此信息\r\n"));
    FreeLocalQuery(local);
    // FreeLocalQuery also nulls the caller's pointer.
    EXPECT_EQ(local, nullptr);

    // Firebird reads the date text the layer writes.
    ASSERT_TRUE(OpenSql(Query, "select cast(? as date) as D from RDB$DATABASE", false,
                        {DateToSqlText(true, QDate(2016, 5, 1))}));
    EXPECT_EQ(Query->FieldByName("D")->AsDateTime().date(), QDate(2016, 5, 1));
    FreeQuery(Query);

    // An absolute path that exists is taken as it is.
    CloseMainDatabase();
    // Query was freed above; clearing it keeps teardown from acting on the freed query.
    Query = nullptr;
    const QString moved = elsewhere.filePath("moved.fdb");
    // The file is moved out of the program folder, opened by its absolute path, then moved back.
    ASSERT_TRUE(QFile::rename(MainFile(), moved));
    EXPECT_NO_THROW(OpenMainDatabase(moved));
    EXPECT_EQ(MainConnection->DatabaseName, moved);
    CloseMainDatabase();
    ASSERT_TRUE(QFile::rename(moved, MainFile()));

    CloseLocalDatabase();
    QFile::remove(Folder.File("db/QELV_AREA.FDB"));
    EXPECT_NO_THROW(OpenLocalDatabase("db\\QELV_AREA.FDB"));
    EXPECT_EQ(LocalConnection, nullptr) << "a missing area database opens nothing";
    CloseMainDatabase();
    QFile::remove(MainFile());
    // A missing main database throws and leaves MainConnection null.
    EXPECT_THROW(OpenMainDatabase("db\\QELV_DATA3.FDB"), EDatabaseError);
    EXPECT_EQ(MainConnection, nullptr);
}

// Rows written through the layer are in the file for Firebird's own isql after the connection closed.
TEST_F(FireBirdDb, IsqlSeesLogAndCommittedRows)
{
    // The isql check below expects this row to show app id 29 and operator admin.
    WriteAppLog(AppId, 4, CurrentOperatorName, "测试");
    // 600 copies of one CJK character, with a quote in the operator name.
    WriteAppLog(AppId, 5, "o'neil", QString(600, QChar(0x957F)));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_CONFIG (ID, CONFIGID, CONFIG_CVALUE, CONFIG_IVALUE) "
                              "values (Gen_ID(GEN_PP_CONFIG_ID, 1), 34, ?, 0)",
                              {"收货地址"}));
    FreeQuery(Query);
    CloseMainDatabase();
    // isql runs once the connection is closed, so it sees only what reached the file.
    const QString out = RunIsql(MainFile(), "select APPID, OPNAME, IGROUP, MSG from PP_LOG where IGROUP = 4;\n"
                                            "select char_length(MSG) as L, OPNAME from PP_LOG where IGROUP = 5;\n"
                                            "select CONFIG_CVALUE from PP_CONFIG where CONFIGID = 34;\n"
                                            "select max(VER) from PP_VER;\n");
    EXPECT_TRUE(out.contains(QRegularExpression("29\\s+admin\\s+4\\s+测试"))) << out.toStdString();
    // The stored message counts 515 characters although 600 were given.
    EXPECT_TRUE(out.contains(QRegularExpression("515\\s+o'neil"))) << out.toStdString();
    EXPECT_TRUE(out.contains("收货地址")) << out.toStdString();
    // The built file's highest PP_VER version is 3.
    EXPECT_TRUE(out.contains(QRegularExpression("MAX\\s+=+\\s+3\\s"))) << out.toStdString();

    // Both built files: page size, dialect and default character set as the build makes them.
    for (const QString &file : {MainFile(), Folder.File("db/QELV_AREA.FDB")}) {
        const QString info = RunIsql(file, "select mon$page_size, mon$sql_dialect from mon$database;\n"
                                           "select rdb$character_set_name from rdb$database;\n");
        // Page size 16384 and SQL dialect 3; UTF8 is the default character set.
        EXPECT_TRUE(info.contains(QRegularExpression("16384\\s+3\\s"))) << info.toStdString();
        EXPECT_TRUE(info.contains("UTF8")) << info.toStdString();
    }
}

// An attachment made ahead goes to the open of the same file with the same parameters and to no
// other; what nobody took is detached by DropAheadAttachments; a failed one leaves the open its error.
TEST_F(FireBirdDb, AttachAheadIsTakenOnlyByTheSameOpen)
{
    FreeQuery(Query);
    CloseMainDatabase();
    // Counts user attachments; opening with commit true ends the counting transaction each time.
    const auto userAttachments = [this] {
        EXPECT_TRUE(OpenSql(Query, "select count(*) as N from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0", true))
            << LastSqlError.toStdString();
        return Query->FieldByName("N")->AsInteger();
    };

    // Statements warmed on it, a failing one among them, leave no transaction behind.
    AttachAhead(MainFile(), MainConnectionParams(), {"select * from NO_SUCH_TABLE", "select Max(ver) as ver from PP_VER;"});
    // The open of the same file with the same parameters takes the ahead attachment, so one user
    // attachment exists.
    ASSERT_NO_THROW(OpenMainDatabase("db\\QELV_DATA3.FDB"));
    Query = NewQuery();
    EXPECT_EQ(userAttachments(), 1) << "the open took the attachment made ahead";
    ASSERT_TRUE(OpenSql(Query, "select count(*) as N from MON$TRANSACTIONS where MON$ATTACHMENT_ID = current_connection", true));
    EXPECT_EQ(Query->FieldByName("N")->AsInteger(), 1) << "only the transaction of this count";
    ASSERT_TRUE(ExecSqlCommit("update PP_CONFIG set CONFIG_IVALUE = 7 where CONFIGID = 1"))
        << LastSqlError.toStdString();

    // lc_ctype=NONE differs from the main parameters, so no open takes this attachment and it
    // stays waiting.
    AttachAhead(MainFile(), {QStringLiteral("lc_ctype=NONE"), QStringLiteral("user_name=SYSDBA")});
    AttachAhead(Folder.File("db/QELV_AREA.FDB"), AreaConnectionParams());
    TFireBirdConnect other;
    other.DatabaseName = MainFile();
    other.Params = MainConnectionParams();
    // The ahead attachment with the same parameters was already taken, so this open makes its own:
    // 1 + other + the waiting one = 3.
    ASSERT_NO_THROW(other.Open());
    // The attachments made ahead come in their own time.
    QElapsedTimer waited;
    waited.start();
    // Ahead attachments are made in the background, so the count is polled every 20 ms for up to
    // 20 s.
    while (userAttachments() < 3 && waited.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_EQ(userAttachments(), 3) << "other parameters leave the attachment made ahead alone (the area file is another database)";
    other.Close();
    // Detaches the unclaimed attachment; other was closed, leaving only the main connection.
    DropAheadAttachments();
    EXPECT_EQ(userAttachments(), 1);

    const QString missing = Folder.File("db/NO_SUCH.FDB");
    // An attach ahead to a missing file fails, and the matching open receives that failure as an
    // exception.
    AttachAhead(missing, MainConnectionParams());
    TFireBirdConnect failing;
    failing.DatabaseName = missing;
    failing.Params = MainConnectionParams();
    EXPECT_THROW(failing.Open(), EDatabaseError);
    EXPECT_FALSE(failing.Connected());
    DropAheadAttachments();   // nothing left: returns at once
}

// A file on this machine is attached without the network client, which never opens a local path
// but would first prepare a login (an SRP key) for the password; the embedded engine and the local
// server stay in their order. A server's name keeps the default providers.
TEST_F(FireBirdDb, LocalFilesSkipTheNetworkClient)
{
    // Each version names its own engine; a list naming only an engine the client lacks would
    // leave the local server alone to answer.
    static const struct {
        unsigned ClientVersion;
        const char *Engine;
    } engines[] = {
        {0x300, "Engine12"},
        {0x30a, "Engine12"},
        {0x400, "Engine13"},
        {0x500, "Engine13"},
        {0x205, ""},     // no provider interface yet: default list
        {0x600, ""},     // not known here: default list
    };
    for (const auto &row : engines)
        EXPECT_EQ(TIBDatabase::LocalEngineProvider(row.ClientVersion).toStdString(), row.Engine) << row.ClientVersion;

    const auto providers = [](const QByteArray &path) {
        // Builds the parameter block for a path and reads back its isc_dpb_config text, empty when
        // none was added.
        const QByteArray dpb = TIBDatabase::BuildDpb(path, MainConnectionParams(), false, 0, QString(), 3);
        TFbStatus st;
        Firebird::IXpbBuilder *reader = FbUtil()->getXpbBuilder(
            st.W(), Firebird::IXpbBuilder::DPB, reinterpret_cast<const unsigned char *>(dpb.constData()), unsigned(dpb.size()));
        QString found;
        if (reader->findFirst(st.W(), isc_dpb_config))
            found = QString::fromUtf8(reader->getString(st.W()));
        reader->dispose();
        return found;
    };
    const QByteArray engine = TIBDatabase::LocalEngineProvider(FbUtil()->getClientVersion());
    // This client must map to an engine, or the comparisons below would test nothing.
    ASSERT_FALSE(engine.isEmpty()) << "this machine's client is a version the list knows: " << FbUtil()->getClientVersion();
    EXPECT_EQ(providers(QFile::encodeName(MainFile())), QString::fromLatin1("Providers=" + engine + ",Loopback"));
    EXPECT_EQ(providers("localhost:/srv/db/QELV_DATA3.FDB"), "");
    EXPECT_EQ(providers("inet://localhost//srv/db/QELV_DATA3.FDB"), "");

    // The engine named for this client is one it has: the file opens through it alone, no server asked.
    TFbStatus st;
    // A block built for a server name carries no config, so the Providers entry is inserted by
    // hand.
    const QByteArray serverDpb = TIBDatabase::BuildDpb("localhost:/x", MainConnectionParams(), false, 0, QString(), 3);
    Firebird::IXpbBuilder *dpb = FbUtil()->getXpbBuilder(
        st.W(), Firebird::IXpbBuilder::DPB, reinterpret_cast<const unsigned char *>(serverDpb.constData()), unsigned(serverDpb.size()));
    dpb->insertString(st.W(), isc_dpb_config, ("Providers=" + engine).constData());
    Firebird::IProvider *dispatcher = FbMaster()->getDispatcher();
    // The dispatcher picks providers from the config entry, so the attach goes through the named
    // engine alone.
    Firebird::IAttachment *attachment = dispatcher->attachDatabase(
        st.W(), QFile::encodeName(MainFile()).constData(), dpb->getBufferLength(st.W()), dpb->getBuffer(st.W()));
    dpb->dispose();
    dispatcher->release();
    QString failure;
    try {
        // Check throws EDatabaseError on a failed status; the message is kept so the expectation
        // prints it.
        st.Check();
        attachment->detach(st.W());
        st.Check();
    } catch (const EDatabaseError &error) {
        failure = error.Message();
    }
    EXPECT_EQ(failure, "") << "attached through " << engine.constData() << " alone";

    // The local file still opens, with the password the settings give.
    TFireBirdConnect local;
    local.DatabaseName = MainFile();
    local.Params = MainConnectionParams();
    // The layer's own open of the local file succeeds with the configured parameters.
    ASSERT_NO_THROW(local.Open());
    local.Close();
}
