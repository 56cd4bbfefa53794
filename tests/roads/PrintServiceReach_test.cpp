#include "Main.h"
#include "PrintService.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"
#include "XStandard.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <cstring>
#include <iostream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// What the machine's print service is decides where a print goes: a print service the machine names
// but that cannot be reached (an address where nothing listens, a scheduler that stopped) prints
// nothing and says so; a machine that names none prints to PDF files; a default queue deleted
// before a run stops the run at once and never sends its pages to the other queue; a printer
// instance of the user's client options prints on its queue with its own options under the program's.

namespace {

// A loopback port where nothing listens: one the system handed to a socket that is closed again.
quint16 ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0;
    if (fd >= 0)
        close(fd);
    EXPECT_TRUE(bound) << "no loopback port";
    return bound ? ntohs(address.sin_port) : 1;
}

QString Number(qint64 offset)
{
    return QString::number(BatchFirstNumber + offset);
}

} // namespace

// "打印" and "快速连续打印" where the machine names a print service that cannot be reached: the
// user is told that the print service cannot be reached, no PDF is written in its place and no
// number is handed out. Between them, the same commands on a machine that names none print to PDF
// files as they always did.
TEST(PrintServiceReach, WhereTheServiceCannotBeReachedNothingPrints)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    ASSERT_TRUE(SetChecked(road.Program.Window()->AutoPrint));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    static const struct {
        const char *Service;
        bool (*Make)(TSpoolerRoad &road, const QString &address);
        bool Named;   // the machine names a print service
    } services[] = {
        {"an address where nothing listens",
         [](TSpoolerRoad &, const QString &address) {
             PointCupsAt(address);
             return true;
         },
         true},
        {"a machine that names no print service",
         [](TSpoolerRoad &, const QString &) {
             UseNoPrinter();
             return true;
         },
         false},
        {"a stopped scheduler",
         [](TSpoolerRoad &road, const QString &) {
             PointCupsAt(road.Cups.Socket());
             return road.Cups.Stop();
         },
         true},
    };
    qint64 printed = 0;
    for (const auto &service : services) {
        SCOPED_TRACE(service.Service);
        ASSERT_TRUE(service.Make(road, address));
        for (const QString &command : {QStringLiteral("打印"), QStringLiteral("快速连续打印")}) {
            SCOPED_TRACE(command.toStdString());
            const QStringList numbers = road.Numbers();
            const QStringList pdfs = road.Program.PdfFiles();
            TPrintRoadAnswers answers(4);
            answers.Printer = PdfPrinterName;
            answers.Clock.start();
            EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), command));
            if (!service.Named) {
                EXPECT_TRUE(answers.Told.isEmpty()) << answers.Told.join('|').toStdString();
                if (command == QStringLiteral("打印")) {
                    EXPECT_EQ(answers.Listed, QStringList{PdfPrinterName});
                }
                EXPECT_EQ(WaitForNewPdfs(road.Program, pdfs).size(), 1);
                EXPECT_EQ(road.Numbers(), QStringList{Number(++printed)});
                continue;
            }
            const QString words = SpoolerRefusalText(TSpoolerRefusal::ServiceUnreachable, QString(), QString());
            const QString told = answers.Told.value(0);
            EXPECT_TRUE(told.contains(words)) << "told: " << told.toStdString();
            // The server the user set on this machine, on a port of its own, is named.
            if (std::strcmp(service.Service, "an address where nothing listens") == 0) {
                EXPECT_TRUE(told.contains(QStringLiteral("(打印服务器: %1)").arg(address))) << told.toStdString();
            }
            // Nobody takes the connection: nothing to wait for.
            EXPECT_LE(answers.ToldMs.value(0), 10000) << "the program waited for a service that is not there";
            std::cout << "[ ROAD ] " << service.Service << ", " << command.toStdString() << ": told in "
                      << answers.ToldMs.value(0) << " ms\n";
            EXPECT_EQ(road.Program.PdfFiles(), pdfs);
            EXPECT_EQ(road.Numbers(), numbers);
        }
    }
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 2);
    EXPECT_EQ(history.Numbers, (QStringList{Number(0), Number(1)}));
}

