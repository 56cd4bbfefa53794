/*
 * Tests how Firebird query results reach in-memory TWenkDataSet objects, using a real database
 * file in a temporary program folder. The fixture writes three PEOPLE rows through the separate
 * isql process and checks their count. It then opens the program's own connection to the same file
 * and clears LastSqlError. Each test either copies an open TFireBirdQuery straight into a dataset,
 * or installs the main-database provider so the MemData routines open and execute through it.
 * TearDown uninstalls the provider before closing the database, the same order used at the end of
 * ProviderOpensAndExecutes.
 */
#include "MainDbProvider.h"

#include "FireBirdDb.h"
#include "MemDataRoutines.h"
#include "ProgramClock.h"
#include "TestSupport.h"
#include "WenkProvider.h"
#include "WenkSqlDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Rows written by isql-fb before the program opens its copy of the main database.
class MainDbData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp stops here if the database file is absent, before isql is asked to write into it.
        ASSERT_TRUE(QFile::exists(MainFile()));
        const QString out = RunIsql(MainFile(),
            "create table PEOPLE (ID BIGINT, NAME VARCHAR(40), AMOUNT NUMERIC(18,2), DT TIMESTAMP, N INTEGER, "
            "MEMO BLOB SUB_TYPE 1, D DATE);\n"
            "insert into PEOPLE values (5000000001, '张三', 10.50, '2024-01-05 08:30:00', 3, '备注', '2024-01-05');\n"
            "insert into PEOPLE values (2, '李四', null, null, null, null, null);\n"
            "insert into PEOPLE values (-3, '王五', 55.25, '2024-02-10 00:00:00', 7, null, '2024-02-10');\n"
            "commit;\n"
            "select count(*) from PEOPLE;\n");
        // The pattern needs the COUNT heading, its underline of '=' signs, then 3 followed by
        // whitespace. A count of 30 therefore fails the match. On failure the whole isql output is
        // printed.
        ASSERT_TRUE(out.contains(QRegularExpression("COUNT\\s+=+\\s+3\\s"))) << out.toStdString();
        // Cleared so that any message streamed by a later failing OpenSql comes from this test
        // alone.
        LastSqlError.clear();
        // Opened with the relative backslash path, while MainFile builds the absolute path with a
        // forward slash for isql.
        OpenMainDatabase("db\\QELV_DATA3.FDB");
    }
    void TearDown() override
    {
        UninstallMainDbProvider();
        CloseMainDatabase();
    }
    QString MainFile() const { return Folder.File("db/QELV_DATA3.FDB"); }

    TTempProgramFolder Folder{true};
};

// Walks from the first row to Eof and writes "null" for NULL fields, so two rows holding 2 and
// NULL give "2,null". It moves the dataset's cursor and leaves it at Eof.
QString Column(TDataSet &data, const QString &name)
{
    QStringList values;
    for (data.First(); !data.Eof(); data.Next())
        values << (data.FieldByName(name)->IsNull() ? QString("null") : data.FieldByName(name)->AsString());
    return values.join(',');
}

} // namespace

