#include "PrinterDevice.h"

#include "AppFolder.h"
#include "CupsLibrary.h"
#include "FileReplace.h"
#include "IniFile.h"
#include "MessageSink.h"
#include "PrintService.h"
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
#include <thread>
#include <utility>

namespace {
constexpr int PdfResolution = 600;
// The document goes to the print service in pieces, each one progress of the exchange.
constexpr qsizetype DocumentPiece = 64 * 1024;

// What the last failed call on the connection comes down to. The clear IPP codes say it; libcups
// reports a refused or dropped connection, a queue the scheduler no longer has and several other
// failures alike, as an internal error with the system's errno text, so the rest is told apart by
// the connection (no answer came at all) and then by asking the scheduler, on a connection of its
// own, whether it knows the queue: only its answer that it does not makes the printer gone.
TSpoolerRefusal RefusalOf(ipp_status_t status, const QByteArray &queue, const TPrintServiceLink &link)
{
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
    if (link.Silent() || (link.Http() && link.Unanswered()))
        return TSpoolerRefusal::ServiceNotAnswering;
    if (!link.Http())
        return TSpoolerRefusal::ServiceUnreachable;
    TPrintServiceLink probe;
    switch (probe.AskQueue(queue)) {
    case TPrintServiceLink::TQueueAnswer::Unknown:
        return TSpoolerRefusal::PrinterGone;
    case TPrintServiceLink::TQueueAnswer::Silent:
        return TSpoolerRefusal::ServiceNotAnswering;
    case TPrintServiceLink::TQueueAnswer::Unreachable:
        return TSpoolerRefusal::ServiceUnreachable;
    case TPrintServiceLink::TQueueAnswer::Known:
    case TPrintServiceLink::TQueueAnswer::Other:
        break;
    }
    return TSpoolerRefusal::Other;
}

// The user's words for the last failed call on the connection about the queue, libcups' text after
// them. Called on the exchange's thread: libcups keeps its last error per thread.
QString SpoolerError(const QString &printer, const TPrintServiceLink &link)
{
    const auto &cups = Cups();
    const ipp_status_t status = cups.cupsLastError();
    const char *text = cups.cupsLastErrorString();
    QString spoolerText = text && *text ? QString::fromUtf8(text) : QString();
    if (!link.Http() && spoolerText.isEmpty())
        spoolerText = link.ConnectionError();
    return SpoolerRefusalText(RefusalOf(status, printer.toUtf8(), link), printer, spoolerText);
}

QString NoAnswerText(const QString &printer)
{
    return SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, printer, QString());
}

// What came of a job: the spooler took it; it did not; or its whole document reached the spooler
// and no answer came, so it may print.
enum class TJobOutcome { Taken, NotTaken, AnswerLost };

// A print job's exchange with the print service, run on a thread of its own: what it sends, and
// what came of it.
struct TJobExchange {
    QString Printer;
    QByteArray Queue;
    QByteArray Title;
    QByteArray Document;
    QList<QPair<QByteArray, QByteArray>> Options;

    TJobOutcome Outcome = TJobOutcome::NotTaken;
    QString Error;

    void Run();
};

// What Qt learns of a printer, asked on a thread of its own: its description and a QPrinter set to it.
struct TQueueSetup {
    QPrinterInfo Info;
    std::unique_ptr<QPrinter> Printer;
};

// The system's printers as Qt lists them, the default one and a QPrinter set to it.
struct TPrinterList {
    QStringList Names;
    QPrinterInfo Default;
    std::unique_ptr<QPrinter> Printer;
};

