#include "BatchSteps.h"
#include "KilledChild.h"
#include "Main.h"
#include "MainPrint.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "RoadSteps.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cups/cups.h>
#include <gtest/gtest.h>

// Roads that kill: "快速连续打印" over 20 rows of the numbered batch template ends by SIGKILL, with
// the question between pages or the count-down, to the PDF stand-in or to a queue of the tests' own
// scheduler, a page a sheet or two tiles across one. The kill comes at a pause between pages, when
// every page so far was told done; right after a page's document began; while a page is being drawn
// on the printer's canvas; as a sheet's document is about to end; the moment a page has gone to the
// printer; or inside a page's row write before its commit. The batch runs in a child process (this
// binary again, asked by QELV_KILL_CHILD to be the child), which leaves its program folder's path
// for the parent. Whatever the moment, once it is gone the history holds every page on paper but
// the one in flight (a sheet's tiles are one page in flight), no number twice, and Config.ini's
// waybill number is above every page's on paper. A waybill number is archived, not printed: a page's
// number is that of its row, as a run moves both on together.

namespace {

constexpr int Rows = 20;
constexpr int DrawsBeforeKill = 2;   // draw calls on the printer's canvas before a kill mid-draw
constexpr int TileWidthMm = 115;     // two tiles across the 230 mm form

enum class TMoment {
    Pause,     // at the pause after Document pages: all of them told done
    Begun,     // right after the Document-th document began
    Drawing,   // while the Document-th document is drawn on the printer's canvas
    Ending,    // as the Document-th document is about to end, drawn whole
    Printed,   // the moment the Document-th document has gone to the printer
    Writing,   // inside the Document-th page's row write, its rows not committed
};

struct TKill {
    const char *Mode;        // "question" or "timed": how the run pauses between pages
    TMoment Moment;
    bool Queue;              // to the tests' scheduler's PDF queue, else the PDF stand-in
    int Across;              // tiles across a sheet; 1 prints a page a sheet
    int Document;            // the document (page or sheet) of the run the kill comes in or after
    int OnPaper;             // pages (tiles) on paper once the child is gone
    int HistoryPages;        // pages the history must hold: all on paper, or all but the one in flight
    int InFlight;            // numbers that may have gone with the page or sheet in flight
};

// A kill with a page in flight prints to a queue: the killed job never reaches the scheduler. (The
// PDF stand-in's page in flight leaves no file; its own road shows that.)
const TKill Kills[] = {
    {"question", TMoment::Pause, false, 1, 5, 5, 5, 0},
    {"question", TMoment::Printed, false, 1, 5, 5, 4, 0},
    {"timed", TMoment::Pause, false, 1, 5, 5, 5, 0},
    {"timed", TMoment::Printed, false, 1, 5, 5, 4, 0},
    {"question", TMoment::Pause, true, 1, 5, 5, 5, 0},
    {"question", TMoment::Printed, true, 1, 5, 5, 4, 0},
    {"timed", TMoment::Printed, true, 1, 5, 5, 4, 0},
    {"question", TMoment::Begun, true, 1, 5, 4, 4, 1},
    {"timed", TMoment::Drawing, true, 1, 5, 4, 4, 1},
    {"question", TMoment::Writing, false, 1, 5, 5, 4, 0},
    {"question", TMoment::Ending, true, 2, 3, 4, 4, 2},
};

const TKill &ChildKill()
{
    return Kills[qBound(0, qEnvironmentVariableIntValue("QELV_KILL_CASE"), int(std::size(Kills)) - 1)];
}

// A paint engine that draws nothing and ends the process by SIGKILL at its DrawsBeforeKill-th draw
// call: the page in flight is then being drawn on the printer.
class TKillingEngine : public QPaintEngine {
public:
    TKillingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawRects(const QRectF *, int) override { Drawn(); }
    void drawLines(const QLineF *, int) override { Drawn(); }
    void drawEllipse(const QRectF &) override { Drawn(); }
    void drawPath(const QPainterPath &) override { Drawn(); }
    void drawPoints(const QPointF *, int) override { Drawn(); }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { Drawn(); }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { Drawn(); }
    void drawTextItem(const QPointF &, const QTextItem &) override { Drawn(); }
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { Drawn(); }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { Drawn(); }
    Type type() const override { return QPaintEngine::User; }

private:
    void Drawn()
    {
        if (++FDraws == DrawsBeforeKill)
            std::raise(SIGKILL);
    }
    int FDraws = 0;
};

// The printer's canvas for the page the kill comes in: it measures as the printer does, so the page
// is laid out as on paper, and its engine ends the process part-way through the drawing.
class TKillingCanvas : public QPaintDevice {
public:
    explicit TKillingCanvas(const QPaintDevice *printer) : FPrinter(printer) {}
    QPaintEngine *paintEngine() const override { return &FEngine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return FPrinter->width();
        case PdmHeight: return FPrinter->height();
        case PdmWidthMM: return FPrinter->widthMM();
        case PdmHeightMM: return FPrinter->heightMM();
        case PdmNumColors: return FPrinter->colorCount();
        case PdmDepth: return FPrinter->depth();
        case PdmDpiX: return FPrinter->logicalDpiX();
        case PdmDpiY: return FPrinter->logicalDpiY();
        case PdmPhysicalDpiX: return FPrinter->physicalDpiX();
        case PdmPhysicalDpiY: return FPrinter->physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    const QPaintDevice *FPrinter;
    mutable TKillingEngine FEngine;
};

// The program's printer objects: each ends the process by SIGKILL at the kill's moment of its
// document. Counted over the run, whether the program takes a printer object per page or one for all.
class TKillingPrinter : public QtPrinterDevice {
public:
    QPainter *BeginDoc() override
    {
        QPainter *canvas = QtPrinterDevice::BeginDoc();
        if (++Begun != ChildKill().Document || !canvas)
            return canvas;
        if (ChildKill().Moment == TMoment::Begun)
            std::raise(SIGKILL);
        if (ChildKill().Moment == TMoment::Drawing) {
            // Leaked with the process it ends.
            auto *killing = new QPainter(new TKillingCanvas(canvas->device()));
            return killing;
        }
        return canvas;
    }
    bool EndDoc() override
    {
        if (++Ended == ChildKill().Document) {
            if (ChildKill().Moment == TMoment::Ending)
                std::raise(SIGKILL);
            if (ChildKill().Moment == TMoment::Drawing)
                ADD_FAILURE() << "the page was drawn in fewer than " << DrawsBeforeKill << " calls";
        }
        const bool ended = QtPrinterDevice::EndDoc();
        if (Ended == ChildKill().Document && ChildKill().Moment == TMoment::Printed)
            std::raise(SIGKILL);
        return ended;
    }

private:
    inline static int Begun = 0;
    inline static int Ended = 0;
};

// The child: the bound template, the first waybill number typed, then the batch until the kill.
void RunKilledBatch(const QString &out, const TKill &kill)
{
    // The test main points every test process at no scheduler; the child prints to the parent's.
    if (const QByteArray socket = qgetenv("QELV_KILL_CUPS"); !socket.isEmpty()) {
        qputenv("CUPS_SERVER", socket);
        cupsSetServer(nullptr);
    }
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    RoadBoundBatchTemplate(*program, WriteBatchRecipients(program->Folder(), QStringLiteral(".xlsx"), Rows), Rows);
    if (testing::Test::HasFatalFailure())
        return;
    if (QString::fromLatin1(kill.Mode) == QLatin1String("timed"))
        RoadBatchTimedPrinting(*program);
    if (kill.Across > 1)
        RoadBatchTiles(*program, kill.Across, TileWidthMm);
    if (testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(BatchWaybillNumber(), QString::number(BatchFirstNumber)));
    // The count-down between pages runs on the program's clock: 100 ms of it pass every 20 ms.
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [program] { program->Ticks += 100; });
    clock.start(20);
    QFile folder(out + QStringLiteral("/folder"));
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly) && folder.write(program->Folder().toUtf8()) > 0);
    folder.close();
    const bool atPause = kill.Moment == TMoment::Pause;
    if (!atPause)
        SetOwnPrinterFactory([] { return std::make_shared<TKillingPrinter>(); });
    if (kill.Moment == TMoment::Writing)
        BeforeRecordRowsCommit = [written = 0, document = kill.Document]() mutable {
            if (++written == document)
                std::raise(SIGKILL);
        };
    // The pause before each page, the first one too: the one after Document pages is the kill's.
    RoadBatchPrint(*program, TBatchStart::FirstRow, Rows, [atPause, &kill](int pause, QWidget *) {
        if (atPause && pause == kill.Document)
            std::raise(SIGKILL);
        return false;
    });
    ADD_FAILURE() << "the batch ended without the kill";
}

