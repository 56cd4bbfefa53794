#include "PrintService.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// Which machines name a print service, a queue's address for a queue and an instance of it, and an
// exchange that fails by an exception.

TEST(PrintServiceRules, AMachineNamesAPrintServiceBySettingOrSocket)
{
    static const struct {
        const char *Server;      // what libcups says it would use
        bool InEnvironment;      // CUPS_SERVER set
        bool Named;
        const char *Rule;
    } Rows[] = {
        {"localhost", false, false, "nothing set and no local socket: libcups falls back to localhost"},
        {"localhost", true, true, "CUPS_SERVER naming localhost is a server set"},
        {"/run/cups/cups.sock", false, true, "the local scheduler's socket is there"},
        {"/nonexistent/cups.sock", true, true, "a socket set that is gone is still a server set"},
        {"printhost.example", false, true, "the client settings name a server"},
        {"", false, false, "libcups not loaded"},
    };
    for (const auto &row : Rows)
        EXPECT_EQ(PrintServiceNamedBy(QString::fromUtf8(row.Server), row.InEnvironment), row.Named) << row.Rule;
}

TEST(PrintServiceRules, AnInstanceIsAddressedAsItsQueue)
{
    static const struct {
        const char *Destination;
        const char *Queue;
        const char *Resource;
    } Rows[] = {
        {"QelvPdf", "QelvPdf", "/printers/QelvPdf"},
        {"QelvPdf/form", "QelvPdf", "/printers/QelvPdf"},
        {"QelvPdf/a/b", "QelvPdf", "/printers/QelvPdf"},
    };
    for (const auto &row : Rows) {
        EXPECT_EQ(TPrintServiceLink::QueueOf(row.Destination), QByteArray(row.Queue)) << row.Destination;
        EXPECT_EQ(TPrintServiceLink::QueueResource(row.Destination), QByteArray(row.Resource)) << row.Destination;
        EXPECT_TRUE(TPrintServiceLink::QueueUri(row.Destination).endsWith(row.Resource)) << row.Destination;
        EXPECT_TRUE(TPrintServiceLink::QueueUri(row.Destination).startsWith("ipp://localhost")) << row.Destination;
    }
}

TEST(PrintServiceRules, AnExchangeThatThrowsIsToldAsItsOwnFailure)
{
    // Not "no answer": what went wrong reaches the caller, who tells it.
    try {
        WaitForPrintService(QString(), [] { throw std::runtime_error("bad allocation of a page"); });
        ADD_FAILURE() << "the exception was swallowed";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "bad allocation of a page");
    }
}

TEST(PrintServiceRules, AMachineWithoutAPrintServiceListsThePdfEntry)
{
    // The test process stands for a machine that names none.
    QtPrinterDevice printer;
    EXPECT_EQ(printer.Printers(), QStringList{PdfPrinterName});
    EXPECT_TRUE(printer.ListError().isEmpty());
    EXPECT_TRUE(printer.SelectDefaultPrinter());
    EXPECT_TRUE(printer.PrintsToFile());
}

TEST(PrintServiceRules, AServiceThatCannotBeReachedListsNothingAndSaysSo)
{
    PointCupsAt(QStringLiteral("/nonexistent/qelv-stopped/cups.sock"));
    {
        QtPrinterDevice printer;
        EXPECT_TRUE(printer.Printers().isEmpty());
        EXPECT_EQ(printer.ListError(), SpoolerRefusalText(TSpoolerRefusal::ServiceUnreachable, QString(), QString()));
        EXPECT_EQ(NoPrinterText(&printer), printer.ListError());
        EXPECT_FALSE(printer.SelectDefaultPrinter());
        EXPECT_EQ(printer.LastError(), printer.ListError());
        EXPECT_EQ(printer.BeginDoc(), nullptr);
        EXPECT_FALSE(printer.PrintsToFile());
    }
    UseNoPrinter();
}

TEST(PrintServiceRules, ANotFoundFromSomethingThatIsNoSchedulerSaysNothingOfTheQueue)
{
    // A web server where the print service should be answers every request 404: that is no
    // scheduler saying it does not know the queue, and the printer is not called gone.
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("http.sock")));
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    std::thread web([listener] {
        // Each connection: its request read, a 404 and the connection closed; ended by shutdown.
        for (int client; (client = accept(listener, nullptr, nullptr)) >= 0;) {
            char request[4096];
            (void)!read(client, request, sizeof request);
            static const char NotFound[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!write(client, NotFound, sizeof NotFound - 1);
            close(client);
        }
    });
    PointCupsAt(QFile::decodeName(path));
    auto answer = std::make_shared<TPrintServiceLink::TQueueAnswer>(TPrintServiceLink::TQueueAnswer::Known);
    EXPECT_TRUE(WaitForPrintService(QStringLiteral("QelvPdf"), [answer] {
        TPrintServiceLink link;
        *answer = link.AskQueue("QelvPdf");
    }));
    UseNoPrinter();
    shutdown(listener, SHUT_RDWR);
    web.join();
    close(listener);
    EXPECT_NE(*answer, TPrintServiceLink::TQueueAnswer::Unknown);
    EXPECT_NE(*answer, TPrintServiceLink::TQueueAnswer::Known);
}
