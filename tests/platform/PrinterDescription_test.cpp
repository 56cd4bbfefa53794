#include "PrintService.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// What the printer object knows of a listed printer comes from the print service on the object's own
// bounded connection: a printer the service did not describe prints nothing and no file stands in; a
// silent description costs one bound; the default printer is the one the service names, or its only
// printer; a job carries the destination's own options under the program's, and one side.

namespace {

// A print service of the test's own making on a unix socket, speaking IPP over HTTP as a scheduler
// does: it lists its printers (names as bytes, as a service may send them), names a default or none,
// and answers each printer's description as that printer's mode says: whole (A4 and Letter, A4 its
// default, 300 dpi), cut half-way with the connection closed, or never. It counts the connections and
// the requests by operation.
class TListingService {
public:
    enum class TDescription { Whole, Cut, Silent };
    struct TQueue {
        QByteArray Name;
        TDescription Description = TDescription::Whole;
    };

    TListingService(QList<TQueue> queues, QByteArray defaultName) : FQueues(std::move(queues)), FDefault(defaultName)
    {
        FSocket = QFile::encodeName(FFolder.filePath(QStringLiteral("ipp.sock")));
        FListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, FSocket.constData(), sizeof address.sun_path - 1);
        FListening = FListener >= 0 && bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                     && listen(FListener, 16) == 0;
        if (FListening)
            FAcceptor = std::thread([this] { Accept(); });
    }
    ~TListingService()
    {
        FEnding = true;
        shutdown(FListener, SHUT_RDWR);
        if (FAcceptor.joinable())
            FAcceptor.join();
        {
            const QMutexLocker lock(&FLock);
            for (const int client : FClients)
                shutdown(client, SHUT_RDWR);
        }
        for (std::thread &served : FServed)
            served.join();
        close(FListener);
    }

    bool Listening() const { return FListening; }
    QString Socket() const { return QFile::decodeName(FSocket); }
    void SetDefault(const QByteArray &name)
    {
        const QMutexLocker lock(&FLock);
        FDefault = name;
    }
    int Connections() const
    {
        const QMutexLocker lock(&FLock);
        return int(FClients.size());
    }
    int Requests(int operation) const
    {
        const QMutexLocker lock(&FLock);
        return FRequests.count(operation) ? FRequests.at(operation) : 0;
    }

private:
    void Accept()
    {
        for (int client; (client = accept(FListener, nullptr, nullptr)) >= 0 && !FEnding;) {
            const QMutexLocker lock(&FLock);
            FClients.push_back(client);
            FServed.emplace_back([this, client] { Serve(client); });
        }
    }

