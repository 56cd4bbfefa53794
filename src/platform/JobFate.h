#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What became of a job after the print service took it. The spooler's answer counts the job
// printed; a service that later cancels or aborts it, ends it without printing it, or a printer that
// stops with it in its queue, would leave the user believing it is on paper. Each job taken is
// watched on a thread and connections of its own until it leaves the queue, so that neither the
// window nor the next page waits for it; what it learned is taken on the window's thread.

enum class TJobFateKind {
    Cancelled,       // cancelled by the service, not the user
    Aborted,         // aborted by the service
    NotPrinted,      // ended as completed, with reasons that say the document was not printed
    PrinterStopped,  // still queued on a printer that stopped: it prints once the printer is resumed
};

struct TJobFate {
    quint64 Watch = 0;    // as WatchJobFate named it
    QString Printer;      // the printer as the user chose it ("queue" or "queue/instance")
    int Job = 0;          // the service's job id
    TJobFateKind Kind = TJobFateKind::Cancelled;
    QString Reason;       // the service's own words (bounded), empty when it gave none
};

// Watches job `job` on `printer` of the print service this thread talks to, from now on; the
// watch's number (never 0). The jobs of one service are asked for together, soon after a job was
// taken and then less often, until each left the queue (completed, cancelled, aborted), for as long
// as the program runs; with the login the session keeps for that service, never asking the user.
// `stopTold`: the user was already told that the printer is stopped (a paused queue at the print),
// so that stop is not told again.
quint64 WatchJobFate(const QString &printer, int job, bool stopTold = false);

// Asks the service at once, on this thread, what became of the watched jobs among `watches` (one
// request for them all); what it learned is taken as the watch's own. A run calls it, inside its wait
// for the print service, before its next page. False when a service gave no answer at all (silent for
// the bound, unreachable, or answering as no scheduler does).
bool AskJobFatesNow(const QList<quint64> &watches);
// Whether any of `watches` is watched still.
bool AnyWatched(const QList<quint64> &watches);

// The judgement on one answer about a watched job: it is still on its way (pending, printing, held),
// it is settled (printed, or cancelled by a person), or it failed (cancelled or aborted by the
// service, or ended as completed with reasons that say the document was not printed). A cancel
// whose reasons name the user or an operator is theirs; so is one for which the service says nothing
// at all (CUPS 2.4 keeps no reason for a user's cancel), as a service that ends a job gives its
// words for it.
enum class TJobWatchStep { Watching, Settled, Failed };
TJobWatchStep JudgeJobAnswer(int jobState, const QStringList &reasons, const QString &message);
// The service's words for a job or a printer: its message, else its reasons that say something;
// bounded (JobFateReasonChars), whatever the service sent.
QString JobFateReason(const QStringList &reasons, const QString &message);
inline constexpr int JobFateReasonChars = 300;

// The fates learned and not taken yet, taken, oldest first; with `which`, only those it picks.
QList<TJobFate> TakeJobFates(const std::function<bool(const TJobFate &)> &which = nullptr);
// Called on the application's thread, a while after a fate was learned, to have it told; nullptr
// removes it. The fates wait to be taken meanwhile.
void SetJobFateNotice(std::function<void()> notice);
// Jobs watched now, and the fates learned since the program started (told or not).
int WatchedJobs();
int LearnedJobFates();
// The program ends: the watch stops asking at once and its thread ends (called by
// EndPrintServiceWaits).
void EndJobFateWatch();

// The user's words for a fate: what happened to which waybill (`which`, e.g. "运单(编号49)"), on
// which printer, and the service's reason on a line of its own.
QString JobFateText(const TJobFate &fate, const QString &which);
// The caption of the box that tells fates.
inline const QString JobFateCaption = QStringLiteral("打印任务没有打印出来");
