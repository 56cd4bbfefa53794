// Runs of the print routine over many rows of the bound sheet, on a 230 × 127 mm waybill:
// - batch recording over 500 rows (records on, the 100 ms wait recorded, not slept);
// - tiled continuous printing (3 × 2 tiles) over 200 rows on a 600-dpi image printer;
// bars: the last 50 rows take at most 1.2× the time of the first 50, and resident memory after
// the run is within 50 MB of that after the first 50 rows;
// - continuous printing of 1,000 waybills to PDF files (untiled, pauses answered at once, records
//   on): at most 1.3× 1,000 times one print of the same page, and 1,000 pages written.
#include "BenchSupport.h"
#include "PrintRunSupport.h"
#include "AppFolder.h"
#include "Base64.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "Main.h"
#include "MessageSink.h"
#include "PrintControls.h"
#include "PrinterDevice.h"
#include "ProgramOptions.h"
#include "QELVInterface.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Times the form's print routine over bound rows of a memory data set on an offscreen 600-dpi
// image printer, then prints to PDF files against single prints of the same page. Each row's
// scroll reaches a TRowClock, which marks the time and resident memory after the first 50 rows and
// the time at which the last 50 begin. Check prints each measured ratio or growth beside its bar
// and counts failures, which become the exit code. Setup failures exit with 2 before anything is
// timed.
int failures = 0;

// Resident size in MiB: the second field of /proc/self/statm counts resident pages, so it is
// multiplied by the page size; 0 when the file cannot be read or has fewer than two fields.
double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Counts a failure when the value is over its bar or when the run's result was wrong, even if the
// timing passed.
void Check(const char *what, double value, double bar, const char *unit, bool correct)
{
    const bool ok = value <= bar;
    std::printf("%-62s %9.2f %s (bar %.2f)  %s%s\n", what, value, unit, bar, ok ? "ok" : "TOO SLOW",
                correct ? "" : "  WRONG RESULT");
    if (!ok || !correct)
        ++failures;
}

