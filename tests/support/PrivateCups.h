#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "MachinePrintService.h"

#include <optional>

// Where the tests' printers come from. No test looks at the machine's printers: every test program
// leaves the machine's print service first (LeaveMachinePrintService), and by default talks to no
// server, so the printer list is empty; a test that prints to a printer starts a scheduler of its own.

// This process's CUPS calls go to no server: no CUPS_SERVER, and (with the client settings folders
// of the test run's own, HOME and CUPS_SERVERROOT without client.conf) libcups answers as on a
// machine that names no print service: no printer at all.
void UseNoPrinter();
// Points this process's CUPS calls at a scheduler's socket (or a stand-in's, or "host:port"); libcups
// drops what it kept of the server before and its connection to it.
void PointCupsAt(const QString &socket);

// libcups' client options of this process, as a user's lpoptions command keeps them (printer
// instances, their options), for the object's lifetime: the lines go to the lpoptions file of a
// folder of its own that CUPS_SERVERROOT names, so the user's own files are neither read for it nor
// written; CUPS_SERVERROOT is as it was afterwards. Each line as the file holds it ("Dest
// QelvPdf/form job-priority=80"). libcups reads it on the threads whose first call comes after.
class TClientOptions {
public:
    explicit TClientOptions(const QStringList &lines);
    ~TClientOptions();
    TClientOptions(const TClientOptions &) = delete;
    TClientOptions &operator=(const TClientOptions &) = delete;

    bool Written() const { return FWritten; }

private:
    QTemporaryDir FFolder;
    std::optional<QByteArray> FSaved;
    bool FWritten = false;
};

// A private CUPS scheduler in a temporary folder: its own configuration, spool, logs and a socket
// there, nothing of the system's scheduler touched. It holds two queues: `PdfQueue`, a PDF printer
// (cups-filters' generic PDF driver) whose device is a file in the folder, the scheduler's default
// printer, and `RawQueue`, without a driver, whose device keeps the bytes it receives in another
// file. While it runs, this process's CUPS calls go to it; the destructor stops it by its pid and
// points them nowhere again.
//
// cupsd runs its filters as the configured user. An ordinary user runs it as themself; root (as CI
// runs) must name an unprivileged account, so the folder is handed to `lp` then.
class TPrivateCups {
public:
    inline static const QString PdfQueue = QStringLiteral("QelvPdf");
    inline static const QString RawQueue = QStringLiteral("QelvRaw");

    // The PDF queue's driver: by default a copy told to take any paper from the edge, as a printer
    // for pre-printed forms does; Stock is the driver as cups-filters ships it (standard papers only,
    // Letter first, no custom size).
    enum class TPdfDriver { FormPaper, Stock };
    // The PDF queue's defaults for a job that names none: the scheduler's own, or those of a queue a
    // shop set to fit every page to the paper's printable area and to turn it to landscape
    // (print-scaling-default=fit, orientation-requested-default=4). cups-filters' pdftopdf honours
    // both, and turns on its own a page whose shape is not the paper's.
    enum class TQueueDefaults { Scheduler, FitAndTurn };

    // `moreSettings`: lines added to the scheduler's cupsd.conf (where else it listens, its logs).
    explicit TPrivateCups(TPdfDriver driver = TPdfDriver::FormPaper, TQueueDefaults defaults = TQueueDefaults::Scheduler,
                          const QByteArray &moreSettings = QByteArray());
    ~TPrivateCups();
    TPrivateCups(const TPrivateCups &) = delete;
    TPrivateCups &operator=(const TPrivateCups &) = delete;

    // The scheduler answers and both queues are there; otherwise Error() says what went wrong.
    bool Running() const { return FRunning; }
    QString Error() const { return FError; }
    QString Socket() const;
    QString Folder() const;                       // ends with "/"

    // The jobs the scheduler finished on a queue (completed, in the order of their ids).
    int CompletedJobs(const QString &queue) const;
    // Waits until `count` jobs of the queue are completed and none is pending; false (with a
    // failure naming the scheduler's view) when that does not happen in time.
    bool WaitForCompletedJobs(const QString &queue, int count, int timeoutMs = 60000) const;

