/*
 * Tests the configuration-row helpers on a fresh copy of the main database: lookups by config id
 * that fall back to a default, writers that replace a row, and the rollback of a failed write.
 * Lookups read a query snapshot that ReloadConfig refreshes, so rows changed directly by SQL show
 * only after a reload, while the writers reload on their own. Results of writes are checked
 * afterwards with isql on the closed database file.
 */
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Each test works on its own copy of the built main database.
class ConfigRows : public ::testing::Test {
protected:
    void SetUp() override { OpenMainDatabase("db\\QELV_DATA3.FDB"); }
    void TearDown() override { Close(); }
    // Frees the config query before closing the database, so the query is gone before its
    // connection. It is also called partway through a test that then reads the file with isql.
    void Close()
    {
        FreeConfigQuery();
        CloseMainDatabase();
    }
    static void Insert(int configId, const QString &text, int value)
    {
        ASSERT_TRUE(ExecSqlCommit("insert into PP_CONFIG (ID, CONFIGID, CONFIG_CVALUE, CONFIG_IVALUE) "
                                  "values (Gen_ID(GEN_PP_CONFIG_ID, 1), ?, ?, ?)",
                                  {configId, text, value}))
            << LastSqlError.toStdString();
    }
    // Temporary program folder each test runs in; SetUp opens the database under it, and isql
    // reads the same file through Folder.File.
    TTempProgramFolder Folder{true};
};

} // namespace

TEST_F(ConfigRows, LookupsWrapAroundOneSnapshotAndMissingIdsGiveTheDefault)
{
    Insert(4, "", 7);
    Insert(34, "  收货地址 ", 0);
    Insert(36, "", 1);
    ReloadConfig();
    TFireBirdQuery *rows = ConfigQuery();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(ReadConfigInt(rows, 36, -1), 1);
    EXPECT_EQ(ReadConfigInt(rows, 4, -1), 7) << "found after restarting from the first row";
    EXPECT_EQ(ReadConfigInt(rows, 4, -1), 7) << "found on the current row";
    EXPECT_EQ(ReadConfigText(rows, 34, "x"), "收货地址") << "trimmed";
    EXPECT_EQ(ReadConfigInt(rows, 99, 0), 0);
    EXPECT_EQ(ReadConfigInt(rows, 99, 5), 5);
    EXPECT_EQ(ReadConfigText(rows, 98, "默认"), "默认");
    EXPECT_EQ(ReadConfigInt(rows, 1, -1), 0) << "a shipped row, found again after a missed search";
    // A null query gives the caller's default.
    EXPECT_EQ(ReadConfigInt(nullptr, 1, 3), 3);

    // The snapshot changes only on reload.
    ASSERT_TRUE(ExecSqlCommit("update PP_CONFIG set CONFIG_IVALUE = 8 where CONFIGID = 4"));
    EXPECT_EQ(ReadConfigInt(rows, 4, -1), 7);
    ReloadConfig();
    EXPECT_EQ(ReadConfigInt(ConfigQuery(), 4, -1), 8);
}

TEST_F(ConfigRows, WritersReplaceTheRowWithBoundValues)
{
    // Text with a quote, a statement separator and a comment marker. Reading it back unchanged
    // shows the value reached the table intact.
    const QString quoted = "O'Neil; drop table PP_CONFIG --";
    ASSERT_TRUE(WriteConfigInt(50, 12));
    EXPECT_EQ(ReadConfigInt(ConfigQuery(), 50, -1), 12) << "reloaded after the write";
    ASSERT_TRUE(WriteConfigText(50, quoted));
    EXPECT_EQ(ReadConfigText(ConfigQuery(), 50, ""), quoted);
    // Writing the text replaced the whole row for 50, so the integer 12 from the first write is
    // gone and the column reads 0.
    EXPECT_EQ(ReadConfigInt(ConfigQuery(), 50, -1), 0);
    ASSERT_TRUE(WriteConfigInt(51, -3));
    // Closes the connection before isql opens the same database file.
    Close();

    const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"),
                                "select count(*) as N, min(ID) as LO, max(ID) as HI from PP_CONFIG where CONFIGID = 50;\n"
                                "select CONFIG_IVALUE, CONFIG_CVALUE from PP_CONFIG where CONFIGID = 50;\n"
                                "select CONFIG_IVALUE from PP_CONFIG where CONFIGID = 51;\n");
    // One row for 50, with the second write's new ID (rows 1-3 and the six schema step markers
    // ship with IDs 1-9).
    EXPECT_TRUE(out.contains(QRegularExpression("N\\s+LO\\s+HI\\s+=+\\s+=+\\s+=+\\s+1\\s+11\\s+11\\s"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("\\s0\\s+O'Neil; drop table PP_CONFIG --"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("=+\\s+-3\\s"))) << out.toStdString();
}

TEST_F(ConfigRows, FailedWriteIsRolledBackAndReported)
{
    ASSERT_TRUE(WriteConfigInt(60, 1));
    // Dropping the text column makes WriteConfigInt's insert fail after its delete of the old row
    // for 60. The value still reading 1 shows that the delete was undone together with the failed
    // insert.
    ASSERT_TRUE(ExecSqlCommit("alter table PP_CONFIG drop CONFIG_CVALUE"));
    EXPECT_FALSE(WriteConfigInt(60, 2)) << "the insert names the dropped column";
    EXPECT_EQ(ReadConfigInt(ConfigQuery(), 60, -1), 1) << "the delete was rolled back";
}
