#include "../../apps/TerminationSignals.h"
#include "AppFolder.h"
#include "BatchSteps.h"
#include "FileLog.h"
#include "IBDatabase.h"
#include "KilledChild.h"
#include "Main.h"
#include "MainCloseQuery.h"
#include "PrintService.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "RoadSteps.h"
#include "TestSupport.h"
#include "XStandard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

// The program ends while a print waits for a print service that does not answer (the tests'
// scheduler frozen as the user confirms the printer list): by SIGTERM or Ctrl+C during the wait, by
// the close box during the wait (the close comes once the wait ended and its boxes were answered,
// whether the window system's close is held back with the user's input during the wait and the
// no-answer box is answered by its button or by its own close box), or by SIGTERM while the box
// that the service did not answer stands and the Qt call that asked it for the printer's description
// still waits. Each time the program ends with 0 within a few seconds of the end asked (the close:
// of the wait's end), and nothing is lost: the waybill printed before keeps its history row, which
// isql-fb reads, and Config.ini's next number is the one after it. The program runs in a child
// process (this binary again, asked by QELV_ENDWAIT_CHILD to be the child) inside the application's
// event loop, as main() runs it, and ends as main() ends; it leaves its program folder's path and
// the moments of its wait in its folder for the parent.

namespace {

// How soon after the end was asked (the close: after the wait it waited for ended) the child is gone.
constexpr qint64 EndsWithinMs = 5000;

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
// the raw queue, new to the printer object, it waits for Qt's description of the queue.
const TEnding Endings[] = {
    {"SIGTERM during the wait", TEndBy::Signal, SIGTERM, false, TPrivateCups::PdfQueue},
    {"Ctrl+C during the wait", TEndBy::Signal, SIGINT, false, TPrivateCups::PdfQueue},
    {"the close box during the wait", TEndBy::CloseBox, 0, false, TPrivateCups::PdfQueue},
    {"SIGTERM at the no-answer box, Qt's call still waiting", TEndBy::Signal, SIGTERM, true, TPrivateCups::RawQueue},
    {"the window system's close during the wait", TEndBy::WindowSystemClose, 0, false, TPrivateCups::PdfQueue},
    {"the window system's close during the wait, the box closed by its close box", TEndBy::WindowSystemClose, 0, false,
     TPrivateCups::PdfQueue, true},
};

const TEnding &ChildEnding()
{
    return Endings[qBound(0, qEnvironmentVariableIntValue("QELV_ENDWAIT_CASE"), int(std::size(Endings)) - 1)];
}

// A mark in the child's folder, with what it says.
bool Mark(const QString &out, const QString &name, const QByteArray &said = QByteArray("1"))
{
    return WriteFileBytes(out + QLatin1Char('/') + name, said);
}

bool Marked(const QString &out, const QString &name)
{
    return QFile::exists(out + QLatin1Char('/') + name);
}

// Answers the next `count` modal windows of the child: the failure box marks "box" (with the print
// service exchanges still running) and, when `holdFailure`, stands until the program is told to end;
// other boxes are answered "确定", the backup reminder "关闭程序".
std::vector<std::unique_ptr<TModalAnswer>> AnswerChildWindows(const QString &out, bool holdFailure, int count,
                                                              bool closeFailure = false)
{
    std::vector<std::unique_ptr<TModalAnswer>> answers;
    for (int i = 0; i < count; ++i)
        answers.push_back(AnswerNextModal([out, holdFailure, closeFailure](QWidget *window) {
            if (auto *question = dynamic_cast<TCloseQueryFrm *>(window)) {
                if (SetChecked(static_cast<QAbstractButton *>(question->XRadioButton2)))
                    ClickCaption(question, QStringLiteral("确定"));
                return;
            }
            auto *box = qobject_cast<QMessageBox *>(window);
            if (!box) {
                ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
                CloseModalWindow(window);
                return;
            }
            if (box->text().startsWith(QStringLiteral("打印失败!")) && !Marked(out, QStringLiteral("box"))) {
                Mark(out, QStringLiteral("running"), QByteArray::number(RunningPrintServiceExchanges()));
                Mark(out, QStringLiteral("box"), box->text().toUtf8());
                if (holdFailure) {
                    EXPECT_TRUE(QTest::qWaitFor([] { return TerminationRequested(); }, 60000))
                        << "no end came while the box stood";
                    return;
                }
                if (closeFailure) {
                    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                        box->windowHandle());
                    return;
                }
            }
            ClickStandardButton(box, QMessageBox::Ok);
        }));
    return answers;
}

