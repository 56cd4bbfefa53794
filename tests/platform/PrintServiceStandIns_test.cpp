#include "PrintServiceStandIns.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The misbehaving print services, each seen through libcups itself on a connection of the test's
// own that gives up after a few seconds without a byte, where the program waits far longer.

namespace {

constexpr int PatienceSeconds = 3;

// A libcups connection to `host` (a socket path, or an address with its port) whose requests give
// up once nothing arrived for PatienceSeconds; GaveUp counts the times they did.
struct TTestConnection {
    explicit TTestConnection(const QString &host, int port = 0)
    {
        Http = httpConnect2(host.toUtf8().constData(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
        if (Http)
            httpSetTimeout(Http, 1.0, &TTestConnection::KeepWaiting, this);
    }
    ~TTestConnection()
    {
        httpClose(Http);
    }
    TTestConnection(const TTestConnection &) = delete;
    TTestConnection &operator=(const TTestConnection &) = delete;

    // libcups asks after every second in which nothing arrived.
    static int KeepWaiting(http_t *http, void *data)
    {
        if (std::time(nullptr) - httpGetActivity(http) < PatienceSeconds)
            return 1;
        ++static_cast<TTestConnection *>(data)->GaveUp;
        return 0;
    }

    http_t *Http = nullptr;
    int GaveUp = 0;
};

// A one-page document as the program sends one: a PDF with a font in it, some KB.
QByteArray SmallPdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.setFont(QFont(TestLatinFamily, 12));
        painter.drawText(200, 200, QStringLiteral("Waybill 0001"));
    }
    return buffer.data();
}

QStringList DestinationNames(http_t *http)
{
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QString::fromUtf8(dests[i].name);
    cupsFreeDests(count, dests);
    return names;
}

QByteArray Lpstat(const QString &socket)
{
    QByteArray out;
    RunProgram(QStringLiteral("lpstat"), {QStringLiteral("-h"), socket, QStringLiteral("-p"), QStringLiteral("-d")},
               QByteArray(), &out, 30000, {QStringLiteral("LC_ALL=C.UTF-8")});
    return out;
}

// A PDF job to the PDF queue as libcups makes one: created, its document sent whole, then the
// scheduler's answer to the document read (none when it never came). The answer is read with
// cupsGetResponse, as cupsFinishDocument does: that one returns cupsLastError(), which an answer that
// never came leaves as the request before it set it.
struct TSentJob {
    int Id = 0;
    http_status_t Written = HTTP_STATUS_ERROR;
    std::optional<ipp_status_t> Finished;
};

TSentJob SendPdfJob(http_t *http, const QByteArray &pdf)
{
    const QByteArray queue = TPrivateCups::PdfQueue.toUtf8();
    TSentJob job;
    job.Id = cupsCreateJob(http, queue.constData(), "stand-in job", 0, nullptr);
    if (job.Id == 0 ||
        cupsStartDocument(http, queue.constData(), job.Id, "stand-in.pdf", CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        return job;
    job.Written = cupsWriteRequestData(http, pdf.constData(), size_t(pdf.size()));
    if (ipp_t *answer = cupsGetResponse(http, ("/printers/" + queue).constData())) {
        job.Finished = ippGetStatusCode(answer);
        ippDelete(answer);
    }
    return job;
}

// A PDF document of about `bytes` bytes: SmallPdf with a comment that fills it up, or a bare page
// for a small one.
QByteArray PdfOfSize(qsizetype bytes)
{
    QByteArray pdf = SmallPdf();
    if (bytes < pdf.size()) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
        }
        pdf = buffer.data();
    }
    if (pdf.size() < bytes)
        pdf.append("\n%" + QByteArray(bytes - pdf.size() - 3, 'x') + "\n");
    return pdf;
}

} // namespace

// Whether reached by its socket or by its loopback port, the silent service takes the connection
// and the request and never answers: libcups gives up by its time-out, and no job is made.
TEST(PrintServiceStandIns, TheSilentServiceTakesRequestsAndNeverAnswers)
{
    QString folder;
    {
        TSilentPrintService service;
        ASSERT_TRUE(service.Listening());
        folder = QFileInfo(service.Socket()).path();
        const struct {
            const char *Way;
            QString Host;
            int Port;
        } ways[] = {{"socket", service.Socket(), 0}, {"loopback port", QStringLiteral("127.0.0.1"), service.Port()}};
        for (const auto &way : ways) {
            SCOPED_TRACE(way.Way);
            const int connections = service.Connections();
            const qint64 received = service.BytesReceived();
            TTestConnection connection(way.Host, way.Port);
            ASSERT_NE(connection.Http, nullptr);
            QElapsedTimer waited;
            waited.start();
            EXPECT_EQ(cupsCreateJob(connection.Http, TPrivateCups::PdfQueue.toUtf8().constData(), "silent", 0, nullptr), 0);
            EXPECT_GT(connection.GaveUp, 0) << cupsLastErrorString();
            EXPECT_GE(waited.elapsed(), (PatienceSeconds - 1) * 1000);
            EXPECT_LT(waited.elapsed(), 15000);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return service.Connections() > connections && service.BytesReceived() > received; }, 5000));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the service's folder stays";
}

