// 1,000 waybill pages (the page of WaybillPage.h: 30 texts, a photo, a QR code, a Code 128; 230 × 127
// mm) through the program's own path (values → print items → package → render onto the Qt printer
// writing one PDF at 600 dpi), beside plain_waybill, which draws the same page with Qt's QPainter
// alone. The two run alternating, in rounds; each side's page loop is timed alone (ours in this
// process, the reference's as it reports it), so neither pays a process start the other does not.
// Both PDFs are read back: page counts with pdfinfo, texts with pdftotext, our symbols with zxing-cpp
// on pdftoppm's drawing. Then a page onto a 600-dpi raster sheet beside the time of just filling that
// sheet, a different waybill every run. Both sides run on the processor this program started on.
// Bars: CPU time ratio ≤ 1.3, PDF bytes ratio ≤ 1.1, raster ≤ 5×; the exit code is 0 only when every
// bar is met and every output is right.
// Optional: a folder argument keeps both PDFs; QELV_BENCH_PAGES sets the page count, QELV_BENCH_ROUNDS
// the rounds, QELV_BENCH_RASTER_RUNS the raster repetitions, QELV_BENCH_LAYERS=1 times each render layer.
#include "AppFolder.h"
#include "EditPanels.h"
#include "MachinePrintService.h"
#include "OutsideReaders.h"
#include "PictureCache.h"
#include "PrintRender.h"
#include "TestSupport.h"
#include "WaybillPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <set>
#include <vector>

using namespace waybill;

namespace {
int PageCount = 1000;
constexpr double Scale = 600.0 / 96;
const QPageSize Paper(QSizeF(230, 127), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);

// The program's path: every page's items asked of the controls, packed, scaled and rendered.
// Kept out of line, so a profiler can take this loop alone.
Q_NEVER_INLINE int PrintPages(const TWaybillPage &bill, const QString &fileName)
{
    int printedItems = 0;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setFullPage(true);
    printer.setResolution(600);
    printer.setPageSize(Paper);
    QPainter painter(&printer);
    // With QELV_BENCH_LAYERS, the CPU time of each step is shown.
    const bool steps = qEnvironmentVariableIsSet("QELV_BENCH_LAYERS");
    double stepMs[4] = {};
    double last = ProcessCpuMs();
    const auto step = [&](int index) {
        if (!steps)
            return;
        const double now = ProcessCpuMs();
        stepMs[index] += now - last;
        last = now;
    };
    for (int page = 0; page < PageCount; ++page) {
        if (page > 0)
            printer.newPage();
        step(0);
        const QList<PrintItem> items = bill.Items(page);
        printedItems += int(items.size());
        step(1);
        PrintPackage package = BuildPrintPackage(items);
        ScalePrintPackage(package, Scale, Scale);
        step(2);
        RenderPrintPackage(package, &painter, 0, 0, rlAll);
        step(3);
    }
    painter.end();
    step(0);
    if (steps)
        std::printf("per page: ending pages %.2f ms, items %.2f ms, package %.2f ms, drawing %.2f ms\n",
                    stepMs[0] / PageCount, stepMs[1] / PageCount, stepMs[2] / PageCount, stepMs[3] / PageCount);
    return printedItems;
}

// The reference's page loop: its own report of the loop's CPU time, in milliseconds (-1 when it failed).
double PlainPageLoopMs(const QStringList &arguments, TSideTime &time)
{
    static const QRegularExpression Reported(QStringLiteral("page loop cpu-s ([0-9.]+)"));
    QByteArray output;
    if (!RunTimed(QCoreApplication::applicationDirPath() + QStringLiteral("/plain_waybill"), arguments, time, &output))
        return -1;
    const QRegularExpressionMatch match = Reported.match(QString::fromLatin1(output));
    return match.hasMatch() ? match.captured(1).toDouble() * 1e3 : -1;
}

QString WithoutSpaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// The texts zxing-cpp reads on an image; a Chinese text's byte order mark is left off.
std::set<std::string> SymbolTexts(const QImage &image)
{
    std::set<std::string> texts;
    for (const TDecoded &symbol : ReadSymbols(image))
        texts.insert(symbol.Text.rfind("\xEF\xBB\xBF", 0) == 0 ? symbol.Text.substr(3) : symbol.Text);
    return texts;
}

// What is wrong with a page of a PDF of waybills (1-based page; empty when nothing): its 30 texts as
// pdftotext reads them and, with symbols, its Code 128 and QR code as zxing-cpp reads pdftoppm's drawing.
QStringList PageFaults(const QString &pdf, int page, bool symbols)
{
    QStringList faults;
    QByteArray out;
    const QString number = QString::number(page);
    RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf,
                                             QStringLiteral("-")}, QByteArray(), &out);
    const QString text = WithoutSpaces(QString::fromUtf8(out));
    for (int field = 0; field < Texts().size(); ++field)
        if (!text.contains(WithoutSpaces(FieldText(field, page - 1))))
            faults << QStringLiteral("page %1 lacks \"%2\"").arg(page).arg(FieldText(field, page - 1));
    if (!symbols)
        return faults;
    const std::set<std::string> read = SymbolTexts(PdfPage(pdf, page, 300));
    const QString code = WaybillNumber(page - 1);
    for (const QString &expected : {code, QStringLiteral("运单 ") + code})
        if (!read.count(expected.toStdString()))
            faults << QStringLiteral("page %1: no symbol reads \"%2\"").arg(page).arg(expected);
    return faults;
}