TEST_F(MainDbData, CopyQueryIntoWenkDataSet)
{
    TFireBirdQuery *query = NewQuery();
    ASSERT_TRUE(OpenSql(query, "select * from PEOPLE order by NAME", false)) << LastSqlError.toStdString();
    // The query is placed on row 2 before the copy, so the check after it shows the copy returns
    // the source to its row.
    query->SetRecNo(2);
    TWenkDataSet data;
    int scrolls = 0;
    // Counting scrolls shows the copy fires none of the destination's AfterScroll events.
    data.AfterScroll = [&](TDataSet *) { ++scrolls; };
    // "SEL" is an extra ftInteger field that comes first, so every query field is shifted one
    // place to the right in the copy.
    CopyDataSetToMemData(query, &data, {"SEL"}, false, {ftInteger});
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(query->RecNo(), 2);
    // Source field i is compared with destination field i + 1 because of the leading SEL field.
    ASSERT_EQ(data.FieldCount(), query->FieldCount() + 1);
    for (int i = 0; i < query->FieldCount(); ++i) {
        const TField *from = query->Fields(i);
        const TField *to = data.Fields(i + 1);
        EXPECT_EQ(to->FieldName(), from->FieldName());
        EXPECT_EQ(to->DataType(), from->DataType()) << from->FieldName().toStdString();
        EXPECT_EQ(to->Size(), from->Size()) << from->FieldName().toStdString();
    }
    // 5000000001 is beyond the 32-bit range, so the ID column must arrive as ftLargeint.
    EXPECT_EQ(data.FieldByName("ID")->DataType(), ftLargeint);
    // Rows as they came (the query's order), values with their types, NULLs kept.
    data.First();
    QStringList ids;
    for (data.First(); !data.Eof(); data.Next())
        ids << data.FieldByName("ID")->AsString();
    query->First();
    QStringList sourceIds;
    for (query->First(); !query->Eof(); query->Next())
        sourceIds << query->FieldByName("ID")->AsString();
    // The copy keeps the query's row order and does not re-sort it.
    EXPECT_EQ(ids, sourceIds);
    // The key is passed as qint64 because it does not fit in int.
    ASSERT_TRUE(data.Locate("ID", qint64(5000000001)));
    EXPECT_EQ(data.FieldByName("NAME")->AsString(), QString("张三"));
    EXPECT_EQ(data.FieldByName("MEMO")->AsString(), QString("备注"));
    EXPECT_DOUBLE_EQ(data.FieldByName("AMOUNT")->AsFloat(), 10.5);
    EXPECT_EQ(data.FieldByName("DT")->AsDateTime(), QDateTime(QDate(2024, 1, 5), QTime(8, 30)));
    ASSERT_TRUE(data.Locate("ID", 2));
    for (const char *name : {"AMOUNT", "DT", "N", "MEMO", "D"})
        EXPECT_TRUE(data.FieldByName(name)->IsNull()) << name;
    // The added SEL field is never filled, so every copied row holds NULL there.
    EXPECT_TRUE(data.FieldByName("SEL")->IsNull());

    // The done-when case: "zs" leaves one row, the name column descending gives 张三, 王五, 李四.
    data.AddTextFilter("NAME", "zs", false, "=");
    // With the NAME filter on, RecordCount counts only matching rows, and the cursor sits on the
    // single match.
    data.SetFiltered(true);
    EXPECT_EQ(data.RecordCount(), 1);
    EXPECT_EQ(data.FieldByName("NAME")->AsString(), QString("张三"));
    // The filter is switched off before sorting, so all three rows take part in the descending
    // order.
    data.SetFiltered(false);
    TFieldInfoExt info;
    info.Descending = true;
    data.SetSortInfo("NAME", info);
    data.ApplySort();
    EXPECT_EQ(Column(data, "NAME"), QString("张三,王五,李四"));

    // A failing row: the query returns to its row and Dest keeps its AfterScroll.
    TWenkDataSet refused;
    refused.AfterScroll = [](TDataSet *) {};
    // The hook rejects the row with ID -3, so the copy fails partway through the source rows.
    refused.BeforePost = [](TDataSet *d) {
        if (d->FieldByName("ID")->AsLargeInt() == -3)
            throw EDatabaseError("refused");
    };
    query->SetRecNo(3);
    EXPECT_THROW(CopyDataSetToMemData(query, &refused), EDatabaseError);
    // The query was on row 3 when the copy failed and is back on row 3 after the exception.
    EXPECT_EQ(query->RecNo(), 3);
    // The handler survives the exception path as well as the successful copy checked earlier.
    EXPECT_TRUE(refused.AfterScroll);
    // Pairs with NewQuery. A failed ASSERT above returns before reaching it.
    FreeQuery(query);
}