// Through the proxy libcups sees the scheduler as it is. Told to swallow, the proxy still hands the
// scheduler the job and its whole document, which print, but the answer to the document never comes
// and libcups gives up by its time-out; the small requests around it are answered all the same.
TEST(PrintServiceStandIns, TheProxyPassesJobsWholeAndSwallowsTheDocumentsAnswerWhenTold)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TAnswerSwallowingProxy proxy(cups.Socket());
    ASSERT_TRUE(proxy.Listening());
    const QByteArray pdf = SmallPdf();
    ASSERT_GT(pdf.size(), 4096) << "the document would not count as one";
    int printed = 0;
    for (const bool swallow : {false, true}) {
        SCOPED_TRACE(swallow ? "swallowing" : "faithful");
        proxy.SwallowAfterDocument(swallow);
        // The queues' states (and the times they changed) as they are directly, the scheduler idle.
        const QByteArray status = Lpstat(cups.Socket());
        ASSERT_TRUE(status.contains(TPrivateCups::PdfQueue.toUtf8())) << status.toStdString();
        EXPECT_EQ(Lpstat(proxy.Socket()), status);
        TTestConnection direct(cups.Socket());
        TTestConnection connection(proxy.Socket());
        ASSERT_NE(connection.Http, nullptr);
        const QStringList destinations = DestinationNames(direct.Http);
        ASSERT_TRUE(destinations.contains(TPrivateCups::PdfQueue));
        EXPECT_EQ(DestinationNames(connection.Http), destinations);

        const TSentJob job = SendPdfJob(connection.Http, pdf);
        ASSERT_GT(job.Id, 0) << cupsLastErrorString();
        EXPECT_EQ(job.Written, HTTP_STATUS_CONTINUE);
        EXPECT_EQ(job.Finished, swallow ? std::nullopt : std::optional(IPP_STATUS_OK)) << cupsLastErrorString();
        EXPECT_EQ(connection.GaveUp > 0, swallow);
        EXPECT_EQ(proxy.Swallowed(), swallow ? 1 : 0);

        ASSERT_TRUE(cups.WaitForCompletedJobs(TPrivateCups::PdfQueue, ++printed, 20000));
        EXPECT_EQ(cups.AllJobs(TPrivateCups::PdfQueue).last(), job.Id);
        EXPECT_TRUE(FileBytes(cups.SentDocuments(TPrivateCups::PdfQueue).last()) == pdf) << "the document came whole";
    }
}

// A frozen scheduler takes the connection and the request but answers nothing, and answers again
// once thawed; ended while frozen, it ends at once and leaves nothing.
TEST(PrintServiceStandIns, AFrozenSchedulerAnswersNothingUntilThawed)
{
    auto cups = std::make_unique<TPrivateCups>();
    ASSERT_TRUE(cups->Running());
    const QString socket = cups->Socket();
    const QString folder = cups->Folder();
    QStringList destinations;
    {
        TTestConnection before(socket);
        destinations = DestinationNames(before.Http);
    }
    ASSERT_FALSE(destinations.isEmpty());

    ASSERT_TRUE(cups->Freeze());
    {
        TTestConnection frozen(socket);
        ASSERT_NE(frozen.Http, nullptr);
        EXPECT_TRUE(DestinationNames(frozen.Http).isEmpty());
        EXPECT_GT(frozen.GaveUp, 0) << cupsLastErrorString();
    }
    ASSERT_TRUE(cups->Thaw());
    {
        TTestConnection thawed(socket);
        EXPECT_EQ(DestinationNames(thawed.Http), destinations);
        EXPECT_EQ(thawed.GaveUp, 0);
    }

    ASSERT_TRUE(cups->Freeze());
    QElapsedTimer ending;
    ending.start();
    cups.reset();
    EXPECT_LT(ending.elapsed(), 10000) << "the frozen scheduler held its SIGTERM";
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the scheduler's folder stays";
}

