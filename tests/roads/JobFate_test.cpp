#include "BatchSteps.h"
#include "IppEvePrinter.h"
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
// its next page. A queue that prints, or a paused one that holds the jobs, says nothing of the kind,
// and nothing waits for the watch.

namespace {

const QString JpegQueue = QStringLiteral("QelvJpeg");
const QString PdfQueue = TPrivateCups::PdfQueue;
const QString PrinterReason = QStringLiteral("Printer cannot print with supplied options");
constexpr int FateMs = (JobFateWatchSeconds + 5) * 1000;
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
    const int learned = LearnedJobFates();

    // A queue that prints: a run of three pages, no word.
    road.PrintRun();
    EXPECT_TRUE(road.Failures.isEmpty() && road.Notices.isEmpty()) << (road.Failures + road.Notices).join('|').toStdString();
    EXPECT_TRUE(road.Cups.WaitForCompletedJobs(PdfQueue, 3));
    EXPECT_TRUE(WatchesEnded());
    EXPECT_EQ(LearnedJobFates(), learned);

    // A paused queue holds the job: its notice, and the watch settles without a word well before its
    // time is out.
    ASSERT_TRUE(road.Cups.Pause(PdfQueue));
    road.PrintOnce();
    EXPECT_TRUE(road.Failures.isEmpty()) << road.Failures.join('|').toStdString();
    EXPECT_EQ(road.Notices, QStringList{PrinterPausedNotice.arg(PdfQueue)});
    EXPECT_TRUE(WatchesEnded(JobFateWatchSeconds * 1000 / 2));
    EXPECT_EQ(LearnedJobFates(), learned);
    EXPECT_EQ(road.Cups.PendingJobs(PdfQueue).size(), 1);
    ASSERT_TRUE(road.Cups.Resume(PdfQueue));
    road.Notices.clear();

    // While the watch gets no answer, a run on the JPEG printer prints its three pages unheld; the
    // words come once the watch learns what became of them.
    ASSERT_TRUE(road.Cups.SetDefaultPrinter(JpegQueue));
    std::optional<TJobFateWatchHold> hold(std::in_place);
    bool waitedForWatch = false;
    QTimer release;
    release.setSingleShot(true);
    QObject::connect(&release, &QTimer::timeout, [&] {
        waitedForWatch = true;
        hold.reset();
    });
    release.start(FateMs);
    QElapsedTimer clock;
    clock.start();
    road.PrintRun();
    const qint64 runMs = clock.elapsed();
    release.stop();
    EXPECT_FALSE(waitedForWatch) << "the run waited " << runMs << " ms for the watch";
    EXPECT_EQ(road.Pauses(), 3);
    EXPECT_TRUE(road.Failures.isEmpty() && road.Notices.isEmpty()) << (road.Failures + road.Notices).join('|').toStdString();
    EXPECT_EQ(road.Cups.AllJobs(JpegQueue).size(), 3);
    EXPECT_EQ(LearnedJobFates(), learned);

    TPrintRoadAnswers answers(3);
    hold.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Told.size() == 3; }, FateMs)) << answers.Told.join('|').toStdString();
    for (int page = 0; page < answers.Told.size(); ++page)
        ExpectFateWords(answers.Told.at(page), Number(4 + page));
    EXPECT_TRUE(WatchesEnded());
}
