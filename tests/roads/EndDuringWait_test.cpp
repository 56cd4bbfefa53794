#include "AppFolder.h"
#include "BatchSteps.h"
#include "IniFile.h"
#include "KilledChild.h"
#include "PrintService.h"
#include "PrintServiceStandIns.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "RoadSteps.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

// The program ends while a print waits for a print service that does not answer (the tests'
// scheduler frozen as the user confirms the printer list): by SIGTERM or Ctrl+C during the wait, by
// the close box during the wait (the close comes once the wait ended), or by SIGTERM while the box
// that the service did not answer stands and the Qt call that asked it for the printer's description
// still waits. Each time QelvLetter itself ends with 0 within a few seconds of the end asked (the
// close: of the wait's end), and nothing is lost: the waybill printed before keeps its history row,
// which isql-fb reads, and Config.ini's next number is the one after it. A child of this binary
// (asked by QELV_ENDWAIT_CHILD) makes the program folder, a copy of build/bin, and prints the first
// waybill; then the program, started on that folder, walks the print that waits through its windows,
// moved by a driver preloaded into it (EndDuringWaitDriver.cpp), and ends as its main() ends it.

namespace {

// How soon after the end was asked (the close: after the wait it waited for ended) the child is gone:
// some seconds as a rule, several times that with the suite running side by side twice, and always
// far under the silence bound, which a program that waits for the service out would take.
constexpr qint64 EndsWithinMs = (PrintServiceSilenceSeconds - 10) * 1000LL;

// The close box: asked of the window at once, or queued as the window system sends it, which the
// wait holds back with the user's clicks and keys.
enum class TEndBy { Signal, CloseBox, WindowSystemClose };

struct TEnding {
    const char *Name;
    TEndBy By;
    int Signal;              // for TEndBy::Signal
    bool AtNoAnswerBox;      // the signal comes once the no-answer box stands, else during the wait
    const QString &Queue;    // chosen for the print that waits
    bool BoxClosed = false;  // the no-answer box is answered by its own close box, not its button
};

// The print on the PDF queue waits for the job's answer on a connection of the program's own; on
// the raw queue, new to the printer object, it waits for the service's description of the queue.
const TEnding Endings[] = {
    {"SIGTERM during the wait", TEndBy::Signal, SIGTERM, false, TPrivateCups::PdfQueue},
    {"Ctrl+C during the wait", TEndBy::Signal, SIGINT, false, TPrivateCups::PdfQueue},
    {"the close box during the wait", TEndBy::CloseBox, 0, false, TPrivateCups::PdfQueue},
    {"SIGTERM at the no-answer box", TEndBy::Signal, SIGTERM, true, TPrivateCups::RawQueue},
    {"the window system's close during the wait", TEndBy::WindowSystemClose, 0, false, TPrivateCups::PdfQueue},
    {"the window system's close during the wait, the box closed by its close box", TEndBy::WindowSystemClose, 0, false,
     TPrivateCups::PdfQueue, true},
};

// A mark in the child's folder, with what it says.
bool Mark(const QString &out, const QString &name, const QByteArray &said = QByteArray("1"))
{
    return WriteFileBytes(out + QLatin1Char('/') + name, said);
}

bool Marked(const QString &out, const QString &name)
{
    return QFile::exists(out + QLatin1Char('/') + name);
}

// The set-up child: the program folder with the bound template, the first waybill printed on the
// PDF queue while the scheduler answers, and the program closed; the folder is left to the parent.
void RunSetUpChild(const QString &out)
{
    PointCupsAt(qEnvironmentVariable("QELV_ENDWAIT_CUPS"));
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    RoadBoundBatchTemplate(*program, WriteBatchRecipients(program->Folder(), QStringLiteral(".xlsx"), 1), 1);
    if (testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(BatchWaybillNumber(), QString::number(BatchFirstNumber)));
    {
        auto printers = AnswerPrinterList(nullptr, TPrivateCups::PdfQueue);
        QString box;
        auto boxes = AnswerNextModal([&box](QWidget *window) {
            box = window->windowTitle();
            CloseModalWindow(window);
        });
        ASSERT_TRUE(RoadRibbonCommand(*program, QStringLiteral("打印"), QStringLiteral("打印")));
        ASSERT_TRUE(printers->Wait(QStringLiteral("the printer list")));
        ASSERT_TRUE(WaitFor([&] { return StoredWaybillNumbers(program->Folder()) == QStringList{QString::number(BatchFirstNumber + 1)}; },
                            QStringLiteral("the first waybill printed")));
        ASSERT_TRUE(box.isEmpty()) << "the first waybill did not print: " << box.toStdString();
    }
    program->Close();
    // The program that ends later asks no backup question: the road is about its wait.
    TIniFile(program->File(QStringLiteral("Config.ini"))).WriteBool(QStringLiteral("dev"), QStringLiteral("QuickExit"), true);
    ASSERT_TRUE(Mark(out, QStringLiteral("folder"), program->Folder().toUtf8()));
    SetProgramFolderForTest(QString());
}

// A run: its scheduler, the set-up child, the program, and when its end was asked.
struct TEndRun {
    explicit TEndRun(int index) : Ending(Endings[index]) {}
    const TEnding &Ending;
    TPrivateCups Cups;
    // The program's way to the scheduler: it counts the connections, one made after the end a sign
    // of an exchange started after it.
    TAnswerSwallowingProxy Proxy{Cups.Socket()};
    TKilledChild Child;
    QString Folder;
    int ConnectionsAtEnd = -1;                  // the program folder the child made, once it ended
    QProcess Program;
    bool Frozen = false;
    QElapsedTimer SinceStarted;      // from the program started
    QElapsedTimer SinceEnd;          // from the end asked
    QElapsedTimer SinceWaiting;      // from the wait shown
    qint64 EndedInMs = -1;
    qint64 EndedAfterWaitingMs = -1;
    QString Out() const { return Child.Out.path(); }

