/*
 * Runs a private CUPS scheduler for tests and switches this process's libcups between that
 * scheduler and no server at all. TClientOptions swaps CUPS_SERVERROOT to a folder of its own for
 * as long as it lives. TPrivateCups::Start builds a temporary tree, links the system's filters
 * into it, writes both configuration files, launches cupsd in the foreground, polls lpstat until
 * it answers, and only then adds the two queues with lpadmin. After that, the helpers drive the
 * scheduler through command-line tools via Run, which passes the socket in CUPS_SERVER, or through
 * libcups' default connection, which the constructor pointed at the socket. Freeze, Thaw and Stop
 * signal the process and wait for the kernel to report its new state.
 */
#include "PrivateCups.h"
#include "PrintService.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <vector>

#include <csignal>
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The account whose rights the scheduler's filters and backends run with.
struct TAccount {
    QByteArray User;
    QByteArray Group;
    // Uid and Gid stay 0 when root finds no "lp" account; User then stays empty, and Start refuses
    // to go on.
    uid_t Uid = 0;
    gid_t Gid = 0;
};

// Picks the account to name in cups-files.conf: "lp" when running as root, else the calling user.
// The group is always taken from the account's primary gid.
TAccount FilterAccount()
{
    TAccount account;
    if (getuid() == 0) {
        // cupsd refuses to run filters as root.
        if (const passwd *lp = getpwnam("lp")) {
            account.User = lp->pw_name;
            account.Uid = lp->pw_uid;
            account.Gid = lp->pw_gid;
        }
    } else {
        if (const passwd *self = getpwuid(getuid()))
            account.User = self->pw_name;
        account.Uid = getuid();
        account.Gid = getgid();
    }
    // A gid with no group entry leaves Group empty, which Start also treats as no usable account.
    if (const group *primary = getgrgid(account.Gid))
        account.Group = primary->gr_name;
    return account;
}

// Truncates and writes the whole text, then sets the permissions. It returns false as soon as any
// step fails, so a short write or an unflushed file is a failure.
bool WriteText(const QString &file, const QByteArray &text, QFile::Permissions permissions)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text) == text.size() && out.flush() &&
           out.setPermissions(permissions);
}

// The device of the raw queue: every job's bytes into the file the device URI names, unchanged.
// (cupsd's own file: device writes only what a filter writes, and a raw job runs no filter.)
const QByteArray KeepBackend = "#!/bin/sh\n"
                               "# Without arguments CUPS asks which devices this backend finds: none.\n"
                               "[ \"$#\" -eq 0 ] && exit 0\n"
                               "exec cat -- \"${6:--}\" > \"${DEVICE_URI#keep:}\"\n";

// The generic PDF printer of cups-filters: PDF in, PDF wrapped in PJL out.
const QString PdfDriver = QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");
// Its paper is a list of standard sizes. A printer for pre-printed forms takes any paper, from the
// edge: the driver's copy is told so, and the filters then keep a job's own page size.
const QByteArray FormPaper = "*HWMargins: 0 0 0 0\n"
                             "*MaxMediaWidth: \"3600\"\n"
                             "*MaxMediaHeight: \"3600\"\n"
                             "*NonUIOrderDependency: 100 JCLSetup *CustomPageSize\n"
                             "*CustomPageSize True: \"@PJL SET PAPER=CUSTOM<0A>\"\n"
                             "*ParamCustomPageSize Width: 1 points 36 3600\n"
                             "*ParamCustomPageSize Height: 2 points 36 3600\n"
                             "*ParamCustomPageSize WidthOffset: 3 points 0 0\n"
                             "*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
                             "*ParamCustomPageSize Orientation: 5 int 0 3\n";
// Its subfolders are linked into the private ServerBin, so the scheduler finds the system's
// filters without touching the system's configuration.
const QString SystemServerBin = QStringLiteral("/usr/lib/cups");

} // namespace

// libcups keeps the server it read from the environment; setting it anew drops that and the
// connection to the old one.
void PointCupsAt(const QString &socket)
{
    // Takes effect for threads whose next libcups call comes after this one.
    qputenv("CUPS_SERVER", QFile::encodeName(socket));
    cupsSetServer(nullptr);
}

