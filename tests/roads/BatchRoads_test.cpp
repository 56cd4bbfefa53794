#include "../../apps/TerminationSignals.h"
#include "AppFolder.h"
#include "BatchSteps.h"
#include "EditPanels.h"
#include "Main.h"
#include "MainExcelRows.h"
#include "PEditDesigned.h"
#include "PrintControls.h"
#include "PrivateCups.h"
#include "RoadSteps.h"
#include "TestSupport.h"
#include "WenkSqlDb.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int RowCount = 100;

// The texts of the PDFs added to print/ since `before` (names), each checked to be one page.
QStringList NewPdfTexts(TRoadProgram &program, const QStringList &before)
{
    QStringList files;
    for (const QString &name : program.PdfFiles())
        if (!before.contains(name))
            files << program.File(QStringLiteral("print/") + name);
    return BatchPageTexts(files);
}

QStringList Consecutive(qint64 first, int count)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QString::number(first + i);
    return numbers;
}

class BatchRoads : public testing::TestWithParam<const char *> {};

} // namespace

// A workbook of 100 recipients bound to a template: "快速连续打印" over every row prints 100 pages
// with 100 history rows whose waybill numbers run on by one; a second run, from a row the user
// selects, goes on from the next number.
TEST_P(BatchRoads, EveryRowPrintsOnceWithTheNextWaybillNumber)
{
    TRoadProgram program;
    const QString workbook = WriteBatchRecipients(program.Folder(), QString::fromLatin1(GetParam()), RowCount);
    RoadBoundBatchTemplate(program, workbook, RowCount);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(BatchWaybillNumber(), QString::number(BatchFirstNumber)));

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RoadBatchPrint(program, TBatchStart::FirstRow, RowCount), RowCount);
    const qint64 elapsed = clock.elapsed();
    const QStringList first = NewPdfTexts(program, {});
    ASSERT_EQ(first.size(), RowCount) << "in " << elapsed << " ms";
    QStringList expected;
    for (int row = 1; row <= RowCount; ++row)
        expected << BatchRecipientName(row);
    EXPECT_EQ(BatchNamesIn(first), expected);
    program.Close();
    TBatchHistory history = ReadBatchHistory(program.File(QStringLiteral("db/QELV_DATA3.FDB")));
    EXPECT_EQ(history.Pages, RowCount);
    EXPECT_EQ(history.Numbers, Consecutive(BatchFirstNumber, RowCount));

    // Started again: the page shows the next number; the run from row 98 prints its last 3 rows.
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(RoadSelectNode(program, BatchTemplateTitle));
    ASSERT_TRUE(WaitFor([] { return BatchWaybillNumber(false) != nullptr; }, QStringLiteral("the page's waybill number")));
    QWidget *number = BatchWaybillNumber();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(VisibleCaption(number), QString::number(BatchFirstNumber + RowCount));
    const QStringList before = program.PdfFiles();
    ASSERT_TRUE(ClickItem(program.Window()->ExcelGrid, BatchRecipientName(98)));
    EXPECT_EQ(RoadBatchPrint(program, TBatchStart::SelectedRow, 3), 3);
    EXPECT_EQ(BatchNamesIn(NewPdfTexts(program, before)),
              (QStringList{BatchRecipientName(98), BatchRecipientName(99), BatchRecipientName(100)}));
    program.Close();
    history = ReadBatchHistory(program.File(QStringLiteral("db/QELV_DATA3.FDB")));
    EXPECT_EQ(history.Pages, RowCount + 3);
    EXPECT_EQ(history.Numbers, Consecutive(BatchFirstNumber, RowCount + 3));
    std::cout << "[ ROAD ] " << GetParam() << ": " << RowCount << " pages in " << elapsed << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Roads, BatchRoads, testing::Values(".xlsx", ".xls"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param + 1);
                         });

// A bound batch of 20 rows through "快速连续打印" on a printer queue: the queue completes 20 jobs,
// each the page of its row, nothing goes to the PDF stand-in, and the history holds 20 rows whose
// waybill numbers run on by one.
TEST(Roads, BatchPrintsEveryRowOnThePrinterQueue)
{
    constexpr int Rows = 20;
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    RoadBoundBatchTemplate(program, WriteBatchRecipients(program.Folder(), QStringLiteral(".xlsx"), Rows), Rows);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(BatchWaybillNumber(), QString::number(BatchFirstNumber)));
    EXPECT_EQ(RoadBatchPrint(program, TBatchStart::FirstRow, Rows), Rows);
    ASSERT_TRUE(cups.WaitForCompletedJobs(TPrivateCups::PdfQueue, Rows));
    EXPECT_EQ(cups.CompletedJobs(TPrivateCups::PdfQueue), Rows);
    EXPECT_TRUE(program.PdfFiles().isEmpty());
    const QStringList texts = BatchPageTexts(cups.SentDocuments(TPrivateCups::PdfQueue));
    QStringList expected;
    for (int row = 1; row <= Rows; ++row)
        expected << BatchRecipientName(row);
    EXPECT_EQ(BatchNamesIn(texts), expected);
    program.Close();
    const TBatchHistory history = ReadBatchHistory(program.File(QStringLiteral("db/QELV_DATA3.FDB")));
    EXPECT_EQ(history.Pages, Rows);
    EXPECT_EQ(history.Numbers, Consecutive(BatchFirstNumber, Rows));
}

