#include "FrmConfig.h"
#include "FrmViewExt_Letter2.h"
#include "GoodsListReport.h"
#include "Main.h"
#include "MainPrint.h"
#include "PrintRender.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"
#include "WenkSqlDb.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <optional>
#include <gtest/gtest.h>

// The scheduler's answer decides what the history keeps. The program's jobs go to the tests' own
// scheduler; a queue that refuses them (cupsreject), a job whose drawing fails part-way, a queue
// that holds them (cupsdisable). What counts is what the scheduler holds afterwards, what isql-fb
// reads from the history and what Config.ini keeps as the next waybill number.

namespace {

constexpr int TileWidthMm = 115;   // two tiles across the 230 mm form

// "历史记录查询统计", the newest waybill's "打印" on the queue chosen in the printer list, "是" to
// "继续打印?"; the boxes of the reprint are kept by the road.
void RoadReprintNewest(TSpoolerRoad &road)
{
    auto view = AnswerNextModal([&road](QWidget *window) {
        auto *history = dynamic_cast<TFrmViewExt_Letter2 *>(window);
        if (!history) {
            ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
            return;
        }
        auto printers = AnswerPrinterList(nullptr, TPrivateCups::PdfQueue);
        auto question = AnswerNextBox(QMessageBox::Yes);
        auto failure = AnswerNextModal([&road](QWidget *box) {
            road.Failures << static_cast<QMessageBox *>(box)->text();
            ClickStandardButton(box, QMessageBox::Ok);
        });
        EXPECT_TRUE(ClickCaption(history, QStringLiteral("打印")));
        EXPECT_TRUE(printers->Wait(QStringLiteral("the printer list")));
        EXPECT_TRUE(question->Wait(QStringLiteral("\"继续打印?\"")));
        failure->Wait(QStringLiteral("the failure box"), 3000);
        CloseModalWindow(history);
    });
    ASSERT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("查询统计"), QStringLiteral("历史记录查询统计")));
    ASSERT_TRUE(view->Wait(QStringLiteral("the history as text"), 60000));
}

} // namespace

// A queue that refuses jobs, and a sheet whose second tile fails while drawn: "打印", "快速连续打印"
// a page a sheet and 2x1 tiles keep no row, give every number back and tell "打印失败" with the
// scheduler's reason, a run in one box that stops it on its first row; the sheet that failed while
// drawn sends the scheduler nothing. Then a print the queue takes keeps its row, and its reprint
// from the history window on the refusing queue is told as failed and sends nothing.
TEST(SpoolerAnswer, WhatTheSchedulerDidNotTakeKeepsNoRow)
{
    TSpoolerRoad road(4);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;
    static const struct {
        const char *Step;
        bool Refusing;
        bool Run;          // "快速连续打印", else "打印"
        int Across;        // tiles across a sheet
        int FailingDraw;   // the drawing that fails (0: none)
    } steps[] = {
        {"打印 on the refusing queue", true, false, 1, 0},
        {"a run of pages on the refusing queue", true, true, 1, 0},
        {"a tiled run on the refusing queue", true, true, 2, 0},
        {"a tiled run whose second tile fails while drawn", false, true, 2, 2},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Step);
        ASSERT_TRUE(step.Refusing ? road.Cups.RejectJobs(queue) : road.Cups.AcceptJobs(queue));
        if (step.Across > 1 && !road.Program.Window()->UserPrintSetting) {
            RoadBatchTiles(road.Program, step.Across, TileWidthMm);
            ASSERT_FALSE(testing::Test::HasFatalFailure());
        }
        road.Failures.clear();
        road.Notices.clear();
        std::optional<TFailingDrawing> failing;
        if (step.FailingDraw > 0)
            failing.emplace(step.FailingDraw);
        if (step.Run)
            road.PrintRun();
        else
            road.PrintOnce();
        ASSERT_EQ(road.Failures.size(), 1) << road.Failures.join('|').toStdString();
        // A run stops on its first row, the one not printed.
        const QString told = step.Run ? RunStoppedText(1, road.Rows, QString()) : QStringLiteral("打印失败!\r\n打印失败:\r\n");
        EXPECT_TRUE(road.Failures[0].startsWith(told)) << road.Failures[0].toStdString();
        // The drawing's reason, or the scheduler's, which names the queue in any language.
        EXPECT_TRUE(road.Failures[0].contains(step.FailingDraw ? DrawingFailureText : queue))
            << road.Failures[0].toStdString();
        EXPECT_EQ(road.Program.Window()->ExcelTabel2->RecNo(), 1);
        ASSERT_EQ(road.Cups.AllJobs(queue).size(), 0) << "jobs the scheduler got";
        EXPECT_TRUE(road.NextNumberIsFirst()) << road.Numbers().join(',').toStdString();
    }

    // Taken: a row with the first number. Its reprint on the refusing queue is told, and sends nothing.
    road.Failures.clear();
    road.PrintOnce();
    EXPECT_TRUE(road.Failures.isEmpty()) << road.Failures.join('|').toStdString();
    ASSERT_TRUE(road.Cups.WaitForCompletedJobs(queue, 1));
    ASSERT_TRUE(road.Cups.RejectJobs(queue));
    RoadReprintNewest(road);
    ASSERT_EQ(road.Failures.size(), 1);
    EXPECT_TRUE(road.Failures[0].startsWith(QStringLiteral("打印失败!\r\n打印失败:\r\n"))) << road.Failures[0].toStdString();
    EXPECT_TRUE(road.Failures[0].contains(queue)) << road.Failures[0].toStdString();
    EXPECT_EQ(road.Cups.AllJobs(queue).size(), 1);

    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 1);
    EXPECT_EQ(history.Numbers, QStringList{QString::number(BatchFirstNumber)});
    EXPECT_EQ(history.Names, QStringList{BatchRecipientName(1)});
}

