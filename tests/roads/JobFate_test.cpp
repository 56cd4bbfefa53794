#include "BatchSteps.h"
#include "IppEvePrinter.h"
#include "JobFateSupport.h"
#include "JobFate.h"
#include "Main.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

// A queue of the tests' scheduler on a real driverless printer that takes only JPEG pictures: the
// scheduler takes each waybill's PDF, and its backend then finds that the printer cannot print it
// with the job's options and cancels the job within a second. The waybill was counted printed (its
// row committed, its number handed out, the bound rows moved on) and stays so, but the user is told,
// with its number, the printer and the service's reason, and where to reprint it; a run stops before
// its next page, also when its questions are answered at once, and so does "批量重复打印". A queue
// that prints, or a paused one that holds the jobs, says nothing of the kind, and nothing waits for
// the watch.

namespace {

const QString JpegQueue = QStringLiteral("QelvJpeg");
const QString PdfQueue = TPrivateCups::PdfQueue;
const QString PrinterReason = QStringLiteral("Printer cannot print with supplied options");
constexpr int FateMs = 25000;
constexpr int TileWidthMm = 115;   // two tiles across the 230 mm form

QString Number(int offset)
{
    return QString::number(BatchFirstNumber + offset);
}

// The spooler road with the JPEG printer's queue beside the PDF queue.
struct TJpegRoad {
    explicit TJpegRoad(int rows) : Road(rows) {}
    bool Start()
    {
        if (!Printer.Running()) {
            ADD_FAILURE() << Printer.Error().toStdString();
            return false;
        }
        return Road.Start() && Road.Cups.AddIppQueue(JpegQueue, Printer.Uri());
    }
    TIppEvePrinter Printer{QStringLiteral("image/jpeg")};
    TSpoolerRoad Road;
};

// The words of a fate name the waybill by its number, the printer and the service's reason, and say
// where to reprint it.
void ExpectFateWords(const QString &text, const QString &number)
{
    EXPECT_TRUE(text.contains(QStringLiteral("运单(编号%1)").arg(number))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("打印机[%1]").arg(JpegQueue))) << text.toStdString();
    EXPECT_TRUE(text.contains(PrinterReason)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"历史记录查询统计\""))) << text.toStdString();
}

bool WatchesEnded(int timeoutMs = FateMs)
{
    const bool ended = QTest::qWaitFor([] { return WatchedJobs() == 0; }, timeoutMs);
    EXPECT_TRUE(ended) << WatchedJobs() << " jobs still watched";
    return ended;
}

} // namespace

TEST(JobFate, AWaybillTheServiceCancelsIsToldWithItsNumberAndKeepsItsRow)
{
    TJpegRoad jpeg(2);
    ASSERT_TRUE(jpeg.Start());
    TSpoolerRoad &road = jpeg.Road;
    TFrmMain *main = road.Program.Window();
    ASSERT_TRUE(SetChecked(main->NextRecordCheck));
    const int learned = LearnedJobFates();
    {
        // "打印" on the JPEG printer's queue: the print ends as a printed one, and once the service
        // cancelled the job its box comes.
        TPrintRoadAnswers answers(3);
        answers.Printer = JpegQueue;
        EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.Told.isEmpty(); }, FateMs)) << "no word of the cancelled job";
        ASSERT_EQ(answers.Told.size(), 1) << answers.Told.join('|').toStdString();
        ExpectFateWords(answers.Told.first(), Number(0));
    }
    EXPECT_EQ(LearnedJobFates(), learned + 1);
    EXPECT_EQ(road.Cups.AllJobs(JpegQueue).size(), 1);
    // Kept as a printed waybill: the rows moved on, its number is not handed out again.
    EXPECT_EQ(main->ExcelTabel2->RecNo(), 2);
    EXPECT_EQ(road.Numbers(), QStringList{Number(1)});

    road.PrintOnce();
    EXPECT_TRUE(road.Failures.isEmpty() && road.Notices.isEmpty()) << (road.Failures + road.Notices).join('|').toStdString();
    EXPECT_TRUE(road.Cups.WaitForCompletedJobs(PdfQueue, 1));
    EXPECT_TRUE(WatchesEnded());
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 2);
    EXPECT_EQ(history.Numbers, (QStringList{Number(0), Number(1)}));
    EXPECT_EQ(history.Names, (QStringList{BatchRecipientName(1), BatchRecipientName(2)}));
}

