#pragma once
// The print routine's records and seams: what a caller asks of one print, the texts of the stored
// values of one print, where the routine takes its own printer from and how it waits.
#include "PrintPackage.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class IQelvAutoValue;
class PrinterDevice;
class QPainter;
struct TPrintRecordRows;

// A page as the printer's canvas gets it: the package in the printer's pixels and where it goes.
struct TPrinterPage {
    PrintPackage Package;
    int Left = 0;
    int Top = 0;
};

// A page numbered but not printed yet: its drawing for the printer, the numbers moved on (and
// stored) for it, and what is kept of it once it printed.
struct TPageInFlight {
    TPrinterPage Drawing;
    QList<IQelvAutoValue *> Advanced;
    QStringList Numbers;          // what the numbering controls print on the page
    std::unique_ptr<TPrintRecordRows> Rows;
    PrintPackage LastJob;         // the page as the last job keeps it, with its offsets and paper
    int Left = 0;
    int Top = 0;
    QSizeF Paper;
    QString PictureText;          // the page picture, cached once the page printed
    TPageInFlight();
    TPageInFlight(TPageInFlight &&) noexcept;
    TPageInFlight &operator=(TPageInFlight &&) noexcept;
    ~TPageInFlight();
};

// One sheet of paper in flight: its pages (the tiles of tiled printing, else one page) go to the
// printer as one document, sent only once it was drawn whole. Their numbers were stored before;
// their rows are committed once the printer's spooler took the document.
struct TSheetInFlight {
    std::vector<TPageInFlight> Pages;
};

// What came of a print or a sheet: printed; not printed (refused or failed, its numbers given
// back and no row kept); or its whole document reached the spooler and no answer came (its rows and
// numbers kept, as it may be on paper). As a bool it is true only for printed.
class TPrintOutcome {
public:
    enum class TKind { NotPrinted, Printed, AnswerLost };
    constexpr TPrintOutcome(bool printed = false) : FKind(printed ? TKind::Printed : TKind::NotPrinted) {}
    constexpr TPrintOutcome(TKind kind) : FKind(kind) {}
    constexpr operator bool() const { return FKind == TKind::Printed; }
    constexpr bool AnswerLost() const { return FKind == TKind::AnswerLost; }
    constexpr TKind Kind() const { return FKind; }

private:
    TKind FKind;
};

// The box of a print whose outcome is unknown (the answer never came): its title and first line.
inline const QString AnswerLostCaption = QStringLiteral("打印结果不明");
inline const QString AnswerLostFirstLine = QStringLiteral("无法确认是否已经打印!");

// What the user is told before the file of a print that became a PDF.
inline const QString PdfJobNoticePrefix = QStringLiteral("已打印到文件: ");

// The document title of every print job.
inline const QString ProductBanner = QStringLiteral("QelvLetter 5.03");

// What the status bar says when the printer has no paper of a job's size: the printer, the width
// and the height in millimetres.
inline const QString PaperNotTakenNotice = QStringLiteral("打印机[%1]不支持纸张 宽:[%2] 高:[%3]毫米，已按打印机当前的纸张打印");

// What a caller wants of one PrintTemplate call, and the preview pages it gets back. Callers start
// from a default-constructed record (all zero).
struct TPrintControlDef {
    // True: the routine takes its own printer object (the run's one inside a print run), begins
    // and ends the document itself.
    // False: the page is drawn for the caller's Printer and added to the caller's Sheet with its
    // numbers stored; the caller prints the sheet (TFrmMain::PrintSheet), which keeps its pages or
    // gives them back.
    bool BoOwnPrinter = false;
    PrinterDevice *Printer = nullptr;
    TSheetInFlight *Sheet = nullptr;
    bool BoPreview = false;
    // With BoPreview: still store the history and advance the serial numbers.
    bool BoRecordInPreview = false;
    // Preview page records (header and package); the caller keeps them.
    QList<QByteArray> PreviewPages;
    qint32 TileStepX = 0;     // printer pixels between two tiles (tiled printing)
    qint32 TileStepY = 0;
    qint32 OffsetX = 0;       // printer pixels added to the drawing when the printer is the caller's
    qint32 OffsetY = 0;
    qint32 OffsetXmm = 0;     // millimetres added to the offsets kept in the page record
    qint32 OffsetYmm = 0;
    // Loops that move the bound sheet themselves set this, so a print does not move it as well.
    bool BoNoNextRecord = false;
};

