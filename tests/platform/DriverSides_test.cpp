#include "PrinterDevice.h"
#include "OutsideReaders.h"
#include "PrintServiceStandIns.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <gtest/gtest.h>

// On a queue driven by a driver file the driver's own duplex option decides over a job's one side: the
// printer object's job states the driver's one-sided choice and no banner page, whatever the queue's
// defaults or the user's options say, and a second waybill never lands on the back of the first form.
// Each case is read where it counts, in what the queue's device receives: the printer language's
// header and the pages of the document wrapped in it. The same queue then takes a job from lp, which
// shows that the case does print both sides, or a banner, for a job that does not say otherwise.

namespace {

// What the PDF queue's device received of its last job: each document (a banner page is one of its
// own) is PDF wrapped in the printer language.
struct TDeviceJob {
    QByteArray Header;   // the printer language before the first document
    int Documents = 0;
    int Pages = 0;       // the documents' pages together, as poppler reads them
};

TDeviceJob DeviceJob(const TPrivateCups &cups)
{
    TDeviceJob job;
    const QByteArray bytes = cups.DeviceBytes(TPrivateCups::PdfQueue);
    job.Header = bytes.left(qMax(qsizetype(0), bytes.indexOf("%PDF-")));
    for (qsizetype begin = bytes.indexOf("%PDF-"); begin >= 0; begin = bytes.indexOf("%PDF-", begin + 1)) {
        const qsizetype end = bytes.indexOf("%%EOF", begin);
        const QString file = cups.Folder() + QStringLiteral("device-document.pdf");
        if (end < 0 || !WriteFileBytes(file, bytes.mid(begin, end + 5 - begin)))
            break;
        ++job.Documents;
        job.Pages += PdfPageCount(file);
    }
    return job;
}

// A job of two waybills, one page each, on the printer object's printer.
bool PrintTwoWaybills(PrinterDevice &printer)
{
    QPainter *painter = printer.BeginDoc();
    if (!painter)
        return false;
    painter->drawText(200, 200, QStringLiteral("运单 1"));
    if (!printer.NewPage())
        return false;
    painter->drawText(200, 200, QStringLiteral("运单 2"));
    return printer.EndDoc();
}

// A document of two pages, as a file of its own.
QString TwoPages(const QString &file)
{
    QPdfWriter writer(file);
    QPainter painter(&writer);
    painter.drawText(200, 200, QStringLiteral("1"));
    writer.newPage();
    painter.drawText(200, 200, QStringLiteral("2"));
    return file;
}

// A document sent by lp, the print service's own client: the destination's options as the user
// keeps them, the queue's defaults for the rest.
bool PrintWithLp(const TPrivateCups &cups, const QString &document)
{
    QByteArray output;
    const int code = RunProgram(QStringLiteral("lp"), {QStringLiteral("-d"), TPrivateCups::PdfQueue, document}, {},
                                &output, 60000, {QStringLiteral("CUPS_SERVER=") + cups.Socket()});
    EXPECT_EQ(code, 0) << output.toStdString();
    return code == 0;
}

// The stock driver with its duplex option under a maker's name and choices, printing both sides by
// default, as Konica Minolta's drivers do.
QByteArray MakersDriver()
{
    QByteArray driver = TPrivateCups::StockDriver();
    const qsizetype begin = driver.indexOf("*JCLOpenUI *Duplex/");
    const QByteArray close = "*JCLCloseUI: *Duplex\n";
    const qsizetype end = driver.indexOf(close, begin);
    if (begin < 0 || end < 0)
        return QByteArray();
    return driver.replace(begin, end + close.size() - begin,
                          "*JCLOpenUI *KMDuplex/Print Type: PickOne\n"
                          "*OrderDependency: 100 JCLSetup *KMDuplex\n"
                          "*DefaultKMDuplex: Double\n"
                          "*KMDuplex Single/1-Sided: \"@PJL SET DUPLEX=OFF<0A>\"\n"
                          "*KMDuplex Double/2-Sided: \"@PJL SET DUPLEX=ON<0A>\"\n"
                          "*KMDuplex Booklet/Booklet: \"@PJL SET DUPLEX=ON<0A>@PJL SET BOOKLET=ON<0A>\"\n"
                          "*JCLCloseUI: *KMDuplex\n");
}

// A proxy in front of the scheduler that gives no driver file: it answers CUPS-Get-PPD itself, that it
// has none, as a service whose policy keeps its drivers to itself would.
class TNoDriverFileProxy : public TPrintServiceStandIn {
public:
    explicit TNoDriverFileProxy(const QString &scheduler) : TPrintServiceStandIn(scheduler, std::make_unique<TPolicy>()) {}

private:
    struct TPolicy : TRequestPolicy {
        QByteArray Judge(const QByteArray &head, int operation, QByteArray *answer) override
        {
            if (operation != 0x400F)
                return head;
            // client-error-not-found, request id 1, with the two attributes every answer starts with.
            const QByteArray body = QByteArray("\x02\x00\x04\x06\x00\x00\x00\x01\x01", 9)
                                    + QByteArray("\x47\x00\x12" "attributes-charset" "\x00\x05" "utf-8", 28)
                                    + QByteArray("\x48\x00\x1b" "attributes-natural-language" "\x00\x02" "en", 34)
                                    + '\x03';
            *answer = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            return QByteArray();
        }
    };
};

} // namespace

