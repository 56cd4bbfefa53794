#include "PrinterDevice.h"

#include "AppFolder.h"
#include "DynamicLibrary.h"
#include "FileReplace.h"
#include "IniFile.h"
#include "MessageSink.h"
#include "ProgramClock.h"
#include "SystemInfo.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cups/cups.h>

namespace {
#define QELV_CUPS_FUNCTIONS(F)                                                                                 \
    F(cupsAddOption) F(cupsCancelJob2) F(cupsCheckDestSupported) F(cupsCopyDestInfo) F(cupsCreateJob)          \
    F(cupsFinishDocument) F(cupsFreeDestInfo) F(cupsFreeDests) F(cupsFreeOptions) F(cupsGetNamedDest)          \
    F(cupsGetOption) F(cupsLastError) F(cupsLastErrorString) F(cupsStartDocument) F(cupsWriteRequestData)      \
    F(cupsEncryption) F(cupsServer) F(httpClose) F(httpConnect2) F(ippPort)
// Jobs check that the library is there; every other call needs the job they created.
QELV_DYNAMIC_LIBRARY(Cups, QELV_CUPS_SONAME, QELV_CUPS_FUNCTIONS)

constexpr int PdfResolution = 600;

// What the last failed call to the scheduler comes down to. libcups says "internal error" with the
// system's errno text both when the queue is gone and when no scheduler listens, and asking for a
// named queue of a scheduler that does not listen says "not found": whether the scheduler answers,
// and then whether it knows the queue, is asked of it on a connection of its own.
TSpoolerRefusal RefusalOf(ipp_status_t status, const QByteArray &queue)
{
    const auto &cups = Cups();
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return TSpoolerRefusal::NotAcceptingJobs;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return TSpoolerRefusal::NotAllowed;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return TSpoolerRefusal::ServiceUnreachable;
    default:
        break;
    }
    http_t *http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                     5000, nullptr);
    if (!http)
        return TSpoolerRefusal::ServiceUnreachable;
    cups_dest_t *dest = cups.cupsGetNamedDest(http, queue.constData(), nullptr);
    const bool gone = !dest && cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
    if (dest)
        cups.cupsFreeDests(1, dest);
    cups.httpClose(http);
    return gone ? TSpoolerRefusal::PrinterGone : TSpoolerRefusal::Other;
}

// The user's words for the last failed call to the scheduler about the queue, its own text after them.
QString SpoolerError(const QString &printer)
{
    const auto &cups = Cups();
    const ipp_status_t status = cups.cupsLastError();
    const char *text = cups.cupsLastErrorString();
    const QString spoolerText = text && *text ? QString::fromUtf8(text) : QString();
    return SpoolerRefusalText(RefusalOf(status, printer.toUtf8()), printer, spoolerText);
}

// The job's options, owned by libcups' option array while they live.
class TJobOptions {
public:
    void Add(const char *name, const QByteArray &value)
    {
        Count = Cups().cupsAddOption(name, value.constData(), Count, &Options);
    }
    ~TJobOptions()
    {
        if (Options)
            Cups().cupsFreeOptions(Count, Options);
    }
    int Count = 0;
    cups_option_t *Options = nullptr;
};

// Forms live per printer under one key; a second key lists each printer's form names in order.
const QString FormsRoot = QStringLiteral("Software\\QelvLetter\\PrinterForms");

QString FormsKey(const QString &printer)
{
    return FormsRoot + QLatin1Char('\\') + printer;
}

QStringList FormNames(const QString &printer)
{
    return Registry::ReadString(FormsRoot, printer).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
}

QString FormText(const TPrinterForm &form)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(form.Width).arg(form.Height).arg(form.AreaLeft).arg(form.AreaTop).arg(form.AreaRight).arg(form.AreaBottom);
}

bool FormFromText(const QString &name, const QString &text, TPrinterForm &form)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 6)
        return false;
    int values[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        values[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return false;
    }
    form = TPrinterForm{name, values[0], values[1], values[2], values[3], values[4], values[5]};
    return true;
}

// A form as a named custom page size; QPageSize keeps the exact size in millimetres.
QPageSize FormPageSize(const TPrinterForm &form)
{
    return QPageSize(QSizeF(form.Width / 1000.0, form.Height / 1000.0), QPageSize::Millimeter, form.Name,
                     QPageSize::ExactMatch);
}
} // namespace

