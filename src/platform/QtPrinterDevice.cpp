#include "PrinterDevice.h"

#include "AppFolder.h"
#include "CupsLibrary.h"
#include "DriverSides.h"
#include "FileReplace.h"
#include "IniFile.h"
#include "JobFate.h"
#include "MessageSink.h"
#include "PrintService.h"
#include "PrinterListAnswer.h"
#include "PrintServiceLogin.h"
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
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

namespace {
constexpr int PdfResolution = OwnPrintResolution;
// The document goes to the print service in pieces, each one progress of the exchange.
constexpr qsizetype DocumentPiece = 64 * 1024;

// What the last failed call on the connection comes down to. A call the service answered (an IPP
// message, or an HTTP refusal of the login) is told by what it said; one that got no answer by what
// became of the connection: it was never made, it went silent, or it was dropped or refused part-way.
// Among the answers, only the scheduler's own that it does not know the queue, asked on a connection
// of its own, makes the printer gone. The status is the service's number as sent: it may lie outside
// libcups' enumeration.
TSpoolerRefusal RefusalOf(int status, bool answered, const QByteArray &queue, const TPrintServiceLink &link)
{
    if (!link.Http())
        return link.Silent() ? TSpoolerRefusal::ServiceNotAnswering : TSpoolerRefusal::ServiceUnreachable;
    if (link.Silent())
        return TSpoolerRefusal::ServiceNotAnswering;
    // What answered is no scheduler, and is asked nothing more.
    if (link.ForeignAnswer())
        return TSpoolerRefusal::NotAPrintService;
    switch (status) {
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return NotAllowedRefusal();
    default:
        break;
    }
    if (!answered)
        return link.DroppedError() || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                       || status == IPP_STATUS_ERROR_INTERNAL
                   ? TSpoolerRefusal::ConnectionLost
                   : TSpoolerRefusal::Other;
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return TSpoolerRefusal::NotAcceptingJobs;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return TSpoolerRefusal::ServiceUnreachable;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return TSpoolerRefusal::FormatNotConverted;
    default:
        break;
    }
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

// The user's words for the last failed call on the connection about the queue; the service's own text
// after them only where it answered. Called on the exchange's thread: libcups keeps its last error per
// thread.
QString SpoolerError(const QString &printer, const TPrintServiceLink &link, bool answered)
{
    const auto &cups = Cups();
    const int status = cups.cupsLastError();
    // Taken before the refusal is worked out: asking the scheduler about the queue sets another.
    const char *text = cups.cupsLastErrorString();
    const QString spoolerText = text && *text ? QString::fromUtf8(text) : QString();
    const TSpoolerRefusal refusal = RefusalOf(status, answered, printer.toUtf8(), link);
    if (refusal == TSpoolerRefusal::NotAPrintService)
        return SpoolerRefusalText(refusal, printer, ForeignAnswerText(link.ForeignAnswer()));
    // A refused login is the service's own answer, given in HTTP.
    const bool said = link.Http() && !link.Silent() && (answered || refusal == TSpoolerRefusal::NotAllowed
                                                        || refusal == TSpoolerRefusal::LoginRefused);
    return SpoolerRefusalText(refusal, printer, said ? spoolerText : QString());
}

QString NoAnswerText(const QString &printer)
{
    // A wait the program's end cut short says so, not that the service was silent for the bound.
    if (PrintServiceWaitsEnded())
        return PrintEndedWithProgramText;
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
    int Job = 0;   // the service's id of the job, once created

    // Whether the document's end was sent, or the wait gave the exchange up before it was: decided
    // once, under Lock, so that a job given up never sends its end afterwards and one whose end went
    // out is never taken as not printed.
    std::mutex Lock;
    bool EndSent = false;
    bool GivenUp = false;
    // Called just before the document's end is sent: false when the wait gave the exchange up.
    bool MaySendEnd()
    {
        const std::lock_guard lock(Lock);
        if (GivenUp)
            return false;
        EndSent = true;
        return true;
    }
    // Called by the wait that gave up: whether the document's end may have reached the service.
    bool GiveUp()
    {
        const std::lock_guard lock(Lock);
        GivenUp = true;
        return EndSent;
    }

    void Run();
};

using TOptionList = QList<QPair<QByteArray, QByteArray>>;

// What the print service says of a queue's paper and resolution, asked with one Get-Printer-Attributes
// of our own on an exchange's bounded connection. A queue it did not describe prints nothing.
struct TQueueDescription {
    QString Error;                // why it was not described, naming the printer; empty when it was
    QList<QPageSize> Papers;      // the papers it lists
    bool Custom = false;          // it takes a custom size between Least and Most (points, portrait)
    QSizeF Least;
    QSizeF Most;
    QPageSize DefaultPaper;       // invalid when it names none it lists
    int Dpi = PdfResolution;      // its default resolution; ours where it names none (a raw queue)
    // The queue's own defaults for a job that names none ("copies" for copies-default), as libcups
    // writes their values.
    QHash<QByteArray, QByteArray> Defaults;
};

// A paper of a PWG media entry (hundredths of a millimetre); invalid for none.
QPageSize PaperOf(const pwg_media_t *media)
{
    if (!media || media->width <= 0 || media->length <= 0)
        return QPageSize();
    return QPageSize(QSizeF(media->width / 100.0, media->length / 100.0), QPageSize::Millimeter, QString(),
                     QPageSize::FuzzyMatch);
}

// A media name as the user's options or the service write it: a PWG name, else a PPD or legacy one
// ("A4", "Letter"); the first of a list ("A4,Tray2").
QPageSize PaperNamed(const QByteArray &name)
{
    const QByteArray first = name.split(',').value(0).trimmed();
    if (first.isEmpty())
        return QPageSize();
    const auto &cups = Cups();
    if (const pwg_media_t *pwg = cups.pwgMediaForPWG(first.constData()))
        return PaperOf(pwg);
    return PaperOf(cups.pwgMediaForPPD(first.constData()));
}

bool Lists(const TQueueDescription &description, const QPageSize &paper)
{
    return std::any_of(description.Papers.begin(), description.Papers.end(),
                       [&](const QPageSize &size) { return size.isEquivalentTo(paper); });
}

// Asks the service on the link what the queue (an instance's queue for an instance) takes: its papers,
// custom size limits, default paper and resolution. `mediaOption` is the destination's own "media"
// (the user's options), the default paper where the queue lists it. `addressable` is false for a name
// that cannot be sent back as the service gave it (empty, or not UTF-8): nothing is asked.
TQueueDescription DescribeQueue(TPrintServiceLink &link, const QString &printer, bool addressable,
                                const QByteArray &mediaOption)
{
    TQueueDescription description;
    if (!addressable) {
        description.Error = PrinterNotDescribedText.arg(printer);
        return description;
    }
    if (!link.Http() || link.Silent()) {
        description.Error = SpoolerError(printer, link, false);
        return description;
    }
    const auto &cups = Cups();
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      TPrintServiceLink::QueueUri(printer.toUtf8()).constData());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    static const char *const Wanted[] = {"media-supported", "media-default", "printer-resolution-default",
                                         "printer-defaults"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, Wanted);
    ipp_t *answer = link.Ask(request, "/");
    NotePrintServiceProgress();
    if (!answer) {
        // A cut or broken answer, or none: the queue is not described, and nothing stands in for it.
        const char *text = cups.cupsLastErrorString();
        description.Error = link.Unanswered() || link.ForeignAnswer()
                                ? SpoolerError(printer, link, false)
                                : PrinterNotDescribedText.arg(printer)
                                      + (text && *text ? QStringLiteral("\r\n打印服务: ") + QString::fromUtf8(text)
                                                       : QString());
        return description;
    }
    const int status = cups.ippGetStatusCode(answer);
    if (status > IPP_STATUS_OK_CONFLICTING) {
        const char *text = cups.cupsLastErrorString();
        const QString said = text && *text ? QString::fromUtf8(text) : QString();
        switch (status) {
        case IPP_STATUS_ERROR_NOT_FOUND:
            description.Error = SpoolerRefusalText(TSpoolerRefusal::PrinterGone, printer, said);
            break;
        case IPP_STATUS_ERROR_FORBIDDEN:
        case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
            description.Error = SpoolerRefusalText(NotAllowedRefusal(), printer, said);
            break;
        default:
            description.Error = PrinterNotDescribedText.arg(printer)
                                + (said.isEmpty() ? QString() : QStringLiteral("\r\n打印服务: ") + said);
            break;
        }
        cups.ippDelete(answer);
        return description;
    }
    if (ipp_attribute_t *media = cups.ippFindAttribute(answer, "media-supported", IPP_TAG_ZERO)) {
        const pwg_media_t *least = nullptr;
        for (int i = 0; i < cups.ippGetCount(media); ++i) {
            const char *name = cups.ippGetString(media, i, nullptr);
            if (!name)
                continue;
            const pwg_media_t *pwg = cups.pwgMediaForPWG(name);
            if (!pwg)
                continue;
            // The custom limits are entries of the list of their own ("custom_min_…", "custom_max_…").
            if (std::strncmp(name, "custom_min_", 11) == 0) {
                description.Least = QSizeF(pwg->width, pwg->length) * 72.0 / 2540.0;
                least = pwg;
            } else if (std::strncmp(name, "custom_max_", 11) == 0) {
                description.Most = QSizeF(pwg->width, pwg->length) * 72.0 / 2540.0;
            } else if (const QPageSize paper = PaperOf(pwg); paper.isValid()) {
                description.Papers.append(paper);
            }
        }
        description.Custom = least && !description.Most.isEmpty();
    }
    if (const QPageSize own = PaperNamed(mediaOption); own.isValid() && Lists(description, own))
        description.DefaultPaper = own;
    else if (ipp_attribute_t *media = cups.ippFindAttribute(answer, "media-default", IPP_TAG_ZERO))
        if (const QPageSize paper = PaperNamed(QByteArray(cups.ippGetString(media, 0, nullptr))); Lists(description, paper))
            description.DefaultPaper = paper;
    if (ipp_attribute_t *resolution = cups.ippFindAttribute(answer, "printer-resolution-default", IPP_TAG_RESOLUTION)) {
        int down = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int across = cups.ippGetResolution(resolution, 0, &down, &units);
        const int dpi = units == IPP_RES_PER_CM ? int(std::lround(across * 2.54)) : across;
        if (dpi >= 72 && dpi <= 9600)
            description.Dpi = dpi;
    }
    for (ipp_attribute_t *attribute = cups.ippFirstAttribute(answer); attribute;
         attribute = cups.ippNextAttribute(answer)) {
        const QByteArray name(cups.ippGetName(attribute) ? cups.ippGetName(attribute) : "");
        if (!name.endsWith("-default"))
            continue;
        char value[1024];
        if (cups.ippAttributeString(attribute, value, sizeof value) < sizeof value)
            description.Defaults.insert(name.chopped(8), QByteArray(value));
    }
    cups.ippDelete(answer);
    return description;
}