void UseNoPrinter()
{
    // libcups then answers as on a machine that names no print service: no server in the
    // environment, client settings folders of the run's own without client.conf, and no local
    // scheduler socket (LeaveMachinePrintService).
    qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

// The previous CUPS_SERVERROOT, set or unset, is recorded before anything is changed, so the
// destructor can put back exactly that.
TClientOptions::TClientOptions(const QStringList &lines)
{
    if (qEnvironmentVariableIsSet("CUPS_SERVERROOT"))
        FSaved = qgetenv("CUPS_SERVERROOT");
    // An invalid temporary folder counts as a failed write. The line list is joined with a
    // trailing newline: {"Dest QelvPdf/form job-priority=80"} becomes one line ending in '\n'.
    FWritten = FFolder.isValid() &&
               WriteText(FFolder.filePath(QStringLiteral("lpoptions")), (lines.join('\n') + QLatin1Char('\n')).toUtf8(),
                         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // On failure the environment is left untouched, and FWritten stays false so the destructor
    // restores nothing.
    if (!FWritten) {
        ADD_FAILURE() << "could not write the client options in " << FFolder.path().toStdString();
        return;
    }
    qputenv("CUPS_SERVERROOT", QFile::encodeName(FFolder.path()));
}

TClientOptions::~TClientOptions()
{
    if (!FWritten)
        return;
    if (FSaved)
        qputenv("CUPS_SERVERROOT", *FSaved);
    else
        qunsetenv("CUPS_SERVERROOT");
}

// libcups is pointed at the socket only after Start succeeded. A failed start leaves the process
// pointing at no server and records the reason in FError.
TPrivateCups::TPrivateCups(TPdfDriver driver, TQueueDefaults defaults, const QByteArray &moreSettings)
{
    FRunning = Start(driver, defaults, moreSettings);
    if (FRunning)
        PointCupsAt(Socket());
    else
        ADD_FAILURE() << "the private printer scheduler did not start: " << FError.toStdString();
}

TPrivateCups::~TPrivateCups()
{
    // Points libcups away first, so no later call in this process reaches a scheduler that is
    // going away. If Stop times out, the process is killed and reaped.
    UseNoPrinter();
    if (!Stop()) {
        FDaemon.kill();
        FDaemon.waitForFinished();
    }
}

QString TPrivateCups::Folder() const
{
    return FFolder.path() + QLatin1Char('/');
}

QString TPrivateCups::Socket() const
{
    return Folder() + QStringLiteral("cups.sock");
}

QString TPrivateCups::DeviceFile(const QString &queue) const
{
    return Folder() + QStringLiteral("device/") + queue;
}

// arguments.first() is the program and the rest are its arguments. Each tool gets CUPS_SERVER set
// to this scheduler's socket and at most 30 s to finish. output receives the merged output even
// when the tool fails.
bool TPrivateCups::Run(const QStringList &arguments, QByteArray *output) const
{
    QByteArray out;
    const QString program = arguments.first();
    // The tools' messages untranslated, whatever the machine's language: their text is read.
    const int code = RunProgram(program, arguments.mid(1), QByteArray(), &out, 30000,
                                {QStringLiteral("CUPS_SERVER=") + Socket(), QStringLiteral("LC_ALL=C.UTF-8")});
    if (output)
        *output = out;
    // A failing lpstat adds no test failure: the start-up probe calls it while the scheduler may
    // not answer yet, and callers judge its output themselves.
    if (code != 0 && program != QLatin1String("lpstat"))
        ADD_FAILURE() << arguments.join(' ').toStdString() << ": " << out.toStdString();
    return code == 0;
}

// The steps run in a fixed order because each one needs the last: the folders and files must exist
// before cupsd reads them, and lpadmin can add queues only once the scheduler answers. Every early
// return sets FError.
bool TPrivateCups::Start(TPdfDriver driver, TQueueDefaults defaults, const QByteArray &moreSettings)
{
    if (!FFolder.isValid()) {
        FError = QStringLiteral("no temporary folder");
        return false;
    }
    const TAccount account = FilterAccount();
    if (account.User.isEmpty() || account.Group.isEmpty()) {
        FError = QStringLiteral("no account to run the filters as");
        return false;
    }
    const QString folder = Folder();
    QDir dir(folder);
    // The folders cups-files.conf names below, plus the devices' folder and the private backend
    // folder.
    for (const char *sub : {"conf", "spool", "cache", "state", "log", "tmp", "device", "bin/backend"})
        dir.mkpath(QString::fromLatin1(sub));

    // The system's filters and helper programs, and a backend of our own beside its backends.
    for (const QString &entry : QDir(SystemServerBin).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry != QLatin1String("backend"))
            QFile::link(SystemServerBin + QLatin1Char('/') + entry, folder + QStringLiteral("bin/") + entry);
    // As root, cupsd runs only programs that no one else may change, in folders no one else may change.
    for (const char *sub : {"bin", "bin/backend"})
        chmod(QFile::encodeName(folder + QString::fromLatin1(sub)).constData(), 0755);
    // program amounts to mode 0755, text to 0644.
    const auto program = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                         | QFile::ReadOther | QFile::ExeOther;
    const auto text = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (!WriteText(folder + QStringLiteral("bin/backend/keep"), KeepBackend, program)) {
        FError = QStringLiteral("could not write the raw device's backend");
        return false;
    }

    const QByteArray root = QFile::encodeName(folder);
    // Listens only on the folder's socket. The location and policy blocks name no requirement, so
    // any client of the socket may run any operation and see every job's values. moreSettings
    // comes last.
    const QByteArray daemonConf = "Listen " + QFile::encodeName(Socket()) + "\n"
                                  "LogLevel warn\n"
                                  "Browsing No\n"
                                  "WebInterface No\n"
                                  "DefaultAuthType None\n"
                                  // The documents the program sent stay in the spool for the tests to read.
                                  "PreserveJobFiles Yes\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n"
                                  "  JobPrivateAccess all\n  JobPrivateValues none\n"
                                  "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                                  "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                  "</Policy>\n" + moreSettings;
    // Every path the scheduler writes lies inside the temporary folder. FileDevice Yes lets the
    // PDF queue use a file: device URI.
    const QByteArray filesConf = "User " + account.User + "\n"
                                 "Group " + account.Group + "\n"
                                 "ServerRoot " + root + "conf\n"
                                 "ServerBin " + root + "bin\n"
                                 "RequestRoot " + root + "spool\n"
                                 "CacheDir " + root + "cache\n"
                                 "StateDir " + root + "state\n"
                                 "TempDir " + root + "tmp\n"
                                 "AccessLog " + root + "log/access_log\n"
                                 "ErrorLog " + root + "log/error_log\n"
                                 "PageLog " + root + "log/page_log\n"
                                 "FileDevice Yes\n";
    if (!WriteText(folder + QStringLiteral("conf/cupsd.conf"), daemonConf, text) ||
        !WriteText(folder + QStringLiteral("conf/cups-files.conf"), filesConf, text)) {
        FError = QStringLiteral("could not write the configuration");
        return false;
    }
    // As root, the folder is opened for traversal, and tmp and device are handed to the filter
    // account so its filters can write there.
    if (getuid() == 0) {
        // The filters run as the unprivileged account: they pass through the folder, write the PDF
        // queue's device file and their temporary files.
        chmod(root.constData(), 0755);
        for (const char *sub : {"tmp", "device"})
            if (chown((root + sub).constData(), account.Uid, account.Gid) != 0) {
                FError = QStringLiteral("could not hand the folder to ") + QString::fromLocal8Bit(account.User);
                return false;
            }
    }

    FDaemon.setProgram(QStringLiteral("/usr/sbin/cupsd"));
    // -f keeps cupsd in the foreground, so QProcess holds the scheduler's own pid, which Stop and
    // Signal need. -c and -s name the two files written above.
    FDaemon.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), folder + QStringLiteral("conf/cupsd.conf"),
                          QStringLiteral("-s"), folder + QStringLiteral("conf/cups-files.conf")});
    // Merged channels let the start-up error report include both stdout and stderr.
    FDaemon.setProcessChannelMode(QProcess::MergedChannels);
    // A road's process blocks SIGINT and SIGTERM for its own watcher; the mask survives exec, and a
    // scheduler that inherited it would never see the destructor's SIGTERM.
    FDaemon.setChildProcessModifier([] {
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
    });
    FDaemon.start();
    // waitForStarted only says the program was executed. Whether the scheduler answers is checked
    // next.
    if (!FDaemon.waitForStarted(10000)) {
        FError = QStringLiteral("/usr/sbin/cupsd did not run: ") + FDaemon.errorString();
        return false;
    }
    // lpstat -r says whether the scheduler answers; its exit code does not.
    const bool answers = QTest::qWaitFor(
        [this] {
            // Each try needs the process still running and lpstat's first line to be "scheduler is
            // running". An exited cupsd makes every try false until the 20 s run out.
            QByteArray out;
            return FDaemon.state() == QProcess::Running &&
                   Run({QStringLiteral("lpstat"), QStringLiteral("-h"), Socket(), QStringLiteral("-r")}, &out) &&
                   out.startsWith("scheduler is running");
        },
        20000);
    if (!answers) {
        // If the log cannot be opened, readAll yields nothing and the message holds only the
        // daemon's output.
        QFile log(folder + QStringLiteral("log/error_log"));
        log.open(QIODevice::ReadOnly);
        FError = QStringLiteral("the scheduler does not answer: ") + QString::fromLocal8Bit(FDaemon.readAll())
                 + QString::fromLocal8Bit(log.readAll());
        return false;
    }

    QString pdfDriver = PdfDriver;
    // FormPaper writes a copy of the stock driver with the custom-paper lines appended into the
    // folder. Stock uses the system file as it is.
    if (driver == TPdfDriver::FormPaper) {
        QFile stock(PdfDriver);
        pdfDriver = folder + QStringLiteral("FormPrinter.ppd");
        if (!stock.open(QIODevice::ReadOnly) || !WriteText(pdfDriver, stock.readAll() + FormPaper, text)) {
            FError = QStringLiteral("could not read the driver ") + PdfDriver;
            return false;
        }
    }
    const QString lpadmin = QStringLiteral("/usr/sbin/lpadmin");
    // The PDF queue's device is the file device/QelvPdf. -E enables the queue and makes it accept
    // jobs.
    QStringList pdfQueue{lpadmin, QStringLiteral("-h"), Socket(), QStringLiteral("-p"), PdfQueue, QStringLiteral("-E"),
                         QStringLiteral("-v"), QStringLiteral("file://") + DeviceFile(PdfQueue), QStringLiteral("-P"), pdfDriver};
    // FitAndTurn sets two queue defaults that jobs naming no value of their own inherit.
    if (defaults == TQueueDefaults::FitAndTurn)
        pdfQueue << QStringLiteral("-o") << QStringLiteral("print-scaling-default=fit") << QStringLiteral("-o")
                 << QStringLiteral("orientation-requested-default=4");
    // The raw queue is given no -P, so it has no driver, and its keep: URI goes to the private
    // backend. Making the PDF queue the default comes last, once both queues exist; the first
    // lpadmin that fails stops the chain.
    if (!Run(pdfQueue) ||
        !Run({lpadmin, QStringLiteral("-h"), Socket(), QStringLiteral("-p"), RawQueue, QStringLiteral("-E"),
              QStringLiteral("-v"), QStringLiteral("keep:") + DeviceFile(RawQueue)}) ||
        !Run({lpadmin, QStringLiteral("-h"), Socket(), QStringLiteral("-d"), PdfQueue})) {
        FError = QStringLiteral("the queues could not be added");
        return false;
    }
    return true;
}

