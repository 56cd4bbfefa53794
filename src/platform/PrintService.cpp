#include "PrintService.h"

#include "CupsLibrary.h"
#include "JobFate.h"
#include "PlainText.h"
#include "PrintServiceLogin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

TCupsLibrary::TCupsLibrary() : TDynamicLibrary(QELV_CUPS_SONAME)
{
    QELV_CUPS_FUNCTIONS(QELV_LIBRARY_RESOLVE)
}

const TCupsLibrary &Cups()
{
    static const TCupsLibrary library;
    return library;
}

namespace {
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// One exchange and its watcher; the exchange's thread keeps it alive after a watcher gave up.
struct TServiceCall {
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
    // What an exchange that ended by an exception said; told on the waiting thread.
    std::string Failure;
    QEventLoop *Loop = nullptr;   // the watcher's loop while it waits, under Lock
    std::atomic<qint64> LastProgress{SteadyMs()};
    // Questions to the user standing now: the silence clock stands still meanwhile.
    std::atomic<int> Pauses{0};
    // How long questions stood, all together, and since when the one standing now does.
    std::atomic<qint64> PausedMs{0};
    std::atomic<qint64> PausedSince{0};
    // The wait gave the exchange up (or the program ends): its links send nothing more.
    std::atomic<bool> GivenUp{false};
    // How long the exchange's links waited for answers so far, all together.
    std::atomic<qint64> AnswerSpentMs{0};

    qint64 SilentMs() const { return Pauses.load() > 0 ? 0 : SteadyMs() - LastProgress.load(); }
    qint64 PausedUntilNowMs() const { return PausedMs.load() + (Pauses.load() > 0 ? SteadyMs() - PausedSince.load() : 0); }
};

namespace {
// Our own connections give up at the bound, the wait this much after it: an exchange ends with the
// connection's own words (and a job with what it knows of its document) before the wait gives up on it.
constexpr int LinkMarginSeconds = 1;
// How long one wait on a connection lasts before StillWaiting is asked whether it goes on: short, so
// that an answer trickling in byte by byte is still measured against the bound.
constexpr double LinkWaitSeconds = 0.25;
// Rounds of a request sent again for a login or for encryption, as libcups' own calls send it.
constexpr int MostRequestRounds = 8;
// A print service that answers at once is waited for without a window or the event loop.
constexpr auto QuietWait = std::chrono::milliseconds(50);
constexpr int BoxDelayMs = 400;

std::atomic<bool> WaitsEnded{false};
std::atomic<int> RunningExchanges{0};

thread_local TServiceCall *CurrentCall = nullptr;

// Questions of exchanges standing on the window's thread, and the wait windows they hid.
int QuestionsStanding = 0;
QList<QPointer<QWidget>> WaitBoxesAside;

// Tells the user what the program is waiting for; it cannot be closed, since only the print service's
// answer or the bound ends the wait. It takes no input and is no modal window: the wait itself holds
// the user's input back until it ends.
class TPrintServiceWaitBox : public QDialog {
public:
    explicit TPrintServiceWaitBox(const QString &printer)
    {
        setWindowTitle(PrintServiceWaitTitle);
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        QString text = printer.isEmpty() ? QStringLiteral("正在等待打印服务响应…")
                                         : QStringLiteral("正在等待打印服务响应: 打印机[%1]…").arg(printer);
        if (const QString server = RemotePrintServer(); !server.isEmpty())
            text += QStringLiteral("\n打印服务器: %1").arg(server);
        text += QStringLiteral("\n打印服务%1秒没有任何响应时，将停止等待并告诉您原因。").arg(PrintServiceSilenceSeconds);
        // A close asked for meanwhile waits too: the window's thread is held by the wait.
        text += QStringLiteral("\n在此期间关闭程序，程序将在等待结束后关闭。");
        auto *layout = new QVBoxLayout(this);
        auto *label = NewPlainLabel(text, this);
        label->setObjectName(QStringLiteral("PrintServiceWaitText"));
        layout->addWidget(label);
        auto *bar = new QProgressBar(this);
        bar->setRange(0, 0);
        layout->addWidget(bar);
    }

protected:
    void reject() override {}
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// A close the user asked of a window while the program waited for the print service, carried out
// once the print is done: the window system holds the close back during the wait with the user's
// input, and would drop it at a box of the print, which blocks the window it was asked of.
QPointer<QWindow> CloseAsked;
bool CloseArmed = false;
int WaitsRunning = 0;

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Takes the closes asked of the program's windows during a wait (a modal question standing meanwhile,
// the login, closes as usual). At the wait's end the input held back meanwhile is dropped as it
// comes: the print goes on from here, and a click on its window would start another one inside it.
class TCloseDuringWait : public QObject {
public:
    explicit TCloseDuringWait(QWindow *box) : FBox(box) { qApp->installEventFilter(this); }
    ~TCloseDuringWait() override { qApp->removeEventFilter(this); }
    void SetBox(QWindow *box) { FBox = box; }