// The system's printers as the print service lists them ("queue", or "queue/instance" for an
// instance of the user's printer options), its default one, and each one's own options; asked on the
// exchange's own bounded connection, where the printer first chosen is described too.
struct TPrinterList {
    QStringList Names;
    QString Default;
    // Each destination's options as libcups gives them: its queue's, the user's own (lpoptions), an
    // instance's on top; a job sends them first, as lp does.
    QHash<QString, TOptionList> DestOptions;
    // Names that cannot be sent back as the service gave them (empty, or not UTF-8).
    QSet<QString> Unaddressable;
    QString Error;      // why the list did not come: the service cannot be reached, or was cut off
    bool NoPrinter = false;   // the service answered that it has no printer
    // The printer first chosen (the default one, else the first listed) and its description.
    QString First;
    TQueueDescription FirstDescription;
    // The wait gave the exchange up: it asks nothing more.
    std::atomic<bool> GivenUp{false};

    void Ask();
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
// last error says why; `answered` whether the scheduler answered at all).
int CreateJob(TPrintServiceLink &link, const QByteArray &queue, const QByteArray &title,
              const QList<QPair<QByteArray, QByteArray>> &jobOptions, bool *answered = nullptr)
{
    // Asked as a Create-Job request of our own: libcups' cupsCreateJob first looks the queue up, and
    // a lookup that got no answer goes on to search the network on connections of libcups' own,
    // which no bound of ours reaches.
    const auto &cups = Cups();
    TJobOptions options;
    for (const auto &[name, value] : jobOptions)
        options.Add(name.constData(), value);
    ipp_t *request = cups.ippNewRequest(IPP_OP_CREATE_JOB);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      TPrintServiceLink::QueueUri(queue).constData());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    cups.cupsEncodeOptions2(request, options.Count, options.Options, IPP_TAG_OPERATION);
    cups.cupsEncodeOptions2(request, options.Count, options.Options, IPP_TAG_JOB);
    ipp_t *answer = link.Ask(request, TPrintServiceLink::QueueResource(queue).constData());
    if (answered)
        *answered = answer != nullptr;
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
// status in `status` when it answered. `maySendEnd` is asked just before the body's end goes out.
TDocumentAnswer SendJobDocument(TPrintServiceLink &link, const QByteArray &queue, int job, const QByteArray &title,
                                const char *format, const QByteArray &document, int &status,
                                const std::function<bool()> &maySendEnd = nullptr)
{
    const auto &cups = Cups();
    const QByteArray ownQueue = TPrintServiceLink::QueueOf(queue);
    const http_status_t started = cups.cupsStartDocument(link.Http(), ownQueue.constData(), job, title.constData(), format, 1);
    link.NoteStatus(started);
    bool whole = started == HTTP_STATUS_CONTINUE;
    for (qsizetype at = 0; whole && at < document.size(); at += DocumentPiece) {
        const size_t piece = size_t(qMin(DocumentPiece, document.size() - at));
        whole = cups.cupsWriteRequestData(link.Http(), document.constData() + at, piece) == HTTP_STATUS_CONTINUE;
        NotePrintServiceProgress();
    }
    if (!whole || (maySendEnd && !maySendEnd()))
        return TDocumentAnswer::NotWhole;
    // libcups keeps the last piece in its buffer and ends the body only when the answer is read: both
    // go out here, so that a document whose end never left is known as not whole.
    if (cups.httpWrite2(link.Http(), "", 0) < 0 || link.Unanswered())
        return TDocumentAnswer::NotWhole;
    NotePrintServiceProgress();
    // Read here rather than through cupsFinishDocument, whose status after a time-out is still that
    // of the call before; a login or encryption asked now is not answered by sending the document again.
    ipp_t *answer = link.Response(TPrintServiceLink::QueueResource(queue).constData());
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
    // The page of the chosen queue (its paper, orientation, from the paper's edge) and its resolution:
    // what each job's document is drawn to. The queue is described by the print service itself.
    QPageLayout Layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter};
    int Resolution = PdfResolution;
    QString DocName;
    QString Creator;
    // Jobs become PDF files: the PDF entry (no printer listed) or SetPdfOutput.
    bool ToFile = true;
    // Each printer's description by name, asked of the service once in the object's life; one that
    // did not come is kept too, so that one print asks the silent service once.
    QHash<QString, TQueueDescription> Descriptions;
    QStringList SystemNames;      // the system's printers in its order
    QString DefaultName;          // the one the system names its default, empty for none
    // Each destination's own options, by its name ("queue" or "queue/instance").
    QHash<QString, TOptionList> DestOptions;
    QSet<QString> Unaddressable;
    // Why the system's printers are not known (the print service did not answer): no printer is
    // listed, and nothing prints.
    QString ListError;
    // Why the chosen printer could not be set up (not described): its jobs fail, none goes to a file.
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
    // The last job the queue took, until its watch starts with the question whether it is paused; the
    // watch on it (WatchJobFate), 0 for none.
    int TakenJob = 0;
    quint64 JobWatch = 0;
    QPainter *Painter = nullptr;
    // The raw job's connection, shared with the exchanges that use it.
    std::shared_ptr<TPrintServiceLink> RawLink;
    int RawJob = 0;
    bool RawWritten = false;
    QByteArray RawPrinter;
    QByteArray RawDocument;
    // Whether a printer takes a paper, by printer and paper: worked out once, not for every page.
    QHash<QString, bool> TakenPapers;