TEST_F(MainDbData, ProviderOpensAndExecutes)
{
    // With the provider installed, MemDataOpenSql loads rows. Without one, the dataset stays
    // closed, as the MemDataRoutines tests show.
    InstallMainDbProvider();
    TWenkDataSet data;
    ASSERT_TRUE(MemDataOpenSql(&data, "select ID, NAME, AMOUNT, DT, N, D from PEOPLE order by ID"));
    ASSERT_TRUE(data.Active());
    // Ordered numerically by ID: -3, 2, then 5000000001.
    EXPECT_EQ(Column(data, "ID"), QString("-3,2,5000000001"));
    EXPECT_EQ(Column(data, "NAME"), QString("王五,李四,张三"));
    EXPECT_EQ(data.FieldByName("ID")->DataType(), ftLargeint);
    EXPECT_EQ(data.FieldByName("NAME")->DataType(), ftWideString);
    EXPECT_EQ(data.FieldByName("DT")->DataType(), ftDateTime);
    EXPECT_EQ(data.FieldByName("D")->DataType(), ftDate);
    ASSERT_TRUE(data.Locate("ID", -3));
    EXPECT_DOUBLE_EQ(data.FieldByName("AMOUNT")->AsFloat(), 55.25);
    EXPECT_EQ(data.FieldByName("D")->AsDateTime().date(), QDate(2024, 2, 10));
    EXPECT_EQ(data.FieldByName("N")->AsInteger(), 7);
    ASSERT_TRUE(data.Locate("ID", 2));
    EXPECT_TRUE(data.FieldByName("N")->IsNull());   // an absent integer stays unassigned

    // A statement, then the reload: back on the same row, the new row there.
    data.SetRecNo(2);
    // The cursor was put on row 2 before the statement. The new ID 9 sorts between 2 and
    // 5000000001, so it becomes the third row after the reload.
    ASSERT_TRUE(MemDataExecAndRefresh(&data, "insert into PEOPLE (ID, NAME, N) values (9, '赵六', 1)",
                                      "select ID, NAME, AMOUNT, DT, N, D from PEOPLE order by ID"));
    EXPECT_EQ(data.RecNo(), 2);
    EXPECT_EQ(Column(data, "NAME"), QString("王五,李四,赵六,张三"));

    // A failing query goes to the error log and leaves the rows as they were.
    data.Sql().SetText("select NOSUCH from PEOPLE");
    // The call still returns true with an unknown column. The four rows and the NAME field from
    // the previous load remain.
    EXPECT_TRUE(data.OpenThroughProvider());
    EXPECT_EQ(data.RecordCount(), 4);
    EXPECT_TRUE(data.HasField("NAME"));

    // After the program's connection is closed, the row is read back by the separate isql process.
    // This shows the insert was committed to the file.
    UninstallMainDbProvider();
    CloseMainDatabase();
    const QString out = RunIsql(MainFile(), "select ID, NAME from PEOPLE where ID = 9;\n");
    EXPECT_TRUE(out.contains(QRegularExpression("9\\s+赵六"))) << out.toStdString();
}