// which is passed to lpstat -W ("completed", "not-completed" or "all"). If lpstat fails or prints
// nothing, the list is empty.
QList<int> TPrivateCups::JobIds(const QString &queue, const QString &which) const
{
    QByteArray out;
    Run({QStringLiteral("lpstat"), QStringLiteral("-h"), Socket(), QStringLiteral("-W"), which, QStringLiteral("-o"),
         queue},
        &out);
    // "QelvPdf-12   root   1024   Mon 14 Dec 2026 ..."
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(queue) + QStringLiteral("-([0-9]+)\\s"),
                                  QRegularExpression::MultilineOption);
    QList<int> ids;
    for (auto it = line.globalMatch(QString::fromLocal8Bit(out)); it.hasNext();)
        ids << it.next().captured(1).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

int TPrivateCups::CompletedJobs(const QString &queue) const
{
    return int(JobIds(queue, QStringLiteral("completed")).size());
}

bool TPrivateCups::WaitForCompletedJobs(const QString &queue, int count, int timeoutMs) const
{
    const bool done = QTest::qWaitFor(
        [&] {
            // A job count alone is not enough: the wait also needs no job left pending, so a later
            // job still in progress keeps it going.
            return CompletedJobs(queue) >= count && JobIds(queue, QStringLiteral("not-completed")).isEmpty();
        },
        timeoutMs);
    if (!done) {
        QByteArray out;
        // On timeout, the failure carries the scheduler's long listing of every job on the queue
        // and its error log.
        Run({QStringLiteral("lpstat"), QStringLiteral("-h"), Socket(), QStringLiteral("-W"), QStringLiteral("all"),
             QStringLiteral("-l"), QStringLiteral("-o"), queue},
            &out);
        QFile log(Folder() + QStringLiteral("log/error_log"));
        log.open(QIODevice::ReadOnly);
        ADD_FAILURE() << "waited for " << count << " completed jobs on " << queue.toStdString() << ":\n"
                      << out.toStdString() << log.readAll().toStdString();
    }
    return done;
}

