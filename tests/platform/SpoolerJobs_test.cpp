#include "OutsideReaders.h"
#include "PowerCutStates.h"
#include "PrintService.h"
#include "PrintServiceStandIns.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>


// What the printer object counts as printed: a document the scheduler took, or a PDF file of the
// stand-in that is on the disk whole.

namespace {

// A small job drawn on the printer object's paper (a blank page when not `drawn`): true when EndDoc
// said the printer took it.
bool PrintOneLine(PrinterDevice &printer, bool drawn = true)
{
    QPainter *painter = printer.BeginDoc();
    if (!painter)
        return false;
    if (drawn)
        painter->drawText(200, 200, QStringLiteral("运单"));
    return printer.EndDoc();
}

// Answers one IPP operation itself, with a status of its choosing and no message; every other request
// goes on to the scheduler.
class TStatusPolicy : public TRequestPolicy {
public:
    TStatusPolicy(int operation, int status) : FOperation(operation), FStatus(status) {}

    QByteArray Judge(const QByteArray &head, int operation, QByteArray *answer) override
    {
        if (operation != FOperation)
            return head;
        ++Answered;
        QByteArray body;
        const auto put16 = [&body](int value) {
            body += char((value >> 8) & 0xff);
            body += char(value & 0xff);
        };
        const auto attribute = [&](char tag, const QByteArray &name, const QByteArray &value) {
            body += tag;
            put16(int(name.size()));
            body += name;
            put16(int(value.size()));
            body += value;
        };
        put16(0x0200);   // IPP 2.0
        put16(FStatus);
        body += QByteArray("\0\0\0\1", 4);
        body += char(0x01);   // operation attributes
        attribute(0x47, "attributes-charset", "utf-8");
        attribute(0x48, "attributes-natural-language", "en");
        body += char(0x03);
        *answer = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\n\r\n" + body;
        return QByteArray();
    }

    std::atomic<int> Answered{0};

private:
    const int FOperation;
    const int FStatus;
};

class TStatusAnsweringProxy : public TPrintServiceStandIn {
public:
    TStatusAnsweringProxy(const QString &scheduler, int operation, int status)
        : TStatusAnsweringProxy(scheduler, new TStatusPolicy(operation, status))
    {
    }
    int Answered() const { return FPolicy.Answered; }

private:
    TStatusAnsweringProxy(const QString &scheduler, TStatusPolicy *policy)
        : TPrintServiceStandIn(scheduler, std::unique_ptr<TRequestPolicy>(policy)), FPolicy(*policy)
    {
    }
    TStatusPolicy &FPolicy;   // the stand-in's own
};

} // namespace

// A status the print service sends beyond libcups' own codes (0x2000 and above: no value of its
// enumeration) is kept as the number sent: the printer's description, the job's creation and its
// document each fail, told with that number, and nothing prints.
TEST(SpoolerJobs, AStatusBeyondLibcupsCodesIsToldAsSent)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    const QString queue = TPrivateCups::PdfQueue;
    static const struct {
        int Operation;
        const char *Rule;
    } Rows[] = {
        {0x000B, "Get-Printer-Attributes: the printer is not described"},
        {0x0005, "Create-Job: no job"},
        {0x0006, "Send-Document: the document is not taken"},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Rule);
        TStatusAnsweringProxy proxy(cups.Socket(), row.Operation, 0x2345);
        ASSERT_TRUE(proxy.Listening()) << proxy.Error().toStdString();
        PointCupsAt(proxy.Socket());
        TTempProgramFolder folder;
        {
            QtPrinterDevice printer;
            printer.SetPrinterIndex(int(printer.Printers().indexOf(queue)));
            ASSERT_EQ(printer.PrinterName(), queue);
            EXPECT_FALSE(PrintOneLine(printer));
            EXPECT_TRUE(printer.LastError().contains(QStringLiteral("打印机[%1]").arg(queue))) << printer.LastError().toStdString();
            EXPECT_TRUE(printer.LastError().endsWith(QStringLiteral("\r\n打印服务: 0x2345"))) << printer.LastError().toStdString();
        }
        EXPECT_GE(proxy.Answered(), 1);
        EXPECT_TRUE(cups.PendingJobs(queue).isEmpty());
        EXPECT_TRUE(QDir(folder.Path() + QStringLiteral("print")).entryList(QDir::Files).isEmpty());
    }
    EXPECT_TRUE(cups.DeviceBytes(queue).isEmpty()) << "a job printed";
    UseNoPrinter();
}

