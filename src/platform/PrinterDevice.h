#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPainter;
class QPageSize;
class QPaintDevice;
class QPrinter;
class QWidget;

// Anything that reports its resolution in pixels per inch across and down (LOGPIXELSX/Y).
class TDpiDevice {
public:
    virtual ~TDpiDevice() = default;
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;
};

// The program's own resolution: its PDF documents', and that of a printer that names none.
constexpr int OwnPrintResolution = 600;

// A device of fixed resolution.
class TFixedDpiDevice : public TDpiDevice {
public:
    TFixedDpiDevice(int dpiX, int dpiY) : FDpiX(dpiX), FDpiY(dpiY) {}
    int dpiX() const override { return FDpiX; }
    int dpiY() const override { return FDpiY; }
private:
    int FDpiX;
    int FDpiY;
};

// The resolution of a Qt paint device (its logical dpi).
class TPaintDeviceDpi : public TDpiDevice {
public:
    explicit TPaintDeviceDpi(const QPaintDevice *device) : FDevice(device) {}
    int dpiX() const override;
    int dpiY() const override;
private:
    const QPaintDevice *FDevice;
};

// The design page: 96 pixels per inch whatever the display says, as stored templates expect.
const TDpiDevice &ScreenCanvas();
inline constexpr int ScreenCanvasDpi = 96;

enum class TPrinterOrientation { poPortrait, poLandscape };

// A named printer form; sizes in thousandths of a millimetre.
struct TPrinterForm {
    QString Name;
    int Width = 0;
    int Height = 0;
    int AreaLeft = 0;
    int AreaTop = 0;
    int AreaRight = 0;
    int AreaBottom = 0;
    bool operator==(const TPrinterForm &) const = default;
};

// The printer object: the installed printers in system order, the chosen one, its paper and
// resolution, a job drawn page by page with a QPainter, raw pass-through jobs and named forms.
class PrinterDevice : public TDpiDevice {
public:
    virtual QStringList Printers() const = 0;
    virtual int PrinterIndex() const = 0;          // -1 when there is no printer
    virtual void SetPrinterIndex(int index) = 0;
    // The system's default printer in Printers(), as the list's own exchange found it; -1 when none
    // of the listed printers is the default.
    virtual int DefaultPrinterIndex() const { return Printers().isEmpty() ? -1 : 0; }
    // Chooses the system's default printer; where the system names none, its one printer. False, with
    // LastError saying why, when no printer is listed, or when the system names no default among
    // several: a print meant for the default printer never goes to another queue unasked.
    virtual bool SelectDefaultPrinter();
    // Why the system's printers are not known (the print service did not answer, or cannot be
    // reached): nothing is listed and nothing prints. Empty when the list came.
    virtual QString ListError() const { return QString(); }
    QString PrinterName() const;                   // the chosen printer's name, empty for none
    // A printer is chosen and can be opened.
    virtual bool HasDevice() const = 0;
    // Jobs go to a PDF file rather than to a printer queue.
    virtual bool PrintsToFile() const { return false; }

    virtual TPrinterOrientation Orientation() const = 0;
    virtual void SetOrientation(TPrinterOrientation orientation) = 0;
    // A user paper size in tenths of a millimetre (width across the portrait page). False when
    // the printer refuses it; the paper then stays as it was.
    virtual bool SetUserPaperSize(int widthTenthsMm, int lengthTenthsMm) = 0;
    // The paper as set, portrait width and length in millimetres.
    virtual QSizeF PaperSizeMm() const = 0;
    virtual QString Title() const = 0;
    virtual void SetTitle(const QString &title) = 0;

    // A job: BeginDoc gives the painter of the first page (nullptr when the job cannot start).
    // Nothing reaches the printer before EndDoc, which sends the document whole: true only when the
    // printer (its spooler) took it. AbortDoc discards a begun job and sends nothing.
    virtual QPainter *BeginDoc() = 0;
    virtual bool NewPage() = 0;
    virtual bool EndDoc() = 0;
    virtual void AbortDoc() = 0;
    virtual bool Printing() const = 0;
    // Why the last job did not begin or was not taken (the spooler's own words where it gave
    // any); empty after a job that was.
    virtual QString LastError() const = 0;
    // LastError, or the caller's words when the printer gave none.
    QString LastErrorOr(const QString &fallback) const;
    // The last job that was not taken may print all the same: its whole document reached the
    // spooler, whose answer never came (LastError says so). Its numbers are never used again.
    virtual bool AnswerLost() const { return false; }
    // The watch on what becomes of the last job the spooler took (WatchJobFate), 0 when none is
    // watched: the service may still cancel or abort a job it took. It starts with TakeNotice, once
    // the job's rows are committed.
    virtual quint64 JobWatch() const { return 0; }