// What is wrong with a whole PDF of waybills: the page count, and the first, a middle and the last page.
QStringList PdfFaults(const char *side, const QString &pdf, bool symbols)
{
    QStringList faults;
    if (::PdfPageCount(pdf) != PageCount)
        faults << QStringLiteral("%1 pages instead of %2").arg(::PdfPageCount(pdf)).arg(PageCount);
    for (int page : std::set<int>{1, PageCount / 2 + 1, PageCount})
        faults << PageFaults(pdf, page, symbols);
    for (QString &fault : faults)
        fault.prepend(QString::fromLatin1(side) + QStringLiteral(": "));
    return faults;
}
} // namespace

int main(int argc, char **argv)
{
    if (!LeaveMachinePrintService()) {
        std::fprintf(stderr, "the benchmark cannot be kept from the machine's print service: %s\n",
                     MachinePrintServiceError().c_str());
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIntValue("QELV_BENCH_PAGES") > 0)
        PageCount = qEnvironmentVariableIntValue("QELV_BENCH_PAGES");
    const int Rounds = qMax(1, qEnvironmentVariableIsSet("QELV_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("QELV_BENCH_ROUNDS") : 3);
    QTemporaryDir home;
    SetProgramFolderForTest(home.path());
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../shipped/qelv.xml"), home.filePath("qelv.xml"));
    RegisterPrintControls();
    TJvDesignScrollBox host;
    TEditPanels panels(0, &host);
    QWidget *panel = panels.DesignPanel;
    panel->resize(869, 480);
    const TWaybillPage bill(panel);

    // Warm-up: fonts loaded, as long before a real print.
    {
        QImage small(200, 200, QImage::Format_RGB32);
        QPainter painter(&small);
        RenderPrintPackage(BuildPrintPackage(bill.Items(0)), &painter, 0, 0, rlAll);
    }

    // Both sides on one processor: the reference is started from here and keeps it.
    const int processor = KeepToThisProcessor();
    const QString projectPdf = home.filePath("project.pdf");
    const QString plainPdf = home.filePath("plain.pdf");
    const QByteArray startLoad = LoadAverage();
    TSideTime project, plain;
    double plainLoopMs = 0;
    int printedItems = 0;
    bool plainRan = true;
    std::vector<double> oursRoundMs, plainRoundMs;
    for (int round = 0; round < Rounds; ++round) {
        // Alternating which side goes first, so neither always meets the machine in the same state.
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                const double loopMs = PlainPageLoopMs({QString::number(PageCount), plainPdf}, plain);
                plainRan = plainRan && loopMs >= 0;
                plainLoopMs += loopMs;
                plainRoundMs.push_back(loopMs / PageCount);
                continue;
            }
            const double cpu = ProcessCpuMs();
            QElapsedTimer wall;
            wall.start();
            printedItems = PrintPages(bill, projectPdf);
            project.WallMs += double(wall.nsecsElapsed()) / 1e6;
            const double roundCpu = ProcessCpuMs() - cpu;
            project.CpuMs += roundCpu;
            oursRoundMs.push_back(roundCpu / PageCount);
        }
    }
    const double pages = double(PageCount) * Rounds;
    const double projectBytes = double(QFileInfo(projectPdf).size()) / PageCount;
    const double plainBytes = double(QFileInfo(plainPdf).size()) / PageCount;
    QStringList faults = PdfFaults("ours", projectPdf, true) + PdfFaults("plain_waybill", plainPdf, false);
    if (!plainRan)
        faults << QStringLiteral("plain_waybill failed or did not report its page loop");
    if (printedItems != 33 * PageCount)
        faults << QStringLiteral("%1 print items instead of %2").arg(printedItems).arg(33 * PageCount);
    // One page onto a 600-dpi raster sheet against just filling the sheet's memory; every run draws
    // another waybill, so only what truly stays from page to page (the fixed texts, the photo's
    // stretch) can come from what the renderer keeps.
    QImage sheet(int(869 * Scale), int(480 * Scale), QImage::Format_RGB32);
    sheet.setDotsPerMeterX(23622);
    sheet.setDotsPerMeterY(23622);
    const int RasterRuns = qMax(20, qEnvironmentVariableIntValue("QELV_BENCH_RASTER_RUNS"));
    const auto scaledPackage = [&](int page) {
        PrintPackage package = BuildPrintPackage(bill.Items(page));
        ScalePrintPackage(package, Scale, Scale);
        return package;
    };
    const auto drawOnSheet = [&](const PrintPackage &package, int layer = rlAll) {
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        RenderPrintPackage(package, &painter, 0, 0, layer);
    };
    sheet.fill(Qt::white); // the memory is touched once before either is timed
    QElapsedTimer timer;
    // A job's first two pages, timed apart: they fill what later pages reuse.
    timer.start();
    for (int run = 0; run < 2; ++run)
        drawOnSheet(scaledPackage(2000 + run));
    const double firstMs = double(timer.nsecsElapsed()) / 1e6 / 2;
    double fillMs = 0, rasterMs = 0, sameMs = 0;
    const PrintPackage same = scaledPackage(7);
    // The three alternate run by run, so the machine's load falls on each alike.
    for (int run = 0; run < RasterRuns; ++run) {
        const PrintPackage other = scaledPackage(1000 + run * 37);
        timer.start();
        sheet.fill(Qt::white);
        fillMs += double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        drawOnSheet(other);
        rasterMs += double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        drawOnSheet(same);
        sameMs += double(timer.nsecsElapsed()) / 1e6;
    }
    fillMs /= RasterRuns;
    rasterMs /= RasterRuns;
    sameMs /= RasterRuns;
    if (qEnvironmentVariableIsSet("QELV_BENCH_LAYERS")) {
        for (int layer = 1; layer <= 6; ++layer) {
            timer.start();
            for (int run = 0; run < RasterRuns; ++run)
                drawOnSheet(same, layer);
            std::printf("layer %d: %.2f ms\n", layer, double(timer.nsecsElapsed()) / 1e6 / RasterRuns);
        }
    }
    // The last waybill drawn on the sheet is the one of page 7: its photo and its symbols read back.
    drawOnSheet(same);
    const QRect photoRect = bill.Photo->geometry();
    if (sheet.pixel(int((photoRect.left() + 60) * Scale), int((photoRect.top() + 45) * Scale)) == qRgb(255, 255, 255))
        faults << QStringLiteral("raster: no photo");
    const std::set<std::string> read = SymbolTexts(sheet.scaled(sheet.size() / 2));
    if (!read.count(WaybillNumber(7).toStdString()) || !read.count((QStringLiteral("运单 ") + WaybillNumber(7)).toStdString()))
        faults << QStringLiteral("raster: the symbols of waybill 7 do not read back");

    std::printf("waybill to PDF, %d pages x %d rounds, alternating, both on processor %d\n", PageCount, Rounds,
                processor);
    std::printf("  program's path    %8.2f ms CPU/page  %8.2f ms wall/page  %9.0f bytes/page  (%d items/page)\n",
                project.CpuMs / pages, project.WallMs / pages, projectBytes, printedItems / PageCount);
    std::printf("  plain_waybill     %8.2f ms CPU/page in its page loop (%.2f ms CPU/page, %.2f ms wall/page with its "
                "start)  %9.0f bytes/page\n",
                plainLoopMs / pages, plain.CpuMs / pages, plain.WallMs / pages, plainBytes);
    // Each round's pair too: a spread shows a disturbed run, where the sums alone would not.
    for (int round = 0; round < Rounds; ++round)
        std::printf("  round %d: ours %.3f, plain_waybill %.3f ms CPU/page, %.2f\n", round + 1, oursRoundMs[round],
                    plainRoundMs[round], oursRoundMs[round] / std::max(plainRoundMs[round], 1e-9));
    bool met = ReportRatio("waybill pages to one PDF, CPU of the page loops", project.CpuMs / pages,
                           plainLoopMs / pages, "ms/page", 1.3);
    met = ReportRatio("PDF bytes, same pages", projectBytes, plainBytes, "bytes/page", 1.1) && met;
    met = ReportRatio("raster 600 dpi page, another waybill each run, against filling its memory", rasterMs, fillMs,
                      "ms", 5.0) && met;
    std::printf("  (load average %s before; the same waybill every run %.2f ms, %.2f x; the first two pages %.2f ms "
                "each)\n",
                startLoad.constData(), sameMs, sameMs / fillMs, firstMs);
    std::printf("decoded pictures cached: %d (%lld bytes)\n", PrintPictureCache().Count(),
                static_cast<long long>(PrintPictureCache().ByteCount()));
    for (const QString &fault : std::as_const(faults))
        std::printf("WRONG RESULT: %s\n", qPrintable(fault));
    if (argc > 1) { // a folder to keep both PDFs in, for a look with poppler's tools
        QFile::copy(projectPdf, QString::fromLocal8Bit(argv[1]) + QStringLiteral("/project.pdf"));
        QFile::copy(plainPdf, QString::fromLocal8Bit(argv[1]) + QStringLiteral("/plain.pdf"));
    }
    SetProgramFolderForTest(QString());
    return met && faults.isEmpty() ? 0 : 1;
}
