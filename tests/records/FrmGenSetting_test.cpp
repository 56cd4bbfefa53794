/*
 * Tests the counter-reset dialog against a database copied into a temporary program folder. SetUp
 * sends every modal dialog through the recording sink to one handler, which passes a
 * TFrmGenSetting to the current Body and then rejects the dialog. RunDialog sets Body only for one
 * ShowFrmGenSetting call. The tests restart sequences with SQL, drive the combo box, value edit
 * and save button, and then check PP_LOG and the sequence values through isql.
 */
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "FrmConfig.h"
#include "FrmGenSetting.h"
#include "MessageSink.h"
#include "NumEdit.h"
#include "TestSupport.h"
#include "XStandard.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

class FrmGenSetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        // Body runs while the dialog is still open, and Rejected is returned afterwards, so
        // ShowFrmGenSetting returns as if the user had closed it. A dialog of any other type is
        // rejected without running Body.
        Sink.DialogHandler = [this](QDialog *dialog) {
            if (auto *form = qobject_cast<TFrmGenSetting *>(dialog); form && Body)
                Body(*form);
            return int(QDialog::Rejected);
        };
    }
    void TearDown() override
    {
        // The config query is freed before the connection it reads through is closed.
        FreeConfigQuery();
        CloseMainDatabase();
    }

    // Opens the dialog modally through the sink and runs the body while it is shown.
    void RunDialog(const std::function<void(TFrmGenSetting &)> &body)
    {
        Body = body;
        ShowFrmGenSetting();
        // Body is cleared so a dialog shown later cannot run a body whose by-reference captures
        // have gone out of scope.
        Body = nullptr;
    }
    QStringList Isql(const QString &sql)
    {
        // The main connection is closed while isql works on the same file and reopened afterwards,
        // so later steps of the test still have it.
        CloseMainDatabase();
        const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"), "set list on;\n" + sql);
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        QStringList values;
        // With set list on, isql prints each column as a name, some spaces and then the value, and
        // the pattern keeps only the value. A two-column row such as V and W gives two entries,
        // {"0", "0"}. Trailing \r is removed from each value.
        static const QRegularExpression line("^\\S+ +(.*)$", QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(out); it.hasNext();)
            values << it.next().captured(1).remove('\r');
        return values;
    }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    // The guard is declared after Sink, so it is destroyed first and never leaves a destroyed sink
    // installed.
    TMessageSinkGuard Guard{&Sink};
    std::function<void(TFrmGenSetting &)> Body;
};

TEST_F(FrmGenSetting, EachEntryShowsItsOwnGenerator)
{
    // Sequence i is restarted at i*111, so zero-based entry k must show (k+1)*111. For example,
    // entry 3 reads GEN_PP_APP_ID_4 and shows 444.
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(ExecSqlCommit(QString("ALTER SEQUENCE GEN_PP_APP_ID_%1 RESTART WITH %2").arg(i).arg(i * 111)));
    RunDialog([&](TFrmGenSetting &form) {
        ASSERT_EQ(form.ComboCounter->count(), 10);
        EXPECT_EQ(form.ComboCounter->currentIndex(), -1);
        EXPECT_FALSE(form.EditValue->isEnabled());
        for (int entry = 0; entry < 10; ++entry) {
            SCOPED_TRACE(entry);
            EXPECT_EQ(form.ComboCounter->itemText(entry),
                      QString("第%1个流水号计数器").arg(entry) + (entry > 0 ? " " : ""));
            form.ComboCounter->setCurrentIndex(entry);
            EXPECT_TRUE(form.EditValue->isEnabled());
            EXPECT_EQ(form.EditValue->text(), QString::number((entry + 1) * 111));
        }
        form.ComboCounter->setCurrentIndex(-1);
        EXPECT_FALSE(form.EditValue->isEnabled());
    });
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
}

