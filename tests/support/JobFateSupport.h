#pragma once
#include "PrintServiceStandIns.h"
#include "PrivateCups.h"

#include <QList>
#include <QString>

#include <atomic>
#include <mutex>

// What the tests of a job's fate need beside the tests' scheduler: queues whose device is a backend
// of the test's own, and a proxy that sees the program's questions about its jobs.

// A queue of the scheduler whose device is a backend of the test's own: a shell script, run for each
// job as CUPS runs its backends (`exitCode` after `seconds`, with "ERROR: `message`" on its error
// output, which the scheduler keeps as the printer's message). 5 is CUPS' cancel code, 1 a failure;
// `options` are the queue's own (lpadmin -o, e.g. "printer-error-policy=stop-printer").
bool AddScriptedQueue(const TPrivateCups &cups, const QString &queue, double seconds, int exitCode,
                      const QString &message, const QStringList &options = {});

// A proxy in front of a scheduler (a TPrivateCups, by its socket; give Socket() to PointCupsAt) that
// passes everything on and notes the program's questions about jobs (Get-Jobs, Get-Job-Attributes);
// while HoldJobQuestions is on it answers them itself "503 Service Unavailable", so that the program
// learns nothing of its jobs meanwhile. At each job the program creates it asks the scheduler itself
// how many jobs the scheduler has cancelled or aborted by then.
class TJobQuestionPolicy;
class TJobQuestionProxy : public TPrintServiceStandIn {
public:
    explicit TJobQuestionProxy(const TPrivateCups &cups);

    void HoldJobQuestions(bool on);
    // The questions about jobs that came so far (held ones too).
    int JobQuestions() const;
    // For each job the program created, in order: the jobs the scheduler had cancelled or aborted
    // when its request came.
    QList<int> FailedAtCreate() const;

private:
    TJobQuestionProxy(const QString &socket, TJobQuestionPolicy *policy);
    TJobQuestionPolicy *FPolicy;   // the stand-in's own, alive as long as it is
};

// The threads of this process whose name is `name` (as pthread_setname_np set it).
int ThreadsNamed(const QByteArray &name);
