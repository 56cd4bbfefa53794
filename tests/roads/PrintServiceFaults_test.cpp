#include "BatchSteps.h"
#include "Main.h"
#include "PrintService.h"
#include "PrintServiceStandIns.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <functional>

// "打印" on the PDF queue through a print service that fails part-way, one program walking every
// fault in turn: the answer to the whole document never comes (a silence), the connection is
// dropped as that answer comes, the connection is cut before the document's end reached the
// scheduler, the connection is refused. Each is told in its own words, a dropped, cut or refused
// connection at once; a waybill whose whole document reached the scheduler keeps its history row
// and number, one that did not reach it whole gives its number back; no box adds a system text
// such as "Success" as if the service had said it. A last print takes the next free number.

namespace {

constexpr qint64 BoundMs = (PrintServiceSilenceSeconds + 5) * 1000LL;
// A connection dropped or refused is told at once: well under the silence bound, with room for a
// loaded machine.
constexpr qint64 AtOnceMs = 10000;

QString Number(qint64 offset)
{
    return QString::number(BatchFirstNumber + offset);
}

// How a box begins that says a waybill did not print, and one that says whether it did is unknown.
const QString FailedBox = QStringLiteral("打印失败!\r\n打印失败:\r\n");
const QString UnknownBox = AnswerLostFirstLine + QStringLiteral("\r\n");

// "打印" on the PDF queue, `atConfirm` run as the user confirms it in the printer list: the boxes the
// print showed, each answered "确定" (the first tells what came of the print, a notice such as
// "打印数据未保存" may follow), and how long after the confirmation the first came.
struct TFaultyPrint {
    QStringList Boxes;
    qint64 Ms = -1;
};

TFaultyPrint PrintOnceThrough(TSpoolerRoad &road, const std::function<void()> &atConfirm)
{
    TFaultyPrint print;
    QElapsedTimer clock;
    auto printers = AnswerNextModal([&](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        if (!list || !ClickItem(list, TPrivateCups::PdfQueue)) {
            ADD_FAILURE() << "no " << TPrivateCups::PdfQueue.toStdString() << " in the printer list";
            return;
        }
        if (atConfirm)
            atConfirm();
        clock.start();
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    std::vector<std::unique_ptr<TModalAnswer>> boxes;
    for (int i = 0; i < 3; ++i)
        boxes.push_back(AnswerNextModal([&](QWidget *window) {
            auto *box = qobject_cast<QMessageBox *>(window);
            if (!box) {
                ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
                CloseModalWindow(window);
                return;
            }
            if (print.Boxes.isEmpty())
                print.Ms = clock.elapsed();
            print.Boxes << box->text();
            ClickStandardButton(box, QMessageBox::Ok);
        }));
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
    EXPECT_TRUE(printers->Wait(QStringLiteral("the printer list")));
    return print;
}

// The line a box gives the print service's own words: none of these faults has any, so none may
// carry the text of a failed call ("Success", "Broken pipe") as if the service had said it.
const QString ServiceWords = QStringLiteral("\r\n打印服务: ");

enum class TFault { AnswerSwallowed, AnswerDropped, DocumentCut, ConnectionRefused };

struct TFaultRow {
    const char *Name;
    TFault Fault;
    QString Told;          // how the box begins
    bool Kept;             // the waybill keeps its history row and number
    bool Printed;          // the scheduler completed the job
    qint64 WithinMs;       // the box came within this long after the confirmation
};

} // namespace

TEST(PrintServiceFaults, EachFaultIsToldInItsOwnWordsAndKeepsWhatReachedTheScheduler)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    TAnswerSwallowingProxy proxy(road.Cups.Socket());
    ASSERT_TRUE(proxy.Listening());
    TRefusingPrintService refusing;
    ASSERT_TRUE(refusing.Listening());
    const QString queue = TPrivateCups::PdfQueue;
    PointCupsAt(proxy.Socket());

    const TFaultRow rows[] = {
        // The whole document reached the scheduler, which prints it; its answer never came.
        {"answer swallowed", TFault::AnswerSwallowed, UnknownBox + JobAnswerLostText.arg(queue), true, true, BoundMs},
        // The body's end went out whole before the connection dropped: the scheduler has the whole
        // document and prints it, so the waybill may have printed and keeps its row and number. Its
        // answer is lost, whatever ended the wait for it; told at once, not after the bound.
        {"answer dropped", TFault::AnswerDropped, UnknownBox + JobAnswerDroppedText.arg(queue), true, true, AtOnceMs},
        // The document never reached the scheduler whole: not printed, the number given back.
        {"document cut", TFault::DocumentCut,
         FailedBox + SpoolerRefusalText(TSpoolerRefusal::ConnectionLost, queue, QString()), false, false, AtOnceMs},
        // Nobody takes the job's connection: the print service cannot be reached.
        {"connection refused", TFault::ConnectionRefused,
         FailedBox + SpoolerRefusalText(TSpoolerRefusal::ServiceUnreachable, queue, QString()), false, false, AtOnceMs},
    };
    qint64 next = 0;        // the next number the program is to hand out, from the first
    int printed = 0;
    for (const TFaultRow &row : rows) {
        SCOPED_TRACE(row.Name);
        proxy.SwallowAfterDocument(row.Fault == TFault::AnswerSwallowed);
        proxy.DropAfterDocument(row.Fault == TFault::AnswerDropped);
        proxy.StallThenCut(row.Fault == TFault::DocumentCut);
        const TFaultyPrint print = PrintOnceThrough(road, [&] {
            if (row.Fault == TFault::ConnectionRefused)
                PointCupsAt(refusing.Socket());
        });
        PointCupsAt(proxy.Socket());
        proxy.SwallowAfterDocument(false);
        proxy.DropAfterDocument(false);
        proxy.StallThenCut(false);

        ASSERT_FALSE(print.Boxes.isEmpty());
        const QString box = print.Boxes.first();
        EXPECT_TRUE(box.startsWith(row.Told)) << box.toStdString();
        EXPECT_LE(print.Ms, row.WithinMs) << box.toStdString();
        EXPECT_FALSE(box.contains(ServiceWords)) << box.toStdString();
        if (row.Fault != TFault::AnswerSwallowed) {
            EXPECT_FALSE(box.contains(SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, queue, QString())))
                << box.toStdString();
            EXPECT_FALSE(box.contains(QStringLiteral("%1秒内没有任何回应").arg(PrintServiceSilenceSeconds)))
                << box.toStdString();
        }
        // Only a kept waybill is named as one that may have printed, by its number, and never as failed.
        EXPECT_EQ(box.contains(QStringLiteral("这份文档可能已经打印，也可能没有打印")), row.Kept) << box.toStdString();
        EXPECT_EQ(box.contains(QStringLiteral("打印失败")), !row.Kept) << box.toStdString();
        if (row.Kept) {
            EXPECT_TRUE(box.contains(Number(next))) << box.toStdString();
            // Nothing claims the data was not kept.
            EXPECT_EQ(print.Boxes.size(), 1) << print.Boxes.join('\n').toStdString();
            ++next;
        }
        EXPECT_EQ(road.Numbers(), QStringList{Number(next)});
        if (row.Printed)
            ++printed;
        // A job cut before its document waits in the queue without one and never completes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return road.Cups.CompletedJobs(queue) >= printed; }, 30000));
        EXPECT_EQ(road.Cups.CompletedJobs(queue), printed);
    }
    EXPECT_EQ(proxy.Swallowed(), 1);
    EXPECT_EQ(proxy.Dropped(), 1);
    EXPECT_EQ(proxy.Cut(), 1);
    // A waybill's document is larger than libcups' write buffer: the cut fails the document's first
    // write here (a document kept whole in that buffer, failing only at its end, is the printer
    // object's own test).
    ASSERT_FALSE(road.Cups.SentDocuments(queue).isEmpty());
    EXPECT_GT(FileBytes(road.Cups.SentDocuments(queue).first()).size(), HTTP_MAX_BUFFER);

    // The next waybill takes the next free number; the history holds every kept waybill once.
    const TFaultyPrint last = PrintOnceThrough(road, nullptr);
    EXPECT_TRUE(last.Boxes.isEmpty()) << last.Boxes.join('\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return road.Cups.CompletedJobs(queue) == printed + 1; }, 30000));
    PointCupsAt(road.Cups.Socket());
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, int(next) + 1);
    QStringList numbers;
    for (qint64 offset = 0; offset <= next; ++offset)
        numbers << Number(offset);
    EXPECT_EQ(history.Numbers, numbers);
}
