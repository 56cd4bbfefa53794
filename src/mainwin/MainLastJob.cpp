/*
 * Reprints the job that the last print queued, and edits a template's print offsets. ReadLastJob
 * loads the package file the last print wrote, together with the offsets and paper size kept for
 * it. PrintLastJobOnce sends that package as one job to the default printer. ReprintLastJob
 * repeats it for a chosen number of passes, and between passes asks TakeRunJobFates whether an
 * earlier pass's job failed. The offset buttons nudge the left and top edits by one, and
 * cySpeedButton3Click writes the current page's offsets and paper sizes into its template settings
 * XML.
 */
#include "Main.h"

#include "QELVInterface.h"

#include "AppFolder.h"
#include "Base64.h"
#include "CommFun.h"
#include "FileLog.h"
#include "FormatSettings.h"
#include "IniFile.h"
#include "JobFate.h"
#include "MessageSink.h"
#include "PrintService.h"
#include "MessageBoxes.h"
#include "PrintDialogs.h"
#include "PrintPackage.h"
#include "PrintRecords.h"
#include "PrintRender.h"
#include "PrinterDevice.h"
#include "PrinterHelpers.h"
#include "ProcessValues.h"
#include "SettingsXml.h"
#include "AutoPrintDialogs.h"
#include "ValidateEdit.h"
#include "XStandard.h"

#include <QFile>
#include <QPainter>
#include <QTreeWidget>
#include <cmath>
#include <stdexcept>

// Returns false when the file cannot be opened, is shorter than a package header, or does not
// parse as a package; callers then must not use job.
bool ReadLastJob(TLastJob &job)
{
    WaitForLastPrintInfo();   // the job a print just queued
    const QString fileName = ProgramFolder() + QLatin1String(LastPrintInfoFileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    // A file too short to hold a header, such as an empty one, counts as no job and is not logged.
    if (bytes.size() < PrintPackage::HeaderSize)
        return false;
    QString error;
    job.Package = PrintPackage::FromBytes(bytes, &error);
    if (job.Package.IsNull()) {
        LogError(QStringLiteral("last job: %1 is no print package: %2").arg(fileName, error));
        return false;
    }
    // The offsets and paper of the package the file holds, even where the file and Config.ini were
    // cut apart by a crash between their writes.
    const TIniFile ini(ProgramFolder() + QStringLiteral("Config.ini"));
    const TLastPrintValues values = LastPrintValuesOf(bytes, ini);
    job.Left = values.Left;
    job.Top = values.Top;
    job.PaperWidth = values.PaperWidth;
    job.PaperHeight = values.PaperHeight;
    // Unlike the offsets and paper, AutoSpaceLine is read from Config.ini alone and is false when
    // absent.
    job.AutoSpaceLine = ini.ReadBool(QStringLiteral("LastPrintInfo"), QStringLiteral("AutoSpaceLine"), false);
    return true;
}

// Returns whether the printer took the custom paper size; every other failure throws
// std::runtime_error for the caller to report.
bool PrintLastJobOnce(PrinterDevice *printer, const TLastJob &job)
{
    // The reprint goes to the default printer or nowhere.
    if (!printer->SelectDefaultPrinter())
        throw std::runtime_error(DefaultPrinterRefusal(printer).toStdString());
    printer->SetTitle(ProductBanner);
    try {
        // An orientation failure is only logged, and the job still goes out.
        ApplyPrintOrientation(printer);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("last job: orientation: ") + QString::fromUtf8(error.what()));
    }
    bool paperTaken = true;
    // The paper is set only when both width and height are non-zero; otherwise the printer's
    // current paper is kept and the result stays true.
    if (job.PaperWidth != 0 && job.PaperHeight != 0)
        paperTaken = SetUserPaperSize(printer, PaperUnits(job.PaperWidth, 10), PaperUnits(job.PaperHeight, 10));
    // Builds the exception from the printer's own last error, or from the given text when the
    // printer reports none.
    const auto failed = [printer](const QString &fallback) {
        return std::runtime_error(printer->LastErrorOr(fallback).toStdString());
    };
    QPainter *canvas = printer->BeginDoc();
    if (!canvas)
        throw failed(JobNotBegunText);
    // The job is sent whole once drawn to its end, or not at all.
    try {
        DrawPrinterPage(canvas, TPrinterPage{job.Package, job.Left, job.Top});
    } catch (...) {
        // Aborting before the rethrow keeps a half-drawn page from being queued.
        printer->AbortDoc();
        throw;
    }
    if (!printer->EndDoc())
        throw failed(JobNotEndedText);
    TellPrinterNotice(printer);   // a reprint commits no row
    return paperTaken;
}

