#include "PrintService.h"
#include "PrintServiceStandIns.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// The program ends (SIGTERM, Ctrl+C, its last window closed) while a job's whole document, its end
// too, is with the scheduler and its answer still drips in: the wait gives the job up, and the job
// may print (the scheduler has it, and does). It is an answer lost, keeping its number, never a job
// the service did not take, whose number would be given to the next waybill: a second waybill under
// one number. Its own test program, since the end of the waits is for the rest of the process.
TEST(AnswerLostAtEnd, AJobGivenUpAfterItsEndWentOutKeepsItsNumber)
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
        // The program's end comes once the answer began to drip: the document's end went out before.
        QTimer end;
        QElapsedTimer sinceEnd;
        QObject::connect(&end, &QTimer::timeout, [&] {
            if (proxy.Dripped() > 0) {
                end.stop();
                sinceEnd.start();
                EndPrintServiceWaits();
            }
        });
        end.start(20);
        QPainter *painter = printer.BeginDoc();
        ASSERT_NE(painter, nullptr);
        painter->drawText(200, 200, QStringLiteral("运单"));
        EXPECT_FALSE(printer.EndDoc());
        end.stop();
        // The wait ends with the program, not at the silence bound.
        ASSERT_TRUE(sinceEnd.isValid()) << "the answer never dripped";
        EXPECT_LT(sinceEnd.elapsed(), (PrintServiceSilenceSeconds - 20) * 1000LL) << "the wait outlived the program's end";
        proxy.DripAfterDocument(false);
        EXPECT_EQ(proxy.Dripped(), 1);
        EXPECT_TRUE(printer.AnswerLost()) << printer.LastError().toStdString();
    }
    EXPECT_TRUE(cups.WaitForCompletedJobs(queue, 1));
    // The exchange given up ends once the answer came whole.
    EXPECT_TRUE(QTest::qWaitFor([] { return RunningPrintServiceExchanges() == 0; }, 30000));
}
