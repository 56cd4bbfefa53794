#include "Main.h"

#include "DesignedControls.h"
#include "DesktopAlert.h"
#include "FileLog.h"
#include "FormatSettings.h"
#include "JobFate.h"
#include "MessageBoxes.h"
#include "PImage.h"
#include "PoolTask.h"
#include "PrintDialogs.h"
#include "PrintPackage.h"
#include "PrintRecords.h"
#include "PrintRender.h"
#include "PrinterDevice.h"
#include "PrinterHelpers.h"
#include "ProgramClock.h"
#include "ProgramOptions.h"
#include "QELVInterface.h"
#include "QelvFont.h"
#include "SpeedButton.h"
#include "WenkSqlCombobox.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace {

TPrinterFactory &OwnPrinterFactory()
{
    static TPrinterFactory factory;
    return factory;
}

TPrintWait &InstalledPrintWait()
{
    static TPrintWait wait;
    return wait;
}

// When the last reminder about switched-off print records was shown (program ticks).
qint64 LastNoRecordsReminder = 0;

template <class I>
I *DesignInterface(QWidget *control)
{
    auto *element = dynamic_cast<IQELVElment *>(control);
    if (!element)
        return nullptr;
    IQELVDesign *design = element->GetDesign();
    return design ? Supports<I>(design) : nullptr;
}

qint16 ClampToInt16(qint64 value, const char *what)
{
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max()) {
        LogError(QStringLiteral("PrintTemplate: %1 offset %2 does not fit the page record; clamped")
                     .arg(QLatin1String(what))
                     .arg(value));
        return value < 0 ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint16>::max();
    }
    return qint16(value);
}

TFont WindowFont(const QWidget *window)
{
    TFont font;
    font.SetName(window->font().family());
    font.SetSize(qMax(1, window->font().pointSize()));
    return font;
}

// The text a numbering control prints on the page, as its store gives it.
QString StoredValueText(IQELVDBStore &store)
{
    TDataStoreValue value;
    store.GetStoreValue(value);
    return value.ValueType == svtText ? value.TextValue : StoredNumberText(value);
}

} // namespace

TPageRenderer PrintPageRenderer = [](const PrintPackage &package, QPainter *canvas, int xOffset, int yOffset) {
    RenderPrintPackage(package, canvas, xOffset, yOffset, rlAll);
};

void DrawPrinterPage(QPainter *canvas, const TPrinterPage &page)
{
    PrintPageRenderer(page.Package, canvas, page.Left, page.Top);
}

std::shared_ptr<PrinterDevice> NewOwnPrinter()
{
    if (OwnPrinterFactory())
        return OwnPrinterFactory()();
    return std::make_shared<QtPrinterDevice>();
}

void SetOwnPrinterFactory(TPrinterFactory factory)
{
    OwnPrinterFactory() = std::move(factory);
}

void PrintWait(quint32 milliseconds)
{
    if (InstalledPrintWait())
        InstalledPrintWait()(milliseconds);
    else
        WaitWithMessages(milliseconds);
}

void SetPrintWait(TPrintWait wait)
{
    InstalledPrintWait() = std::move(wait);
}

void ApplyPrintOrientation(PrinterDevice *printer)
{
    if (BoLandscapePrint && printer)
        printer->SetOrientation(TPrinterOrientation::poPortrait);
}

QString DefaultPrinterRefusal(const PrinterDevice *printer)
{
    return printer ? printer->LastErrorOr(NoPrinterText(printer)) : NoPrinterText(nullptr);
}

QString NoPreviewText(const QString &reason)
{
    return reason + QStringLiteral("\r\n无法生成预览");
}

void TFrmMain::AddPrintNote(const QString &line)
{
    LogMessage(QStringLiteral("print note: ") + line);
    if (XMemo1)
        XMemo1->appendPlainText(line);
}