namespace {

// The options of a job the scheduler holds, as it holds them.
QMap<QString, QString> HeldJobOptions(const TPrivateCups &cups, int job)
{
    return cups.JobAttributes(job, {QStringLiteral("print-scaling"), QStringLiteral("orientation-requested"),
                                    QStringLiteral("media"), QStringLiteral("job-state")});
}

} // namespace

// A queue paused part-way through "快速连续打印" takes the pages and holds them: every page keeps
// its row and number, the user is told once that the printer is paused. The held jobs carry the
// program's own options: unscaled, upright, on the template's paper, for a wide template and for a
// tall one.
TEST(SpoolerAnswer, APausedQueueHoldsThePagesAndTheUserIsTold)
{
    TSpoolerRoad road(4);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;
    // The paper fed is the template's own.
    ASSERT_TRUE(RoadSettingsCentre(road.Program, [](TFrmConfig *settings) {
        EXPECT_TRUE(SetChecked(settings->CheckAutoPaperFeed));
    }));
    road.PrintRun([&](int pause) {
        if (pause == 2) {
            ASSERT_TRUE(road.Cups.WaitForCompletedJobs(queue, 2));
            ASSERT_TRUE(road.Cups.Pause(queue));
        }
    });
    EXPECT_TRUE(road.Failures.isEmpty()) << road.Failures.join('|').toStdString();
    ASSERT_EQ(road.Notices.size(), 1) << road.Notices.join('|').toStdString();
    EXPECT_EQ(road.Notices[0], PrinterPausedNotice.arg(queue));
    const QList<int> held = road.Cups.PendingJobs(queue);
    ASSERT_EQ(held.size(), 2);
    EXPECT_EQ(road.Cups.CompletedJobs(queue), 2);
    EXPECT_EQ(road.Numbers(), QStringList{QString::number(BatchFirstNumber + 4)});

    // The batch template's form is wider than tall; a tall one of 100 x 150 mm beside it.
    const QMap<QString, QString> wide = HeldJobOptions(road.Cups, held.last());
    ASSERT_TRUE(RoadSelectNode(road.Program, QStringLiteral("快递单")));
    ASSERT_TRUE(RoadNewTemplate(road.Program, QStringLiteral("竖版运单"), QString(), 100, 150));
    ASSERT_TRUE(RoadSelectNode(road.Program, QStringLiteral("竖版运单")));
    road.PrintOnce();
    ASSERT_EQ(road.Cups.PendingJobs(queue).size(), 3);
    const QMap<QString, QString> tall = HeldJobOptions(road.Cups, road.Cups.PendingJobs(queue).last());
    EXPECT_EQ(road.Notices.size(), 2) << "a print of its own is told again";
    static const struct {
        const char *Template;
        const QMap<QString, QString> &Options;
        const char *Media;
    } cases[] = {
        {"wide", wide, "Custom.230x127mm"},
        {"tall", tall, "Custom.100x150mm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Template);
        EXPECT_EQ(c.Options.value(QStringLiteral("job-state")), QStringLiteral("pending"));
        EXPECT_EQ(c.Options.value(QStringLiteral("print-scaling")), QStringLiteral("none"));
        EXPECT_EQ(c.Options.value(QStringLiteral("orientation-requested")), QStringLiteral("portrait"));
        EXPECT_EQ(c.Options.value(QStringLiteral("media")), QString::fromLatin1(c.Media));
    }

    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 5);
    EXPECT_EQ(history.Numbers.mid(0, 4), (QStringList{QString::number(BatchFirstNumber), QString::number(BatchFirstNumber + 1),
                                            QString::number(BatchFirstNumber + 2), QString::number(BatchFirstNumber + 3)}));
}

