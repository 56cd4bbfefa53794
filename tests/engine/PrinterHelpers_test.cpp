/*
 * Tests the printing helpers against three printer objects. ImagePrinterDevice keeps forms, raw
 * jobs and rendered pages in memory so they can be checked. QtPrinterDevice writes PDF files or
 * sends jobs to a print scheduler. TPrivateCups runs a private scheduler with a PDF queue and a
 * raw queue, and the tests read back the bytes and files those queues receive. Paper sizes go in
 * as tenths of a millimetre and come back in millimetres. A test that installs a PDF job notice or
 * a file read hook clears it again before it ends, so the next test starts without it.
 */
#include "OutsideReaders.h"
#include "PrinterHelpers.h"
#include "PrivateCups.h"
#include "FileReplace.h"
#include "SystemInfo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PrinterHelpers, UnitConversions)
{
    // Each device reports fixed dots per inch for X and Y. dotMatrix differs per axis so a test
    // can tell which axis a call reads, and the 1, 3 and 5 dpi devices put exact halves on the
    // rounding boundary.
    const TFixedDpiDevice dpi600(600, 600), screen(96, 96), dotMatrix(180, 360), zero(0, 0), one(1, 1), three(3, 3),
        five(5, 5);
    const struct {
        const TDpiDevice *Device;
        int Axis;
        double Cm;
        int Pixels;
        const char *Rule;
    } toPixels[] = {
        {&dpi600, 1, 2.54, 600, "one inch at 600"},
        {&screen, 1, 1, 38, "37.795... rounds up"},
        {&dotMatrix, 1, 2.54, 180, "axis 1 is across"},
        {&dotMatrix, 0, 2.54, 360, "axis 0 is down"},
        {&dotMatrix, 0x81, 2.54, 180, "low 7 bits of the axis"},
        {&zero, 0, 5, 0, "a device reporting 0"},
        {nullptr, 1, 5, 0, "no device"},
        {&one, 1, 1.27, 0, "0.5 to even 0"},
        {&three, 1, 1.27, 2, "1.5 to even 2"},
        {&five, 0, 1.27, 2, "2.5 to even 2"},
    };
    // Pixels are cm / 2.54 * dpi, rounded half to even: 1 cm at 96 dpi is 37.795 and gives 38,
    // while 1.27 cm at 1, 3 and 5 dpi is exactly 0.5, 1.5 and 2.5 and gives 0, 2 and 2. Axis 1
    // reads the X resolution and 0 the Y one, and 0x81 keeps only its low 7 bits, so it reads X. A
    // null device, or one reporting 0, gives 0 pixels.
    for (const auto &row : toPixels)
        EXPECT_EQ(CmToPixels(row.Device, row.Axis, row.Cm), row.Pixels) << row.Rule;
    // The X and Y forms fix the axis: on dotMatrix, 2.54 cm is 180 pixels across and 360 down.
    EXPECT_EQ(CmToPixelsX(&screen, 1), 38);
    EXPECT_EQ(CmToPixelsX(&dotMatrix, 2.54), 180);
    EXPECT_EQ(CmToPixelsY(&dotMatrix, 2.54), 360);

    // Going back, a missing resolution divides by 1 instead of 0: 10 pixels on the zero device are
    // 10 inches, 25.4 cm, and 1 pixel with no device is 2.54 cm.
    EXPECT_DOUBLE_EQ(PixelsToCm(&zero, 0, 10), 25.4);
    EXPECT_DOUBLE_EQ(PixelsToCm(&dpi600, 1, 600), 2.54);
    EXPECT_DOUBLE_EQ(PixelsToCm(&dotMatrix, 0, 360), 2.54);
    EXPECT_DOUBLE_EQ(PixelsToCm(nullptr, 0, 1), 2.54);
}