    // QelvLetter on the folder, the driver preloaded, its output to a file of the run's folder.
    void StartProgram()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QELV_HOME"), Folder);
        environment.insert(QStringLiteral("CUPS_SERVER"), Proxy.Socket());
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QELV_ENDWAIT_DRIVER));
        environment.insert(QStringLiteral("QELV_ENDWAIT_CHILD"), Out());
        environment.insert(QStringLiteral("QELV_ENDWAIT_QUEUE"), Ending.Queue);
        environment.insert(QStringLiteral("QELV_ENDWAIT_CLOSE"), QString::number(int(Ending.By)));
        environment.insert(QStringLiteral("QELV_ENDWAIT_BOXCLOSE"), Ending.BoxClosed ? QStringLiteral("1") : QStringLiteral("0"));
        environment.insert(QStringLiteral("QELV_ENDWAIT_HOLD"), Ending.AtNoAnswerBox ? QStringLiteral("1") : QStringLiteral("0"));
        environment.insert(QStringLiteral("TMPDIR"), Out() + QStringLiteral("/tmp"));
        Program.setProcessEnvironment(environment);
        Program.setProcessChannelMode(QProcess::MergedChannels);
        Program.setStandardOutputFile(Out() + QStringLiteral("/program-output"));
        Program.start(BuildProgramFolder() + QStringLiteral("QelvLetter"), {});
        EXPECT_TRUE(Program.waitForStarted());
        SinceStarted.start();
    }
    bool Running() const
    {
        return Child.Process.state() != QProcess::NotRunning || Program.state() != QProcess::NotRunning;
    }
};

// Drives the runs until each program is gone: starts a program once its child made the folder,
// freezes its scheduler as it asks, sends its signal at its moment, and times its end.
void DriveRuns(std::vector<std::unique_ptr<TEndRun>> &runs)
{
    QElapsedTimer all;
    all.start();
    for (;;) {
        bool running = false;
        for (const std::unique_ptr<TEndRun> &run : runs) {
            if (run->Child.Process.state() != QProcess::NotRunning) {
                running = true;
                continue;
            }
            if (run->Folder.isNull()) {
                run->Folder = run->Child.Finish(false);
                if (run->Folder.isEmpty()) {
                    ADD_FAILURE() << run->Ending.Name << ": the child named no program folder";
                    continue;
                }
                run->StartProgram();
            }
            if (run->Program.state() == QProcess::NotRunning) {
                if (run->SinceEnd.isValid() && run->EndedInMs < 0) {
                    run->EndedInMs = run->SinceEnd.elapsed();
                    run->EndedAfterWaitingMs = run->SinceWaiting.isValid() ? run->SinceWaiting.elapsed() : -1;
                }
                continue;
            }
            running = true;
            if (!run->Frozen && Marked(run->Out(), QStringLiteral("confirming"))) {
                run->Frozen = run->Cups.Freeze();
                EXPECT_TRUE(run->Frozen);
                Mark(run->Out(), QStringLiteral("frozen"));
            }
            if (!run->SinceWaiting.isValid() && Marked(run->Out(), QStringLiteral("waiting")))
                run->SinceWaiting.start();
            const QString moment = run->Ending.AtNoAnswerBox || run->Ending.By != TEndBy::Signal
                                       ? QStringLiteral("box")
                                       : QStringLiteral("waiting");
            if (!run->SinceEnd.isValid() && Marked(run->Out(), moment)) {
                run->SinceEnd.start();
                run->ConnectionsAtEnd = run->Proxy.Connections();
                if (run->Ending.By == TEndBy::Signal) {
                    ::kill(pid_t(run->Program.processId()), run->Ending.Signal);
                    Mark(run->Out(), QStringLiteral("signalled"));
                }
            }
        }
        if (!running)
            return;
        // Each run within its own bounds, from its own moments, however long the others' set-up
        // took on a busy machine: to the print's wait, then a wait of the silence bound and the end.
        for (const std::unique_ptr<TEndRun> &run : runs) {
            const char *late = nullptr;
            if (run->Program.state() == QProcess::NotRunning)
                continue;
            if (!run->SinceWaiting.isValid() && run->SinceStarted.isValid() && run->SinceStarted.elapsed() > 240000)
                late = "never waited for the service";
            else if (run->SinceWaiting.isValid() && run->SinceWaiting.elapsed() > PrintServiceSilenceSeconds * 1000LL + EndsWithinMs + 60000)
                late = "did not end";
            if (!late && all.elapsed() <= 540000)
                continue;
            ADD_FAILURE() << run->Ending.Name << ": " << run->Program.program().toStdString() << " " << (late ? late : "did not end");
            run->Program.kill();
            run->Program.waitForFinished();
        }
        if (all.elapsed() > 540000) {
            for (const std::unique_ptr<TEndRun> &run : runs)
                if (run->Child.Process.state() != QProcess::NotRunning) {
                    ADD_FAILURE() << run->Ending.Name << ": the set-up child did not end";
                    run->Child.Process.kill();
                    run->Child.Process.waitForFinished();
                }
            return;
        }
        QTest::qWait(20);
    }
}

} // namespace

