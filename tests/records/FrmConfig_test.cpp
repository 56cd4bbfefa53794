/*
 * Tests for the settings window: each test opens the main database in a temporary program folder,
 * drives a TFrmConfig, then checks both the program option globals and the PP_CONFIG rows. Option
 * globals are reset in SetUp and TearDown, so one test cannot see another's values. Rows are read
 * back through isql, which IsqlValues runs between closing and reopening the program's own
 * connection. ConfigQuery is a snapshot that window writes do not refresh, so tests that read it
 * through ReadConfigInt or ReadConfigText call ReloadConfig first.
 */
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "FrmConfig.h"
#include "MessageSink.h"
#include "ProgramOptions.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

class FrmConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramOptions();
        Open();
    }
    void TearDown() override
    {
        Close();
        ResetProgramOptions();
    }
    void Open() { OpenMainDatabase("db\\QELV_DATA3.FDB"); }
    void Close()
    {
        // The config query is freed before the database it reads from is closed.
        FreeConfigQuery();
        CloseMainDatabase();
    }
    // CONFIG_IVALUE of the identifiers as Firebird's own isql reads them ("-" for a missing row).
    QString IsqlValues(std::initializer_list<int> ids)
    {
        // The program's connection is closed while isql runs and reopened afterwards, so the test
        // continues with an open database as after SetUp.
        Close();
        QString sql;
        // Each identifier becomes one single-row select aliased V<id>; a missing row comes back as
        // -99.
        for (int id : ids)
            sql += QString("select coalesce((select CONFIG_IVALUE from PP_CONFIG where CONFIGID = %1), -99) "
                           "as V%1 from RDB$DATABASE;\n")
                       .arg(id);
        const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"), sql);
        Open();
        QStringList values;
        // isql prints each value under its column name and a line of '=', so for ids {5, 12} the
        // output yields "V5 ==== 200" and "V12 ==== 5", and this returns "200 5" in the order
        // asked.
        static const QRegularExpression value("V\\d+\\s+=+\\s+(-?\\d+)");
        for (auto it = value.globalMatch(out); it.hasNext();)
            values << it.next().captured(1);
        return values.join(' ');
    }
    // The folder is built with the fixture object, so it exists before SetUp opens the database
    // and lasts until after TearDown closes it.
    TTempProgramFolder Folder{true};
};

// The check boxes of the window: identifier, kind of flag, and the program option they set.
struct TFlagRow {
    const char *Name;
    int ConfigId;
    // Inverted rows store 1 when the box is unticked: the stored value is ticked != Inverted, so
    // ticked true with Inverted true saves 0.
    bool Inverted;
    bool *Option;   // nullptr: set on saving only through the row
};

const TFlagRow kFlags[] = {
    {"CheckGlobalOffset", 1, false, &BoGlobalOffset},
    {"CheckAutoTimedPrint", 4, false, &BoAutoTimedPrint},
    {"CheckAutoPaperFeed", 7, false, &BoAutoPaperFeed},
    {"CheckMaskPhoneSymbols", 9, false, &BoMaskPhoneSymbols},
    {"CheckWidthCompensation", 10, true, &BoPaperWidthCompensation},
    {"CheckLandscapePrint", 16, true, &BoLandscapePrint},
    {"CheckAnalyseDestination", 24, false, &BoAnalyseDestination},
    {"CheckNoPrintRecords", 25, false, &BoNoPrintRecords},
    {"CheckModifiedAddress", 33, false, &BoUseModifiedAddress},
    {"CheckPreferExcel", 36, false, &BoPreferExcel},
};

} // namespace

TEST_F(FrmConfig, SavesEveryCheckBoxTickedAndUnticked)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    // Both passes run against the same database, so the unticked pass overwrites what the ticked
    // pass saved.
    for (bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        {
            // The form is scoped so it is destroyed before the database is read back.
            TFrmConfig form;
            for (const TFlagRow &row : kFlags)
                form.findChild<QCheckBox *>(row.Name)->setChecked(ticked);
            form.BtnSaveAndClose->click();
            EXPECT_EQ(form.result(), QDialog::Accepted);
        }
        // No message box at all means the save reported no error.
        EXPECT_TRUE(sink.BoxTexts().isEmpty());
        QStringList expected;
        for (const TFlagRow &row : kFlags) {
            EXPECT_EQ(*row.Option, ticked) << row.Name;
            expected << QString::number(ticked != row.Inverted ? 1 : 0);
        }
        // The identifiers are listed in the order of kFlags, which is the order expected was built
        // in.
        EXPECT_EQ(IsqlValues({1, 4, 7, 9, 10, 16, 24, 25, 33, 36}), expected.join(' '));

        // The next opening shows what was saved, whatever the options hold meanwhile.
        ResetProgramOptions();
        TFrmConfig again;
        for (const TFlagRow &row : kFlags)
            EXPECT_EQ(again.findChild<QCheckBox *>(row.Name)->isChecked(), ticked) << row.Name;
    }
}

