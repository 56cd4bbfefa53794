#include "JobFate.h"

#include "CupsLibrary.h"
#include "PrintService.h"
#include "PrintServiceLogin.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {
// A service is asked soon after a job was taken (a printer that cannot print it says so at once);
// the gap then grows up to the longest, and starts short again with each job taken.
constexpr qint64 FirstGapMs = 150;
constexpr qint64 LongestGapMs = 2000;
// A service whose answers said nothing of the jobs (no login kept for it, an answer of no scheduler)
// is asked again this much later.
constexpr qint64 SilentServiceGapMs = 5000;
// Of what the service says, only this much is read: it is the user's to read, not the service's to
// fill (a few reasons and a message of a few lines).
constexpr int ReasonsRead = 8;
constexpr int ReasonChars = 64;

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TWatchedJob {
    quint64 Watch = 0;
    QString Printer;
    QByteArray Queue;    // the queue's own name, the instance's part left out
    QString Server;      // as the session keeps its login ("server:port")
    QByteArray Connect;  // as cupsSetServer takes it
    int Job = 0;
    // The user knows the printer is stopped: told by the watch, or by the print itself.
    bool StopTold = false;
};

struct TServerAsk {
    qint64 NextAsk = 0;
    qint64 Gap = FirstGapMs;
};

// Everything the watch shares between its thread, the window's and a run's check; never destroyed,
// as its thread may outlive the program's own objects.
struct TFateWatch {
    std::mutex Lock;
    std::condition_variable Changed;
    QList<TWatchedJob> Jobs;
    std::map<QString, TServerAsk> Servers;
    QList<TJobFate> Fates;
    quint64 LastWatch = 0;
    bool Running = false;
    bool Ended = false;
    int Learned = 0;
    std::function<void()> Notice;
};

TFateWatch &Watch()
{
    static auto *watch = new TFateWatch;
    return *watch;
}

// What the service said of one job in a round.
struct TJobAnswer {
    bool Known = false;     // the answer named the job
    int State = 0;
    QStringList Reasons;
    QString Message;
};

// What a round learned: the service answered as a scheduler (else nothing is known of the jobs), and
// what it said of each job and of each queue that holds one still.
struct TRound {
    bool Answered = false;
    bool Responded = false;   // any answer came at all (an error among them)
    QHash<int, TJobAnswer> Jobs;
    struct TQueueState {
        int State = 0;
        QString Reason;
    };
    QHash<QByteArray, TQueueState> Queues;
};

// A bounded copy of a text the service sent.
QString ServiceText(const char *text, int chars)
{
    if (!text)
        return QString();
    // Four bytes a character at most: what is left after them is never read.
    QString read = QString::fromUtf8(text, qsizetype(strnlen(text, size_t(chars) * 4 + 4)));
    for (QChar &c : read)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    read = read.simplified();
    if (read.size() > chars)
        read = read.left(chars - 1) + QChar(0x2026);
    return read;
}

QStringList ServiceKeywords(ipp_attribute_t *found)
{
    const auto &cups = Cups();
    QStringList words;
    const int count = qMin(cups.ippGetCount(found), ReasonsRead);
    for (int i = 0; i < count; ++i)
        words << ServiceText(cups.ippGetString(found, i, nullptr), ReasonChars);
    return words;
}

// Reads the job groups of an answer (Get-Jobs, or Get-Job-Attributes for one job).
void ReadJobs(ipp_t *response, TRound &round)
{
    const auto &cups = Cups();
    TJobAnswer job;
    int id = 0;
    const auto take = [&] {
        if (id > 0) {
            job.Known = true;
            round.Jobs.insert(id, job);
        }
        job = TJobAnswer();
        id = 0;
    };
    for (ipp_attribute_t *found = cups.ippFirstAttribute(response); found; found = cups.ippNextAttribute(response)) {
        const char *name = cups.ippGetName(found);
        if (!name || cups.ippGetGroupTag(found) != IPP_TAG_JOB) {
            take();
            continue;
        }
        if (!std::strcmp(name, "job-id"))
            id = cups.ippGetInteger(found, 0);
        else if (!std::strcmp(name, "job-state"))
            job.State = cups.ippGetInteger(found, 0);
        else if (!std::strcmp(name, "job-state-reasons"))
            job.Reasons = ServiceKeywords(found);
        // The standard's message first; CUPS keeps what its backend said of the job apart.
        else if (!std::strcmp(name, "job-state-message") && job.Message.isEmpty())
            job.Message = ServiceText(cups.ippGetString(found, 0, nullptr), JobFateReasonChars);
        else if (!std::strcmp(name, "job-printer-state-message") && job.Message.isEmpty())
            job.Message = ServiceText(cups.ippGetString(found, 0, nullptr), JobFateReasonChars);
    }
    take();
}

