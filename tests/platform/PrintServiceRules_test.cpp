#include "PrintService.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <netinet/in.h>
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
        bool Set;                // CUPS_SERVER set, or a ServerName in the client settings
        bool Named;
        const char *Rule;
    } Rows[] = {
        {"localhost", false, false, "nothing set and no local socket: libcups falls back to localhost"},
        {"localhost", true, true, "a server set on this machine (CUPS_SERVER, ServerName localhost:8631)"},
        {"/run/cups/cups.sock", false, true, "the local scheduler's socket is there"},
        {"/nonexistent/cups.sock", true, true, "a socket set that is gone is still a server set"},
        {"printhost.example", false, true, "the client settings name a server"},
        {"", false, false, "libcups not loaded"},
    };
    for (const auto &row : Rows)
        EXPECT_EQ(PrintServiceNamedBy(QString::fromUtf8(row.Server), row.Set), row.Named) << row.Rule;
}

// The machine's own answer, from libcups and the client settings it reads: folders of the test's own
// stand for CUPS_SERVERROOT (else /etc/cups) and the home.
TEST(PrintServiceRules, AServerNameInTheClientSettingsNamesAServiceWhateverTheName)
{
    static const struct {
        bool InHome;             // ~/.cups/client.conf, else $CUPS_SERVERROOT/client.conf
        const char *Settings;
        bool Named;
    } Rows[] = {
        {false, "", false},
        {false, "# ServerName printhost.example\nEncryption Never\n", false},
        {false, "ServerName localhost:8631\n", true},
        {true, "  servername   localhost # the user's own server\n", true},
        {true, "ServerName printhost.example\n", true},
    };
    const QByteArray home = qgetenv("HOME");
    const QByteArray root = qgetenv("CUPS_SERVERROOT");
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Settings);
        QTemporaryDir folder;
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("home/.cups")) && QDir(folder.path()).mkpath(QStringLiteral("root")));
        QFile settings(folder.filePath(row.InHome ? QStringLiteral("home/.cups/client.conf") : QStringLiteral("root/client.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly) && settings.write(row.Settings) >= 0);
        settings.close();
        qputenv("HOME", QFile::encodeName(folder.filePath(QStringLiteral("home"))));
        qputenv("CUPS_SERVERROOT", QFile::encodeName(folder.filePath(QStringLiteral("root"))));
        cupsSetServer(nullptr);
        const QString server = QString::fromUtf8(cupsServer());
        EXPECT_EQ(PrintServiceNamed(), row.Named) << "libcups says " << server.toStdString();
        if (!row.Named) {
            EXPECT_EQ(server, QStringLiteral("localhost"));
        }
    }
    qputenv("HOME", home);
    qputenv("CUPS_SERVERROOT", root);
    UseNoPrinter();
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
    // A server on this machine named in the client settings with a port of its own, nobody there:
    // libcups calls it "localhost", as it calls the server of a machine that names none.
    QTemporaryDir root;
    const int port = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(port, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(port, reinterpret_cast<sockaddr *>(&address), &length), 0);
    QFile settings(root.filePath(QStringLiteral("client.conf")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("ServerName localhost:" + QByteArray::number(ntohs(address.sin_port)) + "\n");
    settings.close();
    const QByteArray ownRoot = qgetenv("CUPS_SERVERROOT");
    for (const bool byClientSettings : {false, true}) {
        SCOPED_TRACE(byClientSettings ? "ServerName localhost:port in client.conf, bound and not listening"
                                      : "CUPS_SERVER naming a socket that is gone");
        if (byClientSettings) {
            UseNoPrinter();
            qputenv("CUPS_SERVERROOT", QFile::encodeName(root.path()));
            cupsSetServer(nullptr);
        } else {
            PointCupsAt(QStringLiteral("/nonexistent/qelv-stopped/cups.sock"));
        }
        QtPrinterDevice printer;
        EXPECT_TRUE(printer.Printers().isEmpty());
        if (byClientSettings) {
            // A server on this machine with a port of its own is named.
            EXPECT_TRUE(printer.ListError().startsWith(QStringLiteral("无法连接打印服务(打印服务器: localhost:%1)")
                                                           .arg(ntohs(address.sin_port))))
                << printer.ListError().toStdString();
        } else {
            EXPECT_EQ(printer.ListError(), SpoolerRefusalText(TSpoolerRefusal::ServiceUnreachable, QString(), QString()));
        }
        EXPECT_EQ(NoPrinterText(&printer), printer.ListError());
        EXPECT_FALSE(printer.SelectDefaultPrinter());
        EXPECT_EQ(printer.LastError(), printer.ListError());
        EXPECT_EQ(printer.BeginDoc(), nullptr);
        EXPECT_FALSE(printer.PrintsToFile());
    }
    close(port);
    qputenv("CUPS_SERVERROOT", ownRoot);
    UseNoPrinter();
}

TEST(PrintServiceRules, AnExchangeCountsAsRunningUntilWhatItHoldsIsGone)
{
    // The program's end trusts the count: what an exchange holds dies on its thread while it counts.
    struct THeld {
        explicit THeld(std::shared_ptr<std::atomic<int>> seen) : Seen(std::move(seen)) {}
        ~THeld() { *Seen = RunningPrintServiceExchanges(); }
        std::shared_ptr<std::atomic<int>> Seen;
    };
    auto seen = std::make_shared<std::atomic<int>>(-1);
    auto held = std::make_shared<THeld>(seen);
    EXPECT_TRUE(WaitForPrintService(QString(), [held = std::move(held)] {}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return *seen >= 0 && RunningPrintServiceExchanges() == 0; }, 5000));
    EXPECT_EQ(*seen, 1) << "the exchange counted as ended before what it held was gone";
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