TEST_F(FrmConfig, ShowsAndSavesTheEdgeValues)
{
    // These rows are written before the window opens so it reads them on construction.
    ASSERT_TRUE(WriteConfigInt(5, 50));
    ASSERT_TRUE(WriteConfigInt(12, 5));
    ASSERT_TRUE(WriteConfigInt(15, 4));
    ASSERT_TRUE(WriteConfigText(34, "  "));
    ASSERT_TRUE(WriteConfigText(35, "新地址"));
    {
        TFrmConfig form;
        EXPECT_EQ(form.SpinPrintInterval->value(), 200) << "50 is shown as 200";
        // With no row for an inverted flag the box starts ticked, and saving it ticked stores 0
        // for 10 and 16 below.
        EXPECT_TRUE(form.CheckWidthCompensation->isChecked()) << "no row for 10";
        EXPECT_TRUE(form.CheckLandscapePrint->isChecked()) << "no row for 16";
        EXPECT_EQ(form.SpinStatementDecimals->value(), 5);
        EXPECT_EQ(PriceDecimals, 4) << "15 is read only by the window";
        EXPECT_EQ(form.EditSourceAddressField->text(), "收货地址") << "an empty name shows the default";
        EXPECT_EQ(form.EditModifiedAddressField->text(), "新地址");
        // Text that is not a whole number saves as 0, as GlobalOffsetX shows next.
        form.EditOffsetX->setText("12a");
        form.EditOffsetY->setText("-20");
        // Saving an empty name stores an empty text, unlike opening a blank-only row, which showed
        // the default.
        form.EditSourceAddressField->setText("");
        ASSERT_TRUE(form.SaveOptions());
    }
    EXPECT_EQ(GlobalOffsetX, 0);
    EXPECT_EQ(GlobalOffsetY, -20);
    EXPECT_EQ(AutoPrintInterval, 200);
    EXPECT_EQ(SourceAddressField, "");
    EXPECT_EQ(IsqlValues({2, 3, 5, 10, 12, 16}), "0 -20 200 0 5 0");
    // The window's writes are not in the config snapshot until it is reloaded.
    ReloadConfig();
    EXPECT_EQ(ReadConfigText(ConfigQuery(), 34, "x"), "");
    EXPECT_EQ(ReadConfigText(ConfigQuery(), 35, "x"), "新地址");
}

TEST_F(FrmConfig, WindowWritesLeaveTheSnapshotStale)
{
    ASSERT_TRUE(WriteConfigInt(25, 0));
    TFrmConfig form;
    // ReplaceConfigInt reaches the database at once, yet the snapshot still reads the old 0 until
    // ReloadConfig runs.
    ASSERT_TRUE(form.ReplaceConfigInt(25, 1));
    EXPECT_EQ(ReadConfigInt(ConfigQuery(), 25, -1), 0);
    ReloadConfig();
    EXPECT_EQ(ReadConfigInt(ConfigQuery(), 25, -1), 1);
}

TEST_F(FrmConfig, FailedSaveShowsTheErrorAndKeepsTheWindowOpen)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    TFrmConfig form;
    // A stale error text is planted so the message can be checked to carry only the text this save
    // produced.
    LastSqlError = "earlier failure";
    // Dropping the column makes every integer write of the save fail.
    ASSERT_TRUE(ExecSqlCommit("alter table PP_CONFIG drop CONFIG_IVALUE"));
    form.BtnSaveAndClose->click();
    // A failed save leaves the dialog without the Accepted result, so it stays open.
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(sink.BoxTexts().size(), 1);
    const QString text = sink.BoxTexts().front();
    EXPECT_TRUE(text.startsWith("保存设置失败!\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("CONFIG_IVALUE")) << text.toStdString();
    EXPECT_FALSE(text.contains("earlier failure")) << "only what this save added";
}
