#pragma once
// What the benchmarks share: a program folder of their own with copies of what the build made.
#include "AppFolder.h"
#include "Launcher.h"
#include "MachinePrintService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A benchmark that prints reaches no print service of the machine, as the tests: called first in
// its main, before any thread. False, after saying why, when the machine refuses it.
inline bool KeepFromMachinePrintService()
{
    if (LeaveMachinePrintService())
        return true;
    std::fprintf(stderr, "the benchmark cannot be kept from the machine's print service: %s\n",
                 MachinePrintServiceError().c_str());
    return false;
}

// Copies the named files, as the build ships them (build/shipped: the program folder's copies are
// the user's), into `folder`, sub-folders included, and makes `folder` the program folder. False,
// after naming the file, when one is missing.
inline bool StageProgramFolder(const QTemporaryDir &folder,
                               std::initializer_list<const char *> files = {"db/QELV_DATA3.FDB"})
{
    for (const char *name : files) {
        const QString relative = QString::fromUtf8(name);
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../shipped/");
        const QString target = folder.filePath(relative);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(built + relative, target)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(built + relative));
            return false;
        }
    }
    SetProgramFolderForTest(folder.path());
    return true;
}

// The photo of the waybill benchmarks, the plain-painter reference's own: a noisy gradient, JPEG
// quality 85.
inline QByteArray PhotoBytes()
{
    QImage photo(400, 300, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const int n = int(random.bounded(30));
            photo.setPixel(x, y, qRgb((x * 255 / 400 + n) & 255, (y * 255 / 300 + n) & 255, (128 + n) & 255));
        }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 85);
    return jpeg;
}

// One run of another program as seen from outside: wall time from start to exit, its peak
// resident memory and its exit code (-1 when it could not start or did not end normally); with
// FirstLineMs asked for, also the time from start to its first line on standard output (-1 when
// it wrote none).
struct TChildRun {
    double Ms = 0;
    double FirstLineMs = -1;
    double PeakMiB = 0;
    int ExitCode = -1;
};

// Runs the program (found on PATH unless the name has a "/") with the arguments and the current
// environment; its standard error goes to /dev/null, and so does its standard output unless the
// time of its first line is wanted (the output is then read to its end). It starts through
// peak_of (built beside the benchmarks), so its peak memory is its own, not this process's.
inline TChildRun RunChild(const QString &program, const QStringList &arguments, bool timeFirstLine = false)
{
    const TSpawnArguments argv(QCoreApplication::applicationDirPath() + QStringLiteral("/peak_of"),
                               QStringList{program} + arguments);
    TChildRun run;
    int output[2] = {-1, -1}, peak[2] = {-1, -1};
    if (pipe2(peak, O_CLOEXEC) != 0)
        return run;
    if (timeFirstLine && pipe2(output, O_CLOEXEC) != 0) {
        close(peak[0]);
        close(peak[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (timeFirstLine)
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, peak[1], 3);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv.Argv()[0], &actions, nullptr, argv.Argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(peak[1]);
    if (timeFirstLine) {
        close(output[1]);
        char buffer[4096];
        ssize_t got = 0;
        while (!failed && (got = read(output[0], buffer, sizeof buffer)) != 0) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            if (run.FirstLineMs < 0 && std::find(buffer, buffer + got, '\n') != buffer + got)
                run.FirstLineMs = double(clock.nsecsElapsed()) / 1e6;
        }
        close(output[0]);
    }
    QByteArray report;
    char buffer[64];
    ssize_t got = 0;
    while (!failed && (got = read(peak[0], buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        report.append(buffer, got);
    }
    close(peak[0]);
    if (failed)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return run;
    run.Ms = double(clock.nsecsElapsed()) / 1e6;
    const QList<QByteArray> parts = report.trimmed().split(' ');
    if (parts.size() != 2)
        return run;
    const int childStatus = parts[1].toInt();
    run.PeakMiB = parts[0].toDouble() / 1024.0;
    run.ExitCode = WIFEXITED(childStatus) ? WEXITSTATUS(childStatus) : -1;
    return run;
}

inline double MedianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The machine's load average over the last minute, as /proc/loadavg gives it ("?" when unread).
inline QByteArray LoadAverageText()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readLine() : QByteArray();
    const QByteArray first = text.split(' ').value(0).trimmed();
    return first.isEmpty() ? QByteArray("?") : first;
}

// Keeps this process, and every program it starts from now on, on the processor it runs on, and
// returns that processor's number (-1 when it could not). Where single-threaded work is timed against
// a reference program by CPU time, both sides then run on the same processor: a virtual machine's
// processors are not alike in speed, and a run whose two sides landed on different ones would
// compare the processors, not the work.
inline int KeepToThisProcessor()
{
    const int processor = sched_getcpu();
    if (processor < 0)
        return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0 ? processor : -1;
}

// The ratio line every benchmark prints: ours beside the reference, the ratio and its bar, and
// the load average the machine had at the end of the measurement.
inline bool ReportRatio(const char *what, double ours, double reference, const char *unit, double bar)
{
    const double ratio = ours / std::max(reference, 1e-9);
    std::printf("%s: ours %.1f %s, reference %.1f %s, ratio %.2f (bar %.1f)  %s  (load average %s)\n", what, ours, unit,
                reference, unit, ratio, bar, ratio <= bar ? "ok" : "OVER", LoadAverageText().constData());
    return ratio <= bar;
}