TEST(PrinterHelpers, CanvasDpiRatios)
{
    const TFixedDpiDevice printer(600, 300), zero(0, 0);
    // The ratio is target dpi over screen dpi, so the screen canvas is 96 dpi here: 600 / 96 =
    // 6.25 across and 300 / 96 = 3.125 down.
    EXPECT_DOUBLE_EQ(CanvasDpiRatioX(&ScreenCanvas(), &printer), 6.25);
    EXPECT_DOUBLE_EQ(CanvasDpiRatioY(&ScreenCanvas(), &printer), 3.125);
    // A null source or a null target gives 1.0, which leaves sizes unscaled.
    EXPECT_DOUBLE_EQ(CanvasDpiRatioX(nullptr, &printer), 1.0);
    EXPECT_DOUBLE_EQ(CanvasDpiRatioX(&printer, nullptr), 1.0);
    EXPECT_DOUBLE_EQ(CanvasDpiRatioX(&zero, &printer), 1.0);   // divisor: the target itself
    EXPECT_DOUBLE_EQ(CanvasDpiRatioX(&zero, &zero), 0.0);      // divisor 1
    ImagePrinterDevice image({QStringLiteral("P")}, 180, 360);
    // The image printer's third constructor argument is its Y resolution: 360 / 96 = 3.75.
    EXPECT_DOUBLE_EQ(CanvasDpiRatioY(&ScreenCanvas(), &image), 3.75);
}

TEST(PrinterHelpers, UserPaperKeepsOrientationAndSelection)
{
    ImagePrinterDevice printer({QStringLiteral("A"), QStringLiteral("B")});
    printer.SetPrinterIndex(1);
    printer.SetOrientation(TPrinterOrientation::poLandscape);
    // 2100 by 2970 tenths of a millimetre set 210 x 297 mm, and the landscape orientation and
    // second printer chosen before the call must both survive it.
    EXPECT_TRUE(SetUserPaperSize(&printer, 2100, 2970));
    EXPECT_EQ(printer.PaperSizeMm(), QSizeF(210, 297));
    EXPECT_EQ(printer.Orientation(), TPrinterOrientation::poLandscape);
    EXPECT_EQ(printer.PrinterIndex(), 1);

    // Outside the 16-bit range the paper stays as it was.
    const int refused[][2] = {{0, 2970}, {2100, -1}, {32768, 2970}, {2100, 40000}};
    for (const auto &size : refused) {
        EXPECT_FALSE(SetUserPaperSize(&printer, size[0], size[1]));
        EXPECT_EQ(printer.PaperSizeMm(), QSizeF(210, 297));
    }
    // 32767 is accepted and 32768 refused, and 1 is accepted while 0 and -1 are refused, so the
    // accepted range is 1 to 32767 on each side.
    EXPECT_TRUE(SetUserPaperSize(&printer, 32767, 1));
    // With no printer object the call returns false.
    EXPECT_FALSE(SetUserPaperSize(nullptr, 2100, 2970));
}

// Paper sizes come from settings and templates: damaged ones are held, never cast out of range.
TEST(PrinterHelpers, PaperUnitsHoldDamagedSizes)
{
    const double infinity = std::numeric_limits<double>::infinity();
    static const struct {
        double Millimetres;
        int PerMillimetre;
        int Expected;
    } cases[] = {
        {210.09, 10, 2100},
        {-1.59, 10, -15},
        {297.0004, 1000, 297000},
        {1e300, 10, std::numeric_limits<int>::max()},
        {-1e300, 1000, std::numeric_limits<int>::min()},
        {infinity, 10, std::numeric_limits<int>::max()},
        {-infinity, 10, std::numeric_limits<int>::min()},
        {std::nan(""), 10, 0},
    };
    // PaperUnits multiplies and then truncates toward zero: 210.09 * 10 = 2100.9 gives 2100, and
    // -1.59 * 10 = -15.9 gives -15. Products past the int range, infinities included, stop at its
    // limits, and NaN gives 0.
    for (const auto &c : cases)
        EXPECT_EQ(PaperUnits(c.Millimetres, c.PerMillimetre), c.Expected) << c.Millimetres;
}