    // Delivers what was held back: its closes are taken, its clicks and keys dropped.
    void Flush()
    {
        FFlushing = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        FFlushing = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && event->spontaneous()) {
            auto *window = qobject_cast<QWindow *>(watched);
            const QWidget *modal = QApplication::activeModalWidget();
            if (!window || window == FBox || (modal && modal->windowHandle() == window))
                return false;
            CloseAsked = window;
            return true;
        }
        return FFlushing && event->spontaneous() && IsUserInput(event->type());
    }

private:
    QPointer<QWindow> FBox;
    bool FFlushing = false;
};

// Closes the window a close was asked of during a wait, as its close box would, once nothing of the
// print stands: no wait, no box, no loop of the print's own.
void CloseOnceThePrintIsDone()
{
    if (CloseArmed || !CloseAsked)
        return;
    CloseArmed = true;
    QTimer::singleShot(100, qApp, [] {
        CloseArmed = false;
        if (!CloseAsked || WaitsEnded)
            return;
        if (WaitsRunning > 0 || QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1) {
            CloseOnceThePrintIsDone();
            return;
        }
        const QPointer<QWindow> window = std::exchange(CloseAsked, nullptr);
        if (window && window->isVisible())
            window->close();
    });
}

void RunExchange(TServiceCall &call, const QString &printer, const std::function<void()> &exchange)
{
    TServiceCall *outer = std::exchange(CurrentCall, &call);
    AskForLoginOnThisThread(printer);
    try {
        exchange();
    } catch (const std::exception &error) {
        call.Failure = error.what();
    } catch (...) {
        call.Failure = "print service exchange failed";
    }
    EndLoginOfThisExchange();
    CurrentCall = outer;
}

// Whether a client settings file libcups reads names a server (ServerName), whatever name: libcups
// tells only the name, "localhost" for a server set on this machine with a port of its own too.
bool ClientSettingsNameServer()
{
    const QByteArray root = qgetenv("CUPS_SERVERROOT");
    QStringList files{QFile::decodeName(root.isEmpty() ? QByteArray("/etc/cups") : root) + QStringLiteral("/client.conf")};
    if (const QByteArray home = qgetenv("HOME"); !home.isEmpty())
        files << QFile::decodeName(home) + QStringLiteral("/.cups/client.conf");
    for (const QString &name : std::as_const(files)) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            QByteArray line = file.readLine(4096);
            if (const qsizetype comment = line.indexOf('#'); comment >= 0)
                line.truncate(comment);
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() >= 2 && words.first().compare("ServerName", Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// Counts an exchange's thread from its start to its end.
struct TRunningExchange {
    TRunningExchange() { ++RunningExchanges; }
    ~TRunningExchange() { --RunningExchanges; }
};
} // namespace

TPrintServiceQuestion::TPrintServiceQuestion()
{
    if (QuestionsStanding++ > 0)
        return;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (dynamic_cast<TPrintServiceWaitBox *>(window) && window->isVisible()) {
            window->hide();
            WaitBoxesAside.append(window);
        }
}

TPrintServiceQuestion::~TPrintServiceQuestion()
{
    if (--QuestionsStanding > 0)
        return;
    for (const QPointer<QWidget> &window : std::exchange(WaitBoxesAside, {}))
        if (window)
            window->show();
}

TPrintServiceSilencePause::TPrintServiceSilencePause()
{
    if (CurrentCall && CurrentCall->Pauses++ == 0)
        CurrentCall->PausedSince = SteadyMs();
}

TPrintServiceSilencePause::~TPrintServiceSilencePause()
{
    if (!CurrentCall)
        return;
    // The clock starts again from the answer.
    CurrentCall->LastProgress = SteadyMs();
    if (CurrentCall->Pauses.load() == 1)
        CurrentCall->PausedMs += SteadyMs() - CurrentCall->PausedSince.load();
    --CurrentCall->Pauses;
}

void EndPrintServiceWaits()
{
    WaitsEnded = true;
    EndJobFateWatch();
    ForgetPrintServiceLogins();
}

bool CloseAskedDuringWait()
{
    return CloseAsked && !WaitsEnded;
}

int RunningPrintServiceExchanges()
{
    return RunningExchanges.load();
}

bool PrintServiceWaitsEnded()
{
    return WaitsEnded;
}

bool PrintServiceNamedBy(const QString &server, bool serverSet)
{
    // libcups says "localhost" when neither a setting nor the local scheduler's socket names one.
    return serverSet || (!server.isEmpty() && server != QLatin1String("localhost"));
}

bool PrintServiceNamed()
{
    const auto &cups = Cups();
    if (!cups.Loaded())
        return false;
    return PrintServiceNamedBy(QString::fromUtf8(cups.cupsServer()),
                               !qEnvironmentVariableIsEmpty("CUPS_SERVER") || ClientSettingsNameServer());
}

QString RemotePrintServer()
{
    const auto &cups = Cups();
    if (!cups.Loaded())
        return QString();
    const QString server = QString::fromUtf8(cups.cupsServer());
    if (server.isEmpty() || server.startsWith(QLatin1Char('/')))
        return QString();
    // libcups keeps the port apart; the usual one goes without saying. This machine's scheduler on
    // it is the one meant when none is named; on a port of its own it is a server the user set.
    static const QStringList Local = {QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1"),
                                      QStringLiteral("[::1]")};
    const int port = cups.ippPort();
    if (port == 631)
        return Local.contains(server, Qt::CaseInsensitive) ? QString() : server;
    return server + QLatin1Char(':') + QString::number(port);
}

QString PrintServicePrintersPage()
{
    if (RemotePrintServer().isEmpty())
        return QStringLiteral("http://localhost:631/printers/");
    const auto &cups = Cups();
    QString host = QString::fromUtf8(cups.cupsServer());
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://%1:%2/printers/").arg(host).arg(cups.ippPort());
}

void NotePrintServiceProgress()
{
    if (CurrentCall)
        CurrentCall->LastProgress = SteadyMs();
}

bool WaitingForPrintService()
{
    return WaitsRunning > 0;
}

bool WaitForPrintService(const QString &printer, std::function<void()> exchange)
{
    if (WaitsEnded)
        return false;
    LoadQtPrintSupportApart();
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        const TRunningExchange running;
        TServiceCall call;
        RunExchange(call, printer, exchange);
        if (!call.Failure.empty())
            throw std::runtime_error(call.Failure);
        return true;
    }
    auto call = std::make_shared<TServiceCall>();
    ++RunningExchanges;
    std::thread([call, printer, exchange = std::move(exchange)]() mutable {
        RunExchange(*call, printer, exchange);
        {
            const std::lock_guard lock(call->Lock);
            call->Done = true;
            call->Ended.notify_all();
            if (call->Loop)
                QMetaObject::invokeMethod(call->Loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        // What the exchange holds (its connections, Qt's printer) goes before it counts as ended: the
        // program's end waits for none of it once the count is 0.
        exchange = nullptr;
        call.reset();
        --RunningExchanges;
    }).detach();
    {
        std::unique_lock lock(call->Lock);
        if (call->Ended.wait_for(lock, QuietWait, [&] { return call->Done; })) {
            if (!call->Failure.empty())
                throw std::runtime_error(call->Failure);
            return true;
        }
    }

    const qint64 silenceMs = (PrintServiceSilenceSeconds + LinkMarginSeconds) * 1000LL;
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<TPrintServiceWaitBox> box;
    TCloseDuringWait closes(nullptr);
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!box && waited.elapsed() >= BoxDelayMs && QuestionsStanding == 0) {
            box = std::make_unique<TPrintServiceWaitBox>(printer);
            box->show();
            closes.SetBox(box->windowHandle());
        }
        if (call->SilentMs() >= silenceMs || WaitsEnded)
            loop.quit();
    });
    {
        const std::lock_guard lock(call->Lock);
        if (call->Done) {
            if (!call->Failure.empty())
                throw std::runtime_error(call->Failure);
            return true;
        }
        call->Loop = &loop;
    }
    tick.start();
    ++WaitsRunning;
    // Clicks and keys are held back until the wait ends: none starts another print meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    tick.stop();
    bool done = false;
    {
        // Given up, or the loop ended with the program: what the exchange produced is not read, as it
        // may still be writing it, and its links send nothing more.
        const std::lock_guard lock(call->Lock);
        call->Loop = nullptr;
        done = call->Done;
        if (!done)
            call->GivenUp = true;
    }
    box.reset();
    closes.Flush();
    --WaitsRunning;
    CloseOnceThePrintIsDone();
    if (done && !call->Failure.empty())
        throw std::runtime_error(call->Failure);
    return done;
}

TPrintServiceLink::TPrintServiceLink(TSilenceWatch watch)
{
    const auto &cups = Cups();
    if (!cups.Loaded()) {
        FConnectionError = cups.Error();
        return;
    }
    if (watch == TSilenceWatch::BesideTheLink)
        FCall = CurrentCall;
    // An exchange given up connects no more: it is told as silent, which it was.
    if (Refused()) {
        FSilent = true;
        return;
    }
    const qint64 started = SteadyMs();
    errno = 0;
    FHttp = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                              PrintServiceSilenceSeconds * 1000, nullptr);
    if (!FHttp) {
        const int error = errno;
        FSilent = error == ETIMEDOUT
                  || SteadyMs() - started >= (PrintServiceSilenceSeconds - 1) * 1000LL;
        FConnectionError = QString::fromLocal8Bit(std::strerror(error ? error : ECONNREFUSED));
        return;
    }
    if (watch == TSilenceWatch::BesideTheLink)
        FWatch = std::thread(&TPrintServiceLink::WatchBeside, this);
    else
        // StillWaiting decides after each short wait on the connection whether it goes on.
        cups.httpSetTimeout(FHttp, LinkWaitSeconds, &TPrintServiceLink::StillWaiting, this);
    NotePrintServiceProgress();
}