TEST_F(MainDbData, ContactListLoadsThroughTheProvider)
{
    // The shape of a supplier's contact list: a key, a name, a phone, and the list reloads after a save.
    ASSERT_TRUE(ExecSqlCommit("create table CONTACTS (ID BIGINT, SUPPLIERID BIGINT, CNAME VARCHAR(32), "
                              "PHONE VARCHAR(32))"));
    // The table is created and committed before the provider is installed, so the first open finds
    // it.
    InstallMainDbProvider();
    TWenkDataSet contacts;
    const QString select = "select ID, CNAME, PHONE from CONTACTS where SUPPLIERID = 1 order by ID";
    ASSERT_TRUE(MemDataOpenSql(&contacts, select));
    EXPECT_TRUE(contacts.Active());
    // A query with no rows still activates the dataset and builds the fields named in the select.
    EXPECT_EQ(contacts.RecordCount(), 0);
    EXPECT_EQ(contacts.FieldNames(), QStringList({"ID", "CNAME", "PHONE"}));
    // Statements go through the same dataset. Their effect appears only after the reopen below.
    ASSERT_TRUE(MemDataExecSql(&contacts, "insert into CONTACTS values (1, 1, '陈小姐', '010-1234')"));
    ASSERT_TRUE(MemDataExecSql(&contacts, "insert into CONTACTS values (2, 1, '周先生', null)"));
    ASSERT_TRUE(MemDataOpenSql(&contacts, select));
    EXPECT_EQ(Column(contacts, "CNAME"), QString("陈小姐,周先生"));
    // The test expects an empty second entry rather than "null", so the NULL phone does not read
    // as IsNull on this path.
    EXPECT_EQ(Column(contacts, "PHONE"), QString("010-1234,"));
    // Moves to the row whose ID is 2, which is the second row under the order by ID.
    MemDataLocateInt(&contacts, "ID", 2);
    EXPECT_EQ(contacts.RecNo(), 2);
}

TEST_F(MainDbData, SmallIntegersArriveWhole)
{
    // 16-bit columns (extract(year ...) is a SMALLINT) carry the same values as a plain query.
    InstallMainDbProvider();
    // M = -1 checks the sign survives, and H = 300 needs more than one byte. Both are compared
    // with a plain query of the same text.
    const QString sql = "select extract(year from DT) as Y, cast(-1 as smallint) as M, cast(300 as smallint) as H "
                        "from PEOPLE where ID = -3";
    TWenkDataSet data;
    ASSERT_TRUE(MemDataOpenSql(&data, sql));
    TFireBirdQuery *plain = NewQuery();
    ASSERT_TRUE(OpenSql(plain, sql, true));
    for (const char *name : {"Y", "M", "H"})
        EXPECT_EQ(data.FieldByName(name)->AsInteger(), plain->FieldByName(name)->AsInteger()) << name;
    EXPECT_EQ(data.FieldByName("Y")->AsInteger(), 2024);
    EXPECT_EQ(data.FieldByName("M")->AsInteger(), -1);
    FreeQuery(plain);
}

TEST_F(MainDbData, OneLoadFiresAfterOpenOnceAndAReopenFromItEnds)
{
    InstallMainDbProvider();
    TWenkDataSet data;
    std::vector<int> counts;
    // Records the row count each time AfterOpen fires.
    data.AfterOpen = [&](TDataSet *self) { counts.push_back(self->RecordCount()); };
    ASSERT_TRUE(MemDataOpenSql(&data, "select ID, NAME from PEOPLE where ID > 0"));
    // One load gives one AfterOpen call, with the two rows whose ID is above zero.
    EXPECT_EQ(counts, std::vector<int>({2}));

    // A handler that opens the dataset again: only the second answer's rows remain, and the outer
    // wait ends with its own answer instead of the timeout.
    counts.clear();
    // The flag limits the reopen to the first call; without it, each AfterOpen would open again
    // without end.
    bool reopened = false;
    data.AfterOpen = [&](TDataSet *self) {
        counts.push_back(self->RecordCount());
        if (!reopened) {
            reopened = true;
            MemDataOpenSql(&data, "select ID, NAME from PEOPLE where ID = -3");
        }
    };
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(MemDataOpenSql(&data, "select ID, NAME from PEOPLE order by ID"));
    // Finishing in under a second shows the outer open ended on the inner answer rather than
    // waiting for its timeout.
    EXPECT_LT(timer.elapsed(), 1000);
    // 3 comes from the outer load and 1 from the inner one. The outer load does not fire AfterOpen
    // again afterwards.
    EXPECT_EQ(counts, std::vector<int>({3, 1}));
    EXPECT_EQ(Column(data, "NAME"), QString("王五"));
}