struct QtPrinterDevice::TState {
    // The system's default printer, asked for once: the printer object starts on it.
    QPrinterInfo Default = QPrinterInfo::defaultPrinter();
    QPrinter Printer{Default, QPrinter::HighResolution};
    // Each printer's description (papers, limits, default paper) by name, asked of the spooler once
    // in the object's life: it is a whole query and the driver's file each time.
    QHash<QString, QPrinterInfo> Descriptions;
    QStringList SystemNames;      // the system's printers in its order
    QString PdfFile;              // forced PDF output
    // The job being drawn: the program's PDF document in memory, sent whole at its end.
    QByteArray Document;
    std::unique_ptr<QBuffer> DocumentBuffer;
    std::unique_ptr<QPdfWriter> Writer;
    QString JobFile;              // the file a job to PDF becomes
    QString LastError;
    bool PausedTold = false;
    QPainter *Painter = nullptr;
    int RawJob = 0;
    bool RawWritten = false;
    QByteArray RawPrinter;
    QByteArray RawDocument;
    // Whether a printer takes a paper, by printer and paper: worked out once, not for every page.
    QHash<QString, bool> TakenPapers;

    const QPrinterInfo &Description(const QString &name)
    {
        auto known = Descriptions.find(name);
        if (known == Descriptions.end())
            known = Descriptions.insert(name, name == Default.printerName() ? Default : QPrinterInfo::printerInfo(name));
        return known.value();
    }
};

QtPrinterDevice::QtPrinterDevice() : F(std::make_unique<TState>())
{
    F->SystemNames = QPrinterInfo::availablePrinterNames();
    F->Printer.setFullPage(true);
    F->Printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    SetPrinterIndex(qMax(0, int(Printers().indexOf(F->Default.printerName()))));
}

QtPrinterDevice::~QtPrinterDevice()
{
    // A job nobody ended was not drawn to its end: nothing of it goes out.
    AbortDoc();
    CloseRawJob();
}

QStringList QtPrinterDevice::Printers() const
{
    return F->SystemNames.isEmpty() ? QStringList{PdfPrinterName} : F->SystemNames;
}

void QtPrinterDevice::SetPrinterIndex(int index)
{
    if (index < 0 || index >= Printers().size()) {
        FIndex = -1;
        F->Printer.setOutputFormat(QPrinter::PdfFormat);
        F->Printer.setResolution(PdfResolution);
        return;
    }
    const bool otherPrinter = index != FIndex;
    FIndex = index;
    if (F->SystemNames.isEmpty()) {
        F->Printer.setOutputFormat(QPrinter::PdfFormat);
        F->Printer.setResolution(PdfResolution);
    } else if (F->PdfFile.isEmpty()) {
        // Another printer brings its own default paper, as its device mode does; choosing the same
        // one again keeps the user paper set on it. The orientation stays.
        const QString name = F->SystemNames.at(index);
        const QPageLayout kept = F->Printer.pageLayout();
        QPageSize paper = kept.pageSize();
        if (otherPrinter)
            if (const QPageSize own = F->Description(name).defaultPageSize(); own.isValid())
                paper = own;
        F->Printer.setOutputFormat(QPrinter::NativeFormat);
        F->Printer.setPrinterName(name);
        // Set apart: a whole layout of zero margins is refused for a paper whose driver keeps
        // margins, and the job would stay on the paper the object had before.
        F->Printer.setPageOrientation(kept.orientation());
        F->Printer.setPageSize(paper);
    }
}

bool QtPrinterDevice::HasDevice() const
{
    return FIndex >= 0;
}

bool QtPrinterDevice::PrintsToFile() const
{
    return F->Printer.outputFormat() == QPrinter::PdfFormat;
}

int QtPrinterDevice::dpiX() const
{
    return F->Printer.logicalDpiX();
}

int QtPrinterDevice::dpiY() const
{
    return F->Printer.logicalDpiY();
}

TPrinterOrientation QtPrinterDevice::Orientation() const
{
    return F->Printer.pageLayout().orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                          : TPrinterOrientation::poPortrait;
}

