#include "PrintService.h"
#include "PrintServiceStandIns.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

// Every answer to the printer list's questions reaches the program. An answer that is no scheduler's
// list (an HTTP error status, a head that is no status line, an answer with no content, an IPP error
// status) is told at once in its own words, and nothing is sent again: no PDF entry stands in for a
// service that failed. A scheduler that answers that it has no printer (an empty success, or "not
// found" as CUPS says it) has the PDF entry, as a machine without a print service, and the status
// line's notice says why.

namespace {

// A question of the list answered at once: with room for a loaded machine.
constexpr qint64 AtOnceMs = 5000;

QString Told(TSpoolerRefusal refusal, const QString &said)
{
    return SpoolerRefusalText(refusal, QString(), said);
}

} // namespace

TEST(PrinterListAnswers, AnErrorIsToldAndNoPrinterIsThePdfEntry)
{
    const QByteArray printer = IppHttpAnswer(0, {"Elsewhere"});
    static const QString NoPrinter;
    const struct {
        const char *Name;
        QList<QByteArray> Answers;   // to the list's questions in turn
        QString Told;                // the list's words; empty where the PDF entry stands in
        int Asked;                   // the questions the service got
    } rows[] = {
        {"HTTP 400", {HttpStatusAnswer(400)}, Told(TSpoolerRefusal::ServiceError, QStringLiteral("HTTP 400")), 1},
        {"HTTP 404", {HttpStatusAnswer(404)}, Told(TSpoolerRefusal::ServiceError, QStringLiteral("HTTP 404")), 1},
        {"HTTP 500", {HttpStatusAnswer(500)}, Told(TSpoolerRefusal::ServiceError, QStringLiteral("HTTP 500")), 1},
        {"HTTP 503", {HttpStatusAnswer(503)}, Told(TSpoolerRefusal::ServiceError, QStringLiteral("HTTP 503")), 1},
        // The service asks for encryption, which the one here cannot give: libcups asks it once to
        // upgrade the connection (OPTIONS), and the list's question is not sent again in the clear.
        {"HTTP 426", {HttpStatusAnswer(426)}, Told(TSpoolerRefusal::ServiceError, QStringLiteral("HTTP 426")), 2},
        {"a broken status line", {"HTTP/1.1 five hundred\r\nContent-Length: 0\r\n\r\n"},
         Told(TSpoolerRefusal::NotAPrintService, BrokenHttpAnswerText), 1},
        {"no content", {"HTTP/1.1 204 No Content\r\n\r\n"}, Told(TSpoolerRefusal::NotAPrintService, QStringLiteral("HTTP 204")), 1},
        {"IPP client-error-bad-request", {IppHttpAnswer(0x0400)},
         Told(TSpoolerRefusal::ServiceError, QStringLiteral("client-error-bad-request")), 1},
        {"IPP server-error-internal-error", {IppHttpAnswer(0x0500)},
         Told(TSpoolerRefusal::ServiceError, QStringLiteral("server-error-internal-error")), 1},
        // The list came; the question of the default printer did not.
        {"HTTP 500 to the default's question", {printer, HttpStatusAnswer(500)},
         Told(TSpoolerRefusal::ServiceError, QStringLiteral("HTTP 500")), 2},
        {"a redirect of the default's question", {printer, HttpStatusAnswer(302)},
         Told(TSpoolerRefusal::NotAPrintService, QStringLiteral("HTTP 302")), 2},
        {"IPP successful-ok with no printer", {IppHttpAnswer(0)}, NoPrinter, 1},
        {"IPP client-error-not-found", {IppHttpAnswer(0x0406)}, NoPrinter, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        TAnsweringPrintService service(row.Answers);
        ASSERT_TRUE(service.Listening());
        PointCupsAt(service.Socket());
        QElapsedTimer clock;
        clock.start();
        QtPrinterDevice device;
        EXPECT_LE(clock.elapsed(), AtOnceMs);
        if (row.Told.isEmpty()) {
            EXPECT_EQ(device.ListError(), QString());
            EXPECT_EQ(device.Printers(), QStringList{PdfPrinterName});
            EXPECT_EQ(PdfStandInNotice(), NoPrinterOnServiceText);
        } else {
            EXPECT_EQ(device.ListError(), row.Told);
            EXPECT_TRUE(device.Printers().isEmpty()) << device.Printers().join(',').toStdString();
            EXPECT_EQ(PdfStandInNotice(), QString());
        }
        EXPECT_EQ(service.Requests(), row.Asked);
        EXPECT_FALSE(QTest::qWaitFor([&] { return service.Requests() > row.Asked; }, 1500)) << "asked again after the words";
    }
    // A machine that names no print service has the PDF entry without a word of a service.
    UseNoPrinter();
    QtPrinterDevice none;
    EXPECT_EQ(none.Printers(), QStringList{PdfPrinterName});
    EXPECT_EQ(PdfStandInNotice(), QString());
}

// A scheduler's list: its printers, the default it names, and the user's own options for them.
TEST(PrinterListAnswers, AListIsTheServicesPrintersWithTheUsersOptions)
{
    const TClientOptions options({QStringLiteral("Dest Second media=A5 job-priority=70"),
                                  QStringLiteral("Dest second/form job-priority=80"),
                                  QStringLiteral("Dest Unknown/form job-priority=90")});
    ASSERT_TRUE(options.Written());
    TAnsweringPrintService service({IppHttpAnswer(0, {"second", "First"}), IppHttpAnswer(0, {"First"}), HttpStatusAnswer(404)});
    ASSERT_TRUE(service.Listening());
    PointCupsAt(service.Socket());
    QtPrinterDevice device;
    // The default is described, and the service answers that with a 404: the printer is not set up,
    // but the list stands.
    EXPECT_EQ(device.ListError(), QString());
    EXPECT_EQ(device.Printers(), (QStringList{QStringLiteral("First"), QStringLiteral("second"), QStringLiteral("second/form")}));
    EXPECT_EQ(device.DefaultPrinterIndex(), 0);
    UseNoPrinter();
}