TPrintServiceLink::~TPrintServiceLink()
{
    if (FWatch.joinable()) {
        {
            const std::lock_guard lock(FWatchLock);
            FWatchEnded = true;
        }
        FWatchWake.notify_all();
        FWatch.join();
    }
    if (FWatchFd >= 0)
        ::close(FWatchFd);
    if (FHttp)
        Cups().httpClose(FHttp);
}

TServiceCall *TPrintServiceLink::Call() const
{
    return FCall ? FCall : CurrentCall;
}

void TPrintServiceLink::WatchBeside()
{
    // The watch shuts down its own copy of the socket libcups waits on, once: the socket itself ends,
    // and the read or write libcups waits in then ends as on a dropped connection, which ends its call.
    // It never touches a descriptor of libcups', whose number libcups may close and another thread
    // reuse meanwhile.
    std::unique_lock lock(FWatchLock);
    const auto wait = std::chrono::milliseconds(qRound(LinkWaitSeconds * 1000));
    while (!FWatchWake.wait_for(lock, wait, [this] { return FWatchEnded; }))
        if (FWatchFd >= 0 && !FWatchShut && (AnswerRanOut() || Refused())) {
            ::shutdown(FWatchFd, SHUT_RDWR);
            FWatchShut = true;
        }
}

void TPrintServiceLink::WatchTheSocket()
{
    // On the exchange's thread, before libcups waits: libcups makes its socket anew on a reconnect
    // (after a login, a failed send, "Connection: close"), and only this thread's calls do so. The
    // watch keeps a copy of the socket now in use; one it was given before, if another, is let go.
    struct stat now {};
    const int fd = Cups().httpGetFd(FHttp);
    if (fd < 0 || ::fstat(fd, &now) != 0) {
        if (FWatchFd >= 0)
            ::close(std::exchange(FWatchFd, -1));
        return;
    }
    if (FWatchFd >= 0 && FWatchDevice == quint64(now.st_dev) && FWatchInode == quint64(now.st_ino))
        return;
    if (FWatchFd >= 0)
        ::close(FWatchFd);
    FWatchFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FWatchDevice = quint64(now.st_dev);
    FWatchInode = quint64(now.st_ino);
    FWatchShut = false;
}