namespace {

// A waybill template with one field, the recipient typed into it.
bool RoadTypedWaybill(TRoadProgram &program)
{
    if (!RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")) || !RoadDesignEditBox(program))
        return false;
    QWidget *edit = RoadPageEdits(program).value(0);
    return edit && TypeInto(edit, QStringLiteral("张三"));
}

// The files print/ holds, by name.
QStringList PrintFolderFiles(const QString &programFolder)
{
    return QDir(programFolder + QStringLiteral("print")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The child of the kill: "打印" to the PDF stand-in, killed by SIGKILL in the middle of drawing the
// page, once part of it is on the job's canvas.
void RunKilledPdfPrint(const QString &out)
{
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    ASSERT_TRUE(RoadTypedWaybill(*program));
    QFile folder(out + QStringLiteral("/folder"));
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly) && folder.write(program->Folder().toUtf8()) > 0);
    folder.close();
    PrintPageRenderer = [](const PrintPackage &package, QPainter *canvas, int x, int y) {
        RenderPrintPackage(package, canvas, x, y, rlAll);
        std::raise(SIGKILL);
    };
    auto printers = AnswerPrinterList();
    RoadRibbonCommand(*program, QStringLiteral("打印"), QStringLiteral("打印"));
    ADD_FAILURE() << "the print ended without the kill";
}

} // namespace

// The PDF stand-in writes whole files only: a drawing that fails leaves no file in print/ (nor a
// temporary one) and no row; a kill in the middle of a page leaves no PDF under a final name; a page
// drawn whole is a whole PDF.
TEST(SpoolerAnswer, ThePdfStandInWritesWholeFilesOnly)
{
    if (const QString out = qEnvironmentVariable("QELV_SPOOLER_KILL_CHILD"); !out.isEmpty()) {
        RunKilledPdfPrint(out);
        return;
    }
    // The kill runs beside the drawing that fails.
    QTemporaryDir out;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QELV_SPOOLER_KILL_CHILD"), out.path());
    QDir(out.path()).mkdir(QStringLiteral("tmp"));
    environment.insert(QStringLiteral("TMPDIR"), out.path() + QStringLiteral("/tmp"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardOutputFile(out.path() + QStringLiteral("/output"));
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SpoolerAnswer.ThePdfStandIn*")});
    ASSERT_TRUE(child.waitForStarted());

    {
        TRoadProgram program;
        ASSERT_TRUE(RoadTypedWaybill(program));
        {
            const TFailingDrawing failing(1);
            QString told;
            auto printers = AnswerPrinterList();
            auto failure = AnswerNextModal([&told](QWidget *box) {
                told = static_cast<QMessageBox *>(box)->text();
                ClickStandardButton(box, QMessageBox::Ok);
            });
            auto unsaved = AnswerNextBox(QMessageBox::Ok);
            ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")));
            EXPECT_TRUE(failure->Wait(QStringLiteral("the failure box")));
            EXPECT_EQ(told, QStringLiteral("打印失败!\r\n打印失败:\r\n") + DrawingFailureText);
            EXPECT_EQ(PrintFolderFiles(program.Folder()), QStringList());
        }
        const QString pdf = RoadPrintToPdf(program);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_EQ(PdfPageCount(pdf), 1);
        EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("张三")));
        EXPECT_EQ(PrintFolderFiles(program.Folder()), QStringList{QFileInfo(pdf).fileName()});
        program.Close();
        const TIsqlRows rows = IsqlSelect(program.File(QStringLiteral("db/QELV_DATA3.FDB")),
                                          QStringLiteral("select count(*) as PAGES from PP_PrintHistory"));
        ASSERT_TRUE(rows.Ok) << rows.Output.toStdString();
        EXPECT_EQ(rows.Column(QStringLiteral("PAGES")), QStringList{QStringLiteral("1")});
    }

    // Qt reaps the child in its event loop, which the parent's own print ran: it may be gone already.
    ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(240000));
    QFile output(out.path() + QStringLiteral("/output"));
    output.open(QIODevice::ReadOnly);
    const QByteArray said = output.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << said.toStdString();
    EXPECT_FALSE(said.contains("Failure")) << said.toStdString();
    QFile named(out.path() + QStringLiteral("/folder"));
    ASSERT_TRUE(named.open(QIODevice::ReadOnly)) << said.toStdString();
    const QString folder = QString::fromUtf8(named.readAll());
    EXPECT_TRUE(PrintFolderFiles(folder).filter(QStringLiteral(".pdf")).isEmpty())
        << PrintFolderFiles(folder).join(' ').toStdString();
    QDir(folder).removeRecursively();
}