namespace {

// What a batch left once the program closed: the history's waybill rows are exactly the recipients
// on the pages, with consecutive waybill numbers from `first`, and Config.ini's waybill number is the
// one after the last printed. The number of pages.
int CheckLeftBehind(const QString &folder, const QStringList &pdfs, qint64 first)
{
    const QStringList texts = BatchPageTexts(pdfs);
    const TBatchHistory history = ReadBatchHistory(folder + QStringLiteral("db/QELV_DATA3.FDB"));
    EXPECT_EQ(history.Pages, texts.size());
    QStringList names = history.Names;
    names.sort();
    EXPECT_EQ(names, BatchNamesIn(texts));
    EXPECT_EQ(history.Numbers, Consecutive(first, int(texts.size())));
    // The page's waybill number is the one value of the section [LetterSN].
    EXPECT_EQ(StoredWaybillNumbers(folder), QStringList{QString::number(first + texts.size())});
    return int(texts.size());
}

} // namespace

// A timed batch stopped the user's ways: "终止打印(按Esc键)" on the count-down that follows the third
// page, then, on a second run, the Esc key on the one that follows the second. The pages printed are
// the history's rows, the waybill numbers consecutive over both runs.
TEST(Roads, TimedBatchStopsOnTheCountDown)
{
    TRoadProgram program;
    const QString workbook = WriteBatchRecipients(program.Folder(), QStringLiteral(".xlsx"), RowCount);
    RoadBoundBatchTemplate(program, workbook, RowCount);
    if (HasFatalFailure())
        return;
    RoadBatchTimedPrinting(program);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(BatchWaybillNumber(), QString::number(BatchFirstNumber)));

    struct TStop {
        int AfterPages;
        bool Key;
    };
    for (const TStop stop : {TStop{3, false}, TStop{2, true}}) {
        SCOPED_TRACE(stop.Key ? "Esc" : "终止打印(按Esc键)");
        const QStringList before = program.PdfFiles();
        QStringList figures;
        bool stopped = false;
        RoadBatchPrint(program, TBatchStart::FirstRow, RowCount, [&](int pause, QWidget *window) {
            const auto *figure = window->findChild<QLabel *>(QStringLiteral("Label1"));
            figures << (figure ? figure->text() : QString());
            // The count-down comes before each page, the first one too.
            if (pause < stop.AfterPages) {
                // The interval passes on the program's clock.
                program.Ticks += 200;
                return true;
            }
            if (pause == stop.AfterPages) {
                // The stop takes when the count-down closes at once, before its interval has passed.
                const QPointer<QWidget> countDown(window);
                stopped = (stop.Key ? PressKey(Qt::Key_Escape)
                                    : ClickCaption(window, QStringLiteral("终止打印(按Esc键)"))) &&
                          WaitFor([countDown] { return !countDown || !countDown->isVisible(); },
                                  QStringLiteral("the count-down to close"), 3000);
            }
            return true;
        });
        EXPECT_TRUE(stopped);
        EXPECT_EQ(WaitForNewPdfs(program, before, stop.AfterPages).size(), stop.AfterPages);
        EXPECT_EQ(figures.size(), stop.AfterPages + 1) << "a count-down came after the stop";
        for (const QString &figure : figures)
            EXPECT_EQ(figure, QStringLiteral("200毫秒"));
    }
    QStringList pdfs;
    for (const QString &name : program.PdfFiles())
        pdfs << program.File(QStringLiteral("print/") + name);
    program.Close();
    EXPECT_EQ(CheckLeftBehind(program.Folder(), pdfs, BatchFirstNumber), 5);
}

// ---- The batch interrupted by a signal: SIGTERM in the middle of "快速连续打印".
//
// The batch runs in a child process (this binary again, this test asked by QELV_ROAD_CHILD to be the
// child), which runs the program's event loop as main() does: SIGTERM is taken by the program's own
// watcher, which ends the loop. The child leaves its program folder's path in the folder
// QELV_ROAD_CHILD names, for the parent to read what the program left there.