// The default queue, which the user printed on, is deleted while "快速连续打印" asks before its second
// page: the run keeps the printer it started on and stops there with the words for a printer that is
// gone, naming the queue; nothing goes to the queue that is left (the only one then, which a new
// print meant for the default printer would take) and no number is handed out for the page.
TEST(PrintServiceReach, ARunOnADeletedDefaultQueueStopsAtOnce)
{
    TSpoolerRoad road(2);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;
    ASSERT_TRUE(road.PrintFirstWaybill());
    ASSERT_TRUE(SetChecked(road.Program.Window()->AutoPrint));

    QStringList told;
    qint64 toldMs = -1;
    {
        TPrintRoadAnswers answers(6);
        answers.AtQuestion = [&](int question) {
            if (question != 1)
                return;
            EXPECT_TRUE(road.Cups.DeleteQueue(queue));
            answers.Clock.start();
        };
        EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("快速连续打印")));
        EXPECT_EQ(answers.Questions, 2) << "the run went on";
        told = answers.Told;
        toldMs = answers.ToldMs.value(0, -1);
    }
    EXPECT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told.value(0).startsWith(RunStoppedText(2, road.Rows, QString()))) << told.value(0).toStdString();
    EXPECT_TRUE(told.value(0).contains(SpoolerRefusalText(TSpoolerRefusal::PrinterGone, queue, QString())))
        << told.value(0).toStdString();
    EXPECT_LE(toldMs, 10000) << "the run did not stop at once";
    EXPECT_TRUE(road.Cups.AllJobs(TPrivateCups::RawQueue).isEmpty());
    EXPECT_TRUE(road.Cups.DeviceBytes(TPrivateCups::RawQueue).isEmpty());
    EXPECT_EQ(road.Numbers(), QStringList{Number(2)});
    EXPECT_EQ(road.CloseAndReadHistory().Pages, 2);
}

// An instance "QelvPdf/form" in the client options, with a priority of its own and a scaling and a
// turn that the program's own options name too: the printer list shows it, and choosing it prints on
// QelvPdf with the instance's priority while the page stays unscaled and upright.
TEST(PrintServiceReach, AnInstancePrintsOnItsQueueWithItsOptions)
{
    const QString instance = TPrivateCups::PdfQueue + QStringLiteral("/form");
    const TClientOptions options(
        {QStringLiteral("Dest %1 job-priority=80 print-scaling=fit orientation-requested=4").arg(instance)});
    ASSERT_TRUE(options.Written());
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    {
        TPrintRoadAnswers answers(3);
        answers.Printer = instance;
        EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
        EXPECT_TRUE(answers.Listed.contains(instance)) << answers.Listed.join('|').toStdString();
        EXPECT_TRUE(answers.Told.isEmpty()) << answers.Told.join('|').toStdString();
    }
    ASSERT_TRUE(road.Cups.WaitForCompletedJobs(TPrivateCups::PdfQueue, 1));
    const QList<int> jobs = road.Cups.AllJobs(TPrivateCups::PdfQueue);
    ASSERT_EQ(jobs.size(), 1);
    const QMap<QString, QString> held = road.Cups.JobAttributes(
        jobs.first(), {QStringLiteral("job-priority"), QStringLiteral("print-scaling"),
                       QStringLiteral("orientation-requested"), QStringLiteral("job-printer-uri")});
    EXPECT_EQ(held.value(QStringLiteral("job-priority")), QStringLiteral("80"));
    EXPECT_EQ(held.value(QStringLiteral("print-scaling")), QStringLiteral("none"));
    EXPECT_EQ(held.value(QStringLiteral("orientation-requested")), QStringLiteral("portrait"));
    EXPECT_TRUE(held.value(QStringLiteral("job-printer-uri")).endsWith(QStringLiteral("/printers/") + TPrivateCups::PdfQueue))
        << held.value(QStringLiteral("job-printer-uri")).toStdString();
    EXPECT_TRUE(road.Cups.AllJobs(TPrivateCups::RawQueue).isEmpty());
    EXPECT_EQ(road.Numbers(), QStringList{Number(1)});
    EXPECT_EQ(road.CloseAndReadHistory().Pages, 1);
}