QByteArray TPrivateCups::DeviceBytes(const QString &queue) const
{
    // A missing device file gives empty bytes. The keep backend's '>' truncates, so the raw device
    // holds only the last job.
    QFile file(DeviceFile(queue));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString TPrivateCups::DevicePdf() const
{
    // The driver wraps the document in PJL: "<ESC>%-12345X@PJL ... ENTER LANGUAGE = PDF\n" before it,
    // "<ESC>%-12345X@PJL EOJ ..." after it.
    const QByteArray job = DeviceBytes(PdfQueue);
    // The PDF runs from the first "%PDF-" to the last "%%EOF". end + 5 keeps the five characters
    // of "%%EOF": begin 30 and end 1000 copy 975 bytes, from 30 up to 1004.
    const qsizetype begin = job.indexOf("%PDF-");
    const qsizetype end = job.lastIndexOf("%%EOF");
    if (begin < 0 || end < begin) {
        ADD_FAILURE() << "the PDF queue's device holds no PDF (" << job.size() << " bytes)";
        return QString();
    }
    // FPdfCount is mutable, so successive calls of this const method write job-1.pdf, job-2.pdf
    // and so on, and earlier extracts stay in place.
    const QString file = Folder() + QStringLiteral("job-%1.pdf").arg(++FPdfCount);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(job.mid(begin, end + 5 - begin)) < 0)
        return QString();
    return file;
}