TEST(PrinterHelpers, PassThroughWritesRawJobsAndAlwaysEndsThem)
{
    ImagePrinterDevice printer;
    // Each call opens one raw job that holds the command bytes under the given document name,
    // which may be any Unicode text.
    EXPECT_TRUE(WritePrinterPassThrough(&printer, PaperForwardCommand, QStringLiteral("撕纸")));
    EXPECT_TRUE(WritePrinterPassThrough(&printer, PaperBackCommand, QStringLiteral("   ")));
    ASSERT_EQ(printer.RawJobs.size(), 2);
    // The data is compared as hex text, so a mismatch shows byte by byte.
    EXPECT_EQ(printer.RawJobs[0].Data.toHex(), QByteArray("1b4afa1b4afa"));
    EXPECT_EQ(printer.RawJobs[0].DocumentName, QStringLiteral("撕纸"));
    EXPECT_EQ(printer.RawJobs[1].Data.toHex(), QByteArray("1b6afa1b6afa"));
    EXPECT_TRUE(printer.RawJobs[1].DocumentName.isEmpty());   // blank name: none
    // Every job that is opened is also ended.
    EXPECT_TRUE(printer.RawJobs[1].Ended);

    // Empty data, or a pointer given with a length of 0, returns false before any job is opened.
    EXPECT_FALSE(WritePrinterPassThrough(&printer, QByteArray(), QStringLiteral("x")));
    EXPECT_FALSE(WritePrinterPassThrough(&printer, "abc", 0, QStringLiteral("x")));
    EXPECT_EQ(printer.RawJobs.size(), 2);   // size 0 opens nothing

    // With RefuseRaw set the write is refused, yet the job opened for it is still recorded, empty
    // and ended, so a failed write leaves no job open.
    printer.RefuseRaw = true;
    EXPECT_FALSE(WritePrinterPassThrough(&printer, PaperForwardCommand, QStringLiteral("x")));
    ASSERT_EQ(printer.RawJobs.size(), 3);
    EXPECT_TRUE(printer.RawJobs[2].Data.isEmpty());
    EXPECT_TRUE(printer.RawJobs[2].Ended);
}

TEST(PrinterHelpers, EnsurePrinterFormAddsOnceAndChangesOnlyWhatDiffers)
{
    ImagePrinterDevice printer({QStringLiteral("A"), QStringLiteral("B")});
    const QSize size(210000, 297000);
    const TRect area{0, 0, 210000, 297000};
    // The second identical call finds the form already there and writes nothing, so FormWrites
    // stays 1.
    EXPECT_TRUE(EnsurePrinterForm(QStringLiteral("Waybill"), size, area, &printer));
    EXPECT_TRUE(EnsurePrinterForm(QStringLiteral("Waybill"), size, area, &printer));
    EXPECT_EQ(printer.FormWrites, 1);
    // The same name with a new size rewrites the existing entry instead of adding a second form.
    EXPECT_TRUE(EnsurePrinterForm(QStringLiteral("Waybill"), QSize(100000, 50000), TRect{0, 0, 100000, 50000}, &printer));
    EXPECT_EQ(printer.FormWrites, 2);
    ASSERT_EQ(printer.Forms().size(), 1);
    EXPECT_EQ(printer.Forms()[0].Height, 50000);
    // Forms belong to their printer.
    printer.SetPrinterIndex(1);
    EXPECT_TRUE(printer.Forms().isEmpty());
    // Selecting a form by name fails on a printer that does not hold it.
    EXPECT_TRUE(printer.SelectForm(QStringLiteral("Waybill")) == false);

    ImagePrinterDevice none(QStringList{});
    // With an empty printer list there is nowhere to add the form, so the call fails.
    EXPECT_FALSE(EnsurePrinterForm(QStringLiteral("Waybill"), size, area, &none));
    // Properties are shown only for an existing printer: the count stays 0 with no printers and
    // becomes 1 otherwise.
    ShowPrinterProperties(nullptr, &none);
    EXPECT_EQ(none.PropertiesShown, 0);
    ShowPrinterProperties(nullptr, &printer);
    EXPECT_EQ(printer.PropertiesShown, 1);
}

