#include "BatchSteps.h"
#include "Main.h"
#include "MainPrint.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "RoadSteps.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <cups/cups.h>
#include <gtest/gtest.h>

// Roads that kill: "快速连续打印" over 20 rows of the numbered batch template ends by SIGKILL, with
// the question between pages or the count-down, to the PDF stand-in or to a queue of the tests' own
// scheduler. The kill comes at a pause between pages, when every page so far was told done, or the
// moment a page has gone to the printer. The batch runs in a child process (this binary again, asked
// by QELV_KILL_CHILD to be the child), which leaves its program folder's path for the parent.
// Whatever the moment, once it is gone the history holds every page on paper but the one in flight,
// and Config.ini's waybill number is above every page's. A waybill number is archived, not printed:
// a page's number is that of its row, as a run moves both on together.

namespace {

constexpr int Rows = 20;
constexpr int KillAfter = 5;   // pages printed when the kill comes

// The program's printer objects, each ending the process by SIGKILL once the KillAfter-th page of
// the run has gone to the printer.
class TKilledAfterPrinting : public QtPrinterDevice {
public:
    bool EndDoc() override
    {
        const bool ended = QtPrinterDevice::EndDoc();
        static int printed = 0;
        if (++printed == KillAfter)
            std::raise(SIGKILL);
        return ended;
    }
};

// The child: the bound template, the first waybill number typed, then the batch until the kill.
void RunKilledBatch(const QString &out, const QString &mode)
{
    // The test main points every test process at no scheduler; the child prints to the parent's.
    if (const QByteArray socket = qgetenv("QELV_KILL_CUPS"); !socket.isEmpty()) {
        qputenv("CUPS_SERVER", socket);
        cupsSetServer(nullptr);
    }
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    RoadBoundBatchTemplate(*program, WriteBatchRecipients(program->Folder(), QStringLiteral(".xlsx"), Rows), Rows);
    if (testing::Test::HasFatalFailure())
        return;
    const bool timed = mode.contains(QLatin1String("timed"));
    if (timed)
        RoadBatchTimedPrinting(*program);
    ASSERT_TRUE(TypeInto(BatchWaybillNumber(), QString::number(BatchFirstNumber)));
    // The count-down between pages runs on the program's clock: 100 ms of it pass every 20 ms.
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [program] { program->Ticks += 100; });
    clock.start(20);
    QFile folder(out + QStringLiteral("/folder"));
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly) && folder.write(program->Folder().toUtf8()) > 0);
    folder.close();
    const bool atPause = mode.contains(QLatin1String("pause"));
    if (!atPause)
        SetOwnPrinterFactory([] { return std::make_shared<TKilledAfterPrinting>(); });
    // The pause before each page, the first one too: the one after KillAfter pages is the kill's.
    RoadBatchPrint(*program, TBatchStart::FirstRow, Rows, [atPause](int pause, QWidget *) {
        if (atPause && pause == KillAfter)
            std::raise(SIGKILL);
        return false;
    });
    ADD_FAILURE() << "the batch ended without the kill";
}

struct TKill {
    const char *Mode;        // "question" or "timed", then "pause" or "printed"
    bool Queue;              // to the tests' scheduler's PDF queue, else the PDF stand-in
    int HistoryPages;        // pages the history must hold: all told done, or all but the one in flight
};

// The child run in `mode`; its program folder once it is gone ("" when it never named one).
QString RunKilledChild(const TKill &kill, const QString &out, const QString &cupsSocket)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QELV_KILL_CHILD"), out);
    environment.insert(QStringLiteral("QELV_KILL_MODE"), QString::fromLatin1(kill.Mode));
    if (!cupsSocket.isEmpty())
        environment.insert(QStringLiteral("QELV_KILL_CUPS"), cupsSocket);
    // What a killed child leaves in its temporary folders goes with the parent's.
    QDir(out).mkdir(QStringLiteral("tmp"));
    environment.insert(QStringLiteral("TMPDIR"), out + QStringLiteral("/tmp"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=KillRoads.*")});
    EXPECT_TRUE(child.waitForStarted());
    if (!child.waitForFinished(240000)) {
        ADD_FAILURE() << "the child did not end";
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
    EXPECT_FALSE(output.contains("Failure")) << output.toStdString();
    QFile named(out + QStringLiteral("/folder"));
    return named.open(QIODevice::ReadOnly) ? QString::fromUtf8(named.readAll()) : QString();
}

// The rows whose recipients are on the pages, 1 for the first.
QList<int> RowsOnPaper(const QStringList &texts)
{
    QList<int> rows;
    for (const QString &name : BatchNamesIn(texts))
        rows << name.right(3).toInt();
    return rows;
}

void CheckLeftBehind(const TKill &kill, const QString &folder, const QStringList &pages)
{
    const QList<int> onPaper = RowsOnPaper(BatchPageTexts(pages));
    QList<int> expected;
    for (int row = 1; row <= KillAfter; ++row)
        expected << row;
    EXPECT_EQ(onPaper, expected);

    // Every page the user was told done is in the history, in order and with its row's number.
    const TBatchHistory history = ReadBatchHistory(folder + QStringLiteral("db/QELV_DATA3.FDB"));
    EXPECT_EQ(history.Pages, kill.HistoryPages);
    QStringList names, numbers;
    for (int row = 1; row <= kill.HistoryPages; ++row) {
        names << BatchRecipientName(row);
        numbers << QString::number(BatchFirstNumber + row - 1);
    }
    EXPECT_EQ(history.Names, names);
    EXPECT_EQ(history.Numbers, numbers);

    // The next number is above the number of every page on paper: none is handed out again.
    const qint64 highestOnPaper = onPaper.isEmpty() ? BatchFirstNumber - 1 : BatchFirstNumber + onPaper.last() - 1;
    EXPECT_EQ(StoredWaybillNumbers(folder), QStringList{QString::number(highestOnPaper + 1)});
}

} // namespace

TEST(KillRoads, EveryPageOnPaperIsKeptAndNoNumberRepeats)
{
    if (const QString out = qEnvironmentVariable("QELV_KILL_CHILD"); !out.isEmpty()) {
        RunKilledBatch(out, qEnvironmentVariable("QELV_KILL_MODE"));
        return;
    }
    static const TKill kills[] = {
        {"question pause", false, KillAfter},
        {"question printed", false, KillAfter - 1},
        {"timed pause", false, KillAfter},
        {"timed printed", false, KillAfter - 1},
        {"question pause", true, KillAfter},
        {"question printed", true, KillAfter - 1},
        {"timed printed", true, KillAfter - 1},
    };
    for (const TKill &kill : kills) {
        SCOPED_TRACE(std::string(kill.Mode) + (kill.Queue ? " on the printer queue" : " to PDF files"));
        std::unique_ptr<TPrivateCups> cups;
        if (kill.Queue) {
            cups = std::make_unique<TPrivateCups>();
            ASSERT_TRUE(cups->Running());
        }
        QTemporaryDir out;
        const QString folder = RunKilledChild(kill, out.path(), cups ? cups->Socket() : QString());
        ASSERT_FALSE(folder.isEmpty());
        QStringList pages;
        if (cups) {
            EXPECT_TRUE(cups->WaitForCompletedJobs(TPrivateCups::PdfQueue, KillAfter));
            pages = cups->SentDocuments(TPrivateCups::PdfQueue);
        } else {
            for (const QString &name : QDir(folder + QStringLiteral("print")).entryList({QStringLiteral("*.pdf")}, QDir::Files))
                pages << folder + QStringLiteral("print/") + name;
        }
        CheckLeftBehind(kill, folder, pages);
    }
}