QStringList TPrivateCups::SentDocuments(const QString &queue) const
{
    QStringList files;
    // PreserveJobFiles keeps each job's documents in the spool. Only each job's first document is
    // named: id 42 gives "spool/d00042-001". The files are not checked for existence.
    for (const int id : JobIds(queue, QStringLiteral("completed")))
        files << Folder() + QStringLiteral("spool/d%1-001").arg(id, 5, 10, QLatin1Char('0'));
    return files;
}

QStringList TPrivateCups::CompletedJobNames(const QString &queue) const
{
    cups_job_t *jobs = nullptr;
    // Goes through libcups' default connection, so it reaches this scheduler only while the
    // process points at its socket (the constructor's PointCupsAt). The 0 asks for every user's
    // jobs.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_COMPLETED);
    QList<std::pair<int, QString>> named;
    for (int i = 0; i < count; ++i)
        named.append({jobs[i].id, QString::fromUtf8(jobs[i].title)});
    cupsFreeJobs(count, jobs);
    // Pairs sort by id first, which puts the titles in job-id order.
    std::sort(named.begin(), named.end());
    QStringList names;
    for (const auto &job : named)
        names << job.second;
    return names;
}

bool TPrivateCups::RejectJobs(const QString &queue) const
{
    return Run({QStringLiteral("/usr/sbin/cupsreject"), QStringLiteral("-h"), Socket(), queue});
}

bool TPrivateCups::AcceptJobs(const QString &queue) const
{
    return Run({QStringLiteral("/usr/sbin/cupsaccept"), QStringLiteral("-h"), Socket(), queue});
}