// The service's status of an answer, kept as the number it sent: a service may send any.
int StatusOf(ipp_t *response)
{
    return int(Cups().ippGetStatusCode(response));
}

bool Successful(int status)
{
    return status >= 0 && status <= int(IPP_STATUS_OK_CONFLICTING);
}

ipp_t *NewJobRequest(ipp_op_t operation)
{
    const auto &cups = Cups();
    ipp_t *request = cups.ippNewRequest(operation);
    static const char *const Wanted[] = {"job-id", "job-state", "job-state-reasons", "job-state-message",
                                         "job-printer-state-message"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(Wanted)),
                       nullptr, Wanted);
    return request;
}

// One request for all the jobs (Get-Jobs with their ids); a service that refuses that (CUPS answers
// not-found for the whole list once one of them is gone) is asked job by job.
void AskJobs(TPrintServiceLink &link, const QList<int> &jobs, TRound &round)
{
    const auto &cups = Cups();
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(), "/");
    ipp_t *request = NewJobRequest(IPP_OP_GET_JOBS);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    std::vector<int> ids(jobs.cbegin(), jobs.cend());
    cups.ippAddIntegers(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-ids", int(ids.size()), ids.data());
    if (ipp_t *response = link.Ask(request, "/")) {
        round.Responded = true;
        const int status = StatusOf(response);
        if (Successful(status)) {
            round.Answered = true;
            ReadJobs(response, round);
        }
        cups.ippDelete(response);
        if (Successful(status) || status == int(IPP_STATUS_ERROR_NOT_AUTHENTICATED)
            || status == int(IPP_STATUS_ERROR_NOT_AUTHORIZED) || status == int(IPP_STATUS_ERROR_FORBIDDEN))
            return;
    } else {
        // An answer that said no (an HTTP error) is an answer; silence or a dropped connection is not.
        round.Responded = !link.Unanswered();
        return;
    }
    for (const int job : jobs) {
        ipp_t *one = NewJobRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        cups.ippAddString(one, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        cups.ippAddInteger(one, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        cups.ippAddString(one, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
        ipp_t *response = link.Ask(one, "/");
        if (!response)
            return;
        const int status = StatusOf(response);
        if (Successful(status)) {
            round.Answered = true;
            ReadJobs(response, round);
        } else if (status == int(IPP_STATUS_ERROR_NOT_FOUND)) {
            // Gone from the service's memory: there is nothing more to learn of it.
            round.Answered = true;
        }
        cups.ippDelete(response);
    }
}

// What a queue that holds a job of ours still says of itself.
void AskQueue(TPrintServiceLink &link, const QByteArray &queue, TRound &round)
{
    const auto &cups = Cups();
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      TPrintServiceLink::QueueUri(queue).constData());
    static const char *const Wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(Wanted)),
                       nullptr, Wanted);
    ipp_t *response = link.Ask(request, "/");
    if (!response)
        return;
    if (Successful(StatusOf(response))) {
        TRound::TQueueState state;
        QStringList reasons;
        QString message;
        if (ipp_attribute_t *found = cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            state.State = cups.ippGetInteger(found, 0);
        if (ipp_attribute_t *found = cups.ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
            message = ServiceText(cups.ippGetString(found, 0, nullptr), JobFateReasonChars);
        if (ipp_attribute_t *found = cups.ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD))
            reasons = ServiceKeywords(found);
        state.Reason = JobFateReason(reasons, message);
        round.Queues.insert(queue, state);
    }
    cups.ippDelete(response);
}

bool StillQueued(int state)
{
    return state == IPP_JSTATE_PENDING || state == IPP_JSTATE_HELD || state == IPP_JSTATE_PROCESSING
           || state == IPP_JSTATE_STOPPED;
}

// Asks the service this thread talks to of `jobs` (all of one server): their states, and the states
// of the queues that hold them still. Sends the session's login for the server, never asks the user.
TRound AskRound(std::unique_ptr<TPrintServiceLink> &link, const QString &server, const QList<TWatchedJob> &jobs)
{
    TRound round;
    SendKeptLoginOnThisThread(server);
    if (!link || !link->Http() || link->Unanswered() || link->Refused())
        link = std::make_unique<TPrintServiceLink>();
    if (link->Http()) {
        QList<int> ids;
        for (const TWatchedJob &job : jobs)
            ids << job.Job;
        AskJobs(*link, ids, round);
        QSet<QByteArray> asked;
        for (const TWatchedJob &job : jobs) {
            const TJobAnswer answer = round.Jobs.value(job.Job);
            if (answer.Known && StillQueued(answer.State) && !asked.contains(job.Queue)) {
                asked.insert(job.Queue);
                AskQueue(*link, job.Queue, round);
            }
        }
    }
    EndLoginOfThisExchange();
    return round;
}

void TellLearned()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [] {
            std::function<void()> notice;
            {
                const std::lock_guard lock(Watch().Lock);
                notice = Watch().Notice;
            }
            if (notice)
                notice();
        },
        Qt::QueuedConnection);
}