    // A raw job to the chosen printer: open, ask whether it takes raw data, write, close.
    virtual bool OpenRawJob(const QString &documentName) = 0;
    virtual bool SupportsPassThrough() = 0;
    virtual bool WriteRaw(const QByteArray &data) = 0;
    virtual void CloseRawJob() = 0;

    // Named forms of the chosen printer.
    virtual bool GetForm(const QString &name, TPrinterForm &form) = 0;
    virtual bool AddForm(const TPrinterForm &form) = 0;
    virtual bool SetForm(const TPrinterForm &form) = 0;
    virtual QList<TPrinterForm> Forms() const = 0;
    // Sets the paper to a kept form's size.
    virtual bool SelectForm(const QString &name) = 0;

    // The driver's properties dialog, owned by the parent window.
    virtual void ShowProperties(QWidget *parent) = 0;

    // What a job the spooler took left to tell the user (PrinterPausedNotice), empty when nothing;
    // taken once. Told through TellPrinterNotice only after the job's rows are committed: a box
    // standing never holds back the rows of a job the queue prints.
    QString TakeNotice();

protected:
    void LeaveNotice(const QString &notice) { FNotice = notice; }
    // Asks what a job the spooler took leaves to tell, just before the notice is taken: nothing
    // asked of the spooler stands between a job it took and that job's rows.
    virtual void NoteAfterJob() {}

private:
    QString FNotice;
};

// The process-wide printer object: the QPrinter backend unless something else is installed. When its
// list did not come the last time, the list is asked for again here, at the next use.
PrinterDevice *Printer();
// Installs a printer object (the caller keeps ownership); nullptr restores the QPrinter backend.
void SetPrinter(PrinterDevice *printer);

// What to tell when a printer object lists no printer: why its list did not come, or "未发现打印机!".
QString NoPrinterText(const PrinterDevice *printer);

// The one entry the printer list holds when the system has no printer: jobs become PDF files.
inline const QString PdfPrinterName = QStringLiteral("PDF");

// Told the file of every PDF job that ended, so the user learns where it went. The main window
// installs its notice; nullptr removes it.
using TPdfJobNotice = std::function<void(const QString &fileName)>;
void SetPdfJobNotice(TPdfJobNotice notice);
void NotifyPdfJob(const QString &fileName);

// Tells the user that a print did not reach the printer, with the reason (the spooler's own words
// where it gave them): "打印失败!" in the print routine's box.
void TellPrintFailed(const QString &reason);
// What a spooler's refusal of a job comes down to, as the user can act on it.
enum class TSpoolerRefusal {
    PrinterGone,          // the queue no longer exists
    ServiceUnreachable,   // the print service is not running or cannot be reached
    ServiceNotAnswering,  // the print service took the connection and did not answer within the bound
    ConnectionLost,       // the connection to the print service was dropped or refused part-way
    NotAcceptingJobs,     // the queue refuses new jobs
    NotAllowed,           // the user may not print there
    LoginRefused,         // the print server refused the user name or password sent
    NotAPrintService,     // what answered is no scheduler: a redirect, or an answer that is no IPP message
    FormatNotConverted,   // the service cannot turn the document's format into one the printer takes
    Other,
    ServiceError,         // the service answered with an error of its own (an HTTP or IPP error status)
};
// A refusal of the login: LoginRefused when the name or password this thread's exchange sent was
// refused; otherwise (a question cancelled, a user the service forbids) NotAllowed.
TSpoolerRefusal NotAllowedRefusal();
// The user's words for a refusal: the case, the printer (left out when none is named yet), the print
// server where it is not this machine, what to do, then the spooler's own text (on a line of its own,
// left out when empty). Every spooler reason a box shows is made here.
QString SpoolerRefusalText(TSpoolerRefusal refusal, const QString &printer, const QString &spoolerText);
// What a foreign answer was, for NotAPrintService's words: its HTTP status.
QString ForeignAnswerText(int httpStatus);
// An answer whose head is no HTTP status line, for NotAPrintService's words.
inline const QString BrokenHttpAnswerText = QStringLiteral("无法识别的HTTP回答");
// Where a print service answered that it has no printer, the PDF entry stands in as on a machine
// without one, and the status line says why beside the file a job wrote (empty where the machine
// names no print service).
inline const QString NoPrinterOnServiceText = QStringLiteral("打印服务中没有打印机，打印内容保存为PDF文件");
QString PdfStandInNotice();
void SetPdfStandInNotice(const QString &notice);
// A print whose wait for the print service the program's end cut short.
inline const QString PrintEndedWithProgramText = QStringLiteral("程序正在关闭，打印已停止");