    // The printer's description, asked on a bounded exchange of its own the first time.
    const TQueueDescription &Description(const QString &name)
    {
        if (const auto known = Descriptions.constFind(name); known != Descriptions.constEnd())
            return known.value();
        auto asked = std::make_shared<TQueueDescription>();
        const bool addressable = !Unaddressable.contains(name);
        QByteArray media;
        for (const auto &[option, value] : DestOptions.value(name))
            if (option == "media")
                media = value;
        if (!WaitForPrintService(name, [asked, name, addressable, media] {
                TPrintServiceLink link;
                *asked = DescribeQueue(link, name, addressable, media);
            })) {
            TQueueDescription silent;
            silent.Error = NoAnswerText(name);
            return *Descriptions.insert(name, silent);
        }
        return *Descriptions.insert(name, *asked);
    }

    void ToPdf()
    {
        SetupError.clear();
        ToFile = true;
        Resolution = PdfResolution;
    }

    void SetPaper(const QPageSize &paper) { Layout.setPageSize(paper, QMarginsF(0, 0, 0, 0)); }
};

void TPrinterList::Ask()
{
    const auto &cups = Cups();
    if (!cups.Loaded())
        return;
    // The list is a long answer read a field at a time: its bound is watched beside the connection.
    TPrintServiceLink link(TPrintServiceLink::TSilenceWatch::BesideTheLink);
    if (!link.Http()) {
        if (link.Silent())
            Error = NoAnswerText(QString());
        else if (PrintServiceNamed())
            Error = SpoolerRefusalText(TSpoolerRefusal::ServiceUnreachable, QString(), QString());
        // A machine that names no print service has no printer: the PDF entry stands in.
        return;
    }
    // Each of the list's questions is asked once on our own and its answer read here: libcups' own list
    // would send again at once, for ever, what is no scheduler's answer, and would take an error for no
    // printer.
    const TListedPrinters listed = AskListedPrinters(link);
    Error = listed.Error;
    NoPrinter = listed.NoPrinter;
    for (const QByteArray &bytes : listed.Names) {
        const QString name = QString::fromUtf8(bytes);
        if (bytes.isEmpty() || name.toUtf8() != bytes)
            Unaddressable.insert(name);
        DestOptions.insert(name, listed.Options.value(bytes));
        Names.append(name);
    }
    Default = QString::fromUtf8(listed.Default);
    First = Default.isEmpty() ? Names.value(0) : Default;
    QByteArray firstMedia;
    for (const auto &[option, value] : DestOptions.value(First))
        if (option.compare("media", Qt::CaseInsensitive) == 0)
            firstMedia = value;
    // The printer chosen first is described on the same connection: one exchange from the click to
    // the list.
    if (Error.isEmpty() && !Names.isEmpty() && !GivenUp)
        FirstDescription = DescribeQueue(link, First, !Unaddressable.contains(First), firstMedia);
}

