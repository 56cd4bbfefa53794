#pragma once
#include "RoadProgram.h"

#include <QString>
#include <QStringList>
#include <functional>

// The batch roads' steps: a bound, numbered template of an older installation, "快速连续打印" over
// its rows, and what the history and Config.ini hold afterwards.

// The bound template's title and the waybill number typed before a batch.
inline const QString BatchTemplateTitle = QStringLiteral("韵达批量");
inline constexpr qint64 BatchFirstNumber = 7700000001;

// The page's recipient on a row's page ("收件人007").
QString BatchRecipientName(int row);
// A workbook of `count` recipients (a name and an address under a caption row) in the folder; the file.
QString WriteBatchRecipients(const QString &folder, const QString &suffix, int count);
// The program started, the template file ("导入模板") brought into a new category, its two fields
// bound to the workbook's "姓名" and "地址" in the designer; the page shows the rows.
void RoadBoundBatchTemplate(TRoadProgram &program, const QString &workbook, int rows);
// The page's waybill number field (nullptr, with a failure when mustBe, when there is none).
QWidget *BatchWaybillNumber(bool mustBe = true);
// "设置中心": "(B).自动定时连续打印" ticked with a 200 ms interval, saved.
void RoadBatchTimedPrinting(TRoadProgram &program);
// "打印布局设置": "使用打印布局" ticked, `across` copies across of `widthMm` millimetres each and one
// down, saved with the template. The main window shows no command for it, so the road calls the
// window's handler and answers the dialog as a user does.
void RoadBatchTiles(TRoadProgram &program, int across, int widthMm);
// Where the range dialog of "快速连续打印" starts the batch: the first row, or the grid's selected one
// ("从选择的数据开始打印").
enum class TBatchStart { FirstRow, SelectedRow };
// "快速连续打印" over the rows with "自动连续快速打印" ticked, from the row `start` says: each pause
// between pages (before each page) answered "是", or its count-down left to run out; `interrupt`
// may act on a pause instead (true: it did). The number of pauses met.
int RoadBatchPrint(TRoadProgram &program, TBatchStart start, int pages,
                   const std::function<bool(int pause, QWidget *window)> &interrupt = nullptr);

// The texts of the PDF files, each checked to be one page.
QStringList BatchPageTexts(const QStringList &files);
// The recipients' names found in PDF texts, sorted.
QStringList BatchNamesIn(const QStringList &texts);
// The history as isql-fb reads it once the program is gone: the printed pages, and the waybill
// numbers and recipients of the waybill rows in the order they were written.
struct TBatchHistory {
    int Pages = -1;
    QStringList Numbers;
    QStringList Names;
};
TBatchHistory ReadBatchHistory(const QString &database);
// The values of Config.ini's section [LetterSN], as the file holds them.
QStringList StoredWaybillNumbers(const QString &folder);
