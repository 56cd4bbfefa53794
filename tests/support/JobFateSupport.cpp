/*
 * Gives the job-fate tests queues whose device is a shell-script backend, and a proxy that watches
 * job requests. TJobQuestionPolicy judges each request on the proxy's thread. It counts Get-Jobs
 * and Get-Job-Attributes and can answer them 503 itself. At Create-Job and Print-Job it first asks
 * the scheduler directly how many jobs have failed, then passes the request on. Shared counters
 * are atomics, and the list sits under a mutex, so the test thread can read them while the proxy
 * serves. ThreadsNamed counts this process's threads by their kernel name.
 */
#include "JobFateSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

// The scheduler's own account of its jobs, on a connection of the caller's own.
int FailedJobs(const QString &socket)
{
    // The host here is the unix socket's path, with port 0. The connection is the caller's own and
    // does not go through the proxy, so the count is never held or counted as a question.
    http_t *http = httpConnect2(QFile::encodeName(socket).constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER,
                                1, 10000, nullptr);
    // -1 tells "could not ask" apart from a real count of 0.
    if (!http)
        return -1;
    cups_job_t *jobs = nullptr;
    // All queues (no destination), every user's jobs, completed ones too.
    const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int failed = 0;
    for (int i = 0; i < count; ++i)
        if (jobs[i].state == IPP_JSTATE_CANCELED || jobs[i].state == IPP_JSTATE_ABORTED)
            ++failed;
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return failed;
}

} // namespace

class TJobQuestionPolicy : public TRequestPolicy {
public:
    explicit TJobQuestionPolicy(const QString &socket) : FSocket(socket) {}

    QByteArray Judge(const QByteArray &head, int operation, QByteArray *answer) override
    {
        // Held questions are counted as well, before the 503 answer.
        if (operation == IPP_OP_GET_JOBS || operation == IPP_OP_GET_JOB_ATTRIBUTES) {
            ++Questions;
            if (Hold) {
                *answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";
                return QByteArray();
            }
        } else if (operation == IPP_OP_CREATE_JOB || operation == IPP_OP_PRINT_JOB) {
            // Asked before the head is returned, so the count is the scheduler's state before this
            // job exists. The query runs outside the lock, so a slow scheduler does not block
            // FailedAtCreate readers.
            const int failed = FailedJobs(FSocket);
            const std::lock_guard lock(Lock);
            FailedAtCreate << failed;
        }
        // Every other request, and every job question while not held, passes on unchanged.
        return head;
    }

    std::atomic<bool> Hold{false};
    std::atomic<int> Questions{0};
    mutable std::mutex Lock;
    QList<int> FailedAtCreate;

private:
    const QString FSocket;
};


bool AddScriptedQueue(const TPrivateCups &cups, const QString &queue, double seconds, int exitCode,
                      const QString &message, const QStringList &options)
{
    // Queue "Slow" gives the scheme "qelvslow", the backend file bin/backend/qelvslow and the
    // device URI "qelvslow:/Slow".
    const QString scheme = QStringLiteral("qelv") + queue.toLower();
    const QString backend = cups.Folder() + QStringLiteral("bin/backend/") + scheme;
    // $6 is the job's file when CUPS passes one, otherwise the job comes on stdin. The job is read
    // to its end before the delay, and seconds is printed with one decimal, so 1.5 gives "sleep
    // 1.5".
    const QByteArray script = "#!/bin/sh\n"
                              "# Without arguments CUPS asks which devices this backend finds: none.\n"
                              "[ \"$#\" -eq 0 ] && exit 0\n"
                              "cat > /dev/null < \"${6:-/dev/stdin}\"\n"
                              "sleep " + QByteArray::number(seconds, 'f', 1) + "\n"
                              "echo \"ERROR: " + message.toUtf8() + "\" >&2\n"
                              "exit " + QByteArray::number(exitCode) + "\n";
    QFile file(backend);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script) != script.size()) {
        ADD_FAILURE() << "could not write the backend " << backend.toStdString();
        return false;
    }
    file.close();
    // Mode 0755. The scheduler has to be able to execute the backend, and group and others may not
    // write it.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                        | QFile::ReadOther | QFile::ExeOther);
    // -E enables the queue and lets it accept jobs. Each option goes in as its own -o.
    QStringList arguments{QStringLiteral("-h"), cups.Socket(), QStringLiteral("-p"), queue, QStringLiteral("-E"),
                          QStringLiteral("-v"), scheme + QStringLiteral(":/") + queue};
    for (const QString &option : options)
        arguments << QStringLiteral("-o") << option;
    QByteArray out;
    // Thirty seconds at most. LC_ALL=C.UTF-8 keeps lpadmin's messages in a fixed language for the
    // failure text.
    const int code = RunProgram(QStringLiteral("/usr/sbin/lpadmin"), arguments, QByteArray(), &out, 30000,
                                {QStringLiteral("CUPS_SERVER=") + cups.Socket(), QStringLiteral("LC_ALL=C.UTF-8")});
    if (code != 0)
        ADD_FAILURE() << "lpadmin " << arguments.join(' ').toStdString() << ": " << out.toStdString();
    return code == 0;
}

TJobQuestionProxy::TJobQuestionProxy(const TPrivateCups &cups)
    : TJobQuestionProxy(cups.Socket(), new TJobQuestionPolicy(cups.Socket()))
{
}

TJobQuestionProxy::TJobQuestionProxy(const QString &socket, TJobQuestionPolicy *policy)
    : TPrintServiceStandIn(socket, std::unique_ptr<TRequestPolicy>(policy)), FPolicy(policy)
{
}

void TJobQuestionProxy::HoldJobQuestions(bool on)
{
    FPolicy->Hold = on;
}

int TJobQuestionProxy::JobQuestions() const
{
    return FPolicy->Questions;
}

QList<int> TJobQuestionProxy::FailedAtCreate() const
{
    // Copies the list under the same lock the proxy thread takes when it appends.
    const std::lock_guard lock(FPolicy->Lock);
    return FPolicy->FailedAtCreate;
}

int ThreadsNamed(const QByteArray &name)
{
    int count = 0;
    // Each entry of /proc/self/task is one thread of this process.
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // comm ends in a line feed, which trimmed removes. The kernel cuts a thread's name to 15
        // bytes, so a longer `name` never matches.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}
