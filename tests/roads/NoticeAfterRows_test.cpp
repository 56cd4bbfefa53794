#include "BatchSteps.h"
#include "KilledChild.h"
#include "Main.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "RoadSteps.h"
#include "TestSupport.h"
#include "XStandard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <csignal>
#include <cups/cups.h>
#include <gtest/gtest.h>

// The notice that a paused queue holds the jobs comes after the rows: a job the queue took is on its
// way to paper, so its rows and numbers are committed before the box shows. The program runs in a
// child (this binary again, asked by QELV_NOTICE_CHILD) printing to a paused queue of the parent's
// scheduler, and is killed by SIGKILL while the notice stands: "打印" of one page, and "快速连续打印"
// of one sheet of two tiles. What it leaves must hold the held job's rows and keep its numbers.

namespace {

constexpr int TileWidthMm = 115;   // two tiles across the 230 mm form

const struct TNoticeCase {
    const char *Print;
    int Across;        // tiles across a sheet (a run's), 1 for "打印"
    int Pages;         // pages on the held job
} Cases[] = {
    {"打印", 1, 1},
    {"快速连续打印 of one 2x1 sheet", 2, 2},
};

// The child: the bound template over as many rows as the job's pages, the first number typed, the
// print; the notice box ends the process.
void RunKilledAtNotice(const QString &out, const TNoticeCase &print)
{
    qputenv("CUPS_SERVER", qgetenv("QELV_NOTICE_CUPS"));
    cupsSetServer(nullptr);
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    RoadBoundBatchTemplate(*program, WriteBatchRecipients(program->Folder(), QStringLiteral(".xlsx"), print.Pages),
                           print.Pages);
    if (testing::Test::HasFatalFailure())
        return;
    if (print.Across > 1)
        RoadBatchTiles(*program, print.Across, TileWidthMm);
    if (testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(BatchWaybillNumber(), QString::number(BatchFirstNumber)));
    QFile folder(out + QStringLiteral("/folder"));
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly) && folder.write(program->Folder().toUtf8()) > 0);
    folder.close();
    // The run's range dialog or the printer list comes first, the notice after the job.
    std::unique_ptr<TModalAnswer> before;
    if (print.Across > 1) {
        EXPECT_TRUE(SetChecked(program->Window()->AutoPrint));
        before = AnswerNextModal([](QWidget *dialog) { ClickCaption(dialog, QStringLiteral("确定")); });
    } else {
        before = AnswerPrinterList(nullptr, TPrivateCups::PdfQueue);
    }
    auto notice = AnswerNextModal([](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        EXPECT_TRUE(box && box->text() == PrinterPausedNotice.arg(TPrivateCups::PdfQueue))
            << (box ? box->text().toStdString() : window->windowTitle().toStdString());
        std::raise(SIGKILL);
    });
    RoadRibbonCommand(*program, QStringLiteral("打印"),
                      print.Across > 1 ? QStringLiteral("快速连续打印") : QStringLiteral("打印"));
    ADD_FAILURE() << "the print ended without the notice";
}

} // namespace

TEST(NoticeAfterRows, AKillWhileThePausedNoticeStandsKeepsTheRows)
{
    if (const QString out = qEnvironmentVariable("QELV_NOTICE_CHILD"); !out.isEmpty()) {
        RunKilledAtNotice(out, Cases[qBound(0, qEnvironmentVariableIntValue("QELV_NOTICE_CASE"), int(std::size(Cases)) - 1)]);
        return;
    }
    struct TChild {
        TPrivateCups Cups;
        TKilledChild Run;
    };
    std::vector<std::unique_ptr<TChild>> children;
    for (int index = 0; index < int(std::size(Cases)); ++index) {
        auto child = std::make_unique<TChild>();
        ASSERT_TRUE(child->Cups.Running()) << child->Cups.Error().toStdString();
        ASSERT_TRUE(child->Cups.Pause(TPrivateCups::PdfQueue));
        child->Run.Start(QStringLiteral("QELV_NOTICE"), QStringLiteral("NoticeAfterRows.*"), index, child->Cups.Socket());
        children.push_back(std::move(child));
    }
    for (int index = 0; index < int(children.size()); ++index) {
        const TNoticeCase &print = Cases[index];
        TChild &child = *children[size_t(index)];
        SCOPED_TRACE(print.Print);
        const QString folder = child.Run.Finish();
        ASSERT_FALSE(folder.isEmpty()) << "the child named no program folder";

        // The queue holds the job; its pages' rows are committed and their numbers handed out.
        EXPECT_EQ(child.Cups.PendingJobs(TPrivateCups::PdfQueue).size(), 1);
        const TBatchHistory history = ReadBatchHistory(folder + QStringLiteral("db/QELV_DATA3.FDB"));
        QStringList names, numbers;
        for (int row = 1; row <= print.Pages; ++row) {
            names << BatchRecipientName(row);
            numbers << QString::number(BatchFirstNumber + row - 1);
        }
        EXPECT_EQ(history.Pages, print.Pages);
        EXPECT_EQ(history.Names, names);
        EXPECT_EQ(history.Numbers, numbers);
        EXPECT_EQ(StoredWaybillNumbers(folder), QStringList{QString::number(BatchFirstNumber + print.Pages)});
    }
}
