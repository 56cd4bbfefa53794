#include "BatchSteps.h"
#include "ConfigIni.h"
#include "IniFile.h"
#include "PrintService.h"
#include "Main.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"
#include "WenkSqlDb.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

// A run stops where the paper stopped. "快速连续打印" over nine bound rows on the tests' own
// scheduler, whose queue starts refusing jobs part-way, or whose page fails while it is drawn: the
// first page or sheet that did not print ends the run with one box naming the rows not printed and
// the reason, and the run stands on that page's first waybill. "从选择的数据开始打印" then prints
// exactly the waybills that were missing: every row once, on paper and in the history, every number
// once and in order.

namespace {

constexpr int Rows = 9;
constexpr int TileWidthMm = 115;   // two tiles across the 230 mm form

struct TStopCase {
    int Across;           // tiles across a sheet; 1 prints a page a sheet
    int RefuseAt;         // the question (0 first) before which the queue starts refusing; -1 never
    int FailingDraw;      // the page drawing (1 first) that fails; 0 none
    int Questions;        // questions the run asked, none after the page that did not print
    int JobsBefore;       // jobs the scheduler got before the stop
    int StopRow;          // the first waybill of the page or sheet that did not print
    int JobsAfter;        // jobs of the run from the selected row that follows
};

// The run stopped by the refusal or the failed drawing, then the run from the row it stands on.
void RoadStopAndResume(const TStopCase &run)
{
    const QString queue = TPrivateCups::PdfQueue;
    TSpoolerRoad road(Rows);
    ASSERT_TRUE(road.Start());
    if (run.Across > 1) {
        RoadBatchTiles(road.Program, run.Across, TileWidthMm);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
    }
    {
        std::optional<TFailingDrawing> failing;
        if (run.FailingDraw > 0)
            failing.emplace(run.FailingDraw);
        road.PrintRun([&](int question) {
            if (question == run.RefuseAt) {
                ASSERT_TRUE(road.Cups.WaitForCompletedJobs(queue, run.JobsBefore));
                ASSERT_TRUE(road.Cups.RejectJobs(queue));
            }
        });
    }
    EXPECT_EQ(road.Pauses(), run.Questions) << "no question after the page that did not print";
    const QStringList boxes = road.Failures + road.Notices;
    EXPECT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    // The rows not printed, where the run stands, and the reason: the drawing's, or the scheduler's,
    // which names the queue.
    const QString told = boxes.value(0);
    EXPECT_TRUE(told.startsWith(RunStoppedText(run.StopRow, Rows, QString()))) << told.toStdString();
    EXPECT_TRUE(told.contains(run.FailingDraw > 0 ? DrawingFailureText : queue)) << told.toStdString();
    EXPECT_EQ(road.Program.Window()->ExcelTabel2->RecNo(), run.StopRow);
    EXPECT_EQ(road.Numbers(), QStringList{QString::number(BatchFirstNumber + run.StopRow - 1)});
    EXPECT_EQ(road.Cups.AllJobs(queue).size(), run.JobsBefore);

    // The user goes on from the row the run stands on, on a queue that takes jobs again.
    ASSERT_TRUE(road.Cups.AcceptJobs(queue));
    road.Failures.clear();
    road.Notices.clear();
    road.PrintRun(nullptr, TBatchStart::SelectedRow);
    EXPECT_TRUE(road.Failures.isEmpty() && road.Notices.isEmpty()) << (road.Failures + road.Notices).join('|').toStdString();
    const int jobs = run.JobsBefore + run.JobsAfter;
    ASSERT_TRUE(road.Cups.WaitForCompletedJobs(queue, jobs));
    EXPECT_EQ(road.Cups.AllJobs(queue).size(), jobs);

    QStringList names, numbers;
    for (int row = 1; row <= Rows; ++row) {
        names << BatchRecipientName(row);
        numbers << QString::number(BatchFirstNumber + row - 1);
    }
    // Each waybill on paper once (the names sorted as the PDFs' texts give them).
    EXPECT_EQ(BatchNamesIn(BatchPageTexts(road.Cups.SentDocuments(queue))), names);
    EXPECT_EQ(road.Numbers(), QStringList{QString::number(BatchFirstNumber + Rows)});
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, Rows);
    EXPECT_EQ(history.Numbers, numbers);
    EXPECT_EQ(history.Names, names);
}

} // namespace

// Questions come before each page: the third page (row 3) is refused.
TEST(RunStops, ARefusedPageEndsTheRunOnItsRow)
{
    RoadStopAndResume({1, 2, 0, 3, 2, 3, 7});
}

// The third page (row 3) fails while it is drawn, after its question: nothing of it reaches the
// scheduler.
TEST(RunStops, APageThatFailsWhileDrawnEndsTheRunOnItsRow)
{
    RoadStopAndResume({1, -1, 3, 3, 2, 3, 7});
}

// Questions come after each sheet: the third sheet (rows 5 and 6) is refused; rows 5 to 9 then
// make the sheets (5,6), (7,8) and (9).
TEST(RunStops, ARefusedSheetEndsTheRunOnItsFirstTile)
{
    RoadStopAndResume({2, 1, 0, 2, 2, 5, 3});
}

// The main window's close box, clicked while the run's second page waits for the print service
// (the scheduler frozen meanwhile): the run stops at its next page, with no box, and the window
// closes once the run ended; the scheduler got the pages sent before, not the rest.
TEST(RunStops, ACloseDuringTheWaitStopsTheRunAndCloses)
{
    const QString queue = TPrivateCups::PdfQueue;
    TSpoolerRoad road(5);
    ASSERT_TRUE(road.Start());
    // No backup reminder at the close: the road is about the run.
    GetConfigIni()->WriteBool(QStringLiteral("dev"), QStringLiteral("QuickExit"), true);
    const QPointer<QWidget> main = road.Program.Window();
    bool closeClicked = false;
    QTimer closeInTheWait;
    closeInTheWait.setInterval(50);
    QObject::connect(&closeInTheWait, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle() == PrintServiceWaitTitle && !closeClicked) {
                closeClicked = true;
                main->windowHandle()->close();
                EXPECT_TRUE(road.Cups.Thaw());
            }
    });
    road.PrintRun([&](int question) {
        if (question == 1) {
            ASSERT_TRUE(road.Cups.WaitForCompletedJobs(queue, 1));
            ASSERT_TRUE(road.Cups.Freeze());
            closeInTheWait.start();
        }
    });
    closeInTheWait.stop();
    EXPECT_TRUE(closeClicked) << "the wait never showed";
    EXPECT_TRUE(road.Failures.isEmpty() && road.Notices.isEmpty()) << (road.Failures + road.Notices).join('|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main || !main->isVisible(); }, 10000)) << "the window did not close after the run";
    // The wait was the second page's, or the run's question about the first page's job before it.
    const qsizetype jobs = road.Cups.AllJobs(queue).size();
    EXPECT_TRUE(jobs == 1 || jobs == 2) << jobs << " jobs: the run went on after the close";
    EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, int(jobs)));
}