bool TPrivateCups::AddIppQueue(const QString &queue, const QString &uri) const
{
    // The scheduler runs the system's backend for the device from its own backend folder.
    const QString backend = Folder() + QStringLiteral("bin/backend/ipp");
    // The ipp backend is linked on the first call; later calls find it already there. The queue
    // gets no -P, so it has no driver.
    if (!QFileInfo::exists(backend) && !QFile::link(SystemServerBin + QStringLiteral("/backend/ipp"), backend)) {
        ADD_FAILURE() << "could not link the ipp backend";
        return false;
    }
    return Run({QStringLiteral("/usr/sbin/lpadmin"), QStringLiteral("-h"), Socket(), QStringLiteral("-p"), queue,
                QStringLiteral("-E"), QStringLiteral("-v"), uri});
}

bool TPrivateCups::SetDefaultPrinter(const QString &queue) const
{
    return Run({QStringLiteral("/usr/sbin/lpadmin"), QStringLiteral("-h"), Socket(), QStringLiteral("-d"), queue});
}

bool TPrivateCups::Pause(const QString &queue) const
{
    return Run({QStringLiteral("/usr/sbin/cupsdisable"), QStringLiteral("-h"), Socket(), queue});
}

bool TPrivateCups::Resume(const QString &queue) const
{
    return Run({QStringLiteral("/usr/sbin/cupsenable"), QStringLiteral("-h"), Socket(), queue});
}

QList<int> TPrivateCups::PendingJobs(const QString &queue) const
{
    return JobIds(queue, QStringLiteral("not-completed"));
}

QList<int> TPrivateCups::AllJobs(const QString &queue) const
{
    return JobIds(queue, QStringLiteral("all"));
}

QMap<QString, QString> TPrivateCups::JobAttributes(int job, const QStringList &names) const
{
    // The request goes over libcups' default connection, like CompletedJobNames. The job URI names
    // localhost, and the job is identified by its id.
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(job).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // wanted holds the UTF-8 bytes the pointers point into, so it must outlive the ippAddStrings
    // call.
    QList<QByteArray> wanted;
    std::vector<const char *> pointers;
    for (const QString &name : names)
        wanted << name.toUtf8();
    for (const QByteArray &name : wanted)
        pointers.push_back(name.constData());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(pointers.size()), nullptr,
                  pointers.data());
    QMap<QString, QString> attributes;
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // Statuses up to ok-conflicting are successes; anything above, or no response at all, is
    // reported.
    if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        ADD_FAILURE() << "Get-Job-Attributes of job " << job << ": " << cupsLastErrorString();
    } else {
        for (ipp_attribute_t *attribute = ippFirstAttribute(response); attribute; attribute = ippNextAttribute(response)) {
            // Only job-group attributes that have a name are kept. Each value is rendered into a
            // 2048-byte buffer, which ippAttributeString cuts to fit.
            if (ippGetGroupTag(attribute) != IPP_TAG_JOB || !ippGetName(attribute))
                continue;
            char value[2048];
            ippAttributeString(attribute, value, sizeof value);
            attributes.insert(QString::fromUtf8(ippGetName(attribute)), QString::fromUtf8(value));
        }
    }
    ippDelete(response);
    return attributes;
}

bool TPrivateCups::AddStockQueue(const QString &queue) const
{
    // The device file is named by the hex of the queue name's UTF-8 bytes, so any name the
    // scheduler takes gives a plain file name: "Ab" gives device/4162.
    return Run({QStringLiteral("/usr/sbin/lpadmin"), QStringLiteral("-h"), Socket(), QStringLiteral("-p"), queue,
                QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("file://") + DeviceFile(QString::fromLatin1(queue.toUtf8().toHex())),
                QStringLiteral("-P"), PdfDriver});
}

bool TPrivateCups::DeleteQueue(const QString &queue) const
{
    return Run({QStringLiteral("/usr/sbin/lpadmin"), QStringLiteral("-h"), Socket(), QStringLiteral("-x"), queue});
}

bool TPrivateCups::Stop()
{
    // A process already ended counts as stopped.
    if (FDaemon.state() == QProcess::NotRunning)
        return true;
    // A frozen scheduler goes on only after the SIGTERM is there: it meets the signal first. Woken
    // before, it could take the signal just before it sleeps again, and sleep on.
    FDaemon.terminate();
    // SIGCONT follows the SIGTERM so that a frozen scheduler wakes up and ends. On a running one
    // it has no effect.
    kill(pid_t(FDaemon.processId()), SIGCONT);
    // Waits up to 20 s. False means it is still running, and the destructor then kills it.
    return FDaemon.state() == QProcess::NotRunning || FDaemon.waitForFinished(20000);
}