// A child run and its scheduler (for a queue).
struct TKillRun {
    std::unique_ptr<TPrivateCups> Cups;
    TKilledChild Child;
};

// The rows whose recipients are on the pages, 1 for the first.
QList<int> RowsOnPaper(const QStringList &texts)
{
    QList<int> rows;
    for (const QString &name : BatchNamesIn(texts))
        rows << name.right(3).toInt();
    return rows;
}

void CheckLeftBehind(const TKill &kill, const QString &folder, const QStringList &pages)
{
    const QList<int> onPaper = RowsOnPaper(BatchPageTexts(pages));
    QList<int> expected;
    for (int row = 1; row <= kill.OnPaper; ++row)
        expected << row;
    EXPECT_EQ(onPaper, expected);

    // Every page on paper but the one in flight is in the history, in order, with its row's number
    // and only once; no page that is not on paper is.
    const TBatchHistory history = ReadBatchHistory(folder + QStringLiteral("db/QELV_DATA3.FDB"));
    EXPECT_EQ(history.Pages, kill.HistoryPages);
    QStringList names, numbers;
    for (int row = 1; row <= kill.HistoryPages; ++row) {
        names << BatchRecipientName(row);
        numbers << QString::number(BatchFirstNumber + row - 1);
    }
    EXPECT_EQ(history.Names, names);
    EXPECT_EQ(history.Numbers, numbers);

    // The next number is above the number of every page on paper: none is handed out again. Only
    // the numbers of the page or sheet in flight may be skipped.
    const qint64 highestOnPaper = onPaper.isEmpty() ? BatchFirstNumber - 1 : BatchFirstNumber + onPaper.last() - 1;
    const QStringList stored = StoredWaybillNumbers(folder);
    ASSERT_EQ(stored.size(), 1) << stored.join(',').toStdString();
    EXPECT_GT(stored[0].toLongLong(), highestOnPaper);
    EXPECT_LE(stored[0].toLongLong(), highestOnPaper + 1 + kill.InFlight);
}