QtPrinterDevice::QtPrinterDevice() : F(std::make_unique<TState>())
{
    AskList();
}

void QtPrinterDevice::AskListAgain()
{
    if (!F->ListError.isEmpty()) {
        AskList();
    } else if (!F->SetupError.isEmpty() && FIndex >= 0) {
        // A printer the service did not describe is asked again at the next use, not within one print.
        F->Descriptions.remove(PrinterName());
        SetPrinterIndex(FIndex);
    }
}

void QtPrinterDevice::AskList()
{
    // The system's printers and its default one, asked of the print service on a bounded connection,
    // with the description of the printer chosen first.
    auto list = std::make_shared<TPrinterList>();
    const bool answered = WaitForPrintService(QString(), [list] { list->Ask(); });
    if (!answered)
        list->GivenUp = true;
    F->ListError = answered ? list->Error : NoAnswerText(QString());
    SetPdfStandInNotice(answered && list->NoPrinter ? NoPrinterOnServiceText : QString());
    F->SystemNames.clear();
    F->DefaultName.clear();
    F->DestOptions.clear();
    F->Unaddressable.clear();
    F->Descriptions.clear();
    F->TakenPapers.clear();
    FIndex = -1;
    F->Layout.setMode(QPageLayout::FullPageMode);
    if (!F->ListError.isEmpty()) {
        F->LastError = F->ListError;
        return;
    }
    F->LastError.clear();
    F->SystemNames = list->Names;
    F->DefaultName = list->Default;
    F->DestOptions = list->DestOptions;
    F->Unaddressable = list->Unaddressable;
    if (!F->SystemNames.isEmpty())
        F->Descriptions.insert(list->First, list->FirstDescription);
    SetPrinterIndex(qMax(0, DefaultPrinterIndex()));
}