// Closes and reopens the buffer read-only so that EncodeStreamEx reads the JPEG from its start
// rather than from the end of what was written.
QString JpegText(int width, int height)
{
    QImage form(width, height, QImage::Format_RGB32);
    form.fill(QColor(240, 232, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    form.save(&buffer, "JPG", 85);
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&buffer);
}

// Does nothing when the control is not an IQELVElment or its design lacks IQELVDBStore; otherwise
// sets the store flag before storing the text value.
void SetText(QWidget *control, const QString &text, int flag)
{
    auto *element = dynamic_cast<IQELVElment *>(control);
    if (IQELVDBStore *store = element ? Supports<IQELVDBStore>(element->GetDesign()) : nullptr) {
        store->SetDbStoreFlag(flag);
        TDataStoreValue value;
        value.ValueType = svtText;
        value.TextValue = text;
        store->SetStoreValue(value);
    }
}

// Times the first and the last 50 rows of a run over the rows and notes the resident memory.
struct TRowClock {
    int Rows = 0;
    int Arrived = 0;
    QElapsedTimer Timer;
    double FirstMs = 0;
    double LastStartMs = 0;
    double MemoryAfterFirst = 0;
    // For Rows = 500, arrival 51 ends the first 50 rows and arrival 451 (500 − 49) starts the last
    // 50, rows 451 to 500. With fewer than 100 rows the two windows overlap.
    void Arrive()
    {
        ++Arrived;
        if (Arrived == 1)
            Timer.start();
        if (Arrived == 51) {
            FirstMs = Timer.nsecsElapsed() / 1e6;
            MemoryAfterFirst = ResidentMb();
        }
        if (Arrived == Rows - 49)
            LastStartMs = Timer.nsecsElapsed() / 1e6;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (!KeepFromMachinePrintService())
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Installed before any dialog can be raised, so the print routines never block waiting for an
    // answer.
    TRecordingMessageSink sink;   // every question answered Yes at once
    TMessageSinkGuard sinkGuard(&sink);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"db/QELV_DATA3.FDB", "qelv.xml"}))
        return 2;
    RegisterPrintControls();
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));

    {
        // Scoped so that the form is destroyed before the main database is closed.
        TFrmMain main;
        PrepareMainForPrints(main, true);

        ImagePrinterDevice device({QStringLiteral("Image Printer")}, 600, 600);
        // With the image printer at 600 dpi, 2300 × 1270 gives the 230 × 127 mm waybill.
        device.SetUserPaperSize(2300, 1270);
        SetPrinter(&device);
        // The empty deleter keeps the shared pointer from deleting the device, which lives on this
        // stack frame.
        SetOwnPrinterFactory([&device] { return std::shared_ptr<PrinterDevice>(&device, [](PrinterDevice *) {}); });
        int waits = 0;
        // The wait is counted instead of slept, so timings exclude it, and the batch check expects
        // one wait per row.
        SetPrintWait([&waits](quint32) { ++waits; });

        TEditPanels *page = AddWaybillPage(main);
        page->SetImageData(JpegText(869, 480));
        QList<QWidget *> fields;
        static const int flags[] = {2, 3, 4, 7, 101, 102, 103, 104};
        for (int i = 0; i < 8; ++i) {
            QWidget *edit = CreatePrintControl(QStringLiteral("TQELVEdit"), page->DesignPanel);
            edit->setGeometry(20 + (i % 2) * 420, 20 + (i / 2) * 38, 380, 26);
            SetText(edit, QStringLiteral("北京市海淀区中关村大街%1号").arg(i), flags[i]);
            fields << edit;
        }

        TRowClock clock;
        // Rows that are bound replace the previous run's rows; ExcelRowsOwner keeps them alive
        // while ExcelTabel2 is the form's raw view of them.
        const auto bindRows = [&](int count) {
            auto rows = std::make_shared<TWenkMemoryDataSet>();
            rows->FieldDefs().Add(QStringLiteral("BoPrint"), ftInteger, 0);
            rows->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
            rows->Open();
            for (int i = 0; i < count; ++i)
                rows->AppendRecord({1, QStringLiteral("收件人%1").arg(i)});
            // The scroll past the last row reaches Eof and is not timed; every other scroll counts
            // as a row and writes its name into the first field.
            rows->AfterScroll = [&](TDataSet *data) {
                if (data->Eof())
                    return;
                clock.Arrive();
                SetText(fields.first(), data->FieldByName(QStringLiteral("NAME"))->AsString(), 2);
            };
            main.ExcelRowsOwner = rows;
            main.ExcelTabel2 = rows.get();
            // Rows is set before First() so the arrival that First() fires sees the right count;
            // the clock is then reset so that arrival is not counted as the run's first row.
            clock = TRowClock();
            clock.Rows = count;
            rows->First();
            clock = TRowClock();
            clock.Rows = count;
        };
        const auto report = [&](const char *name, bool correct) {
            // The total is read at report time, so the last 50 rows include any work done after
            // the final scroll.
            const double totalMs = clock.Timer.nsecsElapsed() / 1e6;
            const double lastMs = totalMs - clock.LastStartMs;
            std::printf("%s: first 50 rows %.1f ms, last 50 rows %.1f ms\n", name, clock.FirstMs, lastMs);
            Check("  last 50 rows against the first 50", lastMs / clock.FirstMs, 1.2, "x", correct);
            Check("  resident memory growth after the first 50 rows", ResidentMb() - clock.MemoryAfterFirst, 50, "MB",
                  correct);
        };

        // Batch recording over 500 rows.
        bindRows(500);
        // Clears the questions recorded so far so that each run starts with none left from
        // earlier.
        sink.Requests.clear();
        main.PNGButton42Click();
        // Counts the stored records; -1 when the query cannot be opened, which fails the check.
        const qint64 recorded = [] {
            TFireBirdQuery *query = NewQuery();
            qint64 count = -1;
            if (OpenSql(query, QStringLiteral("select count(*) as C from PP_EXT_LETTER where ITYPE = 1"), false))
                count = query->FieldByName(QStringLiteral("C"))->AsLargeInt();
            FreeQuery(query);
            return count;
        }();
        report("batch recording, 500 rows", recorded == 500 && waits == 500);

        // Tiled continuous printing over 200 rows, 3 × 2 tiles.
        main.UserPrintSetting = true;
        main.PrintXCount = 3;
        main.PrintYCount = 2;
        main.PrintXWidth = 70;
        main.PrintYWidth = 60;
        bindRows(200);
        main.PNGButton2Click();
        // 34 matches 200 rows at 6 tiles a sheet, rounded up (33⅓ → 34).
        report("tiled continuous printing, 200 rows", device.Titles.size() == 34);

        // 1,000 waybills to PDF files against 1,000 single prints of the same page.
        main.UserPrintSetting = false;
        SetOwnPrinterFactory([] { return std::make_shared<QtPrinterDevice>(); });
        auto pdfPrinter = std::make_shared<QtPrinterDevice>();
        SetPrinter(pdfPrinter.get());
        // With a printer installed, the run would reach it instead of writing PDF files, so it is
        // skipped.
        if (!pdfPrinter->Printers().isEmpty()) {
            std::printf("a printer is installed: the PDF run is skipped\n");
        } else {
            QElapsedTimer single;
            single.start();
            TPrintControlDef control;
            control.BoOwnPrinter = true;
            bool printed = true;
            for (int i = 0; i < 20; ++i)
                printed = main.PrintTemplate(1, control) && printed;
            const double oneMs = single.nsecsElapsed() / 1e6 / 20;
            // Clears earlier output so that only this run's files are counted.
            QDir(folder.path() + "/print").removeRecursively();
            bindRows(1000);
            QElapsedTimer run;
            run.start();
            main.PNGButton2Click();
            const double runMs = run.nsecsElapsed() / 1e6;
            int pages = 0;
            // The negative lookahead leaves out the /Pages tree object, so each match is one page.
            static const QRegularExpression PageObject(QStringLiteral("/Type\\s*/Page(?!s)"));
            const QStringList files = QDir(folder.path() + "/print").entryList({QStringLiteral("*.pdf")}, QDir::Files);
            for (const QString &name : files) {
                QFile pdf(folder.path() + "/print/" + name);
                if (pdf.open(QIODevice::ReadOnly))
                    pages += int(QString::fromLatin1(pdf.readAll()).count(PageObject));
            }
            std::printf("1,000 waybills to PDF: %.0f ms, one print %.1f ms, %d pages in %lld files\n", runMs, oneMs,
                        pages, static_cast<long long>(files.size()));
            Check("  against 1,000 single prints", runMs / (1000 * oneMs), 1.3, "x",
                  printed && files.size() == 1000 && pages == 1000);
        }

        // Hooks and pointers are cleared while the form and device still exist; ExcelTabel2 is
        // cleared before its owner is released so it never points at freed rows.
        SetOwnPrinterFactory(nullptr);
        SetPrintWait(nullptr);
        SetPrinter(nullptr);
        main.ExcelTabel2 = nullptr;
        main.ExcelRowsOwner.reset();
        main.CurrentPage = nullptr;
    }
    CloseMainDatabase();
    // Resets the program folder before the temporary folder is removed when main returns.
    SetProgramFolderForTest(QString());
    return failures == 0 ? 0 : 1;
}