    // Reads until `bytes` holds `size` bytes; false once the client or the test ended the connection.
    static bool ReadUpTo(int client, QByteArray &bytes, qsizetype size)
    {
        char buffer[4096];
        while (bytes.size() < size) {
            const ssize_t got = read(client, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            bytes.append(buffer, got);
        }
        return true;
    }

    void Serve(int client)
    {
        QByteArray pending;
        for (;;) {
            qsizetype headEnd;
            while ((headEnd = pending.indexOf("\r\n\r\n")) < 0)
                if (!ReadUpTo(client, pending, pending.size() + 1))
                    return;
            const QByteArray head = pending.left(headEnd).toLower();
            pending.remove(0, headEnd + 4);
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (head.contains("expect: 100-continue"))
                Write(client, "HTTP/1.1 100 Continue\r\n\r\n");
            if (!head.startsWith("post")) {
                // A driver file or a page: this service has none.
                Write(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                continue;
            }
            if (!ReadUpTo(client, pending, length))
                return;
            const QByteArray request = pending.left(length);
            pending.remove(0, length);
            if (request.size() < 8)
                return;
            const int operation = (quint8(request[2]) << 8) | quint8(request[3]);
            {
                const QMutexLocker lock(&FLock);
                ++FRequests[operation];
            }
            const QByteArray id = request.mid(4, 4);
            QByteArray body;
            switch (operation) {
            case 0x4002:   // CUPS-Get-Printers
                body = Head(0, id);
                for (const TQueue &queue : FQueues) {
                    body += '\x04';
                    Attribute(body, 0x42, "printer-name", queue.Name);
                    Attribute(body, 0x45, "printer-uri-supported", "ipp://localhost/printers/" + queue.Name);
                    Attribute(body, 0x23, "printer-state", Integer(3));
                    Attribute(body, 0x22, "printer-is-accepting-jobs", QByteArray(1, '\x01'));
                }
                break;
            case 0x4001: {   // CUPS-Get-Default
                const QMutexLocker lock(&FLock);
                if (FDefault.isEmpty()) {
                    body = Head(0x0406, id);
                } else {
                    body = Head(0, id) + '\x04';
                    Attribute(body, 0x42, "printer-name", FDefault);
                    Attribute(body, 0x45, "printer-uri-supported", "ipp://localhost/printers/" + FDefault);
                }
                break;
            }
            case 0x000B: {   // Get-Printer-Attributes
                const QByteArray uri = UriOf(request);
                const TQueue *queue = nullptr;
                for (const TQueue &listed : FQueues)
                    if (uri.endsWith("/printers/" + listed.Name))
                        queue = &listed;
                if (!queue) {
                    body = Head(0x0406, id);
                    break;
                }
                if (queue->Description == TDescription::Silent) {
                    // Never answers: the connection stays until the test ends it.
                    QByteArray rest;
                    ReadUpTo(client, rest, std::numeric_limits<qsizetype>::max());
                    return;
                }
                body = Head(0, id) + '\x04';
                Attribute(body, 0x44, "media-supported", "iso_a4_210x297mm");
                Attribute(body, 0x44, "", "na_letter_8.5x11in");
                Attribute(body, 0x44, "media-default", "iso_a4_210x297mm");
                Attribute(body, 0x32, "printer-resolution-default", Integer(300) + Integer(300) + '\x03');
                Attribute(body, 0x41, "printer-name", queue->Name);
                if (queue->Description == TDescription::Cut) {
                    body += '\x03';
                    Write(client, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: "
                                      + QByteArray::number(body.size()) + "\r\n\r\n" + body.left(body.size() / 2));
                    shutdown(client, SHUT_RDWR);
                    return;
                }
                break;
            }
            default:
                body = Head(0x0501, id);   // server-error-operation-not-supported
                break;
            }
            body += '\x03';
            Write(client, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
    }

    static void Write(int client, const QByteArray &bytes) { (void)!write(client, bytes.constData(), bytes.size()); }
    static QByteArray Integer(int value)
    {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((value >> (24 - 8 * i)) & 0xff);
        return bytes;
    }
    static QByteArray Head(int status, const QByteArray &id)
    {
        QByteArray head("\x02\x00", 2);
        head += char(status >> 8);
        head += char(status & 0xff);
        head += id;
        head += '\x01';
        Attribute(head, 0x47, "attributes-charset", "utf-8");
        Attribute(head, 0x48, "attributes-natural-language", "en");
        return head;
    }
    static void Attribute(QByteArray &body, int tag, const QByteArray &name, const QByteArray &value)
    {
        body += char(tag);
        body += char(name.size() >> 8);
        body += char(name.size() & 0xff);
        body += name;
        body += char(value.size() >> 8);
        body += char(value.size() & 0xff);
        body += value;
    }
    // The request's printer-uri, empty when it has none.
    static QByteArray UriOf(const QByteArray &request)
    {
        for (qsizetype at = 8; at < request.size();) {
            const int tag = quint8(request[at++]);
            if (tag == 0x03)
                break;
            if (tag < 0x10 || at + 2 > request.size())
                continue;
            const int nameLength = (quint8(request[at]) << 8) | quint8(request[at + 1]);
            const QByteArray name = request.mid(at + 2, nameLength);
            at += 2 + nameLength;
            if (at + 2 > request.size())
                break;
            const int valueLength = (quint8(request[at]) << 8) | quint8(request[at + 1]);
            if (name == "printer-uri")
                return request.mid(at + 2, valueLength);
            at += 2 + valueLength;
        }
        return QByteArray();
    }

    QList<TQueue> FQueues;
    QByteArray FDefault;
    QTemporaryDir FFolder;
    QByteArray FSocket;
    int FListener = -1;
    bool FListening = false;
    std::atomic<bool> FEnding{false};
    mutable QMutex FLock;
    std::map<int, int> FRequests;
    std::vector<int> FClients;
    std::vector<std::thread> FServed;
    std::thread FAcceptor;
};

constexpr int GetPrinterAttributes = 0x000B;
constexpr int CreateJob = 0x0005;

// A one-line job on the printer object: true when EndDoc said the printer took it.
bool PrintOneLine(PrinterDevice &printer)
{
    QPainter *painter = printer.BeginDoc();
    if (!painter)
        return false;
    painter->drawText(200, 200, QStringLiteral("运单"));
    return printer.EndDoc();
}

} // namespace

// A listed printer the service does not describe (its answer cut half-way, a name that is empty or
// not UTF-8): choosing it gives no PDF stand-in; its job is refused with words naming it, before any
// job reaches the service, and no file is written. One it describes takes its default paper and
// resolution from the description, asked on the list's own connection.
TEST(PrinterDescription, AListedPrinterTheServiceDoesNotDescribePrintsNothing)
{
    const QByteArray notUtf8("Q\xff\xfe", 3);
    TListingService service({{"Whole"}, {"Broken", TListingService::TDescription::Cut}, {""}, {notUtf8}}, "Whole");
    ASSERT_TRUE(service.Listening());
    PointCupsAt(service.Socket());
    TTempProgramFolder folder;
    {
        QtPrinterDevice printer;
        ASSERT_EQ(printer.Printers().size(), 4) << printer.Printers().join('|').toStdString();
        ASSERT_TRUE(printer.SelectDefaultPrinter()) << printer.LastError().toStdString();
        EXPECT_EQ(printer.PrinterName(), QStringLiteral("Whole"));
        EXPECT_FALSE(printer.PrintsToFile());
        EXPECT_EQ(printer.dpiX(), 300);
        EXPECT_EQ(printer.PaperSizeMm().toSize(), QSize(210, 297));
        // The list and the default printer's description came on one connection.
        EXPECT_EQ(service.Connections(), 1);
        EXPECT_EQ(service.Requests(GetPrinterAttributes), 1);
        for (int index = 0; index < 4; ++index) {
            const QString name = printer.Printers().at(index);
            if (name == QStringLiteral("Whole"))
                continue;
            SCOPED_TRACE(name.toStdString());
            printer.SetPrinterIndex(index);
            EXPECT_FALSE(printer.PrintsToFile());
            EXPECT_FALSE(PrintOneLine(printer));
            EXPECT_TRUE(printer.LastError().contains(QStringLiteral("打印机[%1]").arg(name)))
                << printer.LastError().toStdString();
        }
    }
    EXPECT_EQ(service.Requests(CreateJob), 0);
    EXPECT_TRUE(QDir(folder.Path() + QStringLiteral("print")).entryList(QDir::Files).isEmpty());
    UseNoPrinter();
}

// The default printer's description does not come: making the printer object, choosing the default
// printer and the job's start end within one silence bound and a margin, told as no answer naming
// the printer, and the description is asked once.
TEST(PrinterDescription, ASilentDescriptionCostsOneBound)
{
    TListingService service({{"Quiet", TListingService::TDescription::Silent}, {"Other"}}, "Quiet");
    ASSERT_TRUE(service.Listening());
    PointCupsAt(service.Socket());
    TTempProgramFolder folder;
    QElapsedTimer clock;
    clock.start();
    {
        QtPrinterDevice printer;
        EXPECT_FALSE(printer.SelectDefaultPrinter());
        EXPECT_FALSE(PrintOneLine(printer));
        EXPECT_EQ(printer.LastError(), SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QStringLiteral("Quiet"),
                                                          QString()));
    }
    const qint64 took = clock.elapsed();
    EXPECT_LE(took, (PrintServiceSilenceSeconds + 4) * 1000LL);
    // Nothing more is asked once the bound ran out.
    QTest::qWait(1500);
    EXPECT_EQ(service.Requests(GetPrinterAttributes), 1);
    EXPECT_EQ(service.Requests(CreateJob), 0);
    UseNoPrinter();
}

// A print meant for the default printer: where the service names one, that one; where it names none
// among several printers, none (the same for an object made after the default was taken away as for
// one in a process that never saw it); where it has one printer alone, that one.
TEST(PrinterDescription, TheDefaultPrinterIsTheServicesOrItsOnlyOne)
{
    {
        TListingService service({{"Plain"}, {"Form"}}, "Form");
        ASSERT_TRUE(service.Listening());
        PointCupsAt(service.Socket());
        {
            QtPrinterDevice printer;
            ASSERT_TRUE(printer.SelectDefaultPrinter());
            EXPECT_EQ(printer.PrinterName(), QStringLiteral("Form"));
        }
        service.SetDefault(QByteArray());
        for (int made = 0; made < 2; ++made) {
            QtPrinterDevice printer;
            EXPECT_FALSE(printer.SelectDefaultPrinter()) << "went to " << printer.PrinterName().toStdString();
            EXPECT_EQ(printer.LastError(), NoDefaultPrinterText());
        }
    }
    {
        TListingService service({{"Plain"}, {"Form"}}, QByteArray());
        ASSERT_TRUE(service.Listening());
        PointCupsAt(service.Socket());
        QtPrinterDevice printer;
        EXPECT_FALSE(printer.SelectDefaultPrinter()) << "went to " << printer.PrinterName().toStdString();
        EXPECT_EQ(printer.LastError(), NoDefaultPrinterText());
    }
    {
        TListingService service({{"Alone"}}, QByteArray());
        ASSERT_TRUE(service.Listening());
        PointCupsAt(service.Socket());
        QtPrinterDevice printer;
        EXPECT_TRUE(printer.SelectDefaultPrinter()) << printer.LastError().toStdString();
        EXPECT_EQ(printer.PrinterName(), QStringLiteral("Alone"));
    }
    UseNoPrinter();
}

// The words for no default printer say how to set one on the print service in use: this machine's
// web page, or the print server's own on the port it is asked on; never a choice in [打印], which a
// run and 重复打印 do not follow.
TEST(PrinterDescription, NoDefaultPrinterSaysHowToSetOneOnTheServiceInUse)
{
    const int port = ippPort();
    static const struct {
        const char *Server;
        const char *Page;
        const char *Named;   // the print server named, none for this machine
        const char *Rule;
    } Rows[] = {
        {"/run/qelv-none/cups.sock", "http://localhost:631/printers/", nullptr, "the scheduler's socket: this machine"},
        {"localhost", "http://localhost:631/printers/", nullptr, "this machine on the usual port"},
        {"printhost.example", "http://printhost.example:631/printers/", "printhost.example", "a server on the usual port"},
        {"printhost.example:8631", "http://printhost.example:8631/printers/", "printhost.example:8631",
         "a server on a port of its own"},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Rule);
        PointCupsAt(QString::fromUtf8(row.Server));
        const QString words = NoDefaultPrinterText();
        EXPECT_TRUE(words.startsWith(QStringLiteral("没有设定默认打印机"))) << words.toStdString();
        EXPECT_TRUE(words.contains(QStringLiteral("lpoptions -d 打印机名称"))) << words.toStdString();
        EXPECT_TRUE(words.contains(QString::fromUtf8(row.Page))) << words.toStdString();
        EXPECT_FALSE(words.contains(QStringLiteral("[打印]"))) << words.toStdString();
        if (row.Named) {
            EXPECT_TRUE(words.contains(QStringLiteral("打印服务器 %1 ").arg(QString::fromUtf8(row.Named)))) << words.toStdString();
            EXPECT_FALSE(words.contains(QStringLiteral("localhost"))) << words.toStdString();
        } else {
            EXPECT_FALSE(words.contains(QStringLiteral("打印服务器"))) << words.toStdString();
        }
    }
    UseNoPrinter();
    ippSetPort(port);
}

// The user's own options for a queue and an instance of it (lpoptions), and a queue that prints both
// sides by default: the job carries the user's options, the instance's priority although it equals
// its queue's, and one side, while the page keeps the program's scaling.
TEST(PrinterDescription, AJobCarriesTheDestinationsOwnOptionsAndOneSide)
{
    const QString queue = TPrivateCups::PdfQueue;
    const TClientOptions options({QStringLiteral("Dest %1 InputSlot=Tray2 media-type=labels job-priority=70 "
                                                 "print-scaling=fit").arg(queue),
                                  QStringLiteral("Dest %1/form job-priority=70").arg(queue)});
    ASSERT_TRUE(options.Written());
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    ASSERT_TRUE(cups.SetDefaults(queue, {QStringLiteral("sides=two-sided-long-edge")}));
    TTempProgramFolder folder;
    QtPrinterDevice printer;
    for (const QString &destination : {queue, queue + QStringLiteral("/form")}) {
        SCOPED_TRACE(destination.toStdString());
        printer.SetPrinterIndex(int(printer.Printers().indexOf(destination)));
        ASSERT_EQ(printer.PrinterName(), destination);
        ASSERT_TRUE(PrintOneLine(printer)) << printer.LastError().toStdString();
        const QList<int> jobs = cups.AllJobs(queue);
        ASSERT_FALSE(jobs.isEmpty());
        const QMap<QString, QString> held = cups.JobAttributes(
            jobs.last(), {QStringLiteral("InputSlot"), QStringLiteral("media-type"), QStringLiteral("job-priority"),
                          QStringLiteral("sides"), QStringLiteral("print-scaling")});
        EXPECT_EQ(held.value(QStringLiteral("InputSlot")), QStringLiteral("Tray2"));
        EXPECT_EQ(held.value(QStringLiteral("media-type")), QStringLiteral("labels"));
        EXPECT_EQ(held.value(QStringLiteral("job-priority")), QStringLiteral("70"));
        EXPECT_EQ(held.value(QStringLiteral("sides")), QStringLiteral("one-sided"));
        EXPECT_EQ(held.value(QStringLiteral("print-scaling")), QStringLiteral("none"));
    }
}
