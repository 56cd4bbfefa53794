#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What became of a job in the moments after the print service took it. The spooler's answer counts
// the job printed; a service that cancels or aborts it straight after (a printer that cannot print
// what it was sent) would leave the user believing it is on paper. Each job taken is watched for a
// while on a thread and a connection of its own, so that neither the window nor the next page waits
// for it; what it learned is taken on the window's thread.

// A job the service cancelled or aborted, not the user.
struct TJobFate {
    quint64 Watch = 0;    // as WatchJobFate named it
    QString Printer;      // the printer as the user chose it ("queue" or "queue/instance")
    int Job = 0;          // the service's job id
    bool Aborted = false; // aborted by the service rather than cancelled
    QString Reason;       // the service's own words, empty when it gave none
};

// Watches job `job` on `printer` from now on; the watch's number (never 0). It asks the service
// what became of the job a little later and then less and less often, until the job completed, was
// cancelled or aborted, waits in a paused queue or a hold, or JobFateWatchSeconds passed; it never
// asks the user for a login.
quint64 WatchJobFate(const QString &printer, int job);
inline constexpr int JobFateWatchSeconds = 20;

// The judgement on one answer about a watched job: it is still on its way, it is settled (printed,
// or waiting where a paused queue or a hold keeps it: no failure), or the service cancelled or
// aborted it. A cancel whose reasons name the user or an operator is theirs; so is one for which the
// service says nothing at all (CUPS 2.4 keeps no reason for a user's cancel), as a service that ends
// a job gives its words for it.
enum class TJobWatchStep { Watching, Settled, Failed };
TJobWatchStep JudgeJobAnswer(int jobState, const QStringList &reasons, const QString &message);
// The service's words for a job: its message, else its reasons that say something.
QString JobFateReason(const QStringList &reasons, const QString &message);

// The fates learned and not taken yet, taken, oldest first; with `which`, only those it picks.
QList<TJobFate> TakeJobFates(const std::function<bool(const TJobFate &)> &which = nullptr);
// Called on the application's thread, a while after a fate was learned, to have it told; nullptr
// removes it. The fates wait to be taken meanwhile.
void SetJobFateNotice(std::function<void()> notice);
// Jobs watched now, and the fates learned since the program started (told or not).
int WatchedJobs();
int LearnedJobFates();

// The user's words for a fate: what was cancelled (`which`, e.g. "运单(编号49)"), on which printer,
// and the service's reason on a line of its own.
QString JobFateText(const TJobFate &fate, const QString &which);
// The caption of the box that tells a fate on its own.
inline const QString JobFateCaption = QStringLiteral("打印任务被取消");

// While one lives, the watch asks the service nothing (tests: a watch that never answers).
class TJobFateWatchHold {
public:
    TJobFateWatchHold();
    ~TJobFateWatchHold();
    TJobFateWatchHold(const TJobFateWatchHold &) = delete;
    TJobFateWatchHold &operator=(const TJobFateWatchHold &) = delete;
};