void TFrmMain::ShowPdfJob(const QString &fileName)
{
    const QString text = PdfJobNoticePrefix + fileName;
    LogMessage(text);
    // A print service that has no printer is why the job became a file: the status line says so.
    if (HintLabel)
        HintLabel->setText(PdfStandInNotice().isEmpty() ? text : text + QStringLiteral("  (") + PdfStandInNotice() + ')');
    // One alert at a time: a batch of many pages would otherwise pile them up. The alert still up
    // names the newest file; one that has ended goes at once, as a batch runs no event loop that
    // would free it later.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *alert = qobject_cast<TDesktopAlert *>(window);
        if (!alert || !alert->Message->text().startsWith(PdfJobNoticePrefix))
            continue;
        if (alert->Phase() != TDesktopAlert::Done) {
            alert->ShowAgain(text);
            return;
        }
        delete alert;
    }
    ShowDesktopAlert(text, 3000, false, TNotifyEvent());
}

void TFrmMain::ConnectPrintCommands()
{
    // The offset and layout commands store the settings text through the library's writer.
    SetTemplateSettingsWriter([this](const QString &encoded, const QString &innerId) { SaveCustomData(encoded, innerId); });
    SetPdfJobNotice([this](const QString &fileName) { ShowPdfJob(fileName); });
    SetJobFateNotice([this] { TellJobFates(); });
    const struct {
        QAbstractButton *Button;
        void (TFrmMain::*Handler)();
    } buttons[] = {
        {OffSetPtn_Bottom, &TFrmMain::OffSetPtn_BottomClick}, {OffSetPtn_Top, &TFrmMain::OffSetPtn_TopClick},
        {OffSetPtn_Right, &TFrmMain::OffSetPtn_RightClick},   {OffSetPtn_Left, &TFrmMain::OffSetPtn_LeftClick},
        {cySpeedButton7, &TFrmMain::cySpeedButton7Click},     {cySpeedButton10, &TFrmMain::cySpeedButton10Click},
        {cySpeedButton4, &TFrmMain::cySpeedButton4Click},
        {SpeedButton7, &TFrmMain::cySpeedButton13Click},
    };
    for (const auto &entry : buttons)
        if (entry.Button)
            connect(entry.Button, &QAbstractButton::clicked, this, entry.Handler);
    if (N47)
        connect(N47, &QAction::triggered, this, &TFrmMain::N47Click);
}