TEST_F(FrmGenSetting, SaveRestartsTheChosenCounterAndLogsIt)
{
    ASSERT_TRUE(ExecSqlCommit("ALTER SEQUENCE GEN_PP_APP_ID_4 RESTART WITH 42"));
    RunDialog([&](TFrmGenSetting &form) {
        form.BtnSave->click();   // nothing chosen: nothing happens
        // Entry 3 reads GEN_PP_APP_ID_4, which was restarted at 42, and the log calls it counter
        // 4.
        form.ComboCounter->setCurrentIndex(form.ComboCounter->findText("第3个流水号计数器 "));
        EXPECT_EQ(form.EditValue->Value(), 42);
        form.EditValue->setText("1000");
        form.BtnSave->click();
        form.EditValue->setText("0");
        form.BtnSave->click();   // the old value is the one shown before this save
    });
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
    // Only the two saves with a chosen entry leave group-10 rows, so the first click with nothing
    // chosen wrote nothing.
    EXPECT_EQ(Isql("select MSG from PP_LOG where IGROUP = 10 and OPNAME = 'admin' order by ID;"),
              QStringList({"重置流水号:  第4个流水号， 原值= 42, 新值=1000", "重置流水号:  第4个流水号， 原值= 1000, 新值=0"}));
    // Sequence 4 holds the last saved value, 0. Sequence 3 was not touched by these saves and also
    // reads 0.
    EXPECT_EQ(Isql("select gen_id(GEN_PP_APP_ID_4, 0) as V, gen_id(GEN_PP_APP_ID_3, 0) as W from rdb$database;"),
              QStringList({"0", "0"}));
}

TEST_F(FrmGenSetting, RestartIsSeenByFirebird)
{
    RunDialog([&](TFrmGenSetting &form) {
        // Index 3 is GEN_PP_APP_ID_4, which the isql query below reads back.
        form.ComboCounter->setCurrentIndex(3);
        form.EditValue->setText("1000");
        form.BtnSave->click();
    });
    EXPECT_EQ(Isql("select gen_id(GEN_PP_APP_ID_4, 0) as V from rdb$database;"), QStringList({"1000"}));
    EXPECT_EQ(Isql("select count(*) as C from PP_LOG where IGROUP = 10;"), QStringList({"1"}));
}

TEST_F(FrmGenSetting, FailedRestartShowsTheErrorAndLogsNothing)
{
    // With the tenth sequence dropped, both reading entry 9 when it is chosen and restarting it
    // fail.
    ASSERT_TRUE(ExecSqlCommit("DROP SEQUENCE GEN_PP_APP_ID_10"));
    RunDialog([&](TFrmGenSetting &form) {
        form.ComboCounter->setCurrentIndex(9);
        ASSERT_EQ(Sink.BoxTexts().size(), 1) << "reading the missing counter";
        form.EditValue->setText("5");
        form.BtnSave->click();
        ASSERT_EQ(Sink.BoxTexts().size(), 2);
        EXPECT_TRUE(Sink.BoxTexts().back().contains("GEN_PP_APP_ID_10")) << Sink.BoxTexts().back().toStdString();
        EXPECT_EQ(Sink.LastBox()->Caption, "错误");
    });
    EXPECT_EQ(Isql("select count(*) as C from PP_LOG where IGROUP = 10;"), QStringList({"0"}));
}

TEST_F(FrmGenSetting, SettingsCentreHiddenButtonOpensIt)
{
    bool opened = false;
    // Body is set directly because TFrmConfig opens the dialog itself, so RunDialog is not
    // involved.
    Body = [&](TFrmGenSetting &) { opened = true; };
    {
        TFrmConfig config;
        EXPECT_TRUE(config.BtnResetSerials->isHidden());
        // The button is hidden, yet click() still fires its handler. The form is destroyed at the
        // end of the block, before the check.
        config.BtnResetSerials->click();
    }
    EXPECT_TRUE(opened);
}

} // namespace