int QtPrinterDevice::DefaultPrinterIndex() const
{
    if (!F->ListError.isEmpty())
        return -1;
    if (F->SystemNames.isEmpty())
        return 0;   // the PDF entry
    return int(F->SystemNames.indexOf(F->DefaultName));
}

bool QtPrinterDevice::SelectDefaultPrinter()
{
    if (!F->ListError.isEmpty()) {
        F->LastError = F->ListError;
        return false;
    }
    int index = DefaultPrinterIndex();
    if (index < 0) {
        // The service names no default: a queue alone is the one meant; among several none is, and a
        // print meant for the default printer goes to none of them, whatever this process saw before.
        if (F->SystemNames.size() > 1) {
            F->LastError = NoDefaultPrinterText();
            return false;
        }
        index = 0;
    }
    SetPrinterIndex(index);
    if (!F->SetupError.isEmpty()) {
        F->LastError = F->SetupError;
        return false;
    }
    return true;
}

QString QtPrinterDevice::ListError() const
{
    return F->ListError;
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
    if (F->SystemNames.isEmpty() || !F->PdfFile.isEmpty()) {
        F->ToPdf();
        return;
    }
    // A printer the service listed prints through the service or not at all: never to a file.
    F->ToFile = false;
    const TQueueDescription &description = F->Description(F->SystemNames.at(index));
    if (!description.Error.isEmpty()) {
        F->SetupError = description.Error;
        return;
    }
    F->SetupError.clear();
    F->Resolution = description.Dpi;
    // Another printer brings its own default paper, as its device mode does; choosing the same one
    // again keeps the user paper set on it. The orientation stays.
    if (otherPrinter && description.DefaultPaper.isValid())
        F->SetPaper(description.DefaultPaper);
}