// A QPrinter made while the print service does not answer: it lists no printer, as libcups on this
// thread is pointed at no service, and writes PDF.
std::unique_ptr<QPrinter> PrinterWithoutService()
{
    std::unique_ptr<QPrinter> printer;
    std::thread([&printer] {
        if (Cups().Loaded())
            Cups().cupsSetServer("/dev/null");
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }).join();
    printer->setOutputFormat(QPrinter::PdfFormat);
    return printer;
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

// Creates a job on the queue over the link: its id, 0 when the scheduler did not create it (libcups'
// last error says why).
int CreateJob(TPrintServiceLink &link, const QByteArray &queue, const QByteArray &title,
              const QList<QPair<QByteArray, QByteArray>> &jobOptions)
{
    // Asked as a Create-Job request of our own: libcups' cupsCreateJob first looks the queue up, and
    // a lookup that got no answer goes on to search the network on connections of libcups' own,
    // which no bound of ours reaches.
    const auto &cups = Cups();
    TJobOptions options;
    for (const auto &[name, value] : jobOptions)
        options.Add(name.constData(), value);
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                          "/printers/%s", queue.constData());
    ipp_t *request = cups.ippNewRequest(IPP_OP_CREATE_JOB);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    cups.cupsEncodeOptions2(request, options.Count, options.Options, IPP_TAG_OPERATION);
    cups.cupsEncodeOptions2(request, options.Count, options.Options, IPP_TAG_JOB);
    const QByteArray resource = "/printers/" + queue;
    ipp_t *answer = cups.cupsDoRequest(link.Http(), request, resource.constData());
    if (!answer)
        return 0;
    int job = 0;
    if (cups.ippGetStatusCode(answer) <= IPP_STATUS_OK_CONFLICTING)
        if (ipp_attribute_t *id = cups.ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER))
            job = cups.ippGetInteger(id, 0);
    cups.ippDelete(answer);
    return job;
}

// What came of handing a job its one document: it could not be written whole; it was, and no answer
// came; or the scheduler answered.
enum class TDocumentAnswer { NotWhole, NoAnswer, Answered };

// Sends the job's one document whole over the link, in pieces, and reads the scheduler's answer; its
// status in `status` when it answered.
TDocumentAnswer SendJobDocument(TPrintServiceLink &link, const QByteArray &queue, int job, const QByteArray &title,
                                const char *format, const QByteArray &document, ipp_status_t &status)
{
    const auto &cups = Cups();
    bool whole = cups.cupsStartDocument(link.Http(), queue.constData(), job, title.constData(), format, 1)
                 == HTTP_STATUS_CONTINUE;
    for (qsizetype at = 0; whole && at < document.size(); at += DocumentPiece) {
        const size_t piece = size_t(qMin(DocumentPiece, document.size() - at));
        whole = cups.cupsWriteRequestData(link.Http(), document.constData() + at, piece) == HTTP_STATUS_CONTINUE;
        NotePrintServiceProgress();
    }
    if (!whole)
        return TDocumentAnswer::NotWhole;
    // Read here rather than through cupsFinishDocument, whose status after a time-out is still that
    // of the call before.
    const QByteArray resource = "/printers/" + queue;
    ipp_t *answer = cups.cupsGetResponse(link.Http(), resource.constData());
    NotePrintServiceProgress();
    if (!answer) {
        if (link.Unanswered())
            return TDocumentAnswer::NoAnswer;
        status = cups.cupsLastError();   // an answer that carried no IPP message
        return TDocumentAnswer::Answered;
    }
    status = cups.ippGetStatusCode(answer);
    cups.ippDelete(answer);
    return TDocumentAnswer::Answered;
}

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
    // Describes the chosen queue (papers, resolution, layout); set to another printer anew, on the
    // print service's thread.
    std::unique_ptr<QPrinter> Printer;
    // Each printer's description (papers, limits, default paper) by name, asked of the spooler once
    // in the object's life: it is a whole query and the driver's file each time.
    QHash<QString, QPrinterInfo> Descriptions;
    QStringList SystemNames;      // the system's printers in its order
    // Why the system's printers are not known (the print service did not answer): no printer is
    // listed, and nothing prints.
    QString ListError;
    // Why the chosen printer could not be set up (the print service did not answer): its jobs fail.
    QString SetupError;
    QString PdfFile;              // forced PDF output
    // The job being drawn: the program's PDF document in memory, sent whole at its end.
    QByteArray Document;
    std::unique_ptr<QBuffer> DocumentBuffer;
    std::unique_ptr<QPdfWriter> Writer;
    int Pages = 0;                // pages of the job drawn so far
    QString JobFile;              // the file a job to PDF becomes
    QString LastError;
    TJobOutcome Outcome = TJobOutcome::NotTaken;
    // The queue took a job: whether it is paused is asked once the job's rows are kept.
    bool AskWhetherPaused = false;
    bool PausedTold = false;
    QPainter *Painter = nullptr;
    // The raw job's connection, shared with the exchanges that use it.
    std::shared_ptr<TPrintServiceLink> RawLink;
    int RawJob = 0;
    bool RawWritten = false;
    QByteArray RawPrinter;
    QByteArray RawDocument;
    // Whether a printer takes a paper, by printer and paper: worked out once, not for every page.
    QHash<QString, bool> TakenPapers;

    // The printer's description; an invalid one, with SetupError set, when the service did not answer.
    QPrinterInfo Description(const QString &name)
    {
        if (const auto known = Descriptions.constFind(name); known != Descriptions.constEnd())
            return known.value();
        auto asked = std::make_shared<QPrinterInfo>();
        if (!WaitForPrintService(name, [asked, name] { *asked = QPrinterInfo::printerInfo(name); })) {
            SetupError = NoAnswerText(name);
            return QPrinterInfo();
        }
        Descriptions.insert(name, *asked);
        return *asked;
    }

    void ToPdf()
    {
        SetupError.clear();
        Printer->setOutputFormat(QPrinter::PdfFormat);
        Printer->setResolution(PdfResolution);
    }

    // Sets the QPrinter to the named queue; false, with SetupError set, when the service did not answer.
    bool UsePrinterOf(const QString &name)
    {
        if (Printer->outputFormat() == QPrinter::NativeFormat && Printer->printerName() == name) {
            SetupError.clear();
            return true;
        }
        auto setup = std::make_shared<TQueueSetup>();
        const bool answered = WaitForPrintService(name, [setup, name] {
            setup->Info = QPrinterInfo::printerInfo(name);
            setup->Printer = std::make_unique<QPrinter>(setup->Info, QPrinter::HighResolution);
        });
        if (!answered || !setup->Printer) {
            SetupError = NoAnswerText(name);
            return false;
        }
        std::unique_ptr<QPrinter> chosen = std::move(setup->Printer);
        chosen->setFullPage(true);
        chosen->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        chosen->setDocName(Printer->docName());
        chosen->setCreator(Printer->creator());
        Printer = std::move(chosen);
        Descriptions.insert(name, setup->Info);
        SetupError.clear();
        return true;
    }
};