// Our words for a job that did not begin or was not taken, when the printer gave none.
inline const QString JobNotBegunText = QStringLiteral("打印机无法开始打印");
inline const QString JobNotEndedText = QStringLiteral("打印文档未能结束");
// A job whose whole document reached the spooler and whose answer never came (AnswerLost): the
// service went silent, or the connection was dropped before it answered.
inline const QString JobAnswerLostText =
    QStringLiteral("打印服务没有回应: 打印文档已全部交给打印机[%1]的打印服务，但没有收到它是否接受的回答，"
                   "这份文档可能已经打印，也可能没有打印");
inline const QString JobAnswerDroppedText =
    QStringLiteral("与打印服务的连接中断: 打印文档已全部交给打印机[%1]的打印服务，但连接在它回答是否接受之前断开了，"
                   "这份文档可能已经打印，也可能没有打印");

// A listed printer the print service did not describe (its papers and resolution): it prints nothing,
// and nothing is written to a file in its place.
inline const QString PrinterNotDescribedText =
    QStringLiteral("打印服务没有给出打印机[%1]的说明(纸张、分辨率)，不能在这台打印机上打印：请检查打印机和打印服务的状态，"
                   "或选择其他打印机");
// A print meant for the default printer where the print service names none and lists several: how to
// set one on the print service in use, this machine's or the print server's.
QString NoDefaultPrinterText();

// Told once by a printer object whose queue is paused: the spooler takes the jobs and holds them.
inline const QString PrinterPausedNotice =
    QStringLiteral("打印机[%1]已暂停，打印任务将在队列中等待，恢复打印机后才会打印");
// Shows the notice the printer's last job left (TakeNotice), if any: called once the job's rows are
// committed, or straight after a job that commits none.
void TellPrinterNotice(PrinterDevice *printer);

// The real backend: the print service describes the chosen queue (papers, custom size limits, default
// paper, resolution) on a connection of ours; each job is the program's own PDF document at that layout
// and resolution, drawn in memory and sent whole at EndDoc through libcups with the destination's own
// options and the program's after them. Every exchange with the print service (the
// list, a printer's description, a job, a raw job, the paused question) waits at most for the print
// service's silence bound (WaitForPrintService), showing the user the wait; or, for the PDF entry (or SetPdfOutput),
// written whole to a new file under print/ and named to NotifyPdfJob. Raw jobs go through libcups;
// forms are kept in the registry stand-in. Its list is the system's printers, or the PDF entry
// alone when there are none.
class QtPrinterDevice : public PrinterDevice {
public:
    QtPrinterDevice();
    ~QtPrinterDevice() override;

    QStringList Printers() const override;
    int PrinterIndex() const override { return FIndex; }
    void SetPrinterIndex(int index) override;
    int DefaultPrinterIndex() const override;
    bool SelectDefaultPrinter() override;
    QString ListError() const override;
    bool HasDevice() const override;
    bool PrintsToFile() const override;
    int dpiX() const override;
    int dpiY() const override;
    TPrinterOrientation Orientation() const override;
    void SetOrientation(TPrinterOrientation orientation) override;
    bool SetUserPaperSize(int widthTenthsMm, int lengthTenthsMm) override;
    QSizeF PaperSizeMm() const override;
    QString Title() const override;
    void SetTitle(const QString &title) override;
    QPainter *BeginDoc() override;
    bool NewPage() override;
    bool EndDoc() override;
    void AbortDoc() override;
    bool Printing() const override;
    QString LastError() const override;
    bool AnswerLost() const override;
    quint64 JobWatch() const override;
    bool OpenRawJob(const QString &documentName) override;
    bool SupportsPassThrough() override;
    bool WriteRaw(const QByteArray &data) override;
    void CloseRawJob() override;
    bool GetForm(const QString &name, TPrinterForm &form) override;
    bool AddForm(const TPrinterForm &form) override;
    bool SetForm(const TPrinterForm &form) override;
    QList<TPrinterForm> Forms() const override;
    bool SelectForm(const QString &name) override;
    void ShowProperties(QWidget *parent) override;