void QtPrinterDevice::SetOrientation(TPrinterOrientation orientation)
{
    F->Printer.setPageOrientation(orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
}

bool QtPrinterDevice::TakesPaper(const QPageSize &paper) const
{
    if (PrintsToFile())
        return true;
    // Qt hands any size to the spooler, which prints a size its printer lacks on the printer's
    // own paper, fitted and turned: only a paper the printer lists or a custom size within its
    // limits is asked for.
    const QString key = F->Printer.printerName() + QLatin1Char('\t') + paper.key();
    if (const auto known = F->TakenPapers.constFind(key); known != F->TakenPapers.constEnd())
        return known.value();
    const QPrinterInfo &info = F->Description(F->Printer.printerName());
    const QList<QPageSize> listed = info.supportedPageSizes();
    bool taken = std::any_of(listed.begin(), listed.end(), [&](const QPageSize &size) { return size.isEquivalentTo(paper); });
    if (!taken && info.supportsCustomPageSizes()) {
        const QSizeF wanted = paper.size(QPageSize::Point);
        const QPageSize least = info.minimumPhysicalPageSize();
        const QPageSize most = info.maximumPhysicalPageSize();
        const QSizeF low = least.isValid() ? least.size(QPageSize::Point) : QSizeF(0, 0);
        const QSizeF high = most.isValid() ? most.size(QPageSize::Point) : wanted;
        taken = wanted.width() >= low.width() && wanted.height() >= low.height() && wanted.width() <= high.width()
                && wanted.height() <= high.height();
    }
    F->TakenPapers.insert(key, taken);
    return taken;
}

bool QtPrinterDevice::SetUserPaperSize(int widthTenthsMm, int lengthTenthsMm)
{
    if (widthTenthsMm <= 0 || lengthTenthsMm <= 0)
        return false;
    const QPageSize size(QSizeF(widthTenthsMm / 10.0, lengthTenthsMm / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    // setPageSize keeps the layout's orientation and margins.
    return TakesPaper(size) && F->Printer.setPageSize(size);
}

QSizeF QtPrinterDevice::PaperSizeMm() const
{
    return F->Printer.pageLayout().pageSize().size(QPageSize::Millimeter);
}

QString QtPrinterDevice::Title() const
{
    return F->Printer.docName();
}

void QtPrinterDevice::SetTitle(const QString &title)
{
    F->Printer.setDocName(title);
}

QString QtPrinterDevice::PdfFileName() const
{
    if (!F->PdfFile.isEmpty())
        return F->PdfFile;
    // Named by the moment; two jobs in one millisecond must not overwrite each other's file.
    const QString base = ProgramFolder() + QStringLiteral("print/")
        + ProgramNow().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    QString file = base + QStringLiteral(".pdf");
    for (int counter = 1; QFileInfo::exists(file); ++counter)
        file = base + QStringLiteral("_%1.pdf").arg(counter);
    return file;
}

QString QtPrinterDevice::PdfJobNameShape()
{
    return QStringLiteral("[0-9]{17}(_[0-9]+)?\\.pdf");   // the moment, and the counter when it was taken
}

void QtPrinterDevice::SetPdfOutput(const QString &fileName)
{
    F->PdfFile = fileName;
    F->Printer.setOutputFormat(QPrinter::PdfFormat);
    F->Printer.setResolution(PdfResolution);
}

QPainter *QtPrinterDevice::BeginDoc()
{
    if (F->Painter)
        return nullptr;
    F->LastError.clear();
    if (PrintsToFile()) {
        F->JobFile = PdfFileName();
    } else if (FIndex < 0) {
        F->LastError = QStringLiteral("未选择打印机");
        return nullptr;
    } else if (!Cups().Loaded()) {
        F->LastError = QStringLiteral("无法加载打印服务(libcups)");
        return nullptr;
    }
    // The queue's page as Qt's own engine would lay it out: its paper, orientation and resolution,
    // from the paper's edge, so every value lands where the template puts it.
    F->Document.clear();
    F->DocumentBuffer = std::make_unique<QBuffer>(&F->Document);
    F->DocumentBuffer->open(QIODevice::WriteOnly);
    F->Writer = std::make_unique<QPdfWriter>(F->DocumentBuffer.get());
    F->Writer->setResolution(F->Printer.resolution());
    F->Writer->setPageLayout(F->Printer.pageLayout());
    F->Writer->setTitle(F->Printer.docName());
    F->Writer->setCreator(F->Printer.creator());
    auto *painter = new QPainter;
    if (!painter->begin(F->Writer.get())) {
        delete painter;
        F->Writer.reset();
        F->DocumentBuffer.reset();
        F->LastError = QStringLiteral("打印文档无法开始");
        return nullptr;
    }
    F->Painter = painter;
    return painter;
}

bool QtPrinterDevice::NewPage()
{
    return F->Painter && F->Writer->newPage();
}

bool QtPrinterDevice::EndDoc()
{
    if (!F->Painter)
        return false;
    const bool drawn = F->Painter->end();
    delete F->Painter;
    F->Painter = nullptr;
    F->Writer.reset();
    F->DocumentBuffer.reset();
    QByteArray document = std::move(F->Document);
    F->Document.clear();
    if (!drawn) {
        F->LastError = QStringLiteral("打印文档未能生成");
        return false;
    }
    return PrintsToFile() ? WritePdfFile(document) : SendDocument(document);
}

void QtPrinterDevice::AbortDoc()
{
    if (!F->Painter)
        return;
    F->Painter->end();
    delete F->Painter;
    F->Painter = nullptr;
    F->Writer.reset();
    F->DocumentBuffer.reset();
    F->Document.clear();
}

QString QtPrinterDevice::LastError() const
{
    return F->LastError;
}

bool QtPrinterDevice::WritePdfFile(const QByteArray &document)
{
    // Written whole beside its name and renamed: a kill leaves the file whole or none.
    QDir().mkpath(QFileInfo(F->JobFile).absolutePath());
    QString error;
    const TReplaceResult result = ReplaceFile(F->JobFile, document, error);
    if (result == TReplaceResult::Failed) {
        F->LastError = error;
        return false;
    }
    // Unconfirmed: the file is whole under its name; only the folder's sync was not confirmed.
    NotifyPdfJob(F->JobFile);
    return true;
}

bool QtPrinterDevice::SendDocument(const QByteArray &document)
{
    const auto &cups = Cups();
    const QByteArray queue = PrinterName().toUtf8();
    const QByteArray title = F->Printer.docName().toUtf8();
    // The page is the paper's size and each value at its place from the paper's edge: the spooler
    // prints it as it is, never fitted to the paper or turned to it, whatever the queue's defaults say.
    // A queue's default applies to every option a job leaves out, so the job names each option the
    // filters read that turns, scales, moves, multiplies or marks a page, at the page's own value.
    const bool landscape = Orientation() == TPrinterOrientation::poLandscape;
    TJobOptions options;
    options.Add("print-scaling", "none");
    options.Add("pdfAutoRotate", "false");
    options.Add("orientation-requested", landscape ? "4" : "3");
    // pdftopdf reads landscape before orientation-requested.
    options.Add("landscape", landscape ? "true" : "false");
    options.Add("fit-to-page", "false");
    options.Add("number-up", "1");
    options.Add("booklet", "off");
    options.Add("mirror", "false");
    options.Add("page-border", "none");
    // The program's coordinates run from the paper's top left corner.
    options.Add("position", "top-left");
    options.Add("page-label", "");
    options.Add("media", F->Printer.pageLayout().pageSize().key().toUtf8());
    const int job = cups.cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), options.Count,
                                       options.Options);
    if (job <= 0) {
        F->LastError = SpoolerError(PrinterName());
        return false;
    }
    bool sent = false;
    if (cups.cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1)
        == HTTP_STATUS_CONTINUE) {
        const bool written = cups.cupsWriteRequestData(CUPS_HTTP_DEFAULT, document.constData(), size_t(document.size()))
                             == HTTP_STATUS_CONTINUE;
        const ipp_status_t status = cups.cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
        sent = written && status <= IPP_STATUS_OK_CONFLICTING;
    }
    if (!sent) {
        F->LastError = SpoolerError(PrinterName());
        // A job without its document would wait in the queue for ever.
        cups.cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        return false;
    }
    NoteWhenPaused();
    return true;
}