// The scheduler creates the job and then refuses its document (a queue whose driver takes no PDF, as
// a raster-only queue on a machine without the raster filter): the job did not print, the reason
// says the service cannot convert the document for that printer, with the scheduler's own words, and
// the empty job is cancelled rather than left waiting in the queue.
TEST(SpoolerJobs, AJobWhoseDocumentIsRefusedDidNotPrint)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    const QString queue = TPrivateCups::PdfQueue;
    ASSERT_TRUE(cups.RefuseDocuments(queue));
    TTempProgramFolder folder;
    QtPrinterDevice printer;
    printer.SetPrinterIndex(int(printer.Printers().indexOf(queue)));
    ASSERT_EQ(printer.PrinterName(), queue);

    EXPECT_FALSE(PrintOneLine(printer));
    const QString reason = printer.LastError();
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_TRUE(reason.startsWith(SpoolerRefusalText(TSpoolerRefusal::FormatNotConverted, queue, QString())))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("application/pdf"))) << reason.toStdString();
    ASSERT_EQ(cups.AllJobs(queue).size(), 1) << "the scheduler created the job";
    EXPECT_TRUE(cups.PendingJobs(queue).isEmpty());
}

// The PDF stand-in's job survives a power cut at any moment: the file under print/ is absent or the
// whole document, and whole from the moment the job was told printed.
TEST(SpoolerJobs, ThePdfStandInsFileSurvivesAPowerCutAtAnyMoment)
{
    TTempProgramFolder folder;
    QtPrinterDevice printer;
    ASSERT_TRUE(printer.PrintsToFile());
    const QString print = folder.Path() + QStringLiteral("print");
    ASSERT_TRUE(QDir().mkpath(print));
    QStringList told;
    SetPdfJobNotice([&told](const QString &file) { told << file; });
    TPowerCutRecorder recorder({print});
    const bool printed = PrintOneLine(printer);
    SetPdfJobNotice(nullptr);
    ASSERT_TRUE(printed) << printer.LastError().toStdString();
    ASSERT_EQ(told.size(), 1);
    const QString file = told.first();
    recorder.MarkDone({file});
    recorder.Stop();
    const QByteArray written = FileBytes(file);
    ASSERT_TRUE(written.startsWith("%PDF-"));
    // The one version the power cut can find is the document, reached by a rename.
    EXPECT_EQ(recorder.Versions(file), QList<QByteArray>{written});
    const QStringList failures = recorder.WholeVersionFailures(file);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_EQ(QDir(print).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
}

// A job of three pages on a queue whose defaults print only even pages, only page 2, or two copies,
// the queue set anew for each: every page the job drew comes out, in order, as many times as the
// queue makes copies of it.
TEST(SpoolerJobs, EveryPageOfAJobComesOut)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    const QString queue = TPrivateCups::PdfQueue;
    TTempProgramFolder folder;
    QtPrinterDevice printer;
    printer.SetPrinterIndex(int(printer.Printers().indexOf(queue)));
    ASSERT_EQ(printer.PrinterName(), queue);
    const QStringList pages{QStringLiteral("第1页"), QStringLiteral("第2页"), QStringLiteral("第3页")};
    static const struct {
        const char *Default;   // NAME=VALUE, as lpadmin -o NAME-default=VALUE sets it
        int Copies;
    } rows[] = {
        {"page-set=even", 1},
        {"page-ranges=2", 1},
        {"copies=2", 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Default);
        const QString setting = QString::fromLatin1(row.Default);
        ASSERT_TRUE(cups.SetDefaults(queue, {setting}));
        const int before = cups.CompletedJobs(queue);
        QPainter *painter = printer.BeginDoc();
        ASSERT_NE(painter, nullptr) << printer.LastError().toStdString();
        for (int page = 0; page < pages.size(); ++page) {
            if (page > 0) {
                ASSERT_TRUE(printer.NewPage());
            }
            painter->drawText(200, 200, pages[page]);
        }
        ASSERT_TRUE(printer.EndDoc()) << printer.LastError().toStdString();
        ASSERT_TRUE(cups.WaitForCompletedJobs(queue, before + 1));
        const QString pdf = cups.DevicePdf();
        ASSERT_FALSE(pdf.isEmpty());
        // The queue's copies come uncollated, as it makes them by default.
        QStringList expected;
        for (const QString &page : pages)
            expected << QStringList(row.Copies, page);
        QStringList printed = PdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        for (QString &text : printed)
            text = text.trimmed();
        printed.removeAll(QString());
        EXPECT_EQ(printed, expected);
        ASSERT_TRUE(cups.RemoveDefaults(queue, {setting.section(QLatin1Char('='), 0, 0)}));
    }
}

