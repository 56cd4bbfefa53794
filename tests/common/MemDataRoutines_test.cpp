/*
 * Tests the MemDataRoutines helpers on TWenkDataSet objects with no database provider installed.
 * The helpers cover SQL text escaping, locating a row by integer key, rendering a grid row as
 * text, and reporting failures through MemDataLastError. FillThree builds the three-row dataset
 * several tests share. The last test checks that TWenkSqlText keeps its own copy of the lines it
 * is given.
 */
#include "MemDataRoutines.h"

#include "DataSetModel.h"
#include "FireBirdDb.h"
#include "WenkSqlText.h"

#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Field definitions must be added before Open. The first row's BIG is 1 << 33 = 8589934592, beyond
// 32 bits, and the third row's BIG is NULL. The first NAME has blanks around it.
void FillThree(TWenkDataSet &data)
{
    data.FieldDefs().Add("ID", ftInteger);
    data.FieldDefs().Add("NAME", ftWideString, 20);
    data.FieldDefs().Add("BIG", ftLargeint);
    data.Open();
    data.AppendRecord({10, " 张三 ", qint64(1) << 33});
    data.AppendRecord({20, "李四", 2});
    data.AppendRecord({30, "王五", QVariant()});
}

} // namespace

TEST(MemDataRoutines, SqlSafeText)
{
    struct TCase {
        const char *Text;
        bool Quote;
        const char *Expected;
    };
    // Outer blanks and tabs are trimmed, and %, ; and , become their full-width forms. With Quote
    // set, single quotes are doubled and the text is wrapped, so an empty text gives ''.
    const TCase cases[] = {
        {"  a%b;c,d  ", false, "a％b；c，d"},
        {"it's 50%", true, "'it''s 50％'"},
        {"", true, "''"},
        {"\t张三;李四 ", false, "张三；李四"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(MemDataSqlSafeText(QString::fromUtf8(c.Text), c.Quote), QString::fromUtf8(c.Expected)) << c.Text;
        // Both routines must give the same text for every case.
        EXPECT_EQ(SqlSafeText(QString::fromUtf8(c.Text), c.Quote), QString::fromUtf8(c.Expected)) << c.Text;
    }
}

TEST(MemDataRoutines, LocateInt)
{
    TWenkDataSet data;
    FillThree(data);
    data.SetRecNo(2);
    MemDataLocateInt(&data, "ID", 30);
    EXPECT_EQ(data.RecNo(), 3);
    MemDataLocateInt(&data, "ID", 99);      // no such row: stays
    EXPECT_EQ(data.RecNo(), 3);
    MemDataLocateInt(&data, "NOSUCH", 10);  // no such field: stays
    EXPECT_EQ(data.RecNo(), 3);
    // Field names match regardless of case, so "id" finds ID and moves to row 1.
    MemDataLocateInt(&data, "id", 10);
    EXPECT_EQ(data.RecNo(), 1);
    // Controls are enabled again after the search.
    EXPECT_FALSE(data.ControlsDisabled());
    TWenkDataSet closed;
    // A closed dataset and a null pointer are both accepted without a crash.
    MemDataLocateInt(&closed, "ID", 1);
    MemDataLocateInt(nullptr, "ID", 1);
}

TEST(MemDataRoutines, GridRowToText)
{
    TWenkDataSet data;
    TDataSetModel model;
    model.SetDataSet(&data);
    QTableView grid;
    model.BindView(&grid);
    QString text = "before\r\n";
    GridRowToText(&grid, 0, text);      // closed: nothing added
    EXPECT_EQ(text, QString("before\r\n"));

    FillThree(data);
    // Each column gives field, caption and visibility. Captions are trimmed, an empty caption
    // falls back to the field name, and hidden columns are left out.
    model.SetColumns({{"ID", " 编号 ", true}, {"NAME", "", true}, {"BIG", "大数", false}, {"BIG", "大数2", true}});
    data.SetRecNo(1);
    text.clear();
    GridRowToText(&grid, 0, text);
    // Each visible column adds "caption [value]" with CRLF, and the value is trimmed as well.
    EXPECT_EQ(text, QString("编号 [10]\r\nNAME [张三]\r\n大数2 [8589934592]\r\n"));
    text = "x";
    // Starting at column 1 leaves out the ID line. Output is appended after the existing "x".
    DbGridRowToText(&grid, 1, text);
    EXPECT_EQ(text, QString("xNAME [张三]\r\n大数2 [8589934592]\r\n"));
}

TEST(MemDataRoutines, FailuresGoToTheLastError)
{
    TWenkDataSet data;
    FillThree(data);
    data.BeforeClose = [](TDataSet *) { throw EDatabaseError("closing refused"); };
    // BeforeClose throws, so the reopen fails. The open routine prefixes CRLF and a copy hint to
    // the message, while the exec routine below stores it plain.
    EXPECT_FALSE(MemDataOpenSql(&data, "select 1"));
    EXPECT_EQ(MemDataLastError(), QString("\r\nCtrl+C 拷贝此信息\r\nclosing refused"));
    // Clearing through the returned reference empties the stored error.
    MemDataLastError().clear();
    EXPECT_FALSE(MemDataExecSql(&data, "delete from X"));
    EXPECT_EQ(MemDataLastError(), QString("closing refused"));
    EXPECT_FALSE(MemDataExecAndRefresh(&data, "delete from X", "select 1"));
    // A null dataset returns false.
    EXPECT_FALSE(MemDataExecSql(nullptr, "x"));
    EXPECT_FALSE(MemDataExecAndRefresh(nullptr, "x", "y"));
    data.BeforeClose = nullptr;

    // Without a provider the dataset is closed and stays so; its Sql holds the text.
    EXPECT_TRUE(MemDataOpenSql(&data, "select ID\nfrom T"));
    // The lines are stored with CRLF endings and a trailing CRLF, giving two lines.
    EXPECT_FALSE(data.Active());
    EXPECT_EQ(data.Sql().Count(), 2);
    EXPECT_EQ(data.Sql().Text(), QString("select ID\r\nfrom T\r\n"));
    NoOp();
}

TEST(WenkSqlText, HoldsItsLines)
{
    QObject owner;
    // Owned by owner and deleted with it.
    auto *text = new TWenkSqlText(&owner);
    TStringList lines;
    lines.Add("select 1");
    lines.Add("from rdb$database");
    text->SetSql(lines);
    // Clearing the source list afterwards leaves the text's two lines intact, so SetSql keeps a
    // copy.
    lines.Clear();
    EXPECT_EQ(text->Sql().Count(), 2);
    EXPECT_EQ(text->Sql()[1], QString("from rdb$database"));
}