QtPrinterDevice::QtPrinterDevice() : F(std::make_unique<TState>())
{
    // The system's printers and its default one, as Qt asks the print service for them.
    auto list = std::make_shared<TPrinterList>();
    const bool answered = WaitForPrintService(QString(), [list] {
        list->Names = QPrinterInfo::availablePrinterNames();
        list->Default = QPrinterInfo::defaultPrinter();
        list->Printer = std::make_unique<QPrinter>(list->Default, QPrinter::HighResolution);
    });
    if (!answered || !list->Printer) {
        F->ListError = NoAnswerText(QString());
        F->LastError = F->ListError;
        F->Printer = PrinterWithoutService();
        return;
    }
    F->SystemNames = list->Names;
    F->Printer = std::move(list->Printer);
    if (!list->Default.isNull())
        F->Descriptions.insert(list->Default.printerName(), list->Default);
    F->Printer->setFullPage(true);
    F->Printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    SetPrinterIndex(qMax(0, int(Printers().indexOf(list->Default.printerName()))));
}

QtPrinterDevice::~QtPrinterDevice()
{
    // A job nobody ended was not drawn to its end: nothing of it goes out.
    AbortDoc();
    CloseRawJob();
}

QStringList QtPrinterDevice::Printers() const
{
    if (!F->ListError.isEmpty())
        return {};
    return F->SystemNames.isEmpty() ? QStringList{PdfPrinterName} : F->SystemNames;
}