void QtPrinterDevice::NoteWhenPaused()
{
    if (F->PausedTold)
        return;
    const auto &cups = Cups();
    const QByteArray queue = PrinterName().toUtf8();
    cups_dest_t *dest = cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
    if (!dest)
        return;
    const char *state = cups.cupsGetOption("printer-state", dest->num_options, dest->options);
    const bool stopped = state && qstrcmp(state, "5") == 0;
    cups.cupsFreeDests(1, dest);
    if (!stopped)
        return;
    F->PausedTold = true;
    LeaveNotice(PrinterPausedNotice.arg(PrinterName()));
}

bool QtPrinterDevice::Printing() const
{
    return F->Painter != nullptr;
}

bool QtPrinterDevice::OpenRawJob(const QString &documentName)
{
    // A PDF file has no queue to take raw bytes.
    if (FIndex < 0 || PrintsToFile() || F->RawJob > 0 || !Cups().Loaded())
        return false;
    F->RawPrinter = PrinterName().toUtf8();
    F->RawDocument = documentName.toUtf8();
    F->RawWritten = false;
    F->RawJob =
        Cups().cupsCreateJob(CUPS_HTTP_DEFAULT, F->RawPrinter.constData(), F->RawDocument.constData(), 0, nullptr);
    return F->RawJob > 0;
}