    // Asks the print service for its printers again when the last list did not come, or the chosen
    // printer's description when it did not.
    void AskListAgain();

    // Jobs go to this PDF file from now on, whatever printers exist.
    void SetPdfOutput(const QString &fileName);
    // The PDF file of the next job when printing to a file.
    QString PdfFileName() const;
    // The names PdfFileName gives the jobs in print/, as a regular expression of the whole name.
    static QString PdfJobNameShape();

private:
    // Asks the print service for its printers and their default, and chooses it (or the first listed).
    void AskList();
    // The chosen printer takes a page of this size as it is (a PDF file takes any).
    bool TakesPaper(const QPageSize &paper) const;
    // Hands the drawn document to the chosen queue, or to its file; false with LastError set.
    bool SendDocument(const QByteArray &document);
    bool WritePdfFile(const QByteArray &document);
    // After a job the queue took: starts the watch on it, and leaves the notice that the queue holds
    // its jobs, once in the object's life.
    void NoteAfterJob() override;

    struct TState;
    std::unique_ptr<TState> F;
    int FIndex = -1;
};

// The test backend: every page is a QImage at the chosen resolution (across and down may differ,
// as on dot-matrix printers); paper, orientation, titles, raw jobs and forms are recorded.
class ImagePrinterDevice : public PrinterDevice {
public:
    struct TRawJob {
        QString DocumentName;
        QByteArray Data;
        bool Ended = false;
    };

    explicit ImagePrinterDevice(const QStringList &printers = {QStringLiteral("Image Printer")}, int dpiX = 300,
                                int dpiY = 300);
    ~ImagePrinterDevice() override;

    QStringList Printers() const override { return FPrinters; }
    int PrinterIndex() const override { return FIndex; }
    void SetPrinterIndex(int index) override;
    bool HasDevice() const override { return FIndex >= 0; }
    int dpiX() const override { return FDpiX; }
    int dpiY() const override { return FDpiY; }
    void SetDpi(int dpiX, int dpiY);
    TPrinterOrientation Orientation() const override { return FOrientation; }
    void SetOrientation(TPrinterOrientation orientation) override { FOrientation = orientation; }
    bool SetUserPaperSize(int widthTenthsMm, int lengthTenthsMm) override;
    QSizeF PaperSizeMm() const override { return FPaperMm; }
    QString Title() const override { return FTitle; }
    void SetTitle(const QString &title) override { FTitle = title; }
    QPainter *BeginDoc() override;
    bool NewPage() override;
    bool EndDoc() override;
    void AbortDoc() override;
    bool Printing() const override { return FPainter != nullptr; }
    QString LastError() const override { return FLastError; }
    bool OpenRawJob(const QString &documentName) override;
    bool SupportsPassThrough() override { return !RefuseRaw; }
    bool WriteRaw(const QByteArray &data) override;
    void CloseRawJob() override;
    bool GetForm(const QString &name, TPrinterForm &form) override;
    bool AddForm(const TPrinterForm &form) override;
    bool SetForm(const TPrinterForm &form) override;
    QList<TPrinterForm> Forms() const override;
    bool SelectForm(const QString &name) override;
    void ShowProperties(QWidget *parent) override;

    // The page size in pixels for the paper, orientation and resolution now set.
    QSize PagePixelSize() const;

    // What the backend saw.
    QList<QImage> Pages;          // the pages of the last job, ended or being drawn (none once discarded)
    QStringList Titles;           // the title of every job begun
    int AbortedJobs = 0;          // jobs discarded unsent
    // When set, EndDoc refuses every job with this reason, as a spooler that does not take jobs.
    QString RefuseJobs;
    QList<TRawJob> RawJobs;
    int FormWrites = 0;           // forms added or changed
    int PropertiesShown = 0;
    bool RefuseRaw = false;       // answers that the driver takes no raw data

private:
    QStringList FPrinters;
    int FIndex = 0;
    int FDpiX;
    int FDpiY;
    TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
    QSizeF FPaperMm{210, 297};
    QString FTitle;
    QPainter *FPainter = nullptr;
    QString FLastError;
    bool FRawOpen = false;
    QMap<QString, QList<TPrinterForm>> FForms;   // per printer
};