// "快速连续打印" on the JPEG printer's queue, a page a sheet or two tiles across a sheet: its first
// sheet's job is cancelled, and the run stops before the next one, standing on its first row.
const struct TRunCase {
    const char *Run;
    int Across;         // tiles across a sheet
    int Rows;
    int KnownAt;        // the question (0 first) before which the program has learned the fate
    int StopRow;        // the first row not printed
} RunCases[] = {
    {"a page a sheet", 1, 3, 1, 2},
    {"two tiles a sheet", 2, 4, 0, 3},
};

TEST(JobFate, ARunStopsBeforeThePageAfterACancelledWaybill)
{
    for (const TRunCase &run : RunCases) {
        SCOPED_TRACE(run.Run);
        TJpegRoad jpeg(run.Rows);
        ASSERT_TRUE(jpeg.Start());
        TSpoolerRoad &road = jpeg.Road;
        if (run.Across > 1) {
            RoadBatchTiles(road.Program, run.Across, TileWidthMm);
            ASSERT_FALSE(testing::Test::HasFatalFailure());
        }
        ASSERT_TRUE(road.Cups.SetDefaultPrinter(JpegQueue));
        const int learned = LearnedJobFates();
        road.PrintRun([&](int pause) {
            if (pause == run.KnownAt) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return LearnedJobFates() > learned; }, FateMs));
            }
        });
        // The run may have learned it before it asked that question.
        EXPECT_LE(road.Pauses(), run.KnownAt + 1) << "no sheet after the cancelled one";
        EXPECT_TRUE(road.Notices.isEmpty()) << road.Notices.join('|').toStdString();
        ASSERT_EQ(road.Failures.size(), 1) << road.Failures.join('|').toStdString();
        const QString box = road.Failures.first();
        EXPECT_TRUE(box.startsWith(RunStoppedText(run.StopRow, run.Rows, QString()))) << box.toStdString();
        QStringList kept;
        for (int row = 1; row < run.StopRow; ++row)
            kept << Number(row - 1);
        ExpectFateWords(box, kept.join(QStringLiteral("、")));
        EXPECT_EQ(road.Cups.AllJobs(JpegQueue).size(), 1);
        EXPECT_EQ(road.Program.Window()->ExcelTabel2->RecNo(), run.StopRow);
        EXPECT_EQ(road.Numbers(), QStringList{Number(run.StopRow - 1)});

        // From the row the run stands on, the PDF queue prints the waybills left under the next numbers.
        ASSERT_TRUE(road.Cups.SetDefaultPrinter(PdfQueue));
        road.Failures.clear();
        road.PrintRun(nullptr, TBatchStart::SelectedRow);
        EXPECT_TRUE(road.Failures.isEmpty() && road.Notices.isEmpty())
            << (road.Failures + road.Notices).join('|').toStdString();
        EXPECT_TRUE(road.Cups.WaitForCompletedJobs(PdfQueue, (run.Rows - run.StopRow) / run.Across + 1));
        EXPECT_TRUE(WatchesEnded());
        const TBatchHistory history = road.CloseAndReadHistory();
        QStringList numbers, names;
        for (int row = 1; row <= run.Rows; ++row) {
            numbers << Number(row - 1);
            names << BatchRecipientName(row);
        }
        EXPECT_EQ(history.Pages, run.Rows);
        EXPECT_EQ(history.Numbers, numbers);
        EXPECT_EQ(history.Names, names);
    }
}