bool QtPrinterDevice::SupportsPassThrough()
{
    if (F->RawJob <= 0)
        return false;
    // Asked of the same queue the job goes to: does it take documents of the raw format?
    const auto &cups = Cups();
    cups_dest_t *dest = cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, F->RawPrinter.constData(), nullptr);
    if (!dest)
        return false;
    bool supported = false;
    if (cups_dinfo_t *info = cups.cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        supported = cups.cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, "document-format", CUPS_FORMAT_RAW) != 0;
        cups.cupsFreeDestInfo(info);
    }
    cups.cupsFreeDests(1, dest);
    return supported;
}

bool QtPrinterDevice::WriteRaw(const QByteArray &data)
{
    if (F->RawJob <= 0 || F->RawWritten)
        return false;
    if (Cups().cupsStartDocument(CUPS_HTTP_DEFAULT, F->RawPrinter.constData(), F->RawJob, F->RawDocument.constData(),
                          CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
        return false;
    F->RawWritten = true;
    const bool written = Cups().cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size()))
        == HTTP_STATUS_CONTINUE;
    const bool finished = Cups().cupsFinishDocument(CUPS_HTTP_DEFAULT, F->RawPrinter.constData()) == IPP_STATUS_OK;
    return written && finished;
}

void QtPrinterDevice::CloseRawJob()
{
    if (F->RawJob <= 0)
        return;
    // A job that never got its document would wait in the queue for ever.
    if (!F->RawWritten)
        Cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, F->RawPrinter.constData(), F->RawJob, 0);
    F->RawJob = 0;
    F->RawWritten = false;
}

bool QtPrinterDevice::GetForm(const QString &name, TPrinterForm &form)
{
    // Forms belong to a driver; the PDF entry has none.
    if (FIndex < 0 || PrintsToFile() || name.isEmpty())
        return false;
    const QString text = Registry::ReadString(FormsKey(PrinterName()), name);
    return !text.isEmpty() && FormFromText(name, text, form);
}

bool QtPrinterDevice::AddForm(const TPrinterForm &form)
{
    TPrinterForm existing;
    if (FIndex < 0 || PrintsToFile() || form.Name.isEmpty())
        return false;
    // A list read from a store that could not be read would be written back holding only the new form.
    TIniReadFailures failures;
    if (GetForm(form.Name, existing))
        return false;
    const QString printer = PrinterName();
    QStringList names = FormNames(printer);
    if (failures.Any())
        return false;
    if (!names.contains(form.Name, Qt::CaseInsensitive))
        names.append(form.Name);
    Registry::WriteString(FormsKey(printer), form.Name, FormText(form));
    Registry::WriteString(FormsRoot, printer, names.join(QLatin1Char('\t')));
    return true;
}

bool QtPrinterDevice::SetForm(const TPrinterForm &form)
{
    TPrinterForm existing;
    if (!GetForm(form.Name, existing))
        return false;
    Registry::WriteString(FormsKey(PrinterName()), form.Name, FormText(form));
    return true;
}

QList<TPrinterForm> QtPrinterDevice::Forms() const
{
    QList<TPrinterForm> forms;
    if (FIndex < 0 || PrintsToFile())
        return forms;
    const QString key = FormsKey(PrinterName());
    for (const QString &name : FormNames(PrinterName())) {
        TPrinterForm form;
        if (FormFromText(name, Registry::ReadString(key, name), form))
            forms.append(form);
    }
    return forms;
}

bool QtPrinterDevice::SelectForm(const QString &name)
{
    TPrinterForm form;
    return GetForm(name, form) && TakesPaper(FormPageSize(form)) && F->Printer.setPageSize(FormPageSize(form));
}

void QtPrinterDevice::ShowProperties(QWidget *parent)
{
    if (FIndex < 0)
        return;
    QPageSetupDialog dialog(&F->Printer, parent);
    MessageSink()->ExecDialog(&dialog);
}