// Takes what a round learned of `asked`, under the watch's lock: the jobs that left the queue are
// watched no more, their fates and those of printers that stopped with them are kept to be told. A
// job another round settled meanwhile is passed over, so that nothing is told twice.
void TakeRound(TFateWatch &watch, const QList<TWatchedJob> &asked, const TRound &round)
{
    bool learned = false;
    for (const TWatchedJob &job : asked) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < watch.Jobs.size(); ++i)
            if (watch.Jobs.at(i).Watch == job.Watch)
                at = i;
        if (at < 0)
            continue;
        TWatchedJob &watched = watch.Jobs[at];
        const TJobAnswer answer = round.Jobs.value(job.Job);
        if (!answer.Known) {
            // A scheduler that answered without it no longer keeps it: it left the queue long since.
            if (round.Answered)
                watch.Jobs.removeAt(at);
            continue;
        }
        TJobFate fate;
        fate.Watch = watched.Watch;
        fate.Printer = watched.Printer;
        fate.Job = watched.Job;
        const TJobWatchStep step = JudgeJobAnswer(answer.State, answer.Reasons, answer.Message);
        if (step == TJobWatchStep::Watching) {
            const auto queue = round.Queues.constFind(watched.Queue);
            const bool stopped = queue != round.Queues.cend() && queue->State == IPP_PSTATE_STOPPED;
            if (!stopped) {
                // Once it goes on, a later stop is news again.
                if (queue != round.Queues.cend() || answer.State == IPP_JSTATE_PROCESSING)
                    watched.StopTold = false;
                continue;
            }
            if (watched.StopTold)
                continue;
            watched.StopTold = true;
            fate.Kind = TJobFateKind::PrinterStopped;
            fate.Reason = queue->Reason.isEmpty() ? JobFateReason(answer.Reasons, answer.Message) : queue->Reason;
        } else {
            watch.Jobs.removeAt(at);
            if (step == TJobWatchStep::Settled)
                continue;
            fate.Kind = answer.State == IPP_JSTATE_ABORTED    ? TJobFateKind::Aborted
                        : answer.State == IPP_JSTATE_COMPLETED ? TJobFateKind::NotPrinted
                                                               : TJobFateKind::Cancelled;
            fate.Reason = JobFateReason(answer.Reasons, answer.Message);
        }
        watch.Fates.append(fate);
        ++watch.Learned;
        learned = true;
    }
    if (learned)
        TellLearned();
}

// The connection string of this thread's server (cupsSetServer), and the login's key for it.
QByteArray ConnectOfThisThread()
{
    const auto &cups = Cups();
    QByteArray server = cups.cupsServer();
    if (!server.startsWith('/'))
        server += ':' + QByteArray::number(cups.ippPort());
    return server;
}