bool PrintServiceWaitShown()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == PrintServiceWaitTitle)
            return true;
    return false;
}

// The child: a first waybill printed on the PDF queue while the scheduler answers; then, inside the
// application's event loop, "打印" again on the case's queue, the parent freezing the scheduler as
// the user confirms it. The wait marks "waiting" once it shows; the close box is clicked then when
// the case says so. Once the loop ended, the program ends as main() ends it.
void RunEndingChild(const QString &out, const TEnding &ending)
{
    PointCupsAt(qEnvironmentVariable("QELV_ENDWAIT_CUPS"));
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    RoadBoundBatchTemplate(*program, WriteBatchRecipients(program->Folder(), QStringLiteral(".xlsx"), 1), 1);
    if (testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(BatchWaybillNumber(), QString::number(BatchFirstNumber)));
    {
        auto printers = AnswerPrinterList(nullptr, TPrivateCups::PdfQueue);
        const auto boxes = AnswerChildWindows(out, false, 2);
        ASSERT_TRUE(RoadRibbonCommand(*program, QStringLiteral("打印"), QStringLiteral("打印")));
        ASSERT_TRUE(printers->Wait(QStringLiteral("the printer list")));
        ASSERT_FALSE(Marked(out, QStringLiteral("box"))) << "the first waybill did not print";
    }
    ASSERT_TRUE(Mark(out, QStringLiteral("folder"), program->Folder().toUtf8()));

    QApplication::setQuitOnLastWindowClosed(true);
    auto printers = AnswerNextModal([&](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        ASSERT_TRUE(list && ClickItem(list, ending.Queue));
        Mark(out, QStringLiteral("confirming"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Marked(out, QStringLiteral("frozen")); }, 60000));
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    const auto boxes = AnswerChildWindows(out, ending.AtNoAnswerBox, 4, ending.BoxClosed);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Marked(out, QStringLiteral("waiting")) || !PrintServiceWaitShown())
            return;
        Mark(out, QStringLiteral("waiting"));
        if (ending.By == TEndBy::CloseBox)
            program->Window()->windowHandle()->close();
        else if (ending.By == TEndBy::WindowSystemClose)
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                program->Window()->windowHandle());
    });
    watch.start(50);
    // As main() has it: a wait for the print service ends with the program's loop.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { EndPrintServiceWaits(); });
    QTimer::singleShot(0, [&] { RoadRibbonCommand(*program, QStringLiteral("打印"), QStringLiteral("打印")); });
    const int code = QApplication::exec();
    watch.stop();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Marked(out, QStringLiteral("waiting"))) << "the print did not wait";
    EXPECT_EQ(TerminationRequested(), ending.By == TEndBy::Signal);

    // The end of main(): the run, the engine and the log; while an abandoned exchange may still run
    // inside Qt's print support, the process ends here, before the application object goes.
    if (program->Window())
        program->Window()->hide();
    program->Close();
    ShutdownFirebird();
    StopLogWriter();
    if (RunningPrintServiceExchanges() > 0) {
        std::fflush(nullptr);
        std::_Exit(testing::Test::HasFailure() ? 1 : code);
    }
    // The folder stays for the parent.
    SetProgramFolderForTest(QString());
}