std::string Describe(const TKill &kill)
{
    static const char *const moments[] = {"pause", "begun", "drawing", "ending", "printed", "writing"};
    return std::string(kill.Mode) + " " + moments[int(kill.Moment)] + " of document " + std::to_string(kill.Document)
           + (kill.Across > 1 ? ", tiled " + std::to_string(kill.Across) + "x1" : std::string())
           + (kill.Queue ? " on the printer queue" : " to PDF files");
}

} // namespace

TEST(KillRoads, EveryPageOnPaperIsKeptAndNoNumberRepeats)
{
    if (const QString out = qEnvironmentVariable("QELV_KILL_CHILD"); !out.isEmpty()) {
        RunKilledBatch(out, ChildKill());
        return;
    }
    // A few children at once: each spends most of its time setting its program up.
    constexpr int AtOnce = 4;
    constexpr int Count = int(std::size(Kills));
    for (int first = 0; first < Count; first += AtOnce) {
        std::vector<std::unique_ptr<TKillRun>> children;
        for (int index = first; index < qMin(first + AtOnce, Count); ++index) {
            auto child = std::make_unique<TKillRun>();
            if (Kills[index].Queue) {
                child->Cups = std::make_unique<TPrivateCups>();
                ASSERT_TRUE(child->Cups->Running());
            }
            child->Child.Start(QStringLiteral("QELV_KILL"), QStringLiteral("KillRoads.*"), index,
                               child->Cups ? child->Cups->Socket() : QString());
            children.push_back(std::move(child));
        }
        for (const std::unique_ptr<TKillRun> &child : children) {
            const TKill &kill = Kills[child->Child.Index];
            SCOPED_TRACE(Describe(kill));
            const QString folder = child->Child.Finish();
            if (folder.isEmpty()) {
                ADD_FAILURE() << "the child named no program folder";
                continue;
            }
            QStringList pages;
            if (child->Cups) {
                EXPECT_TRUE(child->Cups->WaitForCompletedJobs(TPrivateCups::PdfQueue, kill.OnPaper / kill.Across));
                pages = child->Cups->SentDocuments(TPrivateCups::PdfQueue);
            } else {
                for (const QString &name :
                     QDir(folder + QStringLiteral("print")).entryList({QStringLiteral("*.pdf")}, QDir::Files))
                    pages << folder + QStringLiteral("print/") + name;
            }
            CheckLeftBehind(kill, folder, pages);
        }
    }
}
