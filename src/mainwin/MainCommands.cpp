/*
 * Carries out the main window's buttons and menu items: opening other windows modally, forwarding
 * to main-window operations, opening help and web pages, exiting, and handing over to the backup
 * or restore program. Windows opened here are built on the stack, run through
 * MessageSink()->ExecDialog and destroyed when the handler returns. Every way out of the program
 * here first saves pending offsets through SavePendingOffsets, then calls ExitApplication, which
 * sets ExitRequested before the event loop is told to quit. The history chooser shows two extra
 * choices and then picks one of four views from ChosenView.
 */
#include "Main.h"
#include "MainCloseQuery.h"

#include "About.h"
#include "AppFolder.h"
#include "FrmClientUtils.h"
#include "FrmConfig.h"
#include "FrmDataBind.h"
#include "FrmDict.h"
#include "FrmGoodsInUtils.h"
#include "FrmGoodsListPrn.h"
#include "FrmImports.h"
#include "FrmLetterHistoryDel.h"
#include "FrmUserUtils.h"
#include "FrmView.h"
#include "FrmViewExt_Letter2.h"
#include "FrmViewType.h"
#include "InfoFrm.h"
#include "Launcher.h"
#include "MessageBoxes.h"
#include "Mupo_Supplier.h"
#include "PrintService.h"
#include "ProgramOptions.h"
#include "SpeedButton.h"
#include "XStandard.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString RestoreProgramName = QStringLiteral("Dovra_QELV.exe");
const QString RecordsOffNotice =
    QStringLiteral("您已设置为不保存打印记录，也许能查看部分设置前生成的记录\r\n 可在设置中心更改设置");

// Creates the window, shows it modally and frees it.
template <class TWindow>
void ShowModal(QWidget *owner)
{
    // The window lives on the stack, so it is destroyed as soon as ExecDialog returns; TWindow
    // needs a constructor that takes the owner widget.
    TWindow window(owner);
    MessageSink()->ExecDialog(&window);
}

// The history views first say that print records are switched off, when they are.
void NoticeWhenRecordsOff()
{
    if (BoNoPrintRecords)
        ShowInfo(RecordsOffNotice, true);
}

// Offsets typed shortly before are saved by a timer that will not run any more.
void SavePendingOffsets(TFrmMain &window)
{
    if (window.OffsetsChanged)
        window.cySpeedButton3Click(nullptr);
}

// Backup and restore: asks, then starts the sibling program and ends this one; a program that is
// missing or does not start keeps this one running.
void RunSiblingAndExit(TFrmMain &window, const QString &question, const QString &program, const QString &missing)
{
    // Any answer other than Yes leaves the program running and the offsets unsaved.
    if (MessageSink()->MessageBox(question, QStringLiteral("提示"), MB_ICONINFORMATION | MB_YESNO) != IDYES)
        return;
    // Offsets are saved before the program is looked for, so they stay saved even when the
    // missing-program error follows.
    SavePendingOffsets(window);
    const QString path = ProgramFolder() + program;
    // A path that is not a regular file and a program that fails to start both show the same
    // missing message and keep this program running.
    if (!QFileInfo(path).isFile() || !Launcher()->StartProgram(path)) {
        ShowError(missing);
        return;
    }
    // Reached only once the sibling program has started.
    window.ExitApplication();
}

} // namespace

// --- Windows of other parts ---

void TFrmMain::PNGButton10Click()
{
    ShowAbout(this);
}

// Shows the same about window as PNGButton10Click and N1Click.
void TFrmMain::N13Click()
{
    ShowAbout(this);
}

void TFrmMain::N1Click()
{
    ShowAbout(this);
}

void TFrmMain::PNGButton11Click()
{
    ShowFrmConfig();
}

void TFrmMain::PNGButton12Click()
{
    ShowFrmUser();
}

void TFrmMain::PNGButton13Click()
{
    ShowModal<TFrmGoodsListPrn>(this);
}

void TFrmMain::PNGButton15Click()
{
    ShowModal<TFrmGoodsIn>(this);
}

void TFrmMain::PNGButton16Click()
{
    ShowModal<TFrmDataBinds>(this);
}

void TFrmMain::PNGButton17Click()
{
    ShowModal<TFrmDicts>(this);
}

void TFrmMain::PNGButton19Click()
{
    ShowModal<TFrmClient>(this);
}