// A child, its scheduler, and when its end was asked.
struct TEndRun {
    explicit TEndRun(int index) : Ending(Endings[index]) {}
    const TEnding &Ending;
    TPrivateCups Cups;
    TKilledChild Child;
    bool Frozen = false;
    QElapsedTimer SinceEnd;          // from the end asked
    QElapsedTimer SinceWaiting;      // from the wait shown
    qint64 EndedInMs = -1;
    qint64 EndedAfterWaitingMs = -1;
    QString Out() const { return Child.Out.path(); }
};

// Drives the children until each is gone: freezes a child's scheduler as it asks, sends its signal
// at its moment, and times its end.
void DriveChildren(std::vector<std::unique_ptr<TEndRun>> &runs)
{
    QElapsedTimer all;
    all.start();
    for (;;) {
        bool running = false;
        for (const std::unique_ptr<TEndRun> &run : runs) {
            if (run->Child.Process.state() == QProcess::NotRunning) {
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
                if (run->Ending.By == TEndBy::Signal)
                    ::kill(pid_t(run->Child.Process.processId()), run->Ending.Signal);
            }
        }
        if (!running)
            return;
        // Set up, a wait of the silence bound, and the end: far less than this.
        if (all.elapsed() > 180000) {
            for (const std::unique_ptr<TEndRun> &run : runs)
                if (run->Child.Process.state() != QProcess::NotRunning) {
                    ADD_FAILURE() << run->Ending.Name << ": the child did not end";
                    run->Child.Process.kill();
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
        RunEndingChild(out, ChildEnding());
        return;
    }
    std::vector<std::unique_ptr<TEndRun>> runs;
    for (int index = 0; index < int(std::size(Endings)); ++index) {
        auto run = std::make_unique<TEndRun>(index);
        ASSERT_TRUE(run->Cups.Running());
        run->Child.Start(QStringLiteral("QELV_ENDWAIT"), QStringLiteral("EndDuringWait.*"), index, run->Cups.Socket());
        runs.push_back(std::move(run));
    }
    DriveChildren(runs);
    for (const std::unique_ptr<TEndRun> &run : runs) {
        SCOPED_TRACE(run->Ending.Name);
        const QString folder = run->Child.Finish(false);
        EXPECT_TRUE(run->Frozen) << "the print never waited";
        EXPECT_GE(run->EndedInMs, 0) << "the end was never asked";
        EXPECT_LE(run->EndedInMs, EndsWithinMs);
        std::printf("[ measured ] %s: ended %lld ms after the end was asked, %lld ms after the wait showed\n",
                    run->Ending.Name, static_cast<long long>(run->EndedInMs),
                    static_cast<long long>(run->EndedAfterWaitingMs));
        const QString box = QString::fromUtf8(FileBytes(run->Out() + QStringLiteral("/box")));
        if (run->Ending.By != TEndBy::Signal || run->Ending.AtNoAnswerBox) {
            EXPECT_TRUE(box.contains(SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, run->Ending.Queue, QString())))
                << box.toStdString();
        }
        if (run->Ending.AtNoAnswerBox) {
            EXPECT_GE(FileBytes(run->Out() + QStringLiteral("/running")).toInt(), 1) << "no call was left waiting";
        }
        EXPECT_TRUE(run->Cups.Thaw());
        ASSERT_FALSE(folder.isEmpty()) << "the child named no program folder";
        const TBatchHistory history = ReadBatchHistory(folder + QStringLiteral("db/QELV_DATA3.FDB"));
        EXPECT_EQ(history.Pages, 1);
        EXPECT_EQ(history.Numbers, QStringList{QString::number(BatchFirstNumber)});
        EXPECT_EQ(StoredWaybillNumbers(folder), QStringList{QString::number(BatchFirstNumber + 1)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return run->Cups.CompletedJobs(TPrivateCups::PdfQueue) >= 1; }, 30000));
        EXPECT_EQ(run->Cups.CompletedJobs(TPrivateCups::PdfQueue), 1);
    }
}