// The watch's thread: runs while jobs are watched, asking each server in turn when its time comes.
void WatchJobs()
{
    pthread_setname_np(pthread_self(), "QelvJobWatch");
    TFateWatch &watch = Watch();
    std::map<QString, std::unique_ptr<TPrintServiceLink>> links;
    QByteArray talkingTo;
    std::unique_lock lock(watch.Lock);
    for (;;) {
        // The program's end ends the watch at once: nobody is left to be told.
        if (watch.Jobs.isEmpty() || watch.Ended || PrintServiceWaitsEnded()) {
            watch.Jobs.clear();
            watch.Servers.clear();
            watch.Running = false;
            lock.unlock();
            links.clear();
            return;
        }
        QString next;
        qint64 due = 0;
        for (const TWatchedJob &job : std::as_const(watch.Jobs)) {
            const qint64 at = watch.Servers[job.Server].NextAsk;
            if (next.isEmpty() || at < due) {
                next = job.Server;
                due = at;
            }
        }
        const qint64 now = SteadyMs();
        if (due > now) {
            watch.Changed.wait_for(lock, std::chrono::milliseconds(due - now));
            continue;
        }
        QList<TWatchedJob> asked;
        for (const TWatchedJob &job : std::as_const(watch.Jobs))
            if (job.Server == next)
                asked << job;
        lock.unlock();
        if (talkingTo != asked.first().Connect) {
            talkingTo = asked.first().Connect;
            Cups().cupsSetServer(talkingTo.constData());
        }
        const TRound round = AskRound(links[next], next, asked);
        lock.lock();
        TakeRound(watch, asked, round);
        TServerAsk &server = watch.Servers[next];
        const qint64 gap = round.Answered ? server.Gap : SilentServiceGapMs;
        server.NextAsk = qMax(server.NextAsk, SteadyMs() + gap);
        server.Gap = qMin(server.Gap * 3 / 2, LongestGapMs);
    }
}
} // namespace

TJobWatchStep JudgeJobAnswer(int jobState, const QStringList &reasons, const QString &message)
{
    switch (jobState) {
    case IPP_JSTATE_ABORTED:
        return TJobWatchStep::Failed;
    case IPP_JSTATE_CANCELED: {
        static const QStringList People = {QStringLiteral("job-canceled-by-user"),
                                           QStringLiteral("job-canceled-by-operator")};
        for (const QString &reason : reasons)
            if (People.contains(reason))
                return TJobWatchStep::Settled;
        return JobFateReason(reasons, message).isEmpty() ? TJobWatchStep::Settled : TJobWatchStep::Failed;
    }
    case IPP_JSTATE_COMPLETED: {
        // IPP's reasons for a job that ended without its document on paper (RFC 8011 5.3.8, PWG
        // 5100.7); warnings alone still printed.
        static const QStringList Unprinted = {
            QStringLiteral("job-completed-with-errors"), QStringLiteral("document-format-error"),
            QStringLiteral("document-unprintable-error"), QStringLiteral("document-access-error"),
            QStringLiteral("document-password-error"), QStringLiteral("document-permission-error"),
            QStringLiteral("document-security-error"), QStringLiteral("unsupported-document-format"),
            QStringLiteral("unsupported-compression"), QStringLiteral("compression-error"),
            QStringLiteral("job-data-insufficient"), QStringLiteral("aborted-by-system"),
            QStringLiteral("job-canceled-at-device")};
        for (const QString &reason : reasons)
            if (Unprinted.contains(reason))
                return TJobWatchStep::Failed;
        return TJobWatchStep::Settled;
    }
    default:
        // Pending, held, printing, or stopped with its printer: still on its way.
        return TJobWatchStep::Watching;
    }
}

QString JobFateReason(const QStringList &reasons, const QString &message)
{
    const auto bounded = [](QString text) {
        text = text.simplified();
        return text.size() > JobFateReasonChars ? text.left(JobFateReasonChars - 1) + QChar(0x2026) : text;
    };
    if (!message.trimmed().isEmpty())
        return bounded(message);
    // Reasons that only say the job is stopping, or nothing, are no reason.
    static const QStringList Empty = {QStringLiteral("none"), QStringLiteral("processing-to-stop-point")};
    QStringList told;
    for (const QString &reason : reasons) {
        if (told.size() == ReasonsRead)
            break;
        if (!reason.isEmpty() && !Empty.contains(reason))
            told << (reason.size() > ReasonChars ? reason.left(ReasonChars - 1) + QChar(0x2026) : reason);
    }
    return bounded(told.join(QStringLiteral(", ")));
}