namespace {

// The child: the bound template of the roads above, then the batch inside the application's event
// loop until the program is told to end. "timed" in the mode prints with the count-down between
// pages instead of the question.
void RunBatchChild(const QString &out, const QString &mode)
{
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    const QString workbook = WriteBatchRecipients(program->Folder(), QStringLiteral(".xlsx"), RowCount);
    RoadBoundBatchTemplate(*program, workbook, RowCount);
    if (testing::Test::HasFatalFailure())
        return;
    if (mode.contains(QLatin1String("timed")))
        RoadBatchTimedPrinting(*program);
    ASSERT_TRUE(TypeInto(BatchWaybillNumber(), QString::number(BatchFirstNumber)));
    // The count-down between pages runs on the program's clock: 100 ms of it pass every 20 ms.
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [program] { program->Ticks += 100; });
    clock.start(20);
    QApplication::setQuitOnLastWindowClosed(true);
    QFile folder(out + QStringLiteral("/folder"));
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly) && folder.write(program->Folder().toUtf8()) > 0);
    folder.close();
    QTimer::singleShot(0, [&] {
        RoadBatchPrint(*program, TBatchStart::FirstRow, RowCount);
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    EXPECT_TRUE(TerminationRequested());
    // The loop ended as main()'s does on the signal: the run ends without the close's questions.
    program->Window()->hide();
    program->Close();
    // The folder stays for the parent, which removes it.
    SetProgramFolderForTest(QString());
}

// Runs the child in `mode`; it gets SIGTERM once `signalAfter` PDFs are in its print folder. The
// child's program folder, and the number of PDFs seen at the signal.
std::pair<QString, int> RunChild(const QString &mode, const QString &out, int signalAfter)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QELV_ROAD_CHILD"), out);
    environment.insert(QStringLiteral("QELV_ROAD_CHILD_MODE"), mode);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Roads.BatchEndsCleanlyOnSigterm")});
    EXPECT_TRUE(child.waitForStarted());
    int seen = -1;
    QString folder;
    QDeadlineTimer deadline(180000);
    while (!child.waitForFinished(50) && !deadline.hasExpired()) {
        if (seen >= 0)
            continue;
        QFile named(out + QStringLiteral("/folder"));
        if (!named.open(QIODevice::ReadOnly))
            continue;
        folder = QString::fromUtf8(named.readAll());
        const int pdfs = int(QDir(folder + QStringLiteral("print")).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
        if (pdfs >= signalAfter) {
            seen = pdfs;
            ::kill(pid_t(child.processId()), SIGTERM);
        }
    }
    if (child.state() != QProcess::NotRunning) {
        ADD_FAILURE() << "the child did not end";
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                output.contains("[  PASSED  ] 1 test"))
        << output.toStdString();
    return {folder, seen};
}

} // namespace

// SIGTERM in the middle of the batch, with the question between pages and with the count-down: the
// batch stops at once and the program ends as after the close box; both databases open in isql-fb.
TEST(Roads, BatchEndsCleanlyOnSigterm)
{
    if (const QString out = qEnvironmentVariable("QELV_ROAD_CHILD"); !out.isEmpty()) {
        RunBatchChild(out, qEnvironmentVariable("QELV_ROAD_CHILD_MODE"));
        return;
    }
    for (const QString &mode : {QStringLiteral("term"), QStringLiteral("term timed")}) {
        SCOPED_TRACE(mode.toStdString());
        QTemporaryDir out;
        const auto [folder, seen] = RunChild(mode, out.path(), 5);
        ASSERT_GE(seen, 5);
        for (const QString &database : {QStringLiteral("QELV_DATA3.FDB"), QStringLiteral("QELV_AREA.FDB")}) {
            const TIsqlRows opens = IsqlSelect(folder + QStringLiteral("db/") + database,
                                               QStringLiteral("select count(*) as TABLES_ from rdb$relations"));
            EXPECT_TRUE(opens.Ok && opens.Rows.size() == 1) << database.toStdString() << opens.Output.toStdString();
        }
        QStringList pdfs;
        for (const QString &name : QDir(folder + QStringLiteral("print")).entryList({QStringLiteral("*.pdf")}, QDir::Files))
            pdfs << folder + QStringLiteral("print/") + name;
        const int pages = CheckLeftBehind(folder, pdfs, BatchFirstNumber);
        EXPECT_GE(pages, seen);
        EXPECT_LE(pages, seen + 2) << "the batch went on after the signal";
        QDir(folder).removeRecursively();
    }
}