TEST(PrinterHelpers, ImagePrinterPagesFollowPaperOrientationAndResolution)
{
    ImagePrinterDevice printer({QStringLiteral("Dot matrix")}, 180, 360);
    // 2540 x 1270 tenths of a millimetre is 254 x 127 mm.
    ASSERT_TRUE(SetUserPaperSize(&printer, 2540, 1270));   // 10 x 5 inches
    printer.SetTitle(QStringLiteral("运单"));
    // BeginDoc starts the first page and each NewPage adds one, so two calls give three pages.
    QPainter *painter = printer.BeginDoc();
    ASSERT_NE(painter, nullptr);
    painter->fillRect(QRect(0, 0, 18, 36), Qt::black);   // one tenth of an inch each way
    ASSERT_TRUE(printer.NewPage());
    // An orientation set before a NewPage applies to the page that call starts, here the third.
    printer.SetOrientation(TPrinterOrientation::poLandscape);
    ASSERT_TRUE(printer.NewPage());
    ASSERT_TRUE(printer.EndDoc());
    ASSERT_EQ(printer.Pages.size(), 3);
    // Portrait pages are 10 in x 180 dpi = 1800 wide and 5 in x 360 dpi = 1800 high. The landscape
    // page swaps the inches: 5 x 180 = 900 wide by 10 x 360 = 3600 high.
    EXPECT_EQ(printer.Pages[0].size(), QSize(1800, 1800));
    EXPECT_EQ(printer.Pages[2].size(), QSize(900, 3600));
    EXPECT_EQ(printer.Pages[0].logicalDpiX(), 180);
    EXPECT_EQ(printer.Pages[0].logicalDpiY(), 360);
    // The 18 x 36 fill covers columns 0 to 17 and rows 0 to 35, so (17, 35) is its last black
    // pixel and (18, 35) is the first white one past it.
    EXPECT_EQ(printer.Pages[0].pixel(17, 35), qRgb(0, 0, 0));
    EXPECT_EQ(printer.Pages[0].pixel(18, 35), qRgb(255, 255, 255));
    // A new page starts white, and nothing drawn on the first page carries over.
    EXPECT_EQ(printer.Pages[1].pixel(0, 0), qRgb(255, 255, 255));
    // The title is recorded once for the whole document, not once per page.
    EXPECT_EQ(printer.Titles, QStringList{QStringLiteral("运单")});
}

TEST(PrinterHelpers, PdfJobWritesThePaperSizeAsMediaBox)
{
    TTempProgramFolder folder;
    QtPrinterDevice printer;
    const QString file = folder.File(QStringLiteral("job.pdf"));
    // SetPdfOutput writes the job to the named file instead of a queue.
    printer.SetPdfOutput(file);
    ASSERT_TRUE(SetUserPaperSize(&printer, 2100, 2970));
    EXPECT_EQ(printer.PaperSizeMm(), QSizeF(210, 297));
    EXPECT_EQ(printer.Orientation(), TPrinterOrientation::poPortrait);
    printer.SetTitle(QStringLiteral("test"));
    QPainter *painter = printer.BeginDoc();
    ASSERT_NE(painter, nullptr);
    // The PDF device draws at 600 units per inch across.
    EXPECT_EQ(printer.dpiX(), 600);
    painter->drawLine(0, 0, 100, 100);
    ASSERT_TRUE(printer.EndDoc());

    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to one character, so the binary PDF becomes searchable text with no
    // byte lost.
    const QString text = QString::fromLatin1(pdf.readAll());
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]")).match(text);
    // On a miss, the first 2000 characters are printed to show what the file holds.
    ASSERT_TRUE(box.hasMatch()) << text.left(2000).toStdString();
    // Points: 210 mm = 595.28 pt, 297 mm = 841.89 pt.
    EXPECT_NEAR(box.captured(1).toDouble(), 210 / 25.4 * 72, 0.5);
    EXPECT_NEAR(box.captured(2).toDouble(), 297 / 25.4 * 72, 0.5);
}

