#include "Main.h"
#include "MainExcelRows.h"

#include "AutoPrintDialogs.h"
#include "Base64.h"
#include "CommFun.h"
#include "FrmCombineDB.h"
#include "DataSet.h"
#include "FileLog.h"
#include "JobFate.h"
#include "WenkSqlDb.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "PrintLayoutDialogs.h"
#include "PrinterDevice.h"
#include "PrinterHelpers.h"
#include "ProcessValues.h"
#include "ProgramOptions.h"
#include "PrintService.h"
#include "SpeedButton.h"
#include "XStandard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <functional>
#include <utility>

namespace {

// Switches the bound-value pause off for its lifetime and restores it, also after an exception.
class TPauseOff {
public:
    TPauseOff() : FSaved(BoundValuePause) { BoundValuePause = false; }
    ~TPauseOff() { BoundValuePause = FSaved; }
    TPauseOff(const TPauseOff &) = delete;
    TPauseOff &operator=(const TPauseOff &) = delete;

private:
    bool FSaved;
};

// Hides the wait window however the command ends.
class TWaitShown {
public:
    explicit TWaitShown(const QString &message) { GetCommFun()->ShowWait(message); }
    ~TWaitShown() { GetCommFun()->HideWait(); }
    TWaitShown(const TWaitShown &) = delete;
    TWaitShown &operator=(const TWaitShown &) = delete;
};

// The pause between two prints of continuous printing: the countdown when timed printing is on,
// else the question. True to go on.
bool PauseBetweenPrints(QWidget *owner)
{
    if (BoAutoTimedPrint) {
        TFrmAutoPrints dialog(owner);
        dialog.Label2->setText(QStringLiteral("更改打印时间间隔:设置中心->B设置项"));
        // Only a countdown that ran out goes on: one closed otherwise (the program ending closes
        // it) stops the run as the cancel button does.
        return MessageSink()->ExecDialog(&dialog) == QDialog::Accepted && !dialog.Aborted;
    }
    return MessageSink()->MessageBox(QStringLiteral("按[是]继续打印，按[否]终止"), QStringLiteral("继续打印?"),
                                     MB_YESNO | MB_ICONINFORMATION)
           == IDYES;
}

// The print-range dialog; true when the run starts from the first row.
bool AskFromFirstRow(QWidget *owner)
{
    TFrmPrintType dialog(owner);
    MessageSink()->ExecDialog(&dialog);
    return dialog.XRadioButton1->isChecked();
}

// One run of tiled continuous printing: rows fill PrintXCount x PrintYCount tiles of one sheet of
// paper, on a printer object of the run's own. The sheet is the page in flight: its tiles are drawn
// and numbered as they come, and the sheet goes to the printer as one document once it is full, the
// rows ran out or the run stops; its rows are committed only once that document ended. The first
// tile or sheet that does not print stops the run.
class TTiledRun {
public:
    explicit TTiledRun(TFrmMain &main) : Main(main)
    {
        XCount = qMax(main.PrintXCount, 1);
        YCount = qMax(main.PrintYCount, 1);
        TileCount = XCount * YCount;
        Printer = NewOwnPrinter();
        if (!Printer || !Printer->SelectDefaultPrinter()) {
            // Without the default printer the run does not start: nothing is numbered, and no other
            // queue takes its sheets.
            StartRefusal = DefaultPrinterRefusal(Printer.get());
        } else {
            Printer->SetTitle(ProductBanner);
            try {
                ApplyPrintOrientation(Printer.get());
            } catch (const std::exception &error) {
                LogError(QStringLiteral("tiled printing: orientation: ") + QString::fromUtf8(error.what()));
            }
        }
        Control.BoOwnPrinter = false;
        Control.Printer = Printer.get();
        Control.Sheet = &Sheet;
        Control.TileStepX = CmToPixels(Printer.get(), 1, qMax(main.PrintXWidth, 1) / 10.0);
        Control.TileStepY = CmToPixels(Printer.get(), 0, qMax(main.PrintYWidth, 1) / 10.0);
    }
    ~TTiledRun()
    {
        // A run left by a failure still prints the tiles drawn whole.
        EndSheet();
    }
    TTiledRun(const TTiledRun &) = delete;
    TTiledRun &operator=(const TTiledRun &) = delete;