bool TPrintServiceLink::AnswerRanOut()
{
    // An answer is measured as a whole: what trickles in of it is no progress. (A watch beside the link
    // asks under its lock, which the answer's begin and end take.)
    if (FAnswerSince < 0 || AnswerSpentMs() < PrintServiceSilenceSeconds * 1000LL)
        return false;
    FSilent = true;
    return true;
}

int TPrintServiceLink::StillWaiting(http_t *http, void *data)
{
    // A service that was silent once is not waited for again: libcups retries a request on a new
    // connection after a time-out, and each retry would wait the whole bound anew.
    auto *link = static_cast<TPrintServiceLink *>(data);
    if (link->Refused())
        return 0;
    if (link->FAnswerSince >= 0)
        return link->AnswerRanOut() ? 0 : 1;
    const qint64 boundMs = PrintServiceSilenceSeconds * 1000LL;
    qint64 silentMs = (std::time(nullptr) - Cups().httpGetActivity(http)) * 1000LL;
    if (silentMs <= 1000)
        NotePrintServiceProgress();
    // A question to the user (a login) is no silence of the service.
    if (CurrentCall)
        silentMs = qMin(silentMs, CurrentCall->SilentMs());
    if (silentMs < boundMs)
        return 1;
    link->FSilent = true;
    return 0;
}