// With no printer installed the list holds the PDF entry alone, chosen from the start; each job
// is a new file under print/, named to the installed notice; forms and raw bytes are refused.
TEST(PrinterHelpers, WithoutPrintersTheQtBackendPrintsToPdf)
{
    TTempProgramFolder folder;
    QtPrinterDevice printer;
    // The PDF entry is both the only printer and the selected one from the start, so index 0 is
    // current without any SetPrinterIndex call.
    EXPECT_EQ(printer.PrinterIndex(), 0);
    EXPECT_TRUE(printer.HasDevice());
    EXPECT_TRUE(printer.PrintsToFile());
    // Forms and raw pass-through are both refused on the PDF entry.
    EXPECT_FALSE(EnsurePrinterForm(QStringLiteral("F"), QSize(1000, 1000), TRect{0, 0, 1000, 1000}, &printer));
    EXPECT_FALSE(WritePrinterPassThrough(&printer, PaperForwardCommand, QString()));
    ASSERT_TRUE(SetUserPaperSize(&printer, 2310, 1270));
    // A new paper size does not move the selection.
    EXPECT_EQ(printer.PrinterIndex(), 0);
    QStringList told;
    // The notice is told the path of each finished file, and the lambda collects those paths.
    SetPdfJobNotice([&told](const QString &file) { told << file; });
    for (int job = 0; job < 2; ++job) {
        ASSERT_NE(printer.BeginDoc(), nullptr);
        ASSERT_TRUE(printer.EndDoc());
    }
    // The notice is cleared so later tests run without it.
    SetPdfJobNotice(nullptr);
    ASSERT_EQ(told.size(), 2);
    // Two jobs must give two separate files, not one file written twice.
    EXPECT_NE(told[0], told[1]);
    for (const QString &file : told) {
        // Files go under the program folder's print/ directory, and each must have content.
        EXPECT_TRUE(file.startsWith(folder.Path() + QStringLiteral("print/"))) << file.toStdString();
        EXPECT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();
    }

    // A landscape job keeps landscape through a new user paper size.
    printer.SetOrientation(TPrinterOrientation::poLandscape);
    ASSERT_TRUE(SetUserPaperSize(&printer, 2100, 2970));
    EXPECT_EQ(printer.Orientation(), TPrinterOrientation::poLandscape);
    EXPECT_EQ(printer.PaperSizeMm(), QSizeF(210, 297));
}