bool QtPrinterDevice::HasDevice() const
{
    return FIndex >= 0;
}

bool QtPrinterDevice::PrintsToFile() const
{
    return F->ListError.isEmpty() && F->ToFile;
}

int QtPrinterDevice::dpiX() const
{
    return F->Resolution;
}

int QtPrinterDevice::dpiY() const
{
    return F->Resolution;
}

TPrinterOrientation QtPrinterDevice::Orientation() const
{
    return F->Layout.orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                             : TPrinterOrientation::poPortrait;
}

void QtPrinterDevice::SetOrientation(TPrinterOrientation orientation)
{
    F->Layout.setOrientation(orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
}

bool QtPrinterDevice::TakesPaper(const QPageSize &paper) const
{
    // Without a description of the print service the paper is not judged: the job is refused, and says why.
    if (PrintsToFile() || FIndex < 0 || !F->ListError.isEmpty() || !F->SetupError.isEmpty())
        return true;
    // The spooler prints a size its printer lacks on the printer's own paper, fitted and turned: only
    // a paper the printer lists or a custom size within its limits is asked for.
    const QString name = PrinterName();
    const QString key = name + QLatin1Char('\t') + paper.key();
    if (const auto known = F->TakenPapers.constFind(key); known != F->TakenPapers.constEnd())
        return known.value();
    const TQueueDescription info = F->Descriptions.value(name);
    bool taken = Lists(info, paper);
    if (!taken && info.Custom) {
        const QSizeF wanted = paper.size(QPageSize::Point);
        taken = wanted.width() >= info.Least.width() && wanted.height() >= info.Least.height()
                && wanted.width() <= info.Most.width() && wanted.height() <= info.Most.height();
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
    if (!size.isValid() || !TakesPaper(size))
        return false;
    // The layout keeps its orientation.
    F->SetPaper(size);
    return true;
}

QSizeF QtPrinterDevice::PaperSizeMm() const
{
    return F->Layout.pageSize().size(QPageSize::Millimeter);
}

QString QtPrinterDevice::Title() const
{
    return F->DocName;
}

void QtPrinterDevice::SetTitle(const QString &title)
{
    F->DocName = title;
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
    F->TakenJob = 0;
    F->JobWatch = 0;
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
    F->Writer->setResolution(F->Resolution);
    F->Writer->setPageLayout(F->Layout);
    F->Writer->setTitle(F->DocName);
    F->Writer->setCreator(F->Creator);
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

quint64 QtPrinterDevice::JobWatch() const
{
    return F->JobWatch;
}

bool QtPrinterDevice::AnswerLost() const
{
    return F->Outcome == TJobOutcome::AnswerLost;
}

void TJobExchange::Run()
{
    TPrintServiceLink link;
    if (!link.Http()) {
        Error = SpoolerError(Printer, link, false);
        return;
    }
    bool answered = false;
    // On a queue driven by a driver file the driver's own duplex option decides over `sides`: it is
    // stated at its one-sided choice, over the queue's default for it.
    const int job = CreateJob(link, Queue, Title, Options + DriverOneSidedChoices(link, Queue), &answered);
    NotePrintServiceProgress();
    Job = job;
    if (job <= 0) {
        Error = SpoolerError(Printer, link, answered);
        return;
    }
    int status = IPP_STATUS_OK;
    switch (SendJobDocument(link, Queue, job, Title, CUPS_FORMAT_PDF, Document, status, [this] { return MaySendEnd(); })) {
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
        Error = (link.DroppedError() ? JobAnswerDroppedText : JobAnswerLostText).arg(Printer);
        return;
    case TDocumentAnswer::NotWhole:
        break;
    }
    Error = SpoolerError(Printer, link, !link.Unanswered());
    // A job without its document would wait in the queue for ever; a service that does not answer
    // is not asked again, and drops the job by itself.
    if (!link.Unanswered())
        link.CancelJob(TPrintServiceLink::QueueOf(Queue), job);
}

bool QtPrinterDevice::SendDocument(const QByteArray &document)
{
    auto job = std::make_shared<TJobExchange>();
    job->Printer = PrinterName();
    job->Queue = job->Printer.toUtf8();
    job->Title = F->DocName.toUtf8();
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
        {"media", F->Layout.pageSize().key().toUtf8()},
        // A queue that prints both sides by default would back a form with the next page.
        {"sides", "one-sided"},
        // A queue's banner pages would each take a form.
        {"job-sheets", "none"},
    };
    // The destination's own options first (the user's, an instance's), as lp sends them; the program's
    // come after them and win where both name one, so the page stays as designed. One that only
    // restates the queue's own default is left to the queue, which may have changed it since. A
    // driver's duplex option of theirs is left out: it would decide over the program's one side.
    const QHash<QByteArray, QByteArray> queueDefaults = F->Descriptions.value(job->Printer).Defaults;
    QList<QPair<QByteArray, QByteArray>> own;
    for (const auto &[name, value] : F->DestOptions.value(job->Printer))
        if ((!queueDefaults.contains(name) || queueDefaults.value(name) != value) && !IsDriverSidesOption(name))
            own.append({name, value});
    job->Options = own + job->Options;
    if (!WaitForPrintService(job->Printer, [job] { job->Run(); })) {
        if (job->GiveUp()) {
            // The document's end went out: the job may print, and keeps its number.
            F->Outcome = TJobOutcome::AnswerLost;
            F->LastError = JobAnswerLostText.arg(job->Printer);
        } else {
            F->Outcome = TJobOutcome::NotTaken;
            F->LastError = NoAnswerText(job->Printer);
        }
        return false;
    }
    F->Outcome = job->Outcome;
    F->LastError = job->Error;
    F->AskWhetherPaused = job->Outcome == TJobOutcome::Taken;
    if (job->Outcome == TJobOutcome::Taken)
        F->TakenJob = job->Job;
    return job->Outcome == TJobOutcome::Taken;
}

void QtPrinterDevice::NoteAfterJob()
{
    // What the service does with the job next is learned in the background, once it is known whether
    // the user is told here that the queue is paused: that stop is not told again.
    struct TWatchAfter {
        QtPrinterDevice &Device;
        const int Job;
        ~TWatchAfter()
        {
            if (Job > 0)
                Device.F->JobWatch = WatchJobFate(Device.PrinterName(), Job, Device.F->PausedTold);
        }
    } const watchAfter{*this, std::exchange(F->TakenJob, 0)};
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
        // Asked on the job's own connection, never through libcups' search for a destination.
        QList<QByteArray> formats;
        if (link->AskQueue(queue, nullptr, &formats) == TPrintServiceLink::TQueueAnswer::Known)
            *supported = formats.contains(QByteArray(CUPS_FORMAT_RAW));
    });
    return answered && *supported;
}