// The words for a print service that does not answer, or cannot be reached, name the print server
// when it is not this machine (a domain socket or a local name is this machine), and the printer
// when one is named; without one they say the printer list could not be had.
TEST(SpoolerJobs, NoAnswerNamesThePrintServerElsewhere)
{
    static const struct {
        const char *Server;
        const char *Shown;   // the server as the words name it, empty for this machine
    } rows[] = {
        {"/run/cups/cups.sock", ""},
        {"localhost", ""},
        {"127.0.0.1", ""},
        {"printhost.example:631", "printhost.example"},
        {"printhost.example:8631", "printhost.example:8631"},
        {"10.0.0.7", "10.0.0.7"},
        // A scheduler of this machine on a port of its own is a server the user set.
        {"127.0.0.1:8799", "127.0.0.1:8799"},
        {"localhost:8631", "localhost:8631"},
        {"localhost:631", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Server);
        PointCupsAt(QString::fromLatin1(row.Server));
        const QString shown = QString::fromLatin1(row.Shown);
        for (const TSpoolerRefusal refusal : {TSpoolerRefusal::ServiceNotAnswering, TSpoolerRefusal::ServiceUnreachable}) {
            const QString words = SpoolerRefusalText(refusal, QStringLiteral("QelvPdf"), QString());
            EXPECT_TRUE(words.contains(QStringLiteral("打印机[QelvPdf]"))) << words.toStdString();
            EXPECT_EQ(words.contains(QStringLiteral("(打印服务器:")), !shown.isEmpty()) << words.toStdString();
            if (!shown.isEmpty()) {
                EXPECT_TRUE(words.contains(QStringLiteral("(打印服务器: %1)").arg(shown))) << words.toStdString();
            }
        }
        const QString noList = SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString());
        EXPECT_TRUE(noList.contains(QStringLiteral("无法取得打印机列表"))) << noList.toStdString();
        EXPECT_FALSE(noList.contains(QStringLiteral("已不存在")));
    }
    UseNoPrinter();
}

// Each refusal is worded for what failed: the service where the service failed (never a printer
// it did not name), an answer that is no scheduler's as that, a document the service cannot convert
// for the printer as that.
TEST(SpoolerJobs, EachRefusalIsWordedForWhatFailed)
{
    static const struct {
        TSpoolerRefusal Refusal;
        const char *Printer;
        const char *Says;
        const char *Never;
    } rows[] = {
        {TSpoolerRefusal::ServiceUnreachable, "", "无法连接打印服务，无法取得打印机列表", "打印机不能打印"},
        {TSpoolerRefusal::ServiceUnreachable, "QelvPdf", "打印任务没有送到打印机[QelvPdf]", "打印机[QelvPdf]不能打印"},
        {TSpoolerRefusal::NotAPrintService, "", "回答的不是打印服务(CUPS)", "30秒"},
        {TSpoolerRefusal::NotAPrintService, "QelvPdf", "打印机[QelvPdf]不能打印", "没有任何回应"},
        {TSpoolerRefusal::FormatNotConverted, "QelvPdf", "无法把打印文档转换成打印机[QelvPdf]能接受的格式", "状态"},
    };
    UseNoPrinter();
    for (const auto &row : rows) {
        const QString words = SpoolerRefusalText(row.Refusal, QString::fromUtf8(row.Printer), QString());
        SCOPED_TRACE(words.toStdString());
        EXPECT_TRUE(words.contains(QString::fromUtf8(row.Says)));
        EXPECT_FALSE(words.contains(QString::fromUtf8(row.Never)));
    }
}