// "打印" where the printer says no, for each reason a user can act on: the box names the printer and
// the cause in the program's words, the scheduler's own text after them, and the number is given back.
// Each happens after the user picked the printer in the list: the queue then rejects jobs, or takes
// the job and refuses its document, or is deleted, or the print service is stopped.
TEST(SpoolerAnswer, TheBoxNamesThePrinterAndWhyItSaidNo)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    static const struct {
        const char *Step;
        const QString &Queue;
        bool (*Make)(TPrivateCups &cups);
        TSpoolerRefusal Refusal;
    } steps[] = {
        {"a queue that rejects jobs", TPrivateCups::PdfQueue,
         [](TPrivateCups &cups) { return cups.RejectJobs(TPrivateCups::PdfQueue); }, TSpoolerRefusal::NotAcceptingJobs},
        {"a queue that refuses the job's document", TPrivateCups::PdfQueue,
         [](TPrivateCups &cups) {
             return cups.AcceptJobs(TPrivateCups::PdfQueue) && cups.RefuseDocuments(TPrivateCups::PdfQueue);
         },
         TSpoolerRefusal::FormatNotConverted},
        {"a deleted queue", TPrivateCups::RawQueue,
         [](TPrivateCups &cups) { return cups.DeleteQueue(TPrivateCups::RawQueue); }, TSpoolerRefusal::PrinterGone},
        {"a stopped print service", TPrivateCups::PdfQueue, [](TPrivateCups &cups) { return cups.Stop(); },
         TSpoolerRefusal::ServiceUnreachable},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Step);
        auto printers = AnswerNextModal([&](QWidget *dialog) {
            auto *list = dialog->findChild<QListWidget *>();
            if (!list || !ClickItem(list, step.Queue)) {
                ADD_FAILURE() << "no " << step.Queue.toStdString() << " in the printer list";
                return;
            }
            EXPECT_TRUE(step.Make(road.Cups));
            ClickCaption(dialog, QStringLiteral("确定"));
        });
        auto failure = AnswerNextBox(QMessageBox::Ok);
        auto unsaved = AnswerNextBox(QMessageBox::Ok);
        ASSERT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
        ASSERT_TRUE(printers->Wait(QStringLiteral("the printer list")));
        ASSERT_TRUE(failure->Wait(QStringLiteral("the failure box")));
        EXPECT_TRUE(failure->Text().startsWith(QStringLiteral("打印失败!\r\n打印失败:\r\n")
                                               + SpoolerRefusalText(step.Refusal, step.Queue, QString())))
            << failure->Text().toStdString();
        EXPECT_TRUE(unsaved->Wait(QStringLiteral("\"打印数据未保存\"")));
        EXPECT_TRUE(road.NextNumberIsFirst()) << road.Numbers().join(',').toStdString();
    }
    EXPECT_EQ(road.CloseAndReadHistory().Pages, 0);
}