// A count of 0 asks for passes and interval in the dialog; a non-zero count presets the passes and
// never shows the dialog, so the interval is whatever RP_edit2 holds.
void TFrmMain::ReprintLastJob(int count)
{
    TFrmRePrintComm dialog(this);
    if (count == 0) {
        // Only a confirmed dialog prints.
        if (MessageSink()->ExecDialog(&dialog) != QDialog::Accepted)
            return;
    } else {
        dialog.RP_edit1->SetAsInteger(count);
    }
    // Zero or fewer passes print nothing, although the last job is still read and a printer
    // created.
    const int passes = dialog.RP_edit1->AsInteger();
    const qint64 interval = dialog.RP_edit2->AsInteger();
    // The wait box is hidden on every path: by the inner catch, by the outer catch before it
    // rethrows, and at the end.
    GetCommFun()->ShowWait(QStringLiteral("打印中..."));
    try {
        TLastJob job;
        if (!ReadLastJob(job)) {
            ShowWarning(QStringLiteral("未发现上次打印的数据!"));
        } else {
            std::shared_ptr<PrinterDevice> printer = NewOwnPrinter();
            if (!printer || printer->Printers().isEmpty()) {
                ShowWarning(NoPrinterText(printer.get()));
            } else {
                try {
                    // The passes' jobs are the run's own: a pass whose job did not print stops the rest.
                    const TRunJobs runJobs(*this);
                    for (int pass = 0; pass < passes; ++pass) {
                        // The first pass skips the check. From the second pass on, any reported
                        // fate of an earlier pass's job ends the loop.
                        if (pass > 0) {
                            if (CloseAskedDuringWait())
                                break;
                            bool unanswered = false;
                            if (const QString fate = TakeRunJobFates(true, printer.get(), &unanswered);
                                !fate.isEmpty()) {
                                GetCommFun()->HideWait();
                                // unanswered means the text is a refusal because the print service
                                // gave no answer, so it is shown as a print failure instead of a
                                // fate box.
                                if (unanswered)
                                    TellPrintFailed(fate);
                                else
                                    MessageSink()->MessageBox(fate + QStringLiteral("\r\n批量重复打印已停止。"),
                                                              JobFateCaption, MB_ICONERROR);
                                break;
                            }
                        }
                        if (!PrintLastJobOnce(printer.get(), job))
                            ShowPaperNotTaken(printer.get(), QSizeF(job.PaperWidth, job.PaperHeight));
                        // Recording the pass's job watch makes the next pass's TakeRunJobFates
                        // count it among this run's jobs; a watch already listed is not added
                        // twice.
                        if (const quint64 watch = printer->JobWatch(); watch != 0 && !RunJobWatches.contains(watch))
                            RunJobWatches.append(watch);
                        GetCommFun()->UpdateWait(QStringLiteral("打印准备中..."));
                        if (pass + 1 < passes)
                            PrintWait(quint32(qBound<qint64>(0, interval * 1000, qint64(60000))));
                    }
                } catch (const std::exception &error) {
                    // A throw in any pass ends the remaining passes.
                    LogError(QStringLiteral("ReprintLastJob: ") + QString::fromUtf8(error.what()));
                    GetCommFun()->HideWait();
                    TellPrintFailed(QString::fromUtf8(error.what()));
                }
            }
        }
    } catch (...) {
        GetCommFun()->HideWait();
        throw;
    }
    GetCommFun()->HideWait();
}

void TFrmMain::N28Click()
{
    ReprintLastJob(0);
}

// Prints the last job once without a dialog; when there is no readable last job it returns without
// a message.
void TFrmMain::N3Click()
{
    TLastJob job;
    if (!ReadLastJob(job))
        return;
    std::shared_ptr<PrinterDevice> printer = NewOwnPrinter();
    if (!printer || printer->Printers().isEmpty()) {
        ShowWarning(NoPrinterText(printer.get()));
        return;
    }
    try {
        if (!PrintLastJobOnce(printer.get(), job))
            ShowPaperNotTaken(printer.get(), QSizeF(job.PaperWidth, job.PaperHeight));
    } catch (const std::exception &error) {
        LogError(QStringLiteral("N3Click: ") + QString::fromUtf8(error.what()));
        TellPrintFailed(QString::fromUtf8(error.what()));
    }
}