    // What the queue's device received from its last job, byte for byte.
    QByteArray DeviceBytes(const QString &queue) const;
    // The last job of the PDF queue as a PDF file of its own (the printer language wrapped around it
    // stripped); empty (with a failure) when the device holds no PDF.
    QString DevicePdf() const;
    // The documents the program sent, one file per job in the order of the job ids (the spool keeps
    // them), for a queue.
    QStringList SentDocuments(const QString &queue) const;
    // The names of the queue's completed jobs, as the scheduler lists them, in the order of the ids.
    QStringList CompletedJobNames(const QString &queue) const;

    // The queue refuses every new job (cupsreject), or takes jobs again (cupsaccept).
    bool RejectJobs(const QString &queue) const;
    bool AcceptJobs(const QString &queue) const;
    // The queue stops printing and holds the jobs it takes (cupsdisable), or prints again (cupsenable).
    bool Pause(const QString &queue) const;
    bool Resume(const QString &queue) const;
    // The ids of the queue's jobs not completed yet (held, pending, printing), and of all its jobs
    // the scheduler knows, in the order of the ids.
    QList<int> PendingJobs(const QString &queue) const;
    QList<int> AllJobs(const QString &queue) const;
    // A job's attributes as the scheduler holds them (IPP Get-Job-Attributes through libcups), each
    // as libcups writes its value; a name the job lacks is missing.
    QMap<QString, QString> JobAttributes(int job, const QStringList &names) const;

    // One more PDF queue by the stock driver (standard papers only), its device a file of its own;
    // the name as the scheduler takes it (up to 127 characters but no space, '/', '\\', '?', quotes, '#').
    bool AddStockQueue(const QString &queue) const;
    // The queue is deleted (lpadmin -x), as an administrator removes a printer the program still lists.
    bool DeleteQueue(const QString &queue) const;
    // The scheduler ends, as a print service that stopped: its socket's name stays, nobody answers.
    bool Stop();
    // The scheduler's process stays but stops (SIGSTOP), as a print service that hangs: connections
    // to it are taken by the system and nothing answers them, the helpers here that ask it included;
    // Thaw (SIGCONT) lets it go on and answer what waited. The destructor ends a frozen one too.
    bool Freeze();
    bool Thaw();
    // The queue's driver becomes one that takes PNG pictures only: the scheduler creates a job on it
    // and then refuses a PDF document (document-format-not-supported).
    bool RefuseDocuments(const QString &queue) const;
    // The queue's driver becomes one of the test's own: the text of a driver file (PPD), as a maker
    // ships it; `Stock` is cups-filters' generic PDF driver the text may start from.
    bool SetDriver(const QString &queue, const QByteArray &driver) const;
    static QByteArray StockDriver();
    // A queue without a driver whose device is a network printer reached by IPP (`uri`, as
    // "ipp://localhost:8631/ipp/print"), through CUPS' own ipp backend; and the scheduler's default
    // printer, which runs take.
    bool AddIppQueue(const QString &queue, const QString &uri) const;
    bool SetDefaultPrinter(const QString &queue) const;
    // Queue defaults for jobs that name no value (lpadmin -o NAME-default=VALUE), each given as
    // "NAME=VALUE"; RemoveDefaults takes them away again by name (lpadmin -R NAME-default).
    bool SetDefaults(const QString &queue, const QStringList &defaults) const;
    bool RemoveDefaults(const QString &queue, const QStringList &names) const;

private:
    bool Start(TPdfDriver driver, TQueueDefaults defaults, const QByteArray &moreSettings);
    bool Run(const QStringList &arguments, QByteArray *output = nullptr) const;
    QString DeviceFile(const QString &queue) const;
    // Sends the scheduler a signal and waits until its process is stopped, or not stopped.
    bool Signal(int signal, bool stopped);
    QList<int> JobIds(const QString &queue, const QString &which) const;

    QTemporaryDir FFolder;
    QProcess FDaemon;
    bool FRunning = false;
    QString FError;
    mutable int FPdfCount = 0;
};