void QtPrinterDevice::SetPrinterIndex(int index)
{
    if (index < 0 || index >= Printers().size()) {
        FIndex = -1;
        F->ToPdf();
        return;
    }
    const bool otherPrinter = index != FIndex;
    FIndex = index;
    if (F->SystemNames.isEmpty()) {
        F->ToPdf();
    } else if (F->PdfFile.isEmpty()) {
        // Another printer brings its own default paper, as its device mode does; choosing the same
        // one again keeps the user paper set on it. The orientation stays.
        const QString name = F->SystemNames.at(index);
        const QPageLayout kept = F->Printer->pageLayout();
        if (!F->UsePrinterOf(name))
            return;
        QPageSize paper = kept.pageSize();
        if (otherPrinter)
            if (const QPageSize own = F->Description(name).defaultPageSize(); own.isValid())
                paper = own;
        // Set apart: a whole layout of zero margins is refused for a paper whose driver keeps
        // margins, and the job would stay on the paper the object had before.
        F->Printer->setPageOrientation(kept.orientation());
        F->Printer->setPageSize(paper);
    }
}

bool QtPrinterDevice::HasDevice() const
{
    return FIndex >= 0;
}

bool QtPrinterDevice::PrintsToFile() const
{
    // A printer the service did not describe stays on the QPrinter it had, which may write PDF: its
    // jobs are refused, never written to a file instead.
    return F->ListError.isEmpty() && F->SetupError.isEmpty() && F->Printer->outputFormat() == QPrinter::PdfFormat;
}

int QtPrinterDevice::dpiX() const
{
    return F->Printer->logicalDpiX();
}

int QtPrinterDevice::dpiY() const
{
    return F->Printer->logicalDpiY();
}

TPrinterOrientation QtPrinterDevice::Orientation() const
{
    return F->Printer->pageLayout().orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                          : TPrinterOrientation::poPortrait;
}