    // Prints the sheet drawn so far; false when it did not print (the user was told, or the run
    // keeps the reason), which stops the run where the sheet's first waybill stands.
    bool EndSheet()
    {
        TileCounter = 0;
        const TBookmark firstRow = std::exchange(SheetFirstRow, TBookmark());
        if (Sheet.Pages.empty())
            return true;
        TPrintOutcome printed;
        try {
            printed = Main.PrintSheet(Printer.get(), Sheet);
        } catch (const std::exception &error) {
            LogError(QStringLiteral("tiled printing: ") + QString::fromUtf8(error.what()));
            Main.TellPrintFailure(QString::fromUtf8(error.what()));
        }
        if (!printed) {
            Stopped = true;
            // A sheet that may be on paper keeps its rows: the run stands where it is, after it.
            if (printed.AnswerLost()) {
                Lost = true;
                LostFirstRow = SheetFirstRecNo;
                LostLastRow = SheetLastRecNo;
            } else if (!firstRow.isEmpty()) {
                StopRow = firstRow;
            }
        }
        return printed;
    }

    void PlaceTile(int index)
    {
        Control.OffsetX = (index % XCount) * Control.TileStepX;
        Control.OffsetY = (index / XCount) * Control.TileStepY;
        Control.OffsetXmm = (index % XCount) * Main.PrintXWidth;
        Control.OffsetYmm = (index / XCount) * Main.PrintYWidth;
    }

    // Draws the current row of Rows as the next tile; true when a sheet of paper was finished
    // (full, the row then staying for the next sheet's first tile) or the run stopped (the tile
    // or the sheet did not print).
    bool NextTile()
    {
        ++TileCounter;
        PlaceTile(TileCounter - 1);
        if (TileCounter > TileCount) {
            EndSheet();
            return true;
        }
        if (!PrintTile()) {
            Stopped = true;
            StopRow = Rows->GetBookmark();
            return true;
        }
        if (SheetFirstRow.isEmpty()) {
            SheetFirstRow = Rows->GetBookmark();
            SheetFirstRecNo = Rows->RecNo();
        }
        SheetLastRecNo = Rows->RecNo();
        return false;
    }

    // Fills every tile of one sheet with the page as it stands.
    void PrintAllTiles()
    {
        for (int index = 0; index < TileCount; ++index) {
            PlaceTile(index);
            if (!PrintTile())
                break;
        }
        EndSheet();
    }

    bool PrintTile()
    {
        try {
            return Main.PrintTemplate(1, Control);
        } catch (const std::exception &error) {
            LogError(QStringLiteral("tiled printing: ") + QString::fromUtf8(error.what()));
            Main.TellPrintFailure(QString::fromUtf8(error.what()));
            return false;
        }
    }

    TFrmMain &Main;
    std::shared_ptr<PrinterDevice> Printer;
    TSheetInFlight Sheet;
    TPrintControlDef Control;
    int XCount = 1;
    int YCount = 1;
    int TileCount = 1;
    int TileCounter = 0;
    // The bound rows a run over them goes through (NextTile), and the row of the sheet's first tile.
    TDataSet *Rows = nullptr;
    TBookmark SheetFirstRow;
    int SheetFirstRecNo = 0;
    int SheetLastRecNo = 0;
    bool Stopped = false;
    // Where a run over the rows stands once it stopped: its first waybill that did not print.
    TBookmark StopRow;
    // The run stopped after a sheet whose answer never came, and that sheet's rows (RecNo).
    bool Lost = false;
    int LostFirstRow = 0;
    int LostLastRow = 0;
    // Why the run cannot start (no default printer); empty when it can.
    QString StartRefusal;
};

using TRunFailureHeld = TFrmMain::TRunFailureHeld;

// Continuous printing's print run, open for the command's lifetime, also when it raises.
class TPrintRunOpen {
public:
    explicit TPrintRunOpen(TFrmMain &main) : FMain(main) { FMain.BeginPrintRun(); }
    ~TPrintRunOpen()
    {
        FMain.EndPrintRun();
        FMain.ReleaseRunPrinter();
    }
    TPrintRunOpen(const TPrintRunOpen &) = delete;
    TPrintRunOpen &operator=(const TPrintRunOpen &) = delete;

private:
    TFrmMain &FMain;
};

// Moves the rows past a row that is not printed; the page still fills from the rows passed.
void PassRow(TDataSet *rows)
{
    const TPauseOff pause;
    rows->Next();
}

} // namespace

bool TFrmMain::RowSkipped() const
{
    if (!ExcelTabel2 || !ExcelTabel2->Active())
        return false;
    for (const QString &name : {QStringLiteral("BoPrint"), QStringLiteral("\"BoPrint\"")}) {
        const TField *field = ExcelTabel2->FindField(name);
        if (!field)
            continue;
        try {
            if (field->AsInteger() == 0)
                return true;
        } catch (const std::exception &) {
            // A value that is no number is not 0: the row prints.
        }
    }
    return false;
}

