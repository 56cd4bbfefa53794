#include "JobFate.h"

#include "CupsLibrary.h"
#include "PrintService.h"

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// The first question comes soon after the job was taken (a printer that cannot print it says so at
// once); the gap then doubles up to the longest.
constexpr qint64 FirstGapMs = 200;
constexpr qint64 LongestGapMs = 4000;
constexpr qint64 HeldRetryMs = 100;

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TWatchedJob {
    quint64 Watch = 0;
    QString Printer;
    QByteArray Destination;
    int Job = 0;
    qint64 Until = 0;
    qint64 NextAsk = 0;
    qint64 Gap = FirstGapMs;
};

// Everything the watch shares between its thread and the window's; never destroyed, as its thread
// may outlive the program's own objects.
struct TFateWatch {
    std::mutex Lock;
    std::condition_variable Changed;
    QList<TWatchedJob> Jobs;
    QList<TJobFate> Fates;
    quint64 LastWatch = 0;
    bool Running = false;
    int Holds = 0;
    int Learned = 0;
    std::function<void()> Notice;
};

TFateWatch &Watch()
{
    static auto *watch = new TFateWatch;
    return *watch;
}

// The watch never asks the user for a login: a service that wants one keeps its jobs' fate to itself.
const char *NoLogin(const char *, http_t *, const char *, const char *, void *)
{
    return nullptr;
}