void TFrmMain::PNGButton40Click()
{
    NoticeWhenRecordsOff();
    ShowModal<TFrmViewExt_Letter2>(this);
}

void TFrmMain::PNGButton8Click()
{
    ShowInfoFrm();
}

void TFrmMain::PNGButton9Click()
{
    ShowModal<TMupo_Supplier_Frm>(this);
}

void TFrmMain::N5Click()
{
    // The main window is passed twice, and the categories are loaded before ExecDialog, so the
    // window opens with them filled.
    TFrmImports window(this, this);
    window.LoadCategories();
    MessageSink()->ExecDialog(&window);
}

// --- Forwarders ---

void TFrmMain::PNGButton26Click()
{
    CheckForUpdate(false);
}

void TFrmMain::PNGButton30Click()
{
    // Clicks the button in code, so its connected handlers run as if the user had clicked it.
    cyAdvButton1->click();
}

void TFrmMain::NewDirBtnClick()
{
    NewCategory();
}

void TFrmMain::NewDocBtnClick()
{
    CreateTemplate();
}

void TFrmMain::N29Click()
{
    NewDirBtnClick();
}

void TFrmMain::N30Click()
{
    NewDocBtnClick();
}

void TFrmMain::N31Click()
{
    RenameNode();
}

void TFrmMain::N32Click()
{
    DeleteNode();
}

void TFrmMain::N42Click()
{
    MoveTemplate(1);
}

// The two move items differ only in the step they pass, 1 or -1.
void TFrmMain::N43Click()
{
    MoveTemplate(-1);
}

// --- Help, the maker's page and the printers ---

void TFrmMain::N10Click()
{
    OpenPage(ProgramPath(QStringLiteral("help/index.html")));
}

void TFrmMain::N12Click()
{
    // When the InfoPage key in the WebLinks section is empty, WebLinkAddress falls back to the
    // local help/index.html.
    OpenPage(WebLinkAddress(QStringLiteral("InfoPage")));
}

void TFrmMain::PNGButton41Click()
{
    // Where the print service looks after its printers: its own web pages.
    OpenPage(PrintServicePrintersPage());
}

// --- Exit, backup and restore ---

void TFrmMain::ExitApplication()
{
    // The flag is set first, so it already holds when exit(0) makes the event loop return.
    ExitRequested = true;
    QCoreApplication::exit(0);
}

void TFrmMain::N7Click()
{
    SavePendingOffsets(*this);
    ExitApplication();
}

void TFrmMain::N26Click()
{
    RunSiblingAndExit(*this, QStringLiteral("备份前要关闭程序。\r\n选择[是]关闭程序并执行备份"), BackupProgramName,
                      QStringLiteral("未找到备份程序"));
}

void TFrmMain::N27Click()
{
    RunSiblingAndExit(*this, QStringLiteral("还原前要关闭程序。\r\n选择[是]关闭程序并执行还原"), RestoreProgramName,
                      QStringLiteral("未找到还原程序"));
}

// --- The history chooser ---

void TFrmMain::PNGButton6Click()
{
    TFrmViewType chooser(this);
    // The second choice's text is replaced and choices three and four are shown before the chooser
    // runs.
    chooser.XRadioButton2->setText(QStringLiteral("以文本形式查看(数据可导出Excel,可查询快递单号)"));
    chooser.XRadioButton3->show();
    chooser.XRadioButton4->show();
    MessageSink()->ExecDialog(&chooser);
    // ChosenView is read after the chooser has closed; a value outside 0 to 3 opens nothing.
    switch (chooser.ChosenView()) {
    case 0:
        NoticeWhenRecordsOff();
        ShowModal<TFrmView>(this);
        break;
    case 1:
        NoticeWhenRecordsOff();
        ShowModal<TFrmViewExt_Letter2>(this);
        break;
    case 2:
    case 3: {
        // Example: choice 2 gives Kind 2 and XRadioButton3's text as the title; choice 3 gives
        // Kind 0 and XRadioButton4's text.
        const bool senders = chooser.ChosenView() == 2;
        TFrm_Letter_HistoryDel window(this);
        window.Kind = senders ? 2 : 0;
        window.setWindowTitle((senders ? chooser.XRadioButton3 : chooser.XRadioButton4)->text());
        window.OpenRecords();
        MessageSink()->ExecDialog(&window);
        break;
    }
    default:
        break;
    }
}