void TFrmMain::PNGButton2Click()
{
    // A run over the rows that stopped at a page that did not print: the row it now stands on (its
    // first waybill not printed) and why, told once the run has ended and kept its last job.
    int stopRow = 0;
    int lastRow = 0;
    QString stopReason;
    // The run stopped after the page or sheet of these rows, whose answer never came.
    int lostFirstRow = 0;
    int lostLastRow = 0;
    try {
        const TPrintRunOpen printRun(*this);
        const TRunJobs runJobs(*this);
        const bool tiled = UserPrintSetting && qMax(PrintXCount, 1) * qMax(PrintYCount, 1) > 1;
        std::unique_ptr<TTiledRun> run;
        if (tiled) {
            run = std::make_unique<TTiledRun>(*this);
            if (!run->StartRefusal.isEmpty()) {
                TellPrintFailure(run->StartRefusal);
                return;
            }
        }
        const auto printOnce = [this] {
            TPrintControlDef control;
            control.BoOwnPrinter = true;
            return PrintTemplate(1, control);
        };
        const auto stopped = [&](const TRunFailureHeld &held) {
            lastRow = ExcelTabel2->RecordCount();
            stopRow = ExcelTabel2->Eof() ? lastRow + 1 : ExcelTabel2->RecNo();
            stopReason = held.Reason;
        };
        // A waybill of the run that did not print after the service took it (or whose printer stopped)
        // stops the run before its next page; the run's box tells it, as the reason the run stopped.
        // Before the question only what was learned counts; after it the service is asked. A close
        // asked during a wait for the print service stops the run too, without a box: the window
        // closes once the run has ended.
        const auto fateStops = [this, &run](bool askNow) {
            if (CloseAskedDuringWait())
                return true;
            const PrinterDevice *printer = run ? run->Printer.get() : RunPrinter.get();
            const QString fate = TakeRunJobFates(askNow, printer);
            if (fate.isEmpty())
                return CloseAskedDuringWait();
            TellPrintFailure(fate);
            return true;
        };

        bool overRows = false;
        if (ExcelTabel2 && ExcelTabel2->Active() && AutoPrint && AutoPrint->isChecked()) {
            const bool fromFirst = AskFromFirstRow(this);
            overRows = ExcelTabel2 && ExcelTabel2->Active();
            if (overRows && tiled) {
                if (!ExcelTabel2->IsEmpty()) {
                    const TRunFailureHeld held(*this);
                    run->Rows = ExcelTabel2;
                    if (fromFirst)
                        ExcelTabel2->First();
                    while (!ExcelTabel2->Eof()) {
                        if (RowSkipped()) {
                            PassRow(ExcelTabel2);
                            continue;
                        }
                        if (!run->NextTile()) {
                            ExcelTabel2->Next();
                            continue;
                        }
                        // A sheet of paper is done; the row stays and becomes the next sheet's
                        // first tile.
                        if (run->Stopped)
                            break;
                        bool fate = fateStops(false);
                        if (!fate) {
                            if (!PauseBetweenPrints(this))
                                break;
                            fate = fateStops(true);
                        }
                        if (fate) {
                            run->Stopped = true;
                            run->StopRow = ExcelTabel2->GetBookmark();
                            break;
                        }
                    }
                    run->EndSheet();
                    if (run->Stopped) {
                        if (!run->StopRow.isEmpty() && ExcelTabel2->BookmarkValid(run->StopRow))
                            ExcelTabel2->GotoBookmark(run->StopRow);
                        if (run->Lost) {
                            lostFirstRow = run->LostFirstRow;
                            lostLastRow = run->LostLastRow;
                        }
                        stopped(held);
                    }
                }
            } else if (overRows) {
                const TRunFailureHeld held(*this);
                if (fromFirst)
                    ExcelTabel2->First();
                while (!ExcelTabel2->Eof()) {
                    if (RowSkipped()) {
                        PassRow(ExcelTabel2);
                        continue;
                    }
                    if (fateStops(false)) {
                        stopped(held);
                        break;
                    }
                    if (!PauseBetweenPrints(this))
                        break;
                    if (fateStops(true)) {
                        stopped(held);
                        break;
                    }
                    // The loop moves the rows itself, so a print never moves them a second time;
                    // a page that did not print stops the run on its row.
                    TPrintControlDef control;
                    control.BoOwnPrinter = true;
                    control.BoNoNextRecord = true;
                    if (const TPrintOutcome outcome = PrintTemplate(1, control); !outcome) {
                        // A page that may be on paper keeps its row and number: the run stands
                        // after it.
                        if (outcome.AnswerLost()) {
                            lostFirstRow = lostLastRow = ExcelTabel2->RecNo();
                            ExcelTabel2->Next();
                        }
                        stopped(held);
                        break;
                    }
                    ExcelTabel2->Next();
                }
            }
        }
        if (!overRows) {
            if (tiled)
                run->PrintAllTiles();
            else
                printOnce();
        }
    } catch (const std::exception &error) {
        XApplicationEvents1Exception(this, QString::fromUtf8(error.what()));
    }
    // A page refused before it was drawn (no template, no printer, a counter) was told by its own box.
    if (stopReason.isEmpty())
        return;
    if (lostFirstRow > 0)
        MessageSink()->MessageBox(RunAnswerLostText(lostFirstRow, lostLastRow, stopRow, lastRow, stopReason),
                                  AnswerLostCaption, MB_ICONWARNING);
    else
        MessageSink()->MessageBox(RunStoppedText(stopRow, lastRow, stopReason), QStringLiteral("错误!"), MB_ICONERROR);
}