bool TPrintServiceLink::Refused() const
{
    const TServiceCall *call = Call();
    return FSilent || FForeignAnswer != 0 || WaitsEnded || (call && call->GivenUp);
}

void TPrintServiceLink::AnswerBegins()
{
    std::unique_lock lock(FWatchLock, std::defer_lock);
    if (FWatch.joinable()) {
        lock.lock();
        WatchTheSocket();
    }
    const TServiceCall *call = Call();
    FPausedAtAnswer = call ? call->PausedUntilNowMs() : 0;
    FAnswerSince = SteadyMs();
}

qint64 TPrintServiceLink::AnswerSpentMs() const
{
    // A question to the user (a login) meanwhile is no wait for the service.
    const TServiceCall *call = Call();
    const qint64 waited = SteadyMs() - FAnswerSince - (call ? call->PausedUntilNowMs() - FPausedAtAnswer : 0);
    return (call ? call->AnswerSpentMs.load() : 0) + waited;
}

void TPrintServiceLink::AnswerEnded()
{
    std::unique_lock lock(FWatchLock, std::defer_lock);
    if (FWatch.joinable())
        lock.lock();
    if (FAnswerSince < 0)
        return;
    if (TServiceCall *call = Call())
        call->AnswerSpentMs = AnswerSpentMs();
    FAnswerSince = -1;
}

ipp_t *TPrintServiceLink::Ask(ipp_t *request, const char *resource)
{
    const auto &cups = Cups();
    ipp_t *response = nullptr;
    for (int round = 0; FHttp && !Refused() && round < MostRequestRounds; ++round) {
        if (cups.httpGetState(FHttp) != HTTP_STATE_WAITING)
            cups.httpFlush(FHttp);
        AnswerBegins();
        http_status_t status = cups.cupsSendRequest(FHttp, request, resource, cups.ippLength(request));
        AnswerEnded();
        // A link refused meanwhile (its watch shut the connection) waits for nothing more.
        if ((status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) && !Refused()) {
            response = Response(resource);
            status = cups.httpGetStatus(FHttp);
        }
        if (response)
            break;
        // libcups asked the user for a login, or the service asks for encryption: libcups' own calls
        // send the request again then, on the connection libcups made anew (encrypted, for the latter:
        // where it could not be, the request is not sent again in the clear).
        if (status == HTTP_STATUS_UNAUTHORIZED
            || (status == HTTP_STATUS_UPGRADE_REQUIRED && cups.httpIsEncrypted(FHttp)))
            continue;
        NoteStatus(status);
        break;
    }
    cups.ippDelete(request);
    return response;
}