TEST(JobFate, QueuesThatPrintOrHoldSayNothingAndNoRunWaitsForTheWatch)
{
    TJpegRoad jpeg(3);
    ASSERT_TRUE(jpeg.Start());
    TSpoolerRoad &road = jpeg.Road;
    TJobQuestionProxy proxy(road.Cups);
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    const int learned = LearnedJobFates();

    // A queue that prints: a run of three pages, no word.
    road.PrintRun();
    EXPECT_TRUE(road.Failures.isEmpty() && road.Notices.isEmpty()) << (road.Failures + road.Notices).join('|').toStdString();
    EXPECT_TRUE(road.Cups.WaitForCompletedJobs(PdfQueue, 3));
    EXPECT_TRUE(WatchesEnded());
    EXPECT_EQ(LearnedJobFates(), learned);

    // A paused queue holds the job: its notice, and nothing more while it waits there; once the queue
    // is resumed the job prints and the watch ends without a word.
    ASSERT_TRUE(road.Cups.Pause(PdfQueue));
    road.PrintOnce();
    EXPECT_TRUE(road.Failures.isEmpty()) << road.Failures.join('|').toStdString();
    EXPECT_EQ(road.Notices, QStringList{PrinterPausedNotice.arg(PdfQueue)});
    const int asked = proxy.JobQuestions();
    EXPECT_TRUE(QTest::qWaitFor([&] { return proxy.JobQuestions() > asked + 2; }, FateMs)) << "the held job is not watched";
    EXPECT_EQ(WatchedJobs(), 1);
    EXPECT_EQ(LearnedJobFates(), learned);
    EXPECT_EQ(road.Cups.PendingJobs(PdfQueue).size(), 1);
    ASSERT_TRUE(road.Cups.Resume(PdfQueue));
    EXPECT_TRUE(road.Cups.WaitForCompletedJobs(PdfQueue, 4));
    EXPECT_TRUE(WatchesEnded());
    EXPECT_EQ(LearnedJobFates(), learned);
    road.Notices.clear();

    // While the service tells nothing of the jobs, a run on the JPEG printer prints its three pages
    // unheld; the words come, in one box, once the service tells what became of them.
    ASSERT_TRUE(road.Cups.SetDefaultPrinter(JpegQueue));
    proxy.HoldJobQuestions(true);
    QElapsedTimer clock;
    clock.start();
    road.PrintRun();
    const qint64 runMs = clock.elapsed();
    EXPECT_LT(runMs, FateMs) << "the run waited for the watch";
    EXPECT_EQ(road.Pauses(), 3);
    EXPECT_TRUE(road.Failures.isEmpty() && road.Notices.isEmpty()) << (road.Failures + road.Notices).join('|').toStdString();
    const QList<int> jobs = road.Cups.AllJobs(JpegQueue);
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(LearnedJobFates(), learned);
    EXPECT_TRUE(QTest::qWaitFor([&] { return road.Cups.PendingJobs(JpegQueue).isEmpty(); }, FateMs))
        << "the printer did not cancel the three jobs";

    TPrintRoadAnswers answers(3);
    proxy.HoldJobQuestions(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.Told.isEmpty(); }, FateMs)) << "no word of the cancelled jobs";
    QTest::qWait(500);
    ASSERT_EQ(answers.Told.size(), 1) << answers.Told.join('|').toStdString();
    for (int page = 0; page < 3; ++page)
        ExpectFateWords(answers.Told.first(), Number(4 + page));
    EXPECT_TRUE(WatchesEnded());
    PointCupsAt(road.Cups.Socket());
}

// "快速连续打印" over six rows on the JPEG printer, each question answered at once: the printer
// cancels each job a moment after the scheduler took it, and the run asks before each page what
// became of its jobs, so at most one page goes out after the scheduler cancelled the first (the page
// whose question came just before it). The one box names every waybill it learned of.
TEST(JobFate, ARunAnsweredAtOnceStopsAtThePageAfterTheCancel)
{
    constexpr int Rows = 6;
    TJpegRoad jpeg(Rows);
    ASSERT_TRUE(jpeg.Start());
    TSpoolerRoad &road = jpeg.Road;
    TJobQuestionProxy proxy(road.Cups);
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    ASSERT_TRUE(road.Cups.SetDefaultPrinter(JpegQueue));
    road.PrintRun();
    PointCupsAt(road.Cups.Socket());
    const QList<int> failedAtCreate = proxy.FailedAtCreate();
    const int sent = int(failedAtCreate.size());
    int afterCancel = 0;
    for (const int failed : failedAtCreate)
        afterCancel += failed > 0 ? 1 : 0;
    EXPECT_LE(afterCancel, 1) << "pages sent after the scheduler had cancelled a job of the run: " << afterCancel
                              << " of " << sent;
    EXPECT_LT(sent, Rows) << "the run did not stop";
    EXPECT_EQ(road.Cups.AllJobs(JpegQueue).size(), sent);
    ASSERT_EQ(road.Failures.size(), 1) << road.Failures.join('|').toStdString();
    const QString box = road.Failures.first();
    EXPECT_TRUE(box.startsWith(RunStoppedText(sent + 1, Rows, QString()))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("运单(编号%1)").arg(Number(0)))) << box.toStdString();
    EXPECT_TRUE(box.contains(PrinterReason)) << box.toStdString();
    EXPECT_EQ(road.Program.Window()->ExcelTabel2->RecNo(), sent + 1);
}