void TFrmMain::PNGButton39Click()
{
    if (MessageSink()->MessageBox(QStringLiteral("确定要录单?"), QStringLiteral("提示"), MB_YESNO | MB_ICONINFORMATION)
        != IDYES)
        return;
    TPrintControlDef control;
    control.BoOwnPrinter = true;
    control.BoPreview = true;
    control.BoRecordInPreview = true;
    const TWaitShown wait(QStringLiteral("打印数据保存中..."));
    try {
        if (!PrintTemplate(1, control))
            MessageSink()->MessageBox(QStringLiteral("开单数据未保存"), QStringLiteral("打印失败!~~~"), MB_ICONWARNING);
    } catch (const std::exception &error) {
        XApplicationEvents1Exception(this, QString::fromUtf8(error.what()));
    }
}

void TFrmMain::PNGButton42Click()
{
    if (MessageSink()->MessageBox(QStringLiteral("确定要批量录单?"), QStringLiteral("提示"),
                                  MB_YESNO | MB_ICONINFORMATION)
        != IDYES)
        return;
    const auto record = [this](bool moveOn) {
        TPrintControlDef control;
        control.BoOwnPrinter = true;
        control.BoPreview = true;
        control.BoRecordInPreview = true;
        control.BoNoNextRecord = moveOn;
        return PrintTemplate(1, control);
    };
    const TWaitShown wait(QStringLiteral("批量录单中..."));
    try {
        if (ExcelTabel2 && ExcelTabel2->Active() && AutoPrint && AutoPrint->isChecked()) {
            const bool fromFirst = AskFromFirstRow(this);
            if (ExcelTabel2 && ExcelTabel2->Active()) {
                if (fromFirst)
                    ExcelTabel2->First();
                while (!ExcelTabel2->Eof()) {
                    if (RowSkipped()) {
                        PassRow(ExcelTabel2);
                        continue;
                    }
                    // The loop moves to the next row itself: without that the run would record
                    // the same row for ever when "打印后数据自动移向下一行" is not ticked.
                    record(true);
                    PrintWait(100);
                    QCoreApplication::processEvents();
                    ExcelTabel2->Next();
                }
            } else {
                record(false);
            }
        } else {
            record(false);
        }
    } catch (const std::exception &error) {
        XApplicationEvents1Exception(this, QString::fromUtf8(error.what()));
    }
}

