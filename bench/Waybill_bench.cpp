// 1,000 waybill pages (the page of WaybillPage.h: 30 texts, a photo, a QR code, a Code 128; 230 × 127
// mm) through the program's own path (values → print items → package → render onto the Qt printer
// writing one PDF at 600 dpi), beside plain_waybill, which draws the same page with Qt's QPainter
// alone; the two run alternating, in rounds, and their CPU times and PDF bytes are compared. Then one
// page onto a 600-dpi raster sheet beside the time of just filling that sheet, once what the renderer
// keeps between pages is kept (the first pages and pages of changing data are shown beside it).
// Bars: CPU time ratio ≤ 2.0, PDF bytes ratio ≤ 1.2, raster ≤ 5×.
// Optional: a folder argument keeps both PDFs; QELV_BENCH_PAGES sets the page count, QELV_BENCH_ROUNDS
// the rounds, QELV_BENCH_RASTER_RUNS the raster repetitions, QELV_BENCH_LAYERS=1 times each render layer.
#include "AppFolder.h"
#include "EditPanels.h"
#include "PictureCache.h"
#include "PrintRender.h"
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

using namespace waybill;

namespace {
int PageCount = 1000;
constexpr double Scale = 600.0 / 96;
const QPageSize Paper(QSizeF(230, 127), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);

// The program's path: every page's items asked of the controls, packed, scaled and rendered.
int PrintPages(const TWaybillPage &bill, const QString &fileName)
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
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIntValue("QELV_BENCH_PAGES") > 0)
        PageCount = qEnvironmentVariableIntValue("QELV_BENCH_PAGES");
    const int Rounds = qMax(1, qEnvironmentVariableIsSet("QELV_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("QELV_BENCH_ROUNDS") : 3);
    QTemporaryDir home;
    SetProgramFolderForTest(home.path());
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/qelv.xml"), home.filePath("qelv.xml"));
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

    const QString projectPdf = home.filePath("project.pdf");
    const QString plainPdf = home.filePath("plain.pdf");
    const QByteArray startLoad = LoadAverage();
    TSideTime project, plain;
    int printedItems = 0;
    bool plainRan = true;
    for (int round = 0; round < Rounds; ++round) {
        // Alternating which side goes first, so neither always meets the machine in the same state.
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                plainRan = RunPlainWaybill({QString::number(PageCount), plainPdf}, plain) && plainRan;
                continue;
            }
            const double cpu = ProcessCpuMs();
            QElapsedTimer wall;
            wall.start();
            printedItems = PrintPages(bill, projectPdf);
            project.WallMs += double(wall.nsecsElapsed()) / 1e6;
            project.CpuMs += ProcessCpuMs() - cpu;
        }
    }
    const double pages = double(PageCount) * Rounds;
    const double projectBytes = double(QFileInfo(projectPdf).size()) / PageCount;
    const double plainBytes = double(QFileInfo(plainPdf).size()) / PageCount;
    const bool paged = plainRan && PdfPageCount(projectPdf) == PageCount && PdfPageCount(plainPdf) == PageCount;

    // One page onto a 600-dpi raster sheet against just filling the sheet's memory.
    QImage sheet(int(869 * Scale), int(480 * Scale), QImage::Format_RGB32);
    sheet.setDotsPerMeterX(23622);
    sheet.setDotsPerMeterY(23622);
    const int RasterRuns = qMax(20, qEnvironmentVariableIntValue("QELV_BENCH_RASTER_RUNS"));
    PrintPackage package = BuildPrintPackage(bill.Items(7));
    ScalePrintPackage(package, Scale, Scale);
    sheet.fill(Qt::white); // the memory is touched once before either is timed
    QElapsedTimer timer;
    // The first two pages keep what later pages reuse (characters at their places, the photo's
    // stretch); they are timed apart, as a job's first page.
    timer.start();
    for (int run = 0; run < 2; ++run) {
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        RenderPrintPackage(package, &painter, 0, 0, rlAll);
    }
    const double firstMs = double(timer.nsecsElapsed()) / 1e6 / 2;
    timer.start();
    for (int run = 0; run < RasterRuns; ++run)
        sheet.fill(Qt::white);
    const double fillMs = double(timer.nsecsElapsed()) / 1e6 / RasterRuns;
    timer.start();
    for (int run = 0; run < RasterRuns; ++run) {
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        RenderPrintPackage(package, &painter, 0, 0, rlAll);
    }
    const double rasterMs = double(timer.nsecsElapsed()) / 1e6 / RasterRuns;
    // Beside the bar: every run another waybill, so only the characters that stay in place (labels,
    // fixed parts of the texts) come from the kept pixels.
    QList<PrintPackage> others;
    for (int run = 0; run < RasterRuns; ++run) {
        others << BuildPrintPackage(bill.Items(1000 + run * 37));
        ScalePrintPackage(others.last(), Scale, Scale);
    }
    timer.start();
    for (const PrintPackage &other : std::as_const(others)) {
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        RenderPrintPackage(other, &painter, 0, 0, rlAll);
    }
    const double otherMs = double(timer.nsecsElapsed()) / 1e6 / RasterRuns;
    if (qEnvironmentVariableIsSet("QELV_BENCH_LAYERS")) {
        for (int layer = 1; layer <= 6; ++layer) {
            timer.start();
            for (int run = 0; run < RasterRuns; ++run) {
                QPainter painter(&sheet);
                RenderPrintPackage(package, &painter, 0, 0, layer);
            }
            std::printf("layer %d: %.2f ms\n", layer, double(timer.nsecsElapsed()) / 1e6 / RasterRuns);
        }
    }
    const QRect photoRect = bill.Photo->geometry();
    const bool inked = sheet.pixel(int((photoRect.left() + 60) * Scale), int((photoRect.top() + 45) * Scale)) != qRgb(255, 255, 255)
                       && printedItems >= 33 * PageCount && paged;

    const double timeRatio = project.CpuMs / plain.CpuMs;
    const double bytesRatio = projectBytes / plainBytes;
    const double rasterRatio = rasterMs / fillMs;
    std::printf("waybill to PDF, %d pages x %d rounds, alternating\n", PageCount, Rounds);
    std::printf("  program's path    %8.2f ms CPU/page  %8.2f ms wall/page  %9.0f bytes/page  (%d items/page)\n",
                project.CpuMs / pages, project.WallMs / pages, projectBytes, printedItems / PageCount);
    std::printf("  plain_waybill     %8.2f ms CPU/page  %8.2f ms wall/page  %9.0f bytes/page\n", plain.CpuMs / pages,
                plain.WallMs / pages, plainBytes);
    ReportRatio("waybill pages to one PDF, CPU", project.CpuMs / pages, plain.CpuMs / pages, "ms/page", 2.0);
    ReportRatio("PDF bytes, same pages", projectBytes, plainBytes, "bytes/page", 1.2);
    std::printf("  (wall time ratio %.2f; load average %s before, %s after)\n", project.WallMs / plain.WallMs,
                startLoad.constData(), LoadAverage().constData());
    std::printf("raster 600 dpi page %.2f ms, filling its memory %.2f ms: %.2f x (bar 5)  %s\n", rasterMs, fillMs,
                rasterRatio, rasterRatio <= 5.0 ? "ok" : "OVER");
    std::printf("  (the first two pages: %.2f ms each; a different waybill each run: %.2f ms, %.2f x)\n", firstMs,
                otherMs, otherMs / fillMs);
    std::printf("decoded pictures cached: %d (%lld bytes)%s\n", PrintPictureCache().Count(),
                static_cast<long long>(PrintPictureCache().ByteCount()), inked ? "" : "  WRONG RESULT");
    if (argc > 1) { // a folder to keep both PDFs in, for a look with poppler's tools
        QFile::copy(projectPdf, QString::fromLocal8Bit(argv[1]) + QStringLiteral("/project.pdf"));
        QFile::copy(plainPdf, QString::fromLocal8Bit(argv[1]) + QStringLiteral("/plain.pdf"));
    }
    SetProgramFolderForTest(QString());
    return timeRatio <= 2.0 && bytesRatio <= 1.2 && rasterRatio <= 5.0 && inked ? 0 : 1;
}
