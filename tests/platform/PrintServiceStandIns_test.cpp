#include "PrintServiceStandIns.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>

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