// "批量重复打印" of the last job, five passes a second apart, on the JPEG printer: the first pass's
// job is cancelled, and the passes stop at the next one with one box that says so; the printer the
// passes started on stays theirs though the default printer changes meanwhile.
TEST(JobFate, RepeatedPrintingStopsOnACancelledPass)
{
    TJpegRoad jpeg(2);
    ASSERT_TRUE(jpeg.Start());
    TSpoolerRoad &road = jpeg.Road;
    ASSERT_TRUE(road.PrintFirstWaybill());
    ASSERT_TRUE(road.Cups.SetDefaultPrinter(JpegQueue));
    TPrintRoadAnswers answers(4);
    answers.Passes = 5;
    answers.IntervalSeconds = 1;
    // The default printer moves to the PDF queue once the first pass went out.
    bool moved = false;
    QTimer moveDefault;
    moveDefault.setInterval(50);
    QObject::connect(&moveDefault, &QTimer::timeout, [&] {
        if (!moved && !road.Cups.AllJobs(JpegQueue).isEmpty())
            moved = road.Cups.SetDefaultPrinter(PdfQueue);
    });
    moveDefault.start();
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("批量重复打印")));
    moveDefault.stop();
    EXPECT_TRUE(moved);
    ASSERT_EQ(answers.Told.size(), 1) << answers.Told.join('|').toStdString();
    EXPECT_TRUE(answers.Told.first().contains(QStringLiteral("批量重复打印已停止"))) << answers.Told.first().toStdString();
    EXPECT_TRUE(answers.Told.first().contains(PrinterReason)) << answers.Told.first().toStdString();
    const int jpegJobs = int(road.Cups.AllJobs(JpegQueue).size());
    EXPECT_GE(jpegJobs, 1);
    EXPECT_LT(jpegJobs, 5) << "the passes did not stop";
    EXPECT_EQ(road.Cups.AllJobs(PdfQueue).size(), 1) << "a pass went to the new default printer";
}

// A waybill without a number (none typed into the template's numbering field) is named in the words
// by its first value, as the history keeps it, and the time it was printed.
TEST(JobFate, AWaybillWithoutANumberIsNamedByItsFirstValueAndPrintTime)
{
    TJpegRoad jpeg(1);
    ASSERT_TRUE(jpeg.Printer.Running()) << jpeg.Printer.Error().toStdString();
    TSpoolerRoad &road = jpeg.Road;
    ASSERT_TRUE(road.Cups.Running());
    RoadBoundBatchTemplate(road.Program, WriteBatchRecipients(road.Program.Folder(), QStringLiteral(".xlsx"), 1), 1);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(road.Cups.AddIppQueue(JpegQueue, jpeg.Printer.Uri()));
    TPrintRoadAnswers answers(3);
    answers.Printer = JpegQueue;
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.Told.isEmpty(); }, FateMs)) << "no word of the cancelled job";
    ASSERT_EQ(answers.Told.size(), 1) << answers.Told.join('|').toStdString();
    const QString printed = road.Program.Now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(answers.Told.first().contains(QStringLiteral("运单(%1，%2打印)").arg(BatchRecipientName(1), printed)))
        << answers.Told.first().toStdString();
}
