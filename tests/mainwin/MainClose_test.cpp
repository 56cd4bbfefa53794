/*
 * Drives FormCloseQuery through the close-query dialog, varying the stored last backup date, the
 * QuickExit switch and whether the backup program lies in the program folder. A dialog handler set
 * on Sink reads the dialog's radio buttons and label, presses a button and returns the dialog's
 * result as the exec result. The tests then check whether the window may close, whether the backup
 * program was started through Recorder, the closing flag, the renewed backup date and what is
 * stored under [run].
 */
#include "MainCloseQuery.h"
#include "MainFixture.h"

#include "AppFolder.h"
#include "ConfigIni.h"
#include "IniFile.h"
#include "XBitBtn.h"
#include "XStandard.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Year and day come from date, but the month is passed separately, so a row can store month 13 and
// make the stored date invalid.
void WriteBackup(const QDate &date, int month)
{
    TIniFile *ini = GetConfigIni();
    ini->WriteInteger("BackUp", "LastBackUp_Year", date.year());
    ini->WriteInteger("BackUp", "LastBackUp_Month", month);
    ini->WriteInteger("BackUp", "LastBackUp_Day", date.day());
}

} // namespace

using MainClose = TMainWindowTest;

// The reminder by the last backup date, QuickExit and the backup program beside the program.
TEST_F(MainClose, ReminderByBackupDate)
{
    static const struct {
        int DaysAgo;
        int Month;             // 0: the date's own month; 13 makes the date invalid
        bool QuickExit;
        bool Brell;
        bool Dialog;
        bool BackupSelected;   // the backup choice preselected (else "关闭程序")
    } cases[] = {
        {0, 0, false, true, false, false},   // today: no dialog
        {2, 0, false, true, false, false},   // two days: not yet due
        {3, 0, false, true, true, true},     // three days: due, backup recommended
        {5, 0, false, false, true, false},   // no Brell.exe: closing without backup preselected
        {0, 13, false, true, true, true},    // invalid date: due
        {5, 0, true, true, false, false},    // QuickExit: never asked
    };
    for (const auto &c : cases) {
        // The file is removed on every row so a program made for an earlier row never counts for a
        // row without it. An empty file is enough to be found.
        QFile::remove(Folder.File("Brell.exe"));
        if (c.Brell) {
            QFile brell(Folder.File("Brell.exe"));
            ASSERT_TRUE(brell.open(QIODevice::WriteOnly));
        }
        const QDate last = Now.date().addDays(-c.DaysAgo);
        WriteBackup(last, c.Month ? c.Month : last.month());
        GetConfigIni()->WriteBool("dev", "QuickExit", c.QuickExit);
        Sink.Requests.clear();
        bool recommended = false, backupSelected = false, closeSelected = false, labelShown = false;
        // OK is pressed without touching the choice, so the preselected button alone decides
        // whether the backup program starts.
        Sink.DialogHandler = [&](QDialog *dialog) {
            auto *frm = static_cast<TCloseQueryFrm *>(dialog);
            recommended = frm->XRadioButton3->text() == "关闭程序并备份数据(推荐)";
            backupSelected = frm->XRadioButton3->isChecked();
            closeSelected = frm->XRadioButton2->isChecked();
            labelShown = !frm->XLabel1->isHidden();
            frm->XOk1->click();
            return int(frm->result());
        };
        bool canClose = false;
        Window->FormCloseQuery(Window.get(), canClose);
        // Row index from the pointer difference, added to each failure message.
        const int row = int(&c - cases);
        EXPECT_EQ(Sink.Requests.size(), c.Dialog ? 1u : 0u) << row;
        EXPECT_TRUE(canClose) << row;
        if (!c.Dialog)
            continue;
        EXPECT_EQ(Sink.Requests[0].Text, "请选择") << row;
        EXPECT_EQ(backupSelected, c.BackupSelected) << row;
        EXPECT_EQ(recommended, c.BackupSelected) << row;
        EXPECT_EQ(closeSelected, !c.BackupSelected) << row;
        EXPECT_EQ(labelShown, !c.Brell) << row;
        EXPECT_EQ(Recorder.Programs.size(), c.BackupSelected ? 1 : 0) << row;
        EXPECT_TRUE(Window->ClosingFlag) << row;
        // Every dialog case renews the stored day to the fixture's Now, whatever choice was made.
        EXPECT_EQ(GetConfigIni()->ReadInteger("BackUp", "LastBackUp_Day", 0), Now.date().day()) << row;
        // Cleared so the next row starts from no program and no closing flag.
        Recorder.Programs.clear();
        Window->ClosingFlag = false;
    }
}

// "退出" and "继续使用程序" keep the program running; the date is renewed, so a second close
// the same day asks nothing.
TEST_F(MainClose, StayingKeepsTheWindowOpen)
{
    for (const char *button : {"XExit1", "XOk1"}) {
        WriteBackup(Now.date().addDays(-5), Now.date().month());
        Sink.Requests.clear();
        Sink.DialogHandler = [&](QDialog *dialog) {
            auto *frm = static_cast<TCloseQueryFrm *>(dialog);
            frm->XRadioButton1->setChecked(true);
            dialog->findChild<QPushButton *>(button)->click();
            return int(frm->result());
        };
        // Starting true means a false result proves the close query cleared it.
        bool canClose = true;
        Window->FormCloseQuery(Window.get(), canClose);
        EXPECT_FALSE(canClose) << button;
        EXPECT_FALSE(Window->ClosingFlag) << button;
        EXPECT_EQ(Sink.Requests.size(), 1u) << button;
        // The second close on the same day finds the renewed date, so it passes without a dialog.
        Window->FormCloseQuery(Window.get(), canClose);
        EXPECT_TRUE(canClose) << button;
        EXPECT_EQ(Sink.Requests.size(), 1u) << "renewed date: no second dialog";
    }
}

// Closing through the dialog with two or more arguments stores the first one under [run].
TEST_F(MainClose, ArgumentsGoToTheRunSection)
{
    // A first argument that is not a number stores 1; a single argument stores nothing.
    static const struct {
        QStringList Arguments;
        int Expected;   // -1: nothing written
    } cases[] = {
        {{"7", "x"}, 7},
        {{"seven", "x"}, 1},
        {{"7"}, -1},
    };
    const QString key = QFileInfo(ProgramFilePath()).fileName();
    for (const auto &c : cases) {
        // Erasing first lets the -1 default show that a row wrote nothing.
        GetConfigIni()->EraseSection("run");
        WriteBackup(Now.date().addDays(-5), Now.date().month());
        Window->ProgramArguments = c.Arguments;
        Sink.DialogHandler = [](QDialog *dialog) {
            auto *frm = static_cast<TCloseQueryFrm *>(dialog);
            frm->XRadioButton2->setChecked(true);
            frm->XOk1->click();
            return int(frm->result());
        };
        bool canClose = false;
        Window->FormCloseQuery(Window.get(), canClose);
        EXPECT_TRUE(canClose);
        EXPECT_EQ(GetConfigIni()->ReadInteger("run", key, -1), c.Expected) << c.Arguments.join(' ').toStdString();
    }
}