// Asks the service once what became of the job, on the watch's connection (made anew after one that
// failed). Watching when no answer came.
TJobWatchStep AskJob(std::unique_ptr<TPrintServiceLink> &link, const TWatchedJob &job, TJobFate &fate)
{
    const auto &cups = Cups();
    if (!link || !link->Http() || link->Unanswered())
        link = std::make_unique<TPrintServiceLink>();
    if (!link->Http())
        return TJobWatchStep::Watching;
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      TPrintServiceLink::QueueUri(job.Destination).constData());
    cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.Job);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    static const char *const Wanted[] = {"job-state", "job-state-reasons", "job-state-message",
                                         "job-printer-state-message"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(Wanted)),
                       nullptr, Wanted);
    ipp_t *response = link->Ask(request, "/");
    // A service that wants a login it was not given, or whatever answers as no scheduler, keeps the
    // job's fate to itself.
    if (!response)
        return cups.cupsLastError() == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED || link->ForeignAnswer()
                   ? TJobWatchStep::Settled
                   : TJobWatchStep::Watching;
    const ipp_status_t status = cups.ippGetStatusCode(response);
    int state = 0;
    QStringList reasons;
    QString message;
    if (status <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t *found = cups.ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            state = cups.ippGetInteger(found, 0);
        if (ipp_attribute_t *found = cups.ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
            for (int i = 0; i < cups.ippGetCount(found); ++i)
                reasons << QString::fromUtf8(cups.ippGetString(found, i, nullptr));
        // The standard's message first; CUPS keeps what its backend said of the job apart.
        for (const char *name : {"job-state-message", "job-printer-state-message"}) {
            if (!message.isEmpty())
                break;
            if (ipp_attribute_t *found = cups.ippFindAttribute(response, name, IPP_TAG_TEXT))
                message = QString::fromUtf8(cups.ippGetString(found, 0, nullptr)).trimmed();
        }
    }
    cups.ippDelete(response);
    // A job the service no longer knows, or will not tell of, has nothing more to say.
    if (status > IPP_STATUS_OK_CONFLICTING)
        return status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_FORBIDDEN
                       || status == IPP_STATUS_ERROR_NOT_AUTHENTICATED || status == IPP_STATUS_ERROR_NOT_AUTHORIZED
                   ? TJobWatchStep::Settled
                   : TJobWatchStep::Watching;
    TJobWatchStep step = JudgeJobAnswer(state, reasons, message);
    if (step == TJobWatchStep::Watching && state == IPP_JSTATE_PENDING) {
        // A paused queue keeps its jobs pending: they print once it is resumed.
        int printerState = 0;
        if (link->AskQueue(job.Destination, &printerState) == TPrintServiceLink::TQueueAnswer::Known
            && printerState == IPP_PSTATE_STOPPED)
            step = TJobWatchStep::Settled;
    }
    if (step == TJobWatchStep::Failed) {
        fate.Watch = job.Watch;
        fate.Printer = job.Printer;
        fate.Job = job.Job;
        fate.Aborted = state == IPP_JSTATE_ABORTED;
        fate.Reason = JobFateReason(reasons, message);
    }
    return step;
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

// The watch's thread: runs while jobs are watched, asking of each in turn when its time comes.
void WatchJobs()
{
    TFateWatch &watch = Watch();
    Cups().cupsSetPasswordCB2(&NoLogin, nullptr);
    std::unique_ptr<TPrintServiceLink> link;
    std::unique_lock lock(watch.Lock);
    for (;;) {
        // The program's end ends the watch: nobody is left to be told.
        if (watch.Jobs.isEmpty() || PrintServiceWaitsEnded()) {
            watch.Jobs.clear();
            watch.Running = false;
            return;
        }
        qsizetype next = 0;
        for (qsizetype i = 1; i < watch.Jobs.size(); ++i)
            if (watch.Jobs.at(i).NextAsk < watch.Jobs.at(next).NextAsk)
                next = i;
        const qint64 now = SteadyMs();
        if (watch.Holds > 0 || watch.Jobs.at(next).NextAsk > now) {
            const qint64 wait = watch.Holds > 0 ? HeldRetryMs : watch.Jobs.at(next).NextAsk - now;
            watch.Changed.wait_for(lock, std::chrono::milliseconds(wait));
            continue;
        }
        const TWatchedJob job = watch.Jobs.at(next);
        lock.unlock();
        TJobFate fate;
        const TJobWatchStep step = AskJob(link, job, fate);
        lock.lock();
        qsizetype at = -1;
        for (qsizetype i = 0; i < watch.Jobs.size(); ++i)
            if (watch.Jobs.at(i).Watch == job.Watch)
                at = i;
        if (at < 0)
            continue;
        TWatchedJob &watched = watch.Jobs[at];
        const qint64 asked = SteadyMs();
        if (step == TJobWatchStep::Watching && asked < watched.Until) {
            watched.NextAsk = asked + watched.Gap;
            watched.Gap = qMin(watched.Gap * 2, LongestGapMs);
            continue;
        }
        watch.Jobs.removeAt(at);
        if (step == TJobWatchStep::Failed) {
            watch.Fates.append(fate);
            ++watch.Learned;
            TellLearned();
        }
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
    case IPP_JSTATE_COMPLETED:
    case IPP_JSTATE_HELD:
        return TJobWatchStep::Settled;
    default:
        // Pending, printing, or stopped with its printer: still on its way.
        return TJobWatchStep::Watching;
    }
}

QString JobFateReason(const QStringList &reasons, const QString &message)
{
    if (!message.isEmpty())
        return message;
    // Reasons that only say the job is stopping, or nothing, are no reason.
    static const QStringList Empty = {QStringLiteral("none"), QStringLiteral("processing-to-stop-point")};
    QStringList told;
    for (const QString &reason : reasons)
        if (!reason.isEmpty() && !Empty.contains(reason))
            told << reason;
    return told.join(QStringLiteral(", "));
}

quint64 WatchJobFate(const QString &printer, int job)
{
    TFateWatch &watch = Watch();
    const std::lock_guard lock(watch.Lock);
    TWatchedJob watched;
    watched.Watch = ++watch.LastWatch;
    watched.Printer = printer;
    watched.Destination = printer.toUtf8();
    watched.Job = job;
    const qint64 now = SteadyMs();
    watched.Until = now + JobFateWatchSeconds * 1000LL;
    watched.NextAsk = now + FirstGapMs;
    watch.Jobs.append(watched);
    if (!watch.Running) {
        watch.Running = true;
        std::thread(&WatchJobs).detach();
    }
    watch.Changed.notify_all();
    return watched.Watch;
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

QString JobFateText(const TJobFate &fate, const QString &which)
{
    const QString words = fate.Aborted ? QStringLiteral("中止") : QStringLiteral("取消");
    QString text = QStringLiteral("打印机[%1]的打印服务接受了%2的打印任务(任务号%3)后又%4了它，没有打印出来")
                       .arg(fate.Printer, which)
                       .arg(fate.Job)
                       .arg(words);
    if (!fate.Reason.isEmpty())
        text += QStringLiteral("\r\n打印服务: ") + fate.Reason;
    return text;
}

TJobFateWatchHold::TJobFateWatchHold()
{
    const std::lock_guard lock(Watch().Lock);
    ++Watch().Holds;
}

TJobFateWatchHold::~TJobFateWatchHold()
{
    const std::lock_guard lock(Watch().Lock);
    --Watch().Holds;
    Watch().Changed.notify_all();
}