// A print service that answers every request, but never as a scheduler: a redirect is told at once
// in words of its own, a dripping answer once the bound is over. Either way the service was asked
// once, nothing more is sent after the words, and a link that got a redirect sends nothing more.
TEST(SpoolerJobs, AServiceThatAnswersAsNoSchedulerIsAskedOnce)
{
    static const struct {
        const char *Name;
        TAnsweringPrintService::TAnswer Answer;
        qint64 AtLeastMs;
        qint64 AtMostMs;
    } rows[] = {
        {"a redirect", TAnsweringPrintService::TAnswer::Redirect, 0, 5000},
        {"a dripping answer", TAnsweringPrintService::TAnswer::Drip, (PrintServiceSilenceSeconds - 2) * 1000LL,
         (PrintServiceSilenceSeconds + 3) * 1000LL},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        TAnsweringPrintService service(row.Answer);
        ASSERT_TRUE(service.Listening());
        PointCupsAt(service.Socket());
        QElapsedTimer clock;
        clock.start();
        QString listError;
        {
            QtPrinterDevice printer;
            listError = printer.ListError();
            EXPECT_TRUE(printer.Printers().isEmpty());
        }
        const qint64 ms = clock.elapsed();
        EXPECT_GE(ms, row.AtLeastMs);
        EXPECT_LE(ms, row.AtMostMs);
        EXPECT_EQ(listError, row.Answer == TAnsweringPrintService::TAnswer::Redirect
                                 ? SpoolerRefusalText(TSpoolerRefusal::NotAPrintService, QString(), QStringLiteral("HTTP 302"))
                                 : SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString()));
        EXPECT_EQ(service.Requests(), 1);
        EXPECT_FALSE(QTest::qWaitFor([&] { return service.Requests() > 1; }, 1500)) << "asked again after the words";
        if (row.Answer != TAnsweringPrintService::TAnswer::Redirect)
            continue;
        // The queue's attributes and a job, on one link: the first redirect ends what the link asks.
        TPrintServiceLink link;
        EXPECT_EQ(link.AskQueue("QelvPdf"), TPrintServiceLink::TQueueAnswer::Other);
        EXPECT_EQ(link.ForeignAnswer(), 302);
        ipp_t *job = ippNewRequest(IPP_OP_CREATE_JOB);
        ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     TPrintServiceLink::QueueUri("QelvPdf").constData());
        EXPECT_EQ(link.Ask(job, "/printers/QelvPdf"), nullptr);
        EXPECT_EQ(service.Requests(), 2);
    }
    UseNoPrinter();
}

// A printer chosen while the print service does not answer is not set up: its job is refused with the
// words for no answer, and never written to a PDF file by the QPrinter the object had before (here
// the PDF output of no printer chosen), whose files would look printed.
TEST(SpoolerJobs, APrinterTheServiceDidNotDescribePrintsNothing)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TTempProgramFolder folder;
    QtPrinterDevice printer;
    const int index = int(printer.Printers().indexOf(TPrivateCups::RawQueue));
    ASSERT_GE(index, 0);
    printer.SetPrinterIndex(-1);
    ASSERT_TRUE(printer.PrintsToFile());
    ASSERT_TRUE(cups.Freeze());
    printer.SetPrinterIndex(index);
    EXPECT_FALSE(printer.PrintsToFile());
    EXPECT_EQ(printer.BeginDoc(), nullptr);
    EXPECT_EQ(printer.LastError(),
              SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, TPrivateCups::RawQueue, QString()));
    EXPECT_TRUE(cups.Thaw());
}