// With printer queues the list is the scheduler's, without the PDF entry. Raw bytes reach the queue
// without a driver exactly as sent; a drawn job reaches the PDF queue on the user paper set (a
// waybill's 231 x 127 mm).
TEST(PrinterHelpers, TheQtBackendPrintsToPrinterQueues)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TTempProgramFolder folder;
    QtPrinterDevice printer;
    // The list is the PDF queue and then the raw queue, with no PDF file entry added, so
    // PrintsToFile is false.
    ASSERT_EQ(printer.Printers(), (QStringList{TPrivateCups::PdfQueue, TPrivateCups::RawQueue}));
    EXPECT_FALSE(printer.PrintsToFile());

    printer.SetPrinterIndex(1);
    // The length 4 is given because the literal holds a NUL, where a plain const char *
    // constructor would stop. The CR LF and 0xff show whether any byte is translated on the way.
    const QByteArray bytes = PaperForwardCommand + QByteArray("\0\r\n\xff", 4) + PaperBackCommand;
    ASSERT_TRUE(WritePrinterPassThrough(&printer, bytes, QStringLiteral("撕纸")));
    // The bytes are read only after the queue reports the job completed.
    ASSERT_TRUE(cups.WaitForCompletedJobs(TPrivateCups::RawQueue, 1));
    EXPECT_EQ(cups.DeviceBytes(TPrivateCups::RawQueue), bytes);

    // Another printer brings its own paper, the driver's Letter.
    printer.SetPrinterIndex(0);
    // Switching printers replaces the paper with that queue's own, 215.9 x 279.4 mm.
    EXPECT_NEAR(printer.PaperSizeMm().width(), 215.9, 0.1);
    EXPECT_NEAR(printer.PaperSizeMm().height(), 279.4, 0.1);
    // 2310 x 1270 tenths give the 231 x 127 mm page that is checked in the delivered PDF.
    ASSERT_TRUE(SetUserPaperSize(&printer, 2310, 1270));
    QPainter *painter = printer.BeginDoc();
    ASSERT_NE(painter, nullptr);
    painter->drawText(QPointF(200, 400), QStringLiteral("Queue"));
    ASSERT_TRUE(printer.EndDoc());
    ASSERT_TRUE(cups.WaitForCompletedJobs(TPrivateCups::PdfQueue, 1));
    const QString job = cups.DevicePdf();
    ASSERT_FALSE(job.isEmpty());
    // The drawn word must appear in the PDF the queue received.
    EXPECT_TRUE(PdfText(job).contains(QStringLiteral("Queue"))) << PdfText(job).toStdString();
    const QSizeF page = PdfPageSizeMm(job);
    EXPECT_NEAR(page.width(), 231, 0.5);
    EXPECT_NEAR(page.height(), 127, 0.5);
}

// A printer's form list that could not be read is never written back: a form added while the
// reads of the registry stand-in fail is refused, and the list keeps the forms it held.
TEST(PrinterHelpers, AFormListThatCouldNotBeReadIsNotWrittenBack)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    QtPrinterDevice printer;
    // Forms need a queue, so the test requires the scheduler's list to be non-empty.
    ASSERT_FALSE(printer.Printers().isEmpty());
    printer.SetPrinterIndex(0);
    const TRect area{0, 0, 100000, 50000};
    // One form, Waybill, is stored before the hook is installed, and every row must leave it as
    // the only entry.
    ASSERT_TRUE(EnsurePrinterForm(QStringLiteral("Waybill"), QSize(100000, 50000), area, &printer));
    static const struct {
        int FailingReads;
        const char *Rule;
    } rows[] = {
        {2, "the look-ups of the new form failed, then the store reads again"},
        {3, "the read of the list failed too, then the store reads again"},
        {1000, "every read fails"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        int reads = 0;
        // The hook fails only reads of the Registry file, with EIO, and only for the first
        // FailingReads of them. Reads of other files succeed and are not counted, because the &&
        // stops before ++reads.
        SetFileReadFault([&](const QString &fileName) { return fileName == Registry::FileName() && ++reads <= row.FailingReads ? EIO : 0; });
        EXPECT_FALSE(EnsurePrinterForm(QStringLiteral("Cheque"), QSize(90000, 40000), area, &printer));
        SetFileReadFault(nullptr);
        // Read again with the hook removed, the list still holds only Waybill.
        ASSERT_EQ(printer.Forms().size(), 1);
        EXPECT_EQ(printer.Forms()[0].Name, QStringLiteral("Waybill"));
    }
    // With reads working again the same form is added, making two.
    EXPECT_TRUE(EnsurePrinterForm(QStringLiteral("Cheque"), QSize(90000, 40000), area, &printer));
    EXPECT_EQ(printer.Forms().size(), 2);
}