ipp_t *TPrintServiceLink::Response(const char *resource)
{
    const auto &cups = Cups();
    AnswerBegins();
    ipp_t *response = cups.cupsGetResponse(FHttp, resource);
    AnswerEnded();
    if (!response)
        NoteStatus(cups.httpGetStatus(FHttp));
    return response;
}

void TPrintServiceLink::NoteStatus(int status)
{
    // A scheduler never redirects a request, answers one with no content, nor with something that is
    // no IPP message: whatever answered is not one, and is asked nothing more.
    if ((status > HTTP_STATUS_OK && status < HTTP_STATUS_BAD_REQUEST)
        || (status > HTTP_STATUS_CONTINUE && status < HTTP_STATUS_OK))
        FForeignAnswer = status;
    else if (status == HTTP_STATUS_ERROR && FHttp && !FSilent && Cups().httpError(FHttp) == EINVAL)
        FForeignAnswer = HTTP_STATUS_OK;
}

bool TPrintServiceLink::CancelJob(const QByteArray &queue, int job)
{
    const auto &cups = Cups();
    ipp_t *request = cups.ippNewRequest(IPP_OP_CANCEL_JOB);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, QueueUri(queue).constData());
    cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    ipp_t *answer = Ask(request, "/jobs/");
    const bool cancelled = answer && cups.ippGetStatusCode(answer) <= IPP_STATUS_OK_CONFLICTING;
    if (answer)
        cups.ippDelete(answer);
    return cancelled;
}

bool TPrintServiceLink::Unanswered() const
{
    // A wait that ran out, a connection dropped or refused leave the system's error on the connection;
    // an answer, even one that says no, leaves none.
    return !FHttp || FSilent || Cups().httpError(FHttp) != 0;
}

TPrintServiceLink::TQueueAnswer TPrintServiceLink::AskQueue(const QByteArray &queue, int *printerState,
                                                            QList<QByteArray> *formats)
{
    if (!FHttp)
        return FSilent ? TQueueAnswer::Silent : TQueueAnswer::Unreachable;
    if (FSilent)
        return TQueueAnswer::Silent;
    const auto &cups = Cups();
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, QueueUri(queue).constData());
    static const char *const Wanted[] = {"printer-state", "document-format-supported"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, Wanted);
    ipp_t *response = Ask(request, "/");
    NotePrintServiceProgress();
    if (!response) {
        if (FForeignAnswer)
            return TQueueAnswer::Other;
        // An HTTP answer without an IPP message (a 404 of something that is no scheduler among them)
        // says nothing of the queue: only the scheduler's own not-found makes it unknown.
        if (DroppedError())
            return TQueueAnswer::Unreachable;
        return Unanswered() ? TQueueAnswer::Silent : TQueueAnswer::Other;
    }
    const int status = cups.ippGetStatusCode(response);
    TQueueAnswer answer = TQueueAnswer::Other;
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        answer = TQueueAnswer::Unknown;
    } else if (status <= IPP_STATUS_OK_CONFLICTING) {
        answer = TQueueAnswer::Known;
        if (printerState)
            if (ipp_attribute_t *state = cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
                *printerState = cups.ippGetInteger(state, 0);
        if (formats)
            if (ipp_attribute_t *taken = cups.ippFindAttribute(response, "document-format-supported", IPP_TAG_MIMETYPE))
                for (int i = 0; i < cups.ippGetCount(taken); ++i)
                    formats->append(QByteArray(cups.ippGetString(taken, i, nullptr)));
    }
    cups.ippDelete(response);
    return answer;
}

int TPrintServiceLink::DroppedError() const
{
    if (!FHttp || FSilent || FForeignAnswer)
        return 0;
    const int error = Cups().httpError(FHttp);
    return error == ETIMEDOUT ? 0 : error;
}

QByteArray TPrintServiceLink::QueueOf(const QByteArray &destination)
{
    const qsizetype slash = destination.indexOf('/');
    return slash < 0 ? destination : destination.left(slash);
}

QByteArray TPrintServiceLink::QueueResource(const QByteArray &destination)
{
    return "/printers/" + QueueOf(destination);
}

QByteArray TPrintServiceLink::QueueUri(const QByteArray &destination)
{
    const auto &cups = Cups();
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(), "%s",
                          QueueResource(destination).constData());
    return QByteArray(uri);
}
