#pragma once
#include "BatchSteps.h"
#include "MainPrint.h"
#include "PrivateCups.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <functional>

// The roads of prints whose jobs the tests' scheduler refuses, holds or never gets: the program
// started on a copy of build/bin with the bound, numbered batch template (BatchSteps) over `rows`
// workbook rows and its first waybill number typed, printing on the scheduler's PDF queue (the
// scheduler's default printer, which runs take). The road makes the queue refuse jobs
// (Cups.RejectJobs) or hold them (Cups.Pause) when it wants.
// Answers a box of a print road: the question between pages is handed to `atQuestion` (given how
// many came before) and answered "是"; any other box's text goes to `keep` and it is answered "确定".
// A window that is no box fails the test, named, and is closed.
void AnswerPrintBox(QWidget *window, const std::function<void(int question)> &atQuestion, int &questions,
                    const std::function<void(const QString &text)> &keep);

class TSpoolerRoad {
public:
    explicit TSpoolerRoad(int rows);

    // The program started as above; false, with a failure, when a step did not take.
    bool Start();

    // The boxes a print showed, in order, by their text: "打印失败!..." ones in Failures, the others
    // (the paused queue's notice, "打印数据未保存") in Notices. Each was answered "确定".
    QStringList Failures;
    QStringList Notices;

    // "快速连续打印" over the rows from the first (or from the selected one): before each page the
    // question between pages is answered "是", after `atPause` (given the number of the run's pause,
    // 0 first) ran; the boxes of the run are answered and kept.
    void PrintRun(const std::function<void(int pause)> &atPause = nullptr, TBatchStart start = TBatchStart::FirstRow);
    // The questions between pages the last run asked.
    int Pauses() const { return FPauses; }
    // "打印" on the page, the PDF queue chosen in the printer list; the boxes are answered and kept.
    void PrintOnce();
    // PrintOnce as a road's first waybill, which the roads go on from: true once it printed without a
    // box and the scheduler completed its job (a failure says what went wrong otherwise).
    bool PrintFirstWaybill();
    // Ends the program; the history as isql-fb reads it then.
    TBatchHistory CloseAndReadHistory();
    // The waybill numbers Config.ini keeps now ([LetterSN]: the next number each hands out).
    QStringList Numbers() const;
    // No number was handed out for good: the next one is still the first typed (or none is kept yet).
    bool NextNumberIsFirst() const;

    TPrivateCups Cups;
    TRoadProgram Program;
    const int Rows;

private:
    // Answers for the next `count` modal windows: boxes kept and answered, the question between
    // pages handed to `atPause` and answered "是".
    std::vector<std::unique_ptr<TModalAnswer>> AnswerBoxes(int count, const std::function<void(int pause)> &atPause);
    int FPauses = 0;
};

// A canvas that fails part-way: for the object's lifetime the print routine's `failing`-th page
// drawing (1 first) throws DrawingFailureText once drawn; the renderer it replaced is back
// afterwards, however the step ends.
inline const QString DrawingFailureText = QStringLiteral("画布失败");
class TFailingDrawing {
public:
    explicit TFailingDrawing(int failing);
    ~TFailingDrawing();
    TFailingDrawing(const TFailingDrawing &) = delete;
    TFailingDrawing &operator=(const TFailingDrawing &) = delete;

private:
    TPageRenderer FSaved;
};

// Whether the program showed that it waits for the print service while a step ran, and what it said
// (the "等待打印服务" window's text, empty when it never showed); and the longest time the window's
// thread ran none of its timers meanwhile (this watch's own ticks every 100 ms): a wait for the print
// service left on the window's thread shows there.
class TWaitWindowWatch {
public:
    TWaitWindowWatch();
    QString Text;
    qint64 LongestGapMs = 0;

private:
    QTimer FTimer;
    QElapsedTimer FSinceTick;
};

// The windows of a print road answered in whatever order they come, `count` of them at most: the
// printer list (Printer chosen, its entries kept in Listed; a list without it is closed, its error
// line, when it shows one, kept in Told), the range dialog of "快速连续打印" (from the first row), the
// count of "批量重复打印" (Passes passes IntervalSeconds apart), the question between pages ("是"
// once AtQuestion ran, given the question's number, 0 first), and every box: its text kept in Told
// with the milliseconds since Clock started (-1 while it has not) in ToldMs, then "确定".
class TPrintRoadAnswers {
public:
    explicit TPrintRoadAnswers(int count);
    TPrintRoadAnswers(const TPrintRoadAnswers &) = delete;
    TPrintRoadAnswers &operator=(const TPrintRoadAnswers &) = delete;

    QString Printer = TPrivateCups::PdfQueue;
    int Passes = 2;
    int IntervalSeconds = 1;
    std::function<void(int question)> AtQuestion;
    // Offered each window first: true when it answered it (a road's own windows).
    std::function<bool(QWidget *window)> TakeFirst;
    QElapsedTimer Clock;

    QStringList Listed;
    QStringList Told;
    QList<qint64> ToldMs;
    int Questions = 0;

private:
    void Answer(QWidget *window);
    std::vector<std::unique_ptr<TModalAnswer>> FAnswers;
};
