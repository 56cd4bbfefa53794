#include "PrintService.h"

#include "CupsLibrary.h"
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
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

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
// Our own connections give up this much before the bound, so that they end an exchange with their own
// words (and a job with what it knows of its document) before the wait gives up on it.
constexpr int LinkMarginSeconds = 1;
// A print service that answers at once is waited for without a window or the event loop.
constexpr auto QuietWait = std::chrono::milliseconds(50);
constexpr int BoxDelayMs = 400;

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<bool> WaitsEnded{false};
std::atomic<int> RunningExchanges{0};
std::atomic<int> WaitingLoops{0};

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

    qint64 SilentMs() const { return Pauses.load() > 0 ? 0 : SteadyMs() - LastProgress.load(); }
};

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
    if (CurrentCall)
        ++CurrentCall->Pauses;
}

TPrintServiceSilencePause::~TPrintServiceSilencePause()
{
    if (!CurrentCall)
        return;
    // The clock starts again from the answer.
    CurrentCall->LastProgress = SteadyMs();
    --CurrentCall->Pauses;
}

void EndPrintServiceWaits()
{
    WaitsEnded = true;
    ForgetPrintServiceLogins();
}

int RunningPrintServiceExchanges()
{
    return RunningExchanges.load();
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
    // A domain socket, or a name of this machine.
    static const QStringList Local = {QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1"),
                                      QStringLiteral("[::1]")};
    if (server.isEmpty() || server.startsWith(QLatin1Char('/')) || Local.contains(server, Qt::CaseInsensitive))
        return QString();
    // libcups keeps the port apart; the usual one goes without saying.
    const int port = cups.ippPort();
    return port == 631 ? server : server + QLatin1Char(':') + QString::number(port);
}

void NotePrintServiceProgress()
{
    if (CurrentCall)
        CurrentCall->LastProgress = SteadyMs();
}

bool WaitingForPrintService()
{
    return WaitingLoops.load() > 0;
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

    const qint64 silenceMs = PrintServiceSilenceSeconds * 1000LL;
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<TPrintServiceWaitBox> box;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!box && waited.elapsed() >= BoxDelayMs && QuestionsStanding == 0) {
            box = std::make_unique<TPrintServiceWaitBox>(printer);
            box->show();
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
    // Clicks and keys wait until the print is done: none starts another print meanwhile.
    ++WaitingLoops;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    --WaitingLoops;
    tick.stop();
    // Given up, or the loop ended with the program: what the exchange produced is not read, as it
    // may still be writing it.
    const std::lock_guard lock(call->Lock);
    call->Loop = nullptr;
    if (call->Done && !call->Failure.empty())
        throw std::runtime_error(call->Failure);
    return call->Done;
}

TPrintServiceLink::TPrintServiceLink()
{
    const auto &cups = Cups();
    if (!cups.Loaded()) {
        FConnectionError = cups.Error();
        return;
    }
    const qint64 started = SteadyMs();
    errno = 0;
    FHttp = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                              (PrintServiceSilenceSeconds - LinkMarginSeconds) * 1000, nullptr);
    if (!FHttp) {
        const int error = errno;
        FSilent = error == ETIMEDOUT
                  || SteadyMs() - started >= (PrintServiceSilenceSeconds - LinkMarginSeconds - 1) * 1000LL;
        FConnectionError = QString::fromLocal8Bit(std::strerror(error ? error : ECONNREFUSED));
        return;
    }
    // Each wait on the connection lasts a second; StillWaiting decides whether it goes on.
    cups.httpSetTimeout(FHttp, 1.0, &TPrintServiceLink::StillWaiting, this);
    NotePrintServiceProgress();
}

TPrintServiceLink::~TPrintServiceLink()
{
    if (FHttp)
        Cups().httpClose(FHttp);
}

int TPrintServiceLink::StillWaiting(http_t *http, void *data)
{
    // A service that was silent once is not waited for again: libcups retries a request on a new
    // connection after a time-out, and each retry would wait the whole bound anew.
    auto *link = static_cast<TPrintServiceLink *>(data);
    if (link->FSilent || WaitsEnded)
        return 0;
    qint64 silentMs = (std::time(nullptr) - Cups().httpGetActivity(http)) * 1000LL;
    if (silentMs <= 1000)
        NotePrintServiceProgress();
    // A question to the user (a login) is no silence of the service.
    if (CurrentCall)
        silentMs = qMin(silentMs, CurrentCall->SilentMs());
    if (silentMs < (PrintServiceSilenceSeconds - LinkMarginSeconds) * 1000LL)
        return 1;
    link->FSilent = true;
    return 0;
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
    ipp_t *response = cups.cupsDoRequest(FHttp, request, "/");
    NotePrintServiceProgress();
    if (!response) {
        // An HTTP answer without an IPP message (a 404 of something that is no scheduler among them)
        // says nothing of the queue: only the scheduler's own not-found makes it unknown.
        if (DroppedError())
            return TQueueAnswer::Unreachable;
        return Unanswered() ? TQueueAnswer::Silent : TQueueAnswer::Other;
    }
    const ipp_status_t status = cups.ippGetStatusCode(response);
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
    if (!FHttp || FSilent)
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