TEST(DriverSides, TheDriversOwnDuplexAndBannersNeverTakeAForm)
{
    const QString queue = TPrivateCups::PdfQueue;
    static const struct {
        const char *Pins;
        QStringList QueueDefaults;   // lpadmin -o NAME-default=VALUE
        QString UserOptions;         // the user's lpoptions line for the queue
        bool MakersDriver;
        bool DriverFileKept;         // the service gives no driver file: the user's duplex option is left out
        const char *LpShows;         // what lp's job shows the case does
    } rows[] = {
        {"the queue's duplex default", {QStringLiteral("Duplex=DuplexNoTumble")}, {}, false, false, "@PJL SET DUPLEX=ON"},
        {"the user's duplex option", {}, QStringLiteral("Duplex=DuplexNoTumble"), false, false, "@PJL SET DUPLEX=ON"},
        {"the queue's manual duplex default", {QStringLiteral("manualduplex=on")}, {}, false, false,
         "@PJL SET MANUALDUPLEX=ON"},
        {"a maker's duplex option, both sides by default", {}, {}, true, false, "@PJL SET DUPLEX=ON"},
        {"a banner page by default", {QStringLiteral("job-sheets=standard,none")}, {}, false, false, nullptr},
        {"the user's duplex option where the service keeps the driver file", {}, QStringLiteral("Duplex=DuplexNoTumble"),
         false, true, "@PJL SET DUPLEX=ON"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Pins);
        const TClientOptions options(row.UserOptions.isEmpty() ? QStringList()
                                                               : QStringList{QStringLiteral("Dest %1 %2").arg(queue, row.UserOptions)});
        ASSERT_TRUE(options.Written());
        TPrivateCups cups(TPrivateCups::TPdfDriver::Stock);
        ASSERT_TRUE(cups.Running()) << cups.Error().toStdString();
        if (row.MakersDriver) {
            const QByteArray driver = MakersDriver();
            ASSERT_FALSE(driver.isEmpty());
            ASSERT_TRUE(cups.SetDriver(queue, driver));
        }
        if (!row.QueueDefaults.isEmpty()) {
            ASSERT_TRUE(cups.SetDefaults(queue, row.QueueDefaults));
        }
        std::unique_ptr<TNoDriverFileProxy> proxy;
        if (row.DriverFileKept) {
            proxy = std::make_unique<TNoDriverFileProxy>(cups.Socket());
            ASSERT_TRUE(proxy->Listening());
            PointCupsAt(proxy->Socket());
        }
        TTempProgramFolder folder;
        {
            QtPrinterDevice printer;
            printer.SetPrinterIndex(int(printer.Printers().indexOf(queue)));
            ASSERT_EQ(printer.PrinterName(), queue);
            ASSERT_TRUE(PrintTwoWaybills(printer)) << printer.LastError().toStdString();
        }
        ASSERT_TRUE(cups.WaitForCompletedJobs(queue, 1));
        const TDeviceJob program = DeviceJob(cups);
        ASSERT_TRUE(PrintWithLp(cups, TwoPages(folder.File(QStringLiteral("two-pages.pdf")))));
        ASSERT_TRUE(cups.WaitForCompletedJobs(queue, 2));
        const TDeviceJob lp = DeviceJob(cups);

        if (row.LpShows) {
            EXPECT_TRUE(lp.Header.contains(row.LpShows)) << "lp's job does not show the case:\n" << lp.Header.toStdString();
        } else {
            EXPECT_EQ(lp.Documents, 2) << "lp's job has no banner page";
            EXPECT_EQ(lp.Pages, 3) << "lp's job has no banner page";
        }
        EXPECT_TRUE(program.Header.contains("@PJL SET DUPLEX=OFF")) << program.Header.toStdString();
        EXPECT_FALSE(program.Header.contains("DUPLEX=ON")) << "the second waybill would land on the back of the first:\n"
                                                          << program.Header.toStdString();
        EXPECT_EQ(program.Documents, 1) << "a banner page took a form";
        EXPECT_EQ(program.Pages, 2);
    }
    UseNoPrinter();
}
