/*
 * Decides whether the main window may close, with a backup reminder at most every three days.
 * FormCloseQuery compares the backup date stored in the config ini with today and, when a backup
 * is due, shows TCloseQueryFrm. The dialog offers to continue, to close, or to close and start the
 * backup program. It reports the choice through the global CloseQueryResult, which FormCreate
 * resets and XOk1Click sets. FormDestroy then detaches the window from the timer, resolvers and
 * event filter.
 */
#include "Main.h"
#include "MainCloseQuery.h"

#include "AppFolder.h"
#include "ConfigIni.h"
#include "FileLog.h"
#include "Launcher.h"
#include "MessageSink.h"
#include "PrintRender.h"
#include "ProgramClock.h"
#include "XBitBtn.h"
#include "XStandard.h"

#include <QApplication>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

// True only when the user chose to close; read by FormCloseQuery after the dialog is gone.
bool CloseQueryResult = false;
// Looked for in the program folder.
const QString BackupProgramName = QStringLiteral("Brell.exe");

namespace {

const QString BackUpSection = QStringLiteral("BackUp");

// Stores today as three integers; FormCloseQuery counts days from them.
void WriteBackupDateToday()
{
    const QDate today = ProgramNow().date();
    TIniFile *ini = GetConfigIni();
    ini->WriteInteger(BackUpSection, QStringLiteral("LastBackUp_Year"), today.year());
    ini->WriteInteger(BackUpSection, QStringLiteral("LastBackUp_Month"), today.month());
    ini->WriteInteger(BackUpSection, QStringLiteral("LastBackUp_Day"), today.day());
}

} // namespace

// FormCreate runs last, so every control exists when it sets the defaults.
TCloseQueryFrm::TCloseQueryFrm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CloseQueryFrm"));
    setWindowTitle(QStringLiteral("请选择"));
    setFixedSize(391, 210);
    XRadioButton1 = new TXRadioButton(this);
    XRadioButton1->setObjectName(QStringLiteral("XRadioButton1"));
    XRadioButton1->setText(QStringLiteral("继续使用程序"));
    XRadioButton1->setStyleSheet(QStringLiteral("color: blue; font-size: 16px;"));
    XRadioButton1->setGeometry(40, 20, 320, 26);
    XRadioButton2 = new TXRadioButton(this);
    XRadioButton2->setObjectName(QStringLiteral("XRadioButton2"));
    XRadioButton2->setText(QStringLiteral("关闭程序"));
    XRadioButton2->setStyleSheet(QStringLiteral("color: red;"));
    XRadioButton2->setGeometry(40, 55, 320, 26);
    XRadioButton3 = new TXRadioButton(this);
    XRadioButton3->setObjectName(QStringLiteral("XRadioButton3"));
    XRadioButton3->setText(QStringLiteral("关闭程序并备份数据"));
    XRadioButton3->setStyleSheet(QStringLiteral("font-weight: bold;"));
    XRadioButton3->setGeometry(40, 90, 320, 26);
    XLabel1 = new TXLabel(this);
    XLabel1->setObjectName(QStringLiteral("XLabel1"));
    XLabel1->setText(QStringLiteral("未找到备份程序"));
    XLabel1->setStyleSheet(QStringLiteral("color: red;"));
    XLabel1->setGeometry(60, 120, 300, 20);
    XLabel1->hide();
    XOk1 = new TXOk(this);
    XOk1->setObjectName(QStringLiteral("XOk1"));
    XOk1->setText(QStringLiteral("确定"));
    XOk1->setGeometry(90, 160, 90, 30);
    XExit1 = new TXExit(this);
    XExit1->setObjectName(QStringLiteral("XExit1"));
    XExit1->setText(QStringLiteral("退出"));
    XExit1->setGeometry(210, 160, 90, 30);
    connect(XOk1, &QPushButton::clicked, this, [this] { XOk1Click(XOk1); });
    connect(XExit1, &QPushButton::clicked, this, [this] { XExit1Click(XExit1); });
    FormCreate(this);
}