// The printer object asks the spooler about a printer's papers once in its life: with the scheduler
// gone it still answers for the paper it asked about, and from the printer's limits it learnt then
// for another size, within them or not.
TEST(PrinterHelpers, ThePrinterObjectAsksAboutPapersOnce)
{
    auto cups = std::make_unique<TPrivateCups>();
    ASSERT_TRUE(cups->Running());
    QtPrinterDevice printer;
    // The first queue in the scheduler's list is selected by default.
    ASSERT_EQ(printer.PrinterName(), TPrivateCups::PdfQueue);
    ASSERT_TRUE(SetUserPaperSize(&printer, 2310, 1270));
    // The scheduler is destroyed here, so every later answer must come from what the object learnt
    // in the first call.
    cups.reset();
    EXPECT_TRUE(SetUserPaperSize(&printer, 2310, 1270));
    EXPECT_TRUE(SetUserPaperSize(&printer, 1800, 1200));
    EXPECT_EQ(printer.PaperSizeMm(), QSizeF(180, 120));
    // The queue takes at most 3600 points (1270 mm) either way.
    EXPECT_FALSE(SetUserPaperSize(&printer, 13000, 1200));
    EXPECT_EQ(printer.PaperSizeMm(), QSizeF(180, 120));
}

// A job is sent whole at its end, and only then: a discarded job reaches neither the queue nor a
// file (not even a temporary one); a job the queue refuses ends false with the scheduler's reason,
// and the next one it takes ends true with none.
TEST(PrinterHelpers, OnlyAJobTheSpoolerTookHasPrinted)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TTempProgramFolder folder;
    QtPrinterDevice printer;
    ASSERT_EQ(printer.PrinterName(), TPrivateCups::PdfQueue);
    // draw starts a job and writes one word, and returns false when BeginDoc gives no painter.
    const auto draw = [&printer] {
        QPainter *painter = printer.BeginDoc();
        if (painter)
            painter->drawText(QPointF(200, 400), QStringLiteral("Queue"));
        return painter != nullptr;
    };
    ASSERT_TRUE(draw());
    // Aborting ends the job without sending it.
    printer.AbortDoc();
    EXPECT_FALSE(printer.Printing());
    ASSERT_TRUE(cups.RejectJobs(TPrivateCups::PdfQueue));
    ASSERT_TRUE(draw());
    // The refused job ends false, and LastError names the queue.
    EXPECT_FALSE(printer.EndDoc());
    EXPECT_TRUE(printer.LastError().contains(TPrivateCups::PdfQueue)) << printer.LastError().toStdString();
    // The queue recorded neither the aborted job nor the refused one.
    EXPECT_TRUE(cups.AllJobs(TPrivateCups::PdfQueue).isEmpty());
    ASSERT_TRUE(cups.AcceptJobs(TPrivateCups::PdfQueue));
    ASSERT_TRUE(draw());
    EXPECT_TRUE(printer.EndDoc());
    // A successful end clears the error left by the refused job.
    EXPECT_TRUE(printer.LastError().isEmpty());
    // Exactly one job, the accepted one, reached the queue.
    EXPECT_EQ(cups.AllJobs(TPrivateCups::PdfQueue).size(), 1);

    QtPrinterDevice file;
    // The file device is pointed into print/, which does not exist yet.
    file.SetPdfOutput(folder.File(QStringLiteral("print/job.pdf")));
    ASSERT_NE(file.BeginDoc(), nullptr);
    file.AbortDoc();
    // The check passes if print/ was never made or holds no files. Hidden files are listed too, so
    // a leftover temporary file would show.
    EXPECT_FALSE(QDir(folder.File(QStringLiteral("print"))).exists()
                 && !QDir(folder.File(QStringLiteral("print"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(PrinterHelpers, TheProcessWidePrinterObject)
{
    ImagePrinterDevice image;
    // SetPrinter replaces the object that Printer() returns.
    SetPrinter(&image);
    EXPECT_EQ(Printer(), &image);
    SetPrinter(nullptr);
    // Clearing it gives back a QtPrinterDevice rather than null.
    EXPECT_NE(dynamic_cast<QtPrinterDevice *>(Printer()), nullptr);
}