void TFrmMain::cySpeedButton3Click(QObject *)
{
    // Cleared before the checks, so it is false even when no node is selected.
    OffsetsChanged = false;
    TRPItem node;
    if (!CurrentPage || !QelvDocTreeView || !NodeRecord(QelvDocTreeView->currentItem(), node))
        return;
    // The unit comes from the millimetre button alone.
    CurrentPage->OffsetUnit = OffSetRd2Checked() ? 1 : 0;
    CurrentPage->PrintLeft = XEdit3Value();
    CurrentPage->PrintTop = XEdit4Value();
    GetCommFun()->ShowWait(QStringLiteral("保存模板设置..."));
    try {
        // Only a kind 2 node has its settings written; for other kinds the page's offsets change
        // in memory only.
        if (node.Kind == 2) {
            QString xml = CurrentSettingsXml;
            // Each XmlSetValue result feeds the next, so all seven values land in one document,
            // which is kept as CurrentSettingsXml and saved encoded under the node's InnerId.
            xml = XmlSetValue(xml, QStringLiteral("PRINTLEFT"), QString::number(CurrentPage->PrintLeft), this);
            xml = XmlSetValue(xml, QStringLiteral("PRINTTOP"), QString::number(CurrentPage->PrintTop), this);
            xml = XmlSetValue(xml, QStringLiteral("REALTYPE"), QString::number(CurrentPage->OffsetUnit), this);
            xml = XmlSetValue(xml, QStringLiteral("PRINTPAPERWIDTH"), FloatToStr(CurrentPage->PrintPaperWidth), this);
            xml = XmlSetValue(xml, QStringLiteral("PRINTPAPERHEIGHT"), FloatToStr(CurrentPage->PrintPaperHeight), this);
            xml = XmlSetValue(xml, QStringLiteral("REALWIDTH"), FloatToStr(CurrentPage->RealWidth), this);
            xml = XmlSetValue(xml, QStringLiteral("REALHEIGHT"), FloatToStr(CurrentPage->RealHeight), this);
            CurrentSettingsXml = xml;
            SaveTemplateSettings(EncodeStringEx(xml), node.InnerId);
        }
    } catch (const std::exception &error) {
        // A failed save is only logged; the user sees no message.
        LogError(QStringLiteral("cySpeedButton3Click: ") + QString::fromUtf8(error.what()));
    }
    GetCommFun()->HideWait();
}

void TFrmMain::cySpeedButton6Click(QObject *)
{
    MessageSink()->MessageBox(QStringLiteral("进行像素、毫米换算，需要您指定一个打印机"), QStringLiteral("提示"),
                              MB_ICONINFORMATION);
    // Shows the pixel-to-millimetre ratios of a printer the user chooses.
    std::shared_ptr<PrinterDevice> printer = NewOwnPrinter();
    TFrmPrint dialog(this);
    dialog.SetOffsetButtonVisible(false);
    if (!printer || printer->Printers().isEmpty()) {
        ShowWarning(NoPrinterText(printer.get()));
        return;
    }
    // The list opens on the default printer where there is one; the user chooses either way.
    printer->SelectDefaultPrinter();
    ChoosePrinter(dialog, printer.get());
    // HasDevice is false when no printer was chosen in the dialog.
    if (printer->HasDevice()) {
        const PrinterDevice *device = printer.get();
        // 0.1 cm is one millimetre, so CmToPixels with 0.1 gives pixels per millimetre, and
        // centimetres per pixel times 10 gives millimetres per pixel.
        MessageSink()->MessageBox(
            Format(QStringLiteral("水平(左右)方向 1毫米=%d像素\r\n垂直(上下)方向 1毫米=%d像素\r\n水平(左右)方向 1像素=%f毫米\r\n"
                                  "垂直(上下)方向 1像素=%f毫米"),
                   {CmToPixels(device, 1, 0.1), CmToPixels(device, 0, 0.1), PixelsToCm(device, 1, 1) * 10,
                    PixelsToCm(device, 0, 1) * 10}),
            QStringLiteral("提示"), MB_ICONINFORMATION);
    } else {
        ShowWarning(QStringLiteral("请选择打印机"));
    }
}

void TFrmMain::cySpeedButton7Click()
{
    MessageSink()->MessageBox(
        QStringLiteral("例如: -10 向左偏移 10 向右偏移 \r\n        -10 向上偏移 10 向下偏移 \r\n\r\n说明:  0.0原点坐标为左上角"),
        QStringLiteral("提示"), MB_ICONINFORMATION);
}

// By the hint at cySpeedButton7Click positive values move down and right, so Bottom and Right add
// one and Top and Left subtract one.
void TFrmMain::OffSetPtn_BottomClick()
{
    SetXEdit4Value(XEdit4Value() + 1);
}

void TFrmMain::OffSetPtn_TopClick()
{
    SetXEdit4Value(XEdit4Value() - 1);
}

void TFrmMain::OffSetPtn_RightClick()
{
    SetXEdit3Value(XEdit3Value() + 1);
}

void TFrmMain::OffSetPtn_LeftClick()
{
    SetXEdit3Value(XEdit3Value() - 1);
}