quint64 WatchJobFate(const QString &printer, int job, bool stopTold)
{
    TWatchedJob watched;
    watched.Printer = printer;
    watched.Queue = TPrintServiceLink::QueueOf(printer.toUtf8());
    watched.Job = job;
    watched.StopTold = stopTold;
    if (Cups().Loaded()) {
        watched.Server = PrintServerOfThisThread();
        watched.Connect = ConnectOfThisThread();
    }
    TFateWatch &watch = Watch();
    const std::lock_guard lock(watch.Lock);
    watched.Watch = ++watch.LastWatch;
    if (watch.Ended || !Cups().Loaded())
        return watched.Watch;
    watch.Jobs.append(watched);
    TServerAsk &server = watch.Servers[watched.Server];
    server.Gap = FirstGapMs;
    const qint64 soon = SteadyMs() + FirstGapMs;
    if (server.NextAsk == 0 || server.NextAsk > soon)
        server.NextAsk = soon;
    if (!watch.Running) {
        watch.Running = true;
        std::thread(&WatchJobs).detach();
    }
    watch.Changed.notify_all();
    return watched.Watch;
}

bool AnyWatched(const QList<quint64> &watches)
{
    TFateWatch &watch = Watch();
    const std::lock_guard lock(watch.Lock);
    for (const TWatchedJob &job : std::as_const(watch.Jobs))
        if (watches.contains(job.Watch))
            return true;
    return false;
}

bool AskJobFatesNow(const QList<quint64> &watches)
{
    bool answered = true;
    TFateWatch &watch = Watch();
    QList<TWatchedJob> jobs;
    {
        const std::lock_guard lock(watch.Lock);
        for (const TWatchedJob &job : std::as_const(watch.Jobs))
            if (watches.contains(job.Watch))
                jobs << job;
    }
    // The jobs of each server together, on a connection of this call's own to it.
    while (!jobs.isEmpty()) {
        const TWatchedJob first = jobs.first();
        QList<TWatchedJob> asked;
        for (qsizetype i = 0; i < jobs.size();) {
            if (jobs.at(i).Server == first.Server)
                asked << jobs.takeAt(i);
            else
                ++i;
        }
        if (ConnectOfThisThread() != first.Connect)
            Cups().cupsSetServer(first.Connect.constData());
        std::unique_ptr<TPrintServiceLink> link;
        const TRound round = AskRound(link, first.Server, asked);
        link.reset();
        answered = answered && round.Responded;
        const std::lock_guard lock(watch.Lock);
        TakeRound(watch, asked, round);
    }
    return answered;
}

QList<TJobFate> TakeJobFates(const std::function<bool(const TJobFate &)> &which)
{
    TFateWatch &watch = Watch();
    const std::lock_guard lock(watch.Lock);
    QList<TJobFate> taken;
    for (qsizetype i = 0; i < watch.Fates.size();) {
        if (!which || which(watch.Fates.at(i)))
            taken.append(watch.Fates.takeAt(i));
        else
            ++i;
    }
    return taken;
}

void SetJobFateNotice(std::function<void()> notice)
{
    const std::lock_guard lock(Watch().Lock);
    Watch().Notice = std::move(notice);
}

int WatchedJobs()
{
    const std::lock_guard lock(Watch().Lock);
    return int(Watch().Jobs.size());
}

int LearnedJobFates()
{
    const std::lock_guard lock(Watch().Lock);
    return Watch().Learned;
}

void EndJobFateWatch()
{
    TFateWatch &watch = Watch();
    {
        const std::lock_guard lock(watch.Lock);
        watch.Ended = true;
    }
    watch.Changed.notify_all();
}

QString JobFateText(const TJobFate &fate, const QString &which)
{
    QString text;
    switch (fate.Kind) {
    case TJobFateKind::Cancelled:
    case TJobFateKind::Aborted:
        text = QStringLiteral("打印机[%1]的打印服务接受了%2的打印任务(任务号%3)后又%4了它，没有打印出来")
                   .arg(fate.Printer, which)
                   .arg(fate.Job)
                   .arg(fate.Kind == TJobFateKind::Aborted ? QStringLiteral("中止") : QStringLiteral("取消"));
        break;
    case TJobFateKind::NotPrinted:
        text = QStringLiteral("打印机[%1]的打印服务结束了%2的打印任务(任务号%3)，但没有把它打印出来")
                   .arg(fate.Printer, which)
                   .arg(fate.Job);
        break;
    case TJobFateKind::PrinterStopped:
        text = QStringLiteral("打印机[%1]已停止，%2的打印任务(任务号%3)在队列中等待，恢复打印机后会打印出来")
                   .arg(fate.Printer, which)
                   .arg(fate.Job);
        break;
    }
    if (!fate.Reason.isEmpty())
        text += QStringLiteral("\r\n打印服务: ") + fate.Reason;
    return text;
}