bool QtPrinterDevice::WriteRaw(const QByteArray &data)
{
    if (F->RawJob <= 0 || F->RawWritten)
        return false;
    auto result = std::make_shared<TDocumentAnswer>(TDocumentAnswer::NotWhole);
    auto status = std::make_shared<int>(IPP_STATUS_OK);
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
            link->CancelJob(TPrintServiceLink::QueueOf(queue), job);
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
    if (!GetForm(name, form) || !TakesPaper(FormPageSize(form)))
        return false;
    F->SetPaper(FormPageSize(form));
    return true;
}

void QtPrinterDevice::ShowProperties(QWidget *parent)
{
    if (FIndex < 0)
        return;
    // Qt's page set-up on a layout holder of its own: what the user sets comes back where the printer
    // takes it.
    const std::unique_ptr<QPrinter> holder = PrinterWithoutService();
    holder->setFullPage(true);
    holder->setPageLayout(F->Layout);
    QPageSetupDialog dialog(holder.get(), parent);
    if (MessageSink()->ExecDialog(&dialog) != QDialog::Accepted)
        return;
    const QPageLayout chosen = holder->pageLayout();
    F->Layout.setOrientation(chosen.orientation());
    if (TakesPaper(chosen.pageSize()))
        F->SetPaper(chosen.pageSize());
}