TEST(EndDuringWait, TheProgramEndsAtOnceAndKeepsWhatWasCommitted)
{
    if (const QString out = qEnvironmentVariable("QELV_ENDWAIT_CHILD"); !out.isEmpty()) {
        RunSetUpChild(out);
        return;
    }
    std::vector<std::unique_ptr<TEndRun>> runs;
    for (int index = 0; index < int(std::size(Endings)); ++index) {
        auto run = std::make_unique<TEndRun>(index);
        ASSERT_TRUE(run->Cups.Running());
        run->Child.Start(QStringLiteral("QELV_ENDWAIT"), QStringLiteral("EndDuringWait.*"), index, run->Cups.Socket());
        runs.push_back(std::move(run));
    }
    DriveRuns(runs);
    for (const std::unique_ptr<TEndRun> &run : runs) {
        SCOPED_TRACE(run->Ending.Name);
        if (run->Folder.isEmpty())
            continue;
        const QByteArray said = FileBytes(run->Out() + QStringLiteral("/program-output"));
        EXPECT_EQ(run->Program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(run->Program.exitCode(), 0) << said.toStdString();
        EXPECT_FALSE(said.contains("Failure")) << said.toStdString();
        EXPECT_TRUE(run->Frozen) << "the print never waited";
        EXPECT_GE(run->EndedInMs, 0) << "the end was never asked";
        EXPECT_LE(run->EndedInMs, EndsWithinMs);
        // Once the end is asked no exchange starts: the close's comes after the box, which it waited for.
        if (run->Ending.By == TEndBy::Signal) {
            EXPECT_EQ(run->Proxy.Connections(), run->ConnectionsAtEnd) << "the print service was asked after the end";
        }
        std::printf("[ measured ] %s: ended %lld ms after the end was asked, %lld ms after the wait showed\n",
                    run->Ending.Name, static_cast<long long>(run->EndedInMs),
                    static_cast<long long>(run->EndedAfterWaitingMs));
        const QString box = QString::fromUtf8(FileBytes(run->Out() + QStringLiteral("/box")));
        if (run->Ending.By != TEndBy::Signal || run->Ending.AtNoAnswerBox) {
            EXPECT_TRUE(box.contains(SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, run->Ending.Queue, QString())))
                << box.toStdString();
        } else {
            EXPECT_TRUE(box.isEmpty()) << "a box came after the end: " << box.toStdString();
        }
        EXPECT_TRUE(run->Cups.Thaw());
        const TBatchHistory history = ReadBatchHistory(run->Folder + QStringLiteral("db/QELV_DATA3.FDB"));
        EXPECT_EQ(history.Pages, 1);
        EXPECT_EQ(history.Numbers, QStringList{QString::number(BatchFirstNumber)});
        EXPECT_EQ(StoredWaybillNumbers(run->Folder), QStringList{QString::number(BatchFirstNumber + 1)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return run->Cups.CompletedJobs(TPrivateCups::PdfQueue) >= 1; }, 30000));
        EXPECT_EQ(run->Cups.CompletedJobs(TPrivateCups::PdfQueue), 1);
    }
}