void TFrmMain::RepeatPrint()
{
    MessageSink()->MessageBox(QStringLiteral("每次打印均会生成对账记录和历史打印记录"), QStringLiteral("提示:"),
                              MB_ICONINFORMATION);
    int count = 0;
    {
        TFrmRePrintComm dialog(this);
        // Only a confirmed count prints; closing the dialog otherwise prints nothing.
        if (MessageSink()->ExecDialog(&dialog) != QDialog::Accepted)
            return;
        count = dialog.RP_edit1->AsInteger();
    }
    try {
        // The passes print on the printer the first one took, as one run.
        const TPrintRunOpen printRun(*this);
        const TRunJobs runJobs(*this);
        for (int pass = 0; pass < count; ++pass) {
            // A close asked during a wait for the print service stops the passes; the window closes then.
            if (CloseAskedDuringWait())
                break;
            // A waybill of the passes that did not print after the service took it stops them.
            bool unanswered = false;
            if (const QString fate = TakeRunJobFates(true, RunPrinter.get(), &unanswered);
                !fate.isEmpty()) {
                if (unanswered)
                    TellPrintFailure(fate);
                else
                    MessageSink()->MessageBox(fate + QStringLiteral("\r\n重复打印已停止。"), JobFateCaption, MB_ICONERROR);
                break;
            }
            TPrintControlDef control;
            control.BoOwnPrinter = true;
            // A page whose answer never came was kept, and its box said so.
            if (const TPrintOutcome outcome = PrintTemplate(1, control); !outcome && !outcome.AnswerLost())
                MessageSink()->MessageBox(QStringLiteral("开单数据未保存"), QStringLiteral("打印失败!~~~"),
                                          MB_ICONWARNING);
        }
    } catch (const std::exception &error) {
        XApplicationEvents1Exception(this, QString::fromUtf8(error.what()));
    }
}

void TFrmMain::cySpeedButton1Click()
{
    try {
        const TExcelRowWalkGuard walk;
        SelectAllRows();
    } catch (const std::exception &error) {
        XApplicationEvents1Exception(this, QString::fromUtf8(error.what()));
    }
}

void TFrmMain::cySpeedButton2Click()
{
    TBookmark remembered;
    try {
        const TExcelRowWalkGuard walk;
        TDataSet *rows = ExcelTabel2;
        if (rows && rows->Active() && !rows->IsEmpty() && rows->FindField(QStringLiteral("BoPrint"))) {
            if (ExcelGrid)
                ExcelGrid->SelectedRows.clear();
            remembered = rows->GetBookmark();
            rows->DisableControls();
            try {
                for (rows->First(); !rows->Eof(); rows->Next()) {
                    rows->Edit();
                    rows->FieldByName(QStringLiteral("BoPrint"))->SetAsInteger(0);
                    rows->Post();
                }
                rows->GotoBookmark(remembered);
            } catch (...) {
                rows->EnableControls();
                throw;
            }
            rows->EnableControls();
        }
    } catch (const std::exception &error) {
        XApplicationEvents1Exception(this, QString::fromUtf8(error.what()));
    }
    // Once more with the row fill on, so the page shows the remembered row.
    try {
        if (!remembered.isEmpty() && ExcelTabel2 && ExcelTabel2->Active() && ExcelTabel2->BookmarkValid(remembered))
            ExcelTabel2->GotoBookmark(remembered);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("select none: ") + QString::fromUtf8(error.what()));
    }
}

void TFrmMain::ConnectRowCommands()
{
    const struct {
        QAbstractButton *Button;
        void (TFrmMain::*Handler)();
    } buttons[] = {
        {cySpeedButton1, &TFrmMain::cySpeedButton1Click},
        {cySpeedButton2, &TFrmMain::cySpeedButton2Click},
        {cySpeedButton9, &TFrmMain::cySpeedButton9Click},
    };
    for (const auto &entry : buttons)
        if (entry.Button)
            connect(entry.Button, &QAbstractButton::clicked, this, entry.Handler);
}

void TFrmMain::cySpeedButton9Click()
{
    if (!ExcelTabel2 || !ExcelTabel2->Active()) {
        ShowError(QStringLiteral("未绑定Excel"));
        return;
    }
    TFrmCombineDB dialog(this);
    try {
        dialog.LoadSettings(ExcelTabel2, CurrentSettingsXml);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("merge settings: ") + QString::fromUtf8(error.what()));
    }
    MessageSink()->ExecDialog(&dialog);
    // "保存设置并且合并数据" saves as well: the merge runs on the settings just chosen.
    if (dialog.Saved || dialog.MergeRequested) {
        const TWaitShown wait(QStringLiteral("保存合并数据设置..."));
        TRPItem node;
        if (NodeRecord(SelectedNode(), node) && node.Kind == 2) {
            try {
                SaveCustomData(EncodeStringEx(dialog.SettingsXml), node.InnerId);
            } catch (const std::exception &error) {
                LogError(QStringLiteral("merge settings: ") + QString::fromUtf8(error.what()));
            }
            CurrentSettingsXml = dialog.SettingsXml;
        }
    }
    if (dialog.MergeRequested) {
        try {
            MergeExcelRows();
        } catch (const std::exception &error) {
            LogError(QStringLiteral("merge of rows: ") + QString::fromUtf8(error.what()));
        }
    }
}