void TCloseQueryFrm::FormCreate(QObject *)
{
    CloseQueryResult = false;
    // Without the backup program, the backup option is disabled, the warning label is shown and
    // plain closing is preselected.
    if (QFileInfo::exists(ProgramFolder() + BackupProgramName)) {
        XRadioButton3->setChecked(true);
    } else {
        XLabel1->show();
        XRadioButton3->setEnabled(false);
        XRadioButton2->setChecked(true);
    }
}

void TCloseQueryFrm::XOk1Click(QObject *)
{
    // The first option leaves the result false, so Ok rejects.
    if (XRadioButton2->isChecked()) {
        CloseQueryResult = true;
    } else if (XRadioButton3->isChecked()) {
        // The date is written before the start, so a failed start still counts as a backup.
        WriteBackupDateToday();
        CloseQueryResult = true;
        // Started without waiting; a failed start is only logged.
        const QString backupProgram = ProgramFolder() + BackupProgramName;
        if (!Launcher()->StartProgram(backupProgram))
            LogError(QStringLiteral("启动备份程序失败: ") + backupProgram);
    }
    if (CloseQueryResult)
        accept();
    else
        reject();
}

void TCloseQueryFrm::XExit1Click(QObject *)
{
    reject();
}

// Example: last backup on the 10th and today the 13th gives 3 days, so the dialog is shown; on the
// 12th closing goes ahead. The default date is in 1901, so a missing entry is always due, as is an
// invalid stored date.
void TFrmMain::FormCloseQuery(QObject *, bool &CanClose)
{
    TIniFile *ini = GetConfigIni();
    const QDate last(ini->ReadInteger(BackUpSection, QStringLiteral("LastBackUp_Year"), 1901),
                     ini->ReadInteger(BackUpSection, QStringLiteral("LastBackUp_Month"), 1),
                     ini->ReadInteger(BackUpSection, QStringLiteral("LastBackUp_Day"), 1));
    const bool due = !last.isValid() || last.daysTo(ProgramNow().date()) >= 3;
    if (!due || ini->ReadBool(QStringLiteral("dev"), QStringLiteral("QuickExit"), false)) {
        CanClose = true;
        return;
    }
    {
        TCloseQueryFrm dialog(this);
        // FormCreate already checked this option when it is enabled; this adds the recommendation
        // to its text.
        if (dialog.XRadioButton3->isEnabled()) {
            dialog.XRadioButton3->setText(dialog.XRadioButton3->text() + QStringLiteral("(推荐)"));
            dialog.XRadioButton3->setChecked(true);
        }
        // The reminder counts as shown, whatever the choice.
        WriteBackupDateToday();
        MessageSink()->ExecDialog(&dialog);
    }
    // Both flags follow the dialog's choice, and cancelling keeps the window open.
    CanClose = CloseQueryResult;
    ClosingFlag = CloseQueryResult;
    if (!CloseQueryResult || ProgramArguments.size() < 2)
        return;
    bool isNumber = false;
    const int value = ProgramArguments.first().toInt(&isNumber);
    // With at least two arguments, the first one as an integer, or 1 if it is not a number, is
    // stored under the program's file name in the run section.
    ini->WriteInteger(QStringLiteral("run"), QFileInfo(ProgramFilePath()).fileName(), isNumber ? value : 1);
    // Processes pending events for about one second (100 × 10 ms) before closing goes on.
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(10);
        QApplication::processEvents();
    }
}

void TFrmMain::FormDestroy(QObject *)
{
    if (Timer1)
        Timer1->stop();
    PageBackgroundResolver = nullptr;
    // Clears the offsets registration only if it still points at this window.
    if (MainWindowOffsets() == this)
        SetMainWindowOffsets(nullptr);
    if (qApp)
        qApp->removeEventFilter(this);
}