// Told to drop, the proxy hands the scheduler the job and its whole document, the body's end
// too, and closes the connection as the answer comes: libcups learns of it at once, no time-out,
// and the job prints. Told to cut, it passes the job's IPP request and shuts its reading side
// before the "100 Continue" goes on: the document's first write to the connection fails at once,
// and the scheduler never completes the job. libcups keeps a write under its buffer's size
// (HTTP_MAX_BUFFER, 2 KB) until the body's end, so for such a document only the end fails; a larger
// one goes out in chunks as it is written, and that write fails. The requests before pass either way.
TEST(PrintServiceStandIns, TheProxyDropsTheAnswerOrCutsTheDocumentWhenTold)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TAnswerSwallowingProxy proxy(cups.Socket());
    ASSERT_TRUE(proxy.Listening());
    const QString queue = TPrivateCups::PdfQueue;
    static const struct {
        const char *Mode;
        bool Cut;               // cut the document, else drop the answer
        qsizetype Bytes;        // the document's size
        bool WrittenWhole;      // every write of the body before its end went out, or into libcups' buffer
        bool Ended;             // then, the body's end went out
        bool Printed;
    } rows[] = {
        {"drop after the document", false, 8000, true, true, true},
        {"cut, a document libcups keeps until the body's end", true, HTTP_MAX_BUFFER - 600, true, false, false},
        {"cut, a document larger than libcups' buffer", true, 8000, false, false, false},
    };
    int printed = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Mode);
        const QByteArray pdf = PdfOfSize(row.Bytes);
        ASSERT_EQ(pdf.size() < HTTP_MAX_BUFFER, row.Bytes < HTTP_MAX_BUFFER) << pdf.size();
        if (!row.Cut) {
            ASSERT_GT(pdf.size(), 4096) << "the document would not count as one";
        }
        proxy.DropAfterDocument(!row.Cut);
        proxy.StallThenCut(row.Cut, 1000);
        const int dropped = proxy.Dropped();
        const int cut = proxy.Cut();
        const QList<int> pendingBefore = cups.PendingJobs(queue);
        TTestConnection connection(proxy.Socket());
        ASSERT_NE(connection.Http, nullptr);
        const QByteArray name = queue.toUtf8();
        const int job = cupsCreateJob(connection.Http, name.constData(), "stand-in job", 0, nullptr);
        ASSERT_GT(job, 0) << cupsLastErrorString();
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(cupsStartDocument(connection.Http, name.constData(), job, "stand-in.pdf", CUPS_FORMAT_PDF, 1),
                  HTTP_STATUS_CONTINUE);
        EXPECT_EQ(cupsWriteRequestData(connection.Http, pdf.constData(), size_t(pdf.size())) == HTTP_STATUS_CONTINUE,
                  row.WrittenWhole) << cupsLastErrorString();
        // The body's end: what libcups kept goes out, then the last chunk. (After a failed write libcups
        // has nothing more to write and says so.)
        if (row.WrittenWhole) {
            EXPECT_EQ(httpWrite2(connection.Http, "", 0) >= 0, row.Ended);
        }
        ipp_t *answer = cupsGetResponse(connection.Http, ("/printers/" + name).constData());
        EXPECT_EQ(answer, nullptr);
        ippDelete(answer);
        EXPECT_NE(httpError(connection.Http), 0) << "no failure on the connection";
        EXPECT_EQ(connection.GaveUp, 0) << "libcups waited for a time-out";
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(proxy.Dropped(), dropped + (row.Cut ? 0 : 1));
        EXPECT_EQ(proxy.Cut(), cut + (row.Cut ? 1 : 0));
        if (row.Printed) {
            ASSERT_TRUE(cups.WaitForCompletedJobs(queue, ++printed, 20000));
            EXPECT_TRUE(FileBytes(cups.SentDocuments(queue).last()) == pdf) << "the document came whole";
        } else {
            // A job without its document waits in the queue; it never completes.
            EXPECT_EQ(cups.PendingJobs(queue), pendingBefore + QList<int>{job});
            EXPECT_EQ(cups.CompletedJobs(queue), printed);
        }
    }
}

// The refusing service's socket is there and every connect to it is refused at once, with the
// system's ECONNREFUSED, as lpstat sees it too.
TEST(PrintServiceStandIns, TheRefusingServiceRefusesEveryConnection)
{
    QString folder;
    {
        TRefusingPrintService service;
        ASSERT_TRUE(service.Listening());
        folder = QFileInfo(service.Socket()).path();
        EXPECT_TRUE(QFileInfo(service.Socket()).exists());
        for (int attempt = 0; attempt < 2; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(fd, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(service.Socket());
            ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            const int connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
            const int error = errno;
            close(fd);
            EXPECT_EQ(connected, -1);
            EXPECT_EQ(error, ECONNREFUSED) << std::strerror(error);
            http_t *http = httpConnect2(path.constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
            EXPECT_EQ(http, nullptr);
            httpClose(http);
            EXPECT_LT(clock.elapsed(), 1000);
        }
        QByteArray out;
        EXPECT_NE(RunProgram(QStringLiteral("lpstat"), {QStringLiteral("-h"), service.Socket(), QStringLiteral("-p")},
                             QByteArray(), &out, 30000, {QStringLiteral("LC_ALL=C.UTF-8")}),
                  0);
    }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the service's folder stays";
}