bool TFrmMain::UseTemplatePrinter(PrinterDevice *printer)
{
    try {
        if (!printer || !CurrentPage || !CurrentPage->BoUseDocDefaultPrint)
            return false;
        const int index = int(printer->Printers().indexOf(CurrentPage->DefaultPrinter));
        if (index < 0)
            return false;
        if (PrinterDevice *shared = Printer(); shared && shared != printer) {
            const int sharedIndex = int(shared->Printers().indexOf(CurrentPage->DefaultPrinter));
            if (sharedIndex >= 0)
                shared->SetPrinterIndex(sharedIndex);
        }
        printer->SetPrinterIndex(index);
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral("UseTemplatePrinter: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

TPageInFlight::TPageInFlight() = default;
TPageInFlight::TPageInFlight(TPageInFlight &&) noexcept = default;
TPageInFlight &TPageInFlight::operator=(TPageInFlight &&) noexcept = default;
TPageInFlight::~TPageInFlight() = default;

std::shared_ptr<PrinterDevice> TFrmMain::OpenOwnPrinter(int printerChoice, bool preview, bool &templatePrinter)
{
    templatePrinter = false;
    std::shared_ptr<PrinterDevice> printer = NewOwnPrinter();
    if (!printer)
        return nullptr;
    printer->SetTitle(ProductBanner);
    if (preview && !printer->ListError().isEmpty()) {
        // A list that did not come is told in the service's words, as 打印 tells it, not as a
        // printer left to choose.
        ShowWarning(NoPreviewText(printer->ListError()));
        return nullptr;
    }
    if (!preview && printer->Printers().isEmpty()) {
        // A list that did not come says why (the print service did not answer or cannot be
        // reached) as a print failure; only a list that came empty has found no printer.
        if (!printer->ListError().isEmpty())
            TellPrintFailure(printer->ListError());
        else
            ShowWarning(NoPrinterText(printer.get()));
        return nullptr;
    }
    templatePrinter = UseTemplatePrinter(printer.get());
    if (!templatePrinter && printerChoice == 0) {
        TFrmPrint dialog(this);
        // The list opens on the default printer where there is one; the user chooses either way.
        printer->SelectDefaultPrinter();
        if (!ChoosePrinter(dialog, printer.get()))
            return nullptr;
    } else if (!templatePrinter && printerChoice == 1 && !printer->SelectDefaultPrinter() && !preview) {
        // Meant for the default printer: with none it stops here, before a number moves, and never
        // goes to another queue.
        TellPrintFailure(DefaultPrinterRefusal(printer.get()));
        return nullptr;
    }
    if (!printer->HasDevice()) {
        ShowWarning(QStringLiteral("请选择打印机"));
        return nullptr;
    }
    return printer;
}

void TFrmMain::ReleaseRunPrinter()
{
    if (PrintRunDepth <= 0) {
        RunPrinter.reset();
        RunTemplatePrinter = false;
    }
}

void TFrmMain::GiveBackNumbers(TPageInFlight &page)
{
    // Last moved on first given back.
    for (auto number = page.Advanced.crbegin(); number != page.Advanced.crend(); ++number) {
        try {
            (*number)->GiveBackAutoValue();
        } catch (const std::exception &giveBack) {
            LogError(QStringLiteral("PrintTemplate: giving a number back: ") + QString::fromUtf8(giveBack.what()));
        }
    }
    page.Advanced.clear();
}

void TFrmMain::KeepNumbers(TPageInFlight &page)
{
    for (IQelvAutoValue *number : page.Advanced)
        number->KeepAutoValue();
    page.Advanced.clear();
}

bool TFrmMain::KeepPrintedPage(TPageInFlight &page)
{
    KeepNumbers(page);   // printed: the numbers stay moved on
    if (!page.LastJob.IsNull()) {
        if (PrintRunDepth > 0) {
            // A run keeps its newest page and writes it as the last job once, when it ends.
            PendingLastJob = std::make_unique<TLastJob>();
            PendingLastJob->Package = page.LastJob;
            PendingLastJob->Left = page.Left;
            PendingLastJob->Top = page.Top;
            PendingLastJob->PaperWidth = page.Paper.width();
            PendingLastJob->PaperHeight = page.Paper.height();
        } else {
            try {
                QueueLastPrintInfo(page.LastJob, page.Left, page.Top, page.Paper.width(), page.Paper.height());
            } catch (const std::exception &error) {
                LogError(QStringLiteral("PrintTemplate: last job: ") + QString::fromUtf8(error.what()));
            }
        }
    }
    const QString pictureKey = Md5LowerOfText(page.PictureText);
    try {
        if (!PrintDataCached(pictureKey))
            SavePrintDataCache(pictureKey, page.PictureText);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("PrintTemplate: page picture: ") + QString::fromUtf8(error.what()));
    }
    // The page's rows are committed before the next page starts.
    const std::unique_ptr<TPrintRecordRows> rows = std::move(page.Rows);
    return !rows || WriteRecordRows(*rows);
}

TPrintOutcome TFrmMain::PrintSheet(PrinterDevice *printer, TSheetInFlight &sheet)
{
    std::vector<TPageInFlight> pages = std::move(sheet.Pages);
    sheet.Pages.clear();
    if (pages.empty())
        return true;
    QString failure;
    try {
        QPainter *canvas = printer ? printer->BeginDoc() : nullptr;
        if (!canvas) {
            failure = printer ? printer->LastErrorOr(JobNotBegunText) : JobNotBegunText;
        } else {
            // Nothing reaches the spooler until the document ended: a drawing that fails part-way
            // discards the job whole.
            try {
                for (const TPageInFlight &page : pages)
                    DrawPrinterPage(canvas, page.Drawing);
            } catch (...) {
                printer->AbortDoc();
                throw;
            }
            if (!printer->EndDoc())
                failure = printer->LastErrorOr(JobNotEndedText);
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
        if (printer && printer->Printing())
            printer->AbortDoc();
    }
    if (failure.isEmpty()) {
        const QStringList waybills = WaybillNames(pages);
        for (TPageInFlight &page : pages)
            KeepPrintedPage(page);
        // Only now: a box standing before the commit would hold back the rows of paper to come.
        TellPrinterNotice(printer);
        NoteWatchedWaybills(printer, waybills);
        return true;
    }
    if (printer && printer->AnswerLost()) {
        // The spooler may print the sheet when it answers again: its pages keep their rows, so they
        // can be reprinted from the history, and their numbers, so none is handed out twice.
        QStringList numbers;
        for (TPageInFlight &page : pages) {
            numbers << page.Numbers;
            KeepPrintedPage(page);
        }
        LogError(QStringLiteral("PrintSheet: ") + failure);
        TellAnswerLost(AnswerLostText(failure, numbers, printer->PrinterName()));
        return TPrintOutcome::TKind::AnswerLost;
    }
    // A sheet the spooler did not take keeps no row; its numbers go back, its last page's first.
    for (auto page = pages.rbegin(); page != pages.rend(); ++page)
        GiveBackNumbers(*page);
    LogError(QStringLiteral("PrintSheet: ") + failure);
    TellPrintFailure(failure);
    return false;
}

QString AnswerLostText(const QString &reason, const QStringList &numbers, const QString &printer)
{
    QStringList shown;
    for (const QString &number : numbers)
        if (!number.isEmpty())
            shown << number;
    const QString which = shown.isEmpty() ? QStringLiteral("这张运单")
                                          : QStringLiteral("运单(编号%1)").arg(shown.join(QStringLiteral("、")));
    return reason
           + QStringLiteral("。\r\n%1已记入历史记录，编号不会再次使用。请到打印机[%2]查看是否已经打印出来；"
                            "没有打印出来时，请在\"历史记录查询统计\"中找到%1重新打印。")
                 .arg(which, printer);
}

void TFrmMain::TellPrintFailure(const QString &reason)
{
    if (!RunFailure) {
        TellPrintFailed(reason);
        return;
    }
    if (RunFailure->isEmpty())
        *RunFailure = reason;
}

void TFrmMain::TellAnswerLost(const QString &text)
{
    if (RunFailure) {
        if (RunFailure->isEmpty())
            *RunFailure = text;
        return;
    }
    // Not a failure: the page may well be on paper, and the box must not say it did not print.
    MessageSink()->MessageBox(AnswerLostFirstLine + QStringLiteral("\r\n") + text, AnswerLostCaption, MB_ICONWARNING);
}

QString RunStoppedText(int firstRow, int lastRow, const QString &reason)
{
    // Every row went to the printer: the last sheet's answer never came.
    if (firstRow > lastRow)
        return QStringLiteral("打印失败!\r\n连续打印已停止。\r\n打印失败:\r\n%1").arg(reason);
    const QString rows = lastRow > firstRow ? QStringLiteral("第%1行至第%2行").arg(firstRow).arg(lastRow)
                                            : QStringLiteral("第%1行").arg(firstRow);
    return QStringLiteral("打印失败!\r\n连续打印已停止: %1的运单未打印，当前数据停在第%2行，"
                          "排除故障后选择\"从选择的数据开始打印\"即可接着打印。\r\n打印失败:\r\n%3")
        .arg(rows, QString::number(firstRow), reason);
}

QString RunAnswerLostText(int lostFirstRow, int lostLastRow, int firstRow, int lastRow, const QString &reason)
{
    const QString lost = lostLastRow > lostFirstRow ? QStringLiteral("第%1行至第%2行").arg(lostFirstRow).arg(lostLastRow)
                                                    : QStringLiteral("第%1行").arg(lostFirstRow);
    // The lost sheet held the last rows: nothing is left to print.
    if (firstRow > lastRow)
        return QStringLiteral("连续打印已停止: 无法确认%1的运单是否已经打印。\r\n%2").arg(lost, reason);
    const QString rows = lastRow > firstRow ? QStringLiteral("第%1行至第%2行").arg(firstRow).arg(lastRow)
                                            : QStringLiteral("第%1行").arg(firstRow);
    return QStringLiteral("连续打印已停止: 无法确认%1的运单是否已经打印；%2的运单未打印，当前数据停在第%3行，"
                          "确认后选择\"从选择的数据开始打印\"即可接着打印。\r\n%4")
        .arg(lost, rows, QString::number(firstRow), reason);
}

void TFrmMain::PNGButton1Click()
{
    TPrintControlDef control;
    control.BoOwnPrinter = true;
    // A page whose answer never came was kept, and its box said so.
    if (const TPrintOutcome outcome = PrintTemplate(0, control); !outcome && !outcome.AnswerLost())
        MessageSink()->MessageBox(QStringLiteral("打印数据未保存"), QStringLiteral("打印失败!~~~"), MB_ICONWARNING);
}

TPrintOutcome TFrmMain::PrintTemplate(int printerChoice, TPrintControlDef &control)
{
    TEditPanels *page = CurrentPage;
    if (!page) {
        ShowWarning(QStringLiteral("请先选择一个模板"));
        return false;
    }
    if (page->RealWidth <= 0 || page->RealHeight <= 0) {
        ShowWarning(QStringLiteral("请设置模板的真实长宽"));
        return false;
    }
    const bool preview = control.BoPreview;
    const bool recording = !preview || control.BoRecordInPreview;
    struct TUnderway {
        int &Count;
        explicit TUnderway(int &count) : Count(++count) {}
        ~TUnderway() { --Count; }
    } const underway(PrintsUnderway);

    std::shared_ptr<PrinterDevice> ownPrinter;
    PrinterDevice *printer = nullptr;
    bool templatePrinter = false;
    // A printer object made for this print is set up here; the run's one was set up with its first page.
    bool newPrinter = false;
    // Recording without printing (录单) puts nothing on paper: it asks the print service nothing, and
    // offsets kept in printer pixels are recorded at the program's own resolution.
    const bool recordOnly = preview && control.BoRecordInPreview && control.BoOwnPrinter;
    const TFixedDpiDevice ownResolution(OwnPrintResolution, OwnPrintResolution);
    if (control.BoOwnPrinter && !recordOnly) {
        const bool runPrinter = PrintRunDepth > 0 && !preview;
        if (runPrinter && RunPrinter) {
            ownPrinter = RunPrinter;
            templatePrinter = RunTemplatePrinter;
        } else {
            ownPrinter = OpenOwnPrinter(printerChoice, preview, templatePrinter);
            if (!ownPrinter)
                return false;
            newPrinter = true;
            if (runPrinter) {
                RunPrinter = ownPrinter;
                RunTemplatePrinter = templatePrinter;
            }
        }
        printer = ownPrinter.get();
    } else if (!control.BoOwnPrinter) {
        printer = control.Printer;
        if (!printer || (!preview && !control.Sheet))
            return false;
    }
    const TDpiDevice *resolution = printer ? static_cast<const TDpiDevice *>(printer) : &ownResolution;

    if (BoNoPrintRecords && std::llabs(ProgramTickCount() - LastNoRecordsReminder) > 90000) {
        ShowDesktopAlert(QStringLiteral("  您已设置为不保存任何打印信息 \r\n  可在设置中心中更改设置"), 3000, false,
                         TNotifyEvent());
        LastNoRecordsReminder = ProgramTickCount();
    }

    // Long texts are kept in full only up to the longest stored value.
    bool longValue = false;
    for (const QPointer<QWidget> &entry : ControlList()) {
        auto *store = DesignInterface<IQELVDBStore>(entry.data());
        if (!store || store->GetStoreValueType() != svtText || store->GetDbStoreFlag() < 0)
            continue;
        TDataStoreValue value;
        store->GetStoreValue(value);
        if (value.TextValue.size() >= MaxStoreTextLen) {
            longValue = true;
            break;
        }
    }
    if (longValue && !preview)
        AddPrintNote(Format(QStringLiteral("部分数据长度超过%d，允许最大的数据长度为%d，超出部分的数据未能以文本文件方式保存到历史记录中..."),
                            {MaxStoreTextLen, MaxStoreTextLen}));

    // A photo is decoded when first drawn; one whose pixels do not decode is told before it would
    // print as nothing.
    QStringList damaged;
    for (const QPointer<QWidget> &entry : ControlList())
        if (auto *image = qobject_cast<TPCostomImage *>(entry.data()); image && image->TakeUntoldDamage())
            damaged << image->objectName();
    if (!damaged.isEmpty())
        ShowWarning(QStringLiteral("图片数据已损坏，未能生成打印图片: ") + damaged.join(QStringLiteral(", ")));

    QString counterMessages;
    bool countersRefused = false;
    for (const QPointer<QWidget> &entry : ControlList())
        if (auto *info = DesignInterface<IQelvQueryPrintInfo>(entry.data()))
            if (!info->CheckPrintCounters(counterMessages))
                countersRefused = true;
    if (countersRefused && !preview) {
        ShowError(QStringLiteral("提示:无法打印数据  \r\n") + counterMessages);
        return false;
    }

    TPrintOutcome result = true;
    QList<PrintItem> items;
    // The page until it printed: its numbers moved on are given back when it does not.
    TPageInFlight inFlight;
    try {
        // Paper: the height grows to the width for turned texts and by the top offset when the
        // program feeds the paper; the width by the left offset when it compensates for it.
        double paperHeight = page->PrintPaperHeight;
        double paperLeft = 0;
        // The paper this job asks for; none (0) when it prints on the printer's own, as the last
        // job's reprint will then.
        QSizeF jobPaper(0, 0);
        if (!preview) {
            try {
                const auto toMm = [&](int offset, int axis) {
                    return page->OffsetUnit == 1 ? double(offset)
                                                 : std::trunc(PixelsToCm(printer, axis, offset) * 10);
                };
                if (HasExtFontStyle()) {
                    paperHeight = qMax(paperHeight, page->PrintPaperWidth);
                    if (paperHeight == page->PrintPaperWidth)
                        ShowDesktopAlert(QStringLiteral("模板中包含有旋转打印项，纸张高度被自动修改!"), 3000, false,
                                         TNotifyEvent());
                }
                if (BoAutoPaperFeed) {
                    paperHeight += toMm(page->PrintTop, 0);
                    if (BoPaperWidthCompensation)
                        paperLeft = toMm(page->PrintLeft, 1);
                    jobPaper = QSizeF(paperLeft + page->PrintPaperWidth, paperHeight);
                    if (!SetUserPaperSize(printer, PaperUnits(jobPaper.width(), 10), PaperUnits(jobPaper.height(), 10)))
                        ShowPaperNotTaken(printer, jobPaper);
                }
            } catch (const std::exception &error) {
                LogError(QStringLiteral("PrintTemplate: paper size: ") + QString::fromUtf8(error.what()));
            }
        }

        if (!preview && newPrinter) {
            try {
                ApplyPrintOrientation(printer);
            } catch (const std::exception &error) {
                LogError(QStringLiteral("PrintTemplate: orientation: ") + QString::fromUtf8(error.what()));
            }
        }

        int OX = page->PrintLeft, OY = page->PrintTop, GX = GlobalOffsetX, GY = GlobalOffsetY;
        if (page->OffsetUnit == 1) {
            OX = CmToPixels(resolution, 1, page->PrintLeft / 10.0);
            OY = CmToPixels(resolution, 0, page->PrintTop / 10.0);
            GX = CmToPixels(resolution, 1, GlobalOffsetX / 10.0);
            GY = CmToPixels(resolution, 0, GlobalOffsetY / 10.0);
        }
        const double RX = preview ? 0 : CanvasDpiRatioX(&ScreenCanvas(), printer);
        const double RY = preview ? 0 : CanvasDpiRatioY(&ScreenCanvas(), printer);
        const double SX = double(CmToPixelsX(&ScreenCanvas(), page->RealWidth / 10.0)) / page->GetBackgroundWidth();
        const double SY = double(CmToPixelsY(&ScreenCanvas(), page->RealHeight / 10.0)) / page->GetBackgroundHeight();

        for (const QPointer<QWidget> &entry : ControlList()) {
            auto *element = dynamic_cast<IQELVElment *>(entry.data());
            IQELVPrintData *printData = element ? element->GetPrintData() : nullptr;
            if (!printData)
                continue;
            const int count = printData->GetPrintItemCount();
            for (int index = 0; index < count; ++index) {
                try {
                    PrintItem item = printData->GetPrintItem(index);
                    if (!item.IsNull())
                        items.append(item);
                } catch (const std::exception &error) {
                    LogError(QStringLiteral("PrintTemplate: an item of %1: %2")
                                 .arg(entry->objectName(), QString::fromUtf8(error.what())));
                }
            }
        }

        TStoredValueTexts stored;
        if (CurrentPage)
            stored = CollectStoredValues();

        const PrintPackage package = BuildPrintPackage(items);
        // A page with nothing to print has no package to copy.
        PrintPackage scaled = package.IsNull() ? PrintPackage() : PrintPackage::FromBytes(CopySizedBlock(package.Bytes()));
        ScalePrintPackage(scaled, RX * SX, RY * SY);
        if (PackageHasItemsOfKind(scaled, 0))
            AddPrintNote(QString::fromUtf8(ColorTextWarning));
        if (PackageHasItemsOfKind(scaled, 2))
            AddPrintNote(QString::fromUtf8(StretchedPictureWarning));

        const int AX = control.BoOwnPrinter ? 0 : control.OffsetX;
        const int AY = control.BoOwnPrinter ? 0 : control.OffsetY;
        const int globalX = BoGlobalOffset ? GX : 0;
        const int globalY = BoGlobalOffset ? GY : 0;

        const QString pictureText = page->GetImageData();
        // The picture control is as large as its picture.
        items.prepend(BuildPageBackgroundItem(WindowFont(this), page->GetBackgroundWidth(), page->GetBackgroundHeight(),
                                              pictureText));
        const PrintPackage recordPackage = BuildPrintPackage(items);

        TPrintPageHeader header;
        header.Title = page->Title;
        header.PaperWidthMm = page->PrintPaperWidth;
        header.PaperHeightMm = page->PrintPaperHeight;
        header.ScaleX = float(SX);
        header.ScaleY = float(SY);
        const auto recordMm = [&](int offset, int axis) {
            return page->OffsetUnit == 0 ? PixelsToCm(resolution, axis, offset) * 10 : double(offset);
        };
        header.OffsetXMm = recordMm(page->PrintLeft, 1) + control.OffsetXmm + recordMm(GlobalOffsetX, 1);
        header.OffsetYMm = recordMm(page->PrintTop, 0) + control.OffsetYmm + recordMm(GlobalOffsetY, 0);
        header.OffsetX = ClampToInt16(qint64(OX) + AX + globalX, "X");
        header.OffsetY = ClampToInt16(qint64(OY) + AY + globalY, "Y");

        std::unique_ptr<TPrintRecordRows> rows;
        if (recording && !BoNoPrintRecords) {
            rows = std::make_unique<TPrintRecordRows>();
            rows->Title = page->Title;
            rows->LinkId = page->LinkPriceId;
            rows->Preview = preview;
            rows->Stored = std::move(stored);
            const QByteArray record = BuildHistoryRecord(header, recordPackage);
            if (!preview) {
                // Compressed on a pool thread while the page prints.
                auto encoding = std::make_shared<TPoolTask<QString>>(
                    [record, encode = HistoryRecordEncoder] { return encode(record, true); });
                rows->PrintData = [encoding] { return encoding->Result(); };
            } else {
                // Encoded when the waybill row asks for it, inside the row's savepoint.
                rows->PrintData = [record] { return HistoryRecordEncoder(record, true); };
            }
        }

        if (!preview) {
            inFlight.Drawing = TPrinterPage{scaled, OX + AX + globalX, OY + AY + globalY};
            inFlight.LastJob = scaled;
            inFlight.Left = OX + globalX;
            inFlight.Top = OY + globalY;
            inFlight.Paper = jobPaper;
        }
        inFlight.Rows = std::move(rows);
        inFlight.PictureText = pictureText;

        if (recording) {
            // The numbers and their stores move on before the page goes to the printer: a kill at any
            // moment may skip a number, never hand out one that is on paper. One that cannot be
            // stored stops the page.
            for (const QPointer<QWidget> &entry : ControlList())
                if (auto *autoValue = DesignInterface<IQelvAutoValue>(entry.data())) {
                    if (auto *store = DesignInterface<IQELVDBStore>(entry.data()))
                        inFlight.Numbers << StoredValueText(*store);
                    autoValue->NextAutoValue();
                    inFlight.Advanced << autoValue;
                }
        }

        if (!preview && !control.BoOwnPrinter) {
            // The caller prints the sheet and keeps or gives back the page with it.
            control.Sheet->Pages.push_back(std::move(inFlight));
        } else if (!preview) {
            TSheetInFlight sheet;
            sheet.Pages.push_back(std::move(inFlight));
            result = PrintSheet(printer, sheet);
        } else {
            KeepNumbers(inFlight);   // recorded: the numbers stay moved on
            if (!KeepPrintedPage(inFlight))
                result = false;   // recording without printing recorded nothing
            if (!recording) {
                TPrintPageHeader shown = header;
                shown.BackgroundWidth = page->GetBackgroundWidth();
                shown.BackgroundHeight = page->GetBackgroundHeight();
                control.PreviewPages.append(WritePrintPageHeader(shown)
                                            + recordPackage.Bytes().left(qsizetype(recordPackage.TotalSize())));
            }
        }
    } catch (const std::exception &error) {
        result = false;
        // Nothing of the page reached the printer: it keeps its numbers.
        GiveBackNumbers(inFlight);
        TellPrintFailure(QString::fromUtf8(error.what()));
    }

    // A page whose answer never came is kept as printed: printing again must not give its parcel
    // a second waybill. A preview that recorded nothing leaves the row where it is: the next 打印
    // prints the row the user looked at, under the number meant for it.
    if ((result || result.AnswerLost()) && recording && control.BoOwnPrinter && !control.BoNoNextRecord && ExcelTabel2
        && ExcelTabel2->Active() && NextRecordCheck && NextRecordCheck->isChecked()) {
        // The bound rows move on to the next one ("打印后数据自动移向下一行"); a failure is ignored.
        try {
            ExcelTabel2->Next();
        } catch (const std::exception &error) {
            LogError(QStringLiteral("next row after print: ") + QString::fromUtf8(error.what()));
        }
    }
    return result;
}