// A print service that fails part-way, through a proxy in front of the scheduler: each failure is
// told at once with its own words, never as a silence and never with the system's text of the
// failed call as if the service had said it (the service said nothing). A document whose body's end
// went out whole before the connection dropped may print (the scheduler has it, and does): its
// answer is lost. One cut before
// its end did not print: a blank page, under libcups' write buffer (HTTP_MAX_BUFFER), waits there
// until the body's end, which is then what fails; a drawn one fails as it is written. A job refused
// its connection did not print either.
TEST(SpoolerJobs, ADroppedCutOrRefusedConnectionIsToldAtOnce)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TAnswerSwallowingProxy proxy(cups.Socket());
    ASSERT_TRUE(proxy.Listening());
    TRefusingPrintService refusing;
    ASSERT_TRUE(refusing.Listening());
    const QString queue = TPrivateCups::PdfQueue;
    PointCupsAt(proxy.Socket());
    TTempProgramFolder folder;
    QtPrinterDevice printer;
    printer.SetPrinterIndex(int(printer.Printers().indexOf(queue)));
    ASSERT_EQ(printer.PrinterName(), queue);

    enum class TFault { None, AnswerDropped, DocumentCut, Refused };
    const QString connectionLost = SpoolerRefusalText(TSpoolerRefusal::ConnectionLost, queue, QString());
    const struct {
        const char *Mode;
        TFault Fault;
        bool Drawn;             // a line drawn, else a blank page
        bool Taken;
        bool AnswerLost;
        QString Told;           // how LastError begins
        bool Printed;
    } rows[] = {
        {"a blank page passed on", TFault::None, false, true, false, QString(), true},
        {"answer dropped", TFault::AnswerDropped, true, false, true, JobAnswerDroppedText.arg(queue), true},
        {"a blank page cut at the body's end", TFault::DocumentCut, false, false, false, connectionLost, false},
        {"a drawn page cut as it is written", TFault::DocumentCut, true, false, false, connectionLost, false},
        {"connection refused", TFault::Refused, true, false, false,
         SpoolerRefusalText(TSpoolerRefusal::ServiceUnreachable, queue, QString()), false},
    };
    int printed = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Mode);
        proxy.DropAfterDocument(row.Fault == TFault::AnswerDropped);
        proxy.StallThenCut(row.Fault == TFault::DocumentCut);
        PointCupsAt(row.Fault == TFault::Refused ? refusing.Socket() : proxy.Socket());
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(PrintOneLine(printer, row.Drawn), row.Taken) << printer.LastError().toStdString();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(printer.AnswerLost(), row.AnswerLost);
        const QString reason = printer.LastError();
        EXPECT_TRUE(reason.startsWith(row.Told)) << reason.toStdString();
        // The service said nothing: no text follows as its words ("Success", "Broken pipe").
        EXPECT_FALSE(reason.contains(QStringLiteral("\r\n打印服务: "))) << reason.toStdString();
        EXPECT_EQ(reason.contains(QStringLiteral("这份文档可能已经打印，也可能没有打印")), row.AnswerLost)
            << reason.toStdString();
        if (row.Printed)
            ++printed;
        EXPECT_TRUE(QTest::qWaitFor([&] { return cups.CompletedJobs(queue) >= printed; }, 30000));
        EXPECT_EQ(cups.CompletedJobs(queue), printed);
        if (row.Fault == TFault::None) {
            EXPECT_LT(FileBytes(cups.SentDocuments(queue).last()).size(), HTTP_MAX_BUFFER)
                << "a blank page is not kept in libcups' buffer";
        }
    }
    EXPECT_EQ(proxy.Dropped(), 1);
    EXPECT_EQ(proxy.Cut(), 2);
}

// The scheduler takes the whole document, its end too, and its answer then comes a byte at a time:
// the connection is never silent, and the answer is bounded as a whole, so the job is given up at
// the silence bound while its answer still trickles. The document may print (the scheduler has it,
// and does): the answer is lost and the waybill keeps its number, never taken for one the service
// did not take (printed again under the same number, a second waybill for one parcel).
TEST(SpoolerJobs, AnAnswerHeldPastTheBoundAfterTheEndWentOutIsLost)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TAnswerSwallowingProxy proxy(cups.Socket());
    ASSERT_TRUE(proxy.Listening());
    const QString queue = TPrivateCups::PdfQueue;
    PointCupsAt(proxy.Socket());
    TTempProgramFolder folder;
    {
        QtPrinterDevice printer;
        printer.SetPrinterIndex(int(printer.Printers().indexOf(queue)));
        ASSERT_EQ(printer.PrinterName(), queue);
        proxy.DripAfterDocument(true);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(PrintOneLine(printer));
        const qint64 ms = clock.elapsed();
        proxy.DripAfterDocument(false);
        EXPECT_EQ(proxy.Dripped(), 1);
        // The job's own connection gives up a moment before the wait would.
        EXPECT_GE(ms, (PrintServiceSilenceSeconds - 2) * 1000LL) << "the answer came whole";
        EXPECT_LE(ms, (PrintServiceSilenceSeconds + 5) * 1000LL) << "the trickle held the print";
        EXPECT_TRUE(printer.AnswerLost()) << printer.LastError().toStdString();
        EXPECT_TRUE(printer.LastError().startsWith(JobAnswerLostText.arg(queue))) << printer.LastError().toStdString();
    }
    EXPECT_TRUE(cups.WaitForCompletedJobs(queue, 1));
    // The exchange given up ends once the answer came whole.
    EXPECT_TRUE(QTest::qWaitFor([] { return RunningPrintServiceExchanges() == 0; }, 30000));
}