// The stored values of one print, as CollectStoredValues gathers them from the page's controls:
// column names ("Value_n") and their values, bound as parameters when the rows are written.
struct TDataStoreValue;

// A stored value's text for the non-text types, as the history keeps it; empty for a type that is
// not stored.
QString StoredNumberText(const TDataStoreValue &value);

struct TStoredValueTexts {
    QStringList ColumnsA;         // columns below 36, then Value_30 and Value_29
    QVariantList ValuesA;
    QStringList ColumnsB;         // columns 36 and above
    QVariantList ValuesB;
    QStringList SenderColumns;    // sender values, then Value_30 and Value_29
    QVariantList SenderValues;
    QString RecipientKey;         // the recipient's key texts joined
    QString SenderKey;
};

// One recorded print's rows as the print routine hands them to the history writers: the waybill
// row's values and, made ready beside the print, its history text (the page record compressed at
// level 9, base64 "_").
struct TPrintRecordRows {
    QString Title;
    int LinkId = 0;
    bool Preview = false;
    TStoredValueTexts Stored;
    // Gives the history text: made at the call, or waited for when it is being made beside the print.
    std::function<QString()> PrintData;
};

// Where runs that need a printer object of their own take it from: a new QtPrinterDevice
// unless a test installed another source (nullptr restores it).
using TPrinterFactory = std::function<std::shared_ptr<PrinterDevice>()>;
std::shared_ptr<PrinterDevice> NewOwnPrinter();
void SetOwnPrinterFactory(TPrinterFactory factory);

// The wait between two reprints of the last job (WaitWithMessages unless a test installed another).
using TPrintWait = std::function<void(quint32 milliseconds)>;
void PrintWait(quint32 milliseconds);
void SetPrintWait(TPrintWait wait);

// Sets the orientation that the landscape option selects. Forms are laid out on their own paper
// size, which already carries their shape, so the option keeps the sheet upright.
void ApplyPrintOrientation(PrinterDevice *printer);
// Why a print meant for the default printer cannot start: the printer object's own words, or why
// its list did not come.
QString DefaultPrinterRefusal(const PrinterDevice *printer);
// Why "预览" shows nothing: the reason, then that no preview was made.
QString NoPreviewText(const QString &reason);

// Stores a template's settings text (base64 "_") under its InnerID for the offset and layout
// commands, through the installed writer: the main window installs its SaveCustomData; without a
// writer the text is not stored and the log says so.
using TTemplateSettingsWriter = std::function<void(const QString &encoded, const QString &innerId)>;
void SaveTemplateSettings(const QString &encoded, const QString &innerId);
void SetTemplateSettingsWriter(TTemplateSettingsWriter writer);

class QTreeWidgetItem;
struct TRPItem;
// The record of a library node, copied; false for a node without one.
bool NodeRecord(QTreeWidgetItem *node, TRPItem &record);

// Called inside a print's row write, its waybill and history rows in the transaction, just before
// their commit; tests arm it to end the process there. Null calls nothing.
extern std::function<void()> BeforeRecordRowsCommit;

// The last job as the print routine left it: the package file and its Config.ini values.
// Where the history writer takes a row's id and how it encodes the page record; tests replace them
// to make one row of a print fail.
extern std::function<qint64(const QString &generatorName)> ExtLetterIdSource;
extern std::function<QString(const QByteArray &record, bool isGZip)> HistoryRecordEncoder;
// How the print routine draws a page on the printer's canvas: RenderPrintPackage, unless a test
// installed one that fails part-way.
using TPageRenderer = std::function<void(const PrintPackage &package, QPainter *canvas, int xOffset, int yOffset)>;
extern TPageRenderer PrintPageRenderer;
// Draws a page on the printer's canvas through PrintPageRenderer; raises when the drawing failed
// (the caller then discards the job).
void DrawPrinterPage(QPainter *canvas, const TPrinterPage &page);

struct TLastJob {
    PrintPackage Package;
    int Left = 0;
    int Top = 0;
    // The paper the print asked for in millimetres; 0 when it printed on the printer's own.
    double PaperWidth = 0;
    double PaperHeight = 0;
    bool AutoSpaceLine = false;
};
// False when there is no usable last job: no file, fewer than 36 bytes, or a package whose sizes
// do not hold within the file (logged).
bool ReadLastJob(TLastJob &job);
// One pass on the default printer; raises when the document cannot be printed (the printer's
// reason in the message). False when the printer had no paper of the job's size and printed on its own.
bool PrintLastJobOnce(PrinterDevice *printer, const TLastJob &job);