namespace {

// "重复打印" (the last job once, on the default printer): the box it shows.
QString RoadRepeatLastJob(TSpoolerRoad &road)
{
    auto failure = AnswerNextBox(QMessageBox::Ok);
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("重复打印")));
    failure->Wait(QStringLiteral("the failure box"));
    return failure->Text();
}

// "批量重复打印", its count dialog confirmed as it opens: the box it shows.
QString RoadReprintLastJobs(TSpoolerRoad &road)
{
    auto count = AnswerNextModal([](QWidget *dialog) { ClickCaption(dialog, QStringLiteral("确定")); });
    auto failure = AnswerNextBox(QMessageBox::Ok);
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("批量重复打印")));
    EXPECT_TRUE(count->Wait(QStringLiteral("the reprint's count")));
    failure->Wait(QStringLiteral("the failure box"));
    return failure->Text();
}

// The shipping list of one order on the queue: what its print throws, which the list's window shows.
QString PrintGoodsListOn(const QString &queue)
{
    TWenkMemoryDataSet items;
    items.FieldDefs().Add(QStringLiteral("标题"), ftWideString, 100);
    items.Open();
    items.Append();
    items.Fields(0)->SetAsString(QStringLiteral("羊毛衫"));
    items.Post();
    QtPrinterDevice printer;
    printer.SetPrinterIndex(int(printer.Printers().indexOf(queue)));
    try {
        PrintGoodsList(&printer, &items, TGoodsListTexts{});
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

} // namespace

// Every print path on a queue that rejects jobs tells the same words, the printer named: a run of
// pages, a run of 2x1 tiles, the reprint from "历史记录查询统计", "重复打印", "批量重复打印" and the
// shipping list.
TEST(SpoolerAnswer, EveryPrintPathTellsWhyThePrinterSaidNo)
{
    TSpoolerRoad road(2);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;
    // A job printed: the history's row and the last job to reprint.
    ASSERT_TRUE(road.PrintFirstWaybill());
    ASSERT_TRUE(road.Cups.RejectJobs(queue));
    const QString words = SpoolerRefusalText(TSpoolerRefusal::NotAcceptingJobs, queue, QString());
    static const struct {
        const char *Path;
        QStringList (*Walk)(TSpoolerRoad &road);
    } paths[] = {
        {"历史记录查询统计",
         [](TSpoolerRoad &road) {
             road.Failures.clear();
             RoadReprintNewest(road);
             return road.Failures;
         }},
        {"重复打印", [](TSpoolerRoad &road) { return QStringList{RoadRepeatLastJob(road)}; }},
        {"批量重复打印", [](TSpoolerRoad &road) { return QStringList{RoadReprintLastJobs(road)}; }},
        {"the shipping list", [](TSpoolerRoad &) { return QStringList{PrintGoodsListOn(TPrivateCups::PdfQueue)}; }},
        {"快速连续打印",
         [](TSpoolerRoad &road) {
             road.Failures.clear();
             road.Notices.clear();
             road.PrintRun();
             return road.Failures + road.Notices;
         }},
        // Last: the tiles stay the template's print setting.
        {"快速连续打印 of 2x1 tiles",
         [](TSpoolerRoad &road) {
             RoadBatchTiles(road.Program, 2, TileWidthMm);
             road.Failures.clear();
             road.Notices.clear();
             road.PrintRun();
             return road.Failures + road.Notices;
         }},
    };
    for (const auto &path : paths) {
        SCOPED_TRACE(path.Path);
        const QStringList told = path.Walk(road);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        EXPECT_FALSE(told.filter(words).isEmpty()) << told.join('|').toStdString();
    }
    EXPECT_EQ(road.Cups.AllJobs(queue).size(), 1);
}