void QtPrinterDevice::SetOrientation(TPrinterOrientation orientation)
{
    F->Printer->setPageOrientation(orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
}

bool QtPrinterDevice::TakesPaper(const QPageSize &paper) const
{
    // Without an answer of the print service the paper is not judged: the job is refused, and says why.
    if (PrintsToFile() || !F->ListError.isEmpty() || !F->SetupError.isEmpty())
        return true;
    // Qt hands any size to the spooler, which prints a size its printer lacks on the printer's
    // own paper, fitted and turned: only a paper the printer lists or a custom size within its
    // limits is asked for.
    const QString key = F->Printer->printerName() + QLatin1Char('\t') + paper.key();
    if (const auto known = F->TakenPapers.constFind(key); known != F->TakenPapers.constEnd())
        return known.value();
    const QPrinterInfo info = F->Description(F->Printer->printerName());
    if (!F->SetupError.isEmpty())
        return true;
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
    return TakesPaper(size) && F->Printer->setPageSize(size);
}

QSizeF QtPrinterDevice::PaperSizeMm() const
{
    return F->Printer->pageLayout().pageSize().size(QPageSize::Millimeter);
}

QString QtPrinterDevice::Title() const
{
    return F->Printer->docName();
}

void QtPrinterDevice::SetTitle(const QString &title)
{
    F->Printer->setDocName(title);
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
    F->ToPdf();
}

QPainter *QtPrinterDevice::BeginDoc()
{
    if (F->Painter)
        return nullptr;
    F->LastError.clear();
    F->Outcome = TJobOutcome::NotTaken;
    F->AskWhetherPaused = false;
    if (!F->ListError.isEmpty() || !F->SetupError.isEmpty()) {
        F->LastError = F->ListError.isEmpty() ? F->SetupError : F->ListError;
        return nullptr;
    }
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
    F->Writer->setResolution(F->Printer->resolution());
    F->Writer->setPageLayout(F->Printer->pageLayout());
    F->Writer->setTitle(F->Printer->docName());
    F->Writer->setCreator(F->Printer->creator());
    auto *painter = new QPainter;
    if (!painter->begin(F->Writer.get())) {
        delete painter;
        F->Writer.reset();
        F->DocumentBuffer.reset();
        F->LastError = QStringLiteral("打印文档无法开始");
        return nullptr;
    }
    F->Painter = painter;
    F->Pages = 1;
    return painter;
}

bool QtPrinterDevice::NewPage()
{
    if (!F->Painter || !F->Writer->newPage())
        return false;
    ++F->Pages;
    return true;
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

bool QtPrinterDevice::AnswerLost() const
{
    return F->Outcome == TJobOutcome::AnswerLost;
}

void TJobExchange::Run()
{
    const auto &cups = Cups();
    TPrintServiceLink link;
    if (!link.Http()) {
        Error = SpoolerError(Printer, link);
        return;
    }
    const int job = CreateJob(link, Queue, Title, Options);
    NotePrintServiceProgress();
    if (job <= 0) {
        Error = SpoolerError(Printer, link);
        return;
    }
    ipp_status_t status = IPP_STATUS_OK;
    switch (SendJobDocument(link, Queue, job, Title, CUPS_FORMAT_PDF, Document, status)) {
    case TDocumentAnswer::Answered:
        if (status <= IPP_STATUS_OK_CONFLICTING) {
            Outcome = TJobOutcome::Taken;
            return;
        }
        break;
    case TDocumentAnswer::NoAnswer:
        // The scheduler has the whole document and may print it when it answers again: the job is
        // neither cancelled nor taken as not printed.
        Outcome = TJobOutcome::AnswerLost;
        Error = JobAnswerLostText.arg(Printer);
        return;
    case TDocumentAnswer::NotWhole:
        break;
    }
    Error = SpoolerError(Printer, link);
    // A job without its document would wait in the queue for ever; a service that does not answer
    // is not asked again, and drops the job by itself.
    if (!link.Unanswered())
        cups.cupsCancelJob2(link.Http(), Queue.constData(), job, 0);
}

bool QtPrinterDevice::SendDocument(const QByteArray &document)
{
    auto job = std::make_shared<TJobExchange>();
    job->Printer = PrinterName();
    job->Queue = job->Printer.toUtf8();
    job->Title = F->Printer->docName().toUtf8();
    job->Document = document;
    // The page is the paper's size and each value at its place from the paper's edge: the spooler
    // prints it as it is, never fitted to the paper or turned to it, whatever the queue's defaults say.
    // A queue's default applies to every option a job leaves out, so the job names each option the
    // filters read that turns, scales, moves, multiplies, selects or marks a page, at the page's own
    // value. The number of copies stays the queue's.
    const bool landscape = Orientation() == TPrinterOrientation::poLandscape;
    job->Options = {
        {"print-scaling", "none"},
        {"orientation-requested", landscape ? "4" : "3"},
        // pdftopdf reads landscape before orientation-requested.
        {"landscape", landscape ? "true" : "false"},
        {"fit-to-page", "false"},
        {"number-up", "1"},
        {"booklet", "off"},
        {"mirror", "false"},
        {"page-border", "none"},
        // The program's coordinates run from the paper's top left corner.
        {"position", "top-left"},
        {"page-label", ""},
        {"page-set", "all"},
        {"page-ranges", "1-" + QByteArray::number(qMax(F->Pages, 1))},
        {"media", F->Printer->pageLayout().pageSize().key().toUtf8()},
    };
    if (!WaitForPrintService(job->Printer, [job] { job->Run(); })) {
        F->LastError = NoAnswerText(job->Printer);
        return false;
    }
    F->Outcome = job->Outcome;
    F->LastError = job->Error;
    F->AskWhetherPaused = job->Outcome == TJobOutcome::Taken;
    return job->Outcome == TJobOutcome::Taken;
}

void QtPrinterDevice::NoteAfterJob()
{
    if (!std::exchange(F->AskWhetherPaused, false) || F->PausedTold)
        return;
    struct TPausedAnswer {
        TPrintServiceLink::TQueueAnswer Answer = TPrintServiceLink::TQueueAnswer::Other;
        int State = 0;
    };
    auto asked = std::make_shared<TPausedAnswer>();
    const QByteArray queue = PrinterName().toUtf8();
    if (!WaitForPrintService(PrinterName(), [asked, queue] {
            TPrintServiceLink link;
            asked->Answer = link.AskQueue(queue, &asked->State);
        }))
        return;
    if (asked->Answer != TPrintServiceLink::TQueueAnswer::Known || asked->State != IPP_PSTATE_STOPPED)
        return;
    F->PausedTold = true;
    LeaveNotice(PrinterPausedNotice.arg(PrinterName()));
}

bool QtPrinterDevice::Printing() const
{
    return F->Painter != nullptr;
}

// Each call of a raw job is an exchange of its own on the job's one connection, bounded as a job is.
bool QtPrinterDevice::OpenRawJob(const QString &documentName)
{
    // A PDF file has no queue to take raw bytes.
    if (FIndex < 0 || PrintsToFile() || F->RawJob > 0 || !Cups().Loaded())
        return false;
    F->RawPrinter = PrinterName().toUtf8();
    F->RawDocument = documentName.toUtf8();
    F->RawWritten = false;
    auto link = std::make_shared<TPrintServiceLink>();
    auto job = std::make_shared<int>(0);
    const QByteArray queue = F->RawPrinter;
    const QByteArray title = F->RawDocument;
    if (!WaitForPrintService(PrinterName(), [link, job, queue, title] {
            if (link->Http())
                *job = CreateJob(*link, queue, title, {});
        }))
        return false;
    F->RawLink = link;
    F->RawJob = *job;
    return F->RawJob > 0;
}

bool QtPrinterDevice::SupportsPassThrough()
{
    if (F->RawJob <= 0)
        return false;
    // Asked of the same queue the job goes to: does it take documents of the raw format?
    auto supported = std::make_shared<bool>(false);
    const std::shared_ptr<TPrintServiceLink> link = F->RawLink;
    const QByteArray queue = F->RawPrinter;
    const bool answered = WaitForPrintService(PrinterName(), [link, supported, queue] {
        const auto &cups = Cups();
        cups_dest_t *dest = cups.cupsGetNamedDest(link->Http(), queue.constData(), nullptr);
        if (!dest)
            return;
        if (cups_dinfo_t *info = cups.cupsCopyDestInfo(link->Http(), dest)) {
            *supported = cups.cupsCheckDestSupported(link->Http(), dest, info, "document-format", CUPS_FORMAT_RAW) != 0;
            cups.cupsFreeDestInfo(info);
        }
        cups.cupsFreeDests(1, dest);
    });
    return answered && *supported;
}

bool QtPrinterDevice::WriteRaw(const QByteArray &data)
{
    if (F->RawJob <= 0 || F->RawWritten)
        return false;
    auto result = std::make_shared<TDocumentAnswer>(TDocumentAnswer::NotWhole);
    auto status = std::make_shared<ipp_status_t>(IPP_STATUS_OK);
    const std::shared_ptr<TPrintServiceLink> link = F->RawLink;
    const QByteArray queue = F->RawPrinter;
    const QByteArray title = F->RawDocument;
    const int job = F->RawJob;
    const bool answered = WaitForPrintService(PrinterName(), [=] {
        *result = SendJobDocument(*link, queue, job, title, CUPS_FORMAT_RAW, data, *status);
    });
    // A job whose document went whole, or may have, is not cancelled.
    F->RawWritten = !answered || *result != TDocumentAnswer::NotWhole;
    return answered && *result == TDocumentAnswer::Answered && *status == IPP_STATUS_OK;
}

void QtPrinterDevice::CloseRawJob()
{
    if (F->RawJob <= 0)
        return;
    // A job that never got its document would wait in the queue for ever.
    if (!F->RawWritten && F->RawLink && !F->RawLink->Unanswered()) {
        const std::shared_ptr<TPrintServiceLink> link = F->RawLink;
        const QByteArray queue = F->RawPrinter;
        const int job = F->RawJob;
        WaitForPrintService(PrinterName(), [link, queue, job] {
            Cups().cupsCancelJob2(link->Http(), queue.constData(), job, 0);
        });
    }
    F->RawLink.reset();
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
    return GetForm(name, form) && TakesPaper(FormPageSize(form)) && F->Printer->setPageSize(FormPageSize(form));
}

void QtPrinterDevice::ShowProperties(QWidget *parent)
{
    if (FIndex < 0)
        return;
    QPageSetupDialog dialog(F->Printer.get(), parent);
    MessageSink()->ExecDialog(&dialog);
}