bool TPrivateCups::Freeze()
{
    return Signal(SIGSTOP, true);
}

bool TPrivateCups::Thaw()
{
    return Signal(SIGCONT, false);
}

bool TPrivateCups::Signal(int signal, bool stopped)
{
    const pid_t pid = pid_t(FDaemon.processId());
    // Nothing is sent unless the process is running. A failed kill returns false without waiting.
    if (FDaemon.state() != QProcess::Running || kill(pid, signal) != 0)
        return false;
    // The signal is only sent: the scheduler has stopped or gone on when the kernel says so ("T" in
    // its stat for stopped).
    return QTest::qWaitFor(
        [pid, stopped] {
            const QByteArray stat = FileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
            // The state letter follows the last ')' and a space in /proc/PID/stat. Searching from
            // the end keeps a ')' in the program's name from shifting it.
            const QByteArray state = stat.mid(stat.lastIndexOf(')') + 2, 1);
            // An empty state, such as when the stat file cannot be read, never counts. stopped
            // decides whether "T" is the state waited for or the one waited out.
            return !state.isEmpty() && (state == "T") == stopped;
        },
        10000);
}

bool TPrivateCups::RefuseDocuments(const QString &queue) const
{
    // The PDF driver's page languages swapped for one format that nothing converts a PDF to.
    QFile stock(PdfDriver);
    if (!stock.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "could not read the driver " << PdfDriver.toStdString();
        return false;
    }
    QByteArray driver = stock.readAll();
    // Only this exact filter line is swapped. The check below fails when no "image/png" ends up in
    // the driver, as happens when the stock file lacks the line.
    driver.replace("*cupsFilter: \"application/vnd.cups-pdf 0 -\"", "*cupsFilter: \"image/png 0 -\"");
    const QString file = Folder() + QStringLiteral("PngOnly.ppd");
    if (!driver.contains("image/png") ||
        !WriteText(file, driver, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)) {
        ADD_FAILURE() << "could not write the PNG driver";
        return false;
    }
    return Run({QStringLiteral("/usr/sbin/lpadmin"), QStringLiteral("-h"), Socket(), QStringLiteral("-p"), queue,
                QStringLiteral("-P"), file});
}

QByteArray TPrivateCups::StockDriver()
{
    return FileBytes(PdfDriver);
}

bool TPrivateCups::SetDriver(const QString &queue, const QByteArray &driver) const
{
    // lpadmin copies the file: the next driver of the queue may take its place.
    const QString file = Folder() + queue + QStringLiteral("-own.ppd");
    if (!WriteText(file, driver, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)) {
        ADD_FAILURE() << "could not write the driver " << file.toStdString();
        return false;
    }
    return Run({QStringLiteral("/usr/sbin/lpadmin"), QStringLiteral("-h"), Socket(), QStringLiteral("-p"), queue,
                QStringLiteral("-P"), file});
}

bool TPrivateCups::SetDefaults(const QString &queue, const QStringList &defaults) const
{
    QStringList arguments{QStringLiteral("/usr/sbin/lpadmin"), QStringLiteral("-h"), Socket(), QStringLiteral("-p"), queue};
    for (const QString &setting : defaults) {
        // Each "NAME=VALUE" becomes "NAME-default=VALUE": "print-scaling=fit" gives "-o
        // print-scaling-default=fit". All settings go to a single lpadmin call.
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        arguments << QStringLiteral("-o") << setting.left(equals) + QStringLiteral("-default") + setting.mid(equals);
    }
    return Run(arguments);
}

bool TPrivateCups::RemoveDefaults(const QString &queue, const QStringList &names) const
{
    QStringList arguments{QStringLiteral("/usr/sbin/lpadmin"), QStringLiteral("-h"), Socket(), QStringLiteral("-p"), queue};
    // Each name gets "-default" appended, so "print-scaling" is removed as print-scaling-default,
    // all in one lpadmin call.
    for (const QString &name : names)
        arguments << QStringLiteral("-R") << name + QStringLiteral("-default");
    return Run(arguments);
}
