#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;
struct TServiceCall;

// How long the print service may stay silent: an exchange with it that got no answer and made no
// progress for this long is given up, and the user is told that the service does not answer.
inline constexpr int PrintServiceSilenceSeconds = 30;

// The print service's server when it is not on this machine (as libcups names it), else empty.
QString RemotePrintServer();

// The web page of the print service's printers: this machine's scheduler's, or the print server's
// own on the port it is asked on.
QString PrintServicePrintersPage();

// Runs `exchange` on a thread of its own while the windows stay alive, and waits for it; after a
// moment a window tells the user that the program waits for the print service (for `printer`, when
// named); the user's clicks and keys are held back and dropped at its end, and a close asked meanwhile
// is carried out once the print is done (its boxes answered). The exchange reports its progress
// (NotePrintServiceProgress); once it made none for the silence bound the wait gives up and returns
// false: the exchange then runs on unwatched (its connections end it soon after, what Qt asks may
// take longer), and what it produced is not read. True when it ended. Off the main thread, or
// without an application, the exchange runs in place. Once the program is ending (EndPrintServiceWaits)
// no exchange starts and a wait returns false at once.
bool WaitForPrintService(const QString &printer, std::function<void()> exchange);
// Called by an exchange as it makes progress.
void NotePrintServiceProgress();
// The window's thread is inside a wait for the print service now (its events run meanwhile).
bool WaitingForPrintService();

// The silence clock of the exchange running on this thread stands still while one of these lives: the
// user answers a question of the exchange (its login), and the service is not to blame for the wait.
class TPrintServiceSilencePause {
public:
    TPrintServiceSilencePause();
    ~TPrintServiceSilencePause();
    TPrintServiceSilencePause(const TPrintServiceSilencePause &) = delete;
    TPrintServiceSilencePause &operator=(const TPrintServiceSilencePause &) = delete;
};

// A question of an exchange (its login) stands on the window's thread while one of these lives: the
// wait window steps aside until it is answered, so that the question is above every window and has
// the focus. Made on the window's thread.
class TPrintServiceQuestion {
public:
    TPrintServiceQuestion();
    ~TPrintServiceQuestion();
    TPrintServiceQuestion(const TPrintServiceQuestion &) = delete;
    TPrintServiceQuestion &operator=(const TPrintServiceQuestion &) = delete;
};

// The program is ending: a wait for the print service ends at once and none starts, and the logins
// kept for the session are wiped. Exchanges given up run on unwatched; the program ends whatever they
// are doing.
void EndPrintServiceWaits();
// A close of a window was asked during a wait for the print service and waits to be carried out once
// the print is done: a run stops at its next page.
bool CloseAskedDuringWait();
// Exchanges that started and have not ended yet, given up ones among them.
int RunningPrintServiceExchanges();
// The program is ending (EndPrintServiceWaits was called): a wait that returned false ended with it,
// not for the service's silence.
bool PrintServiceWaitsEnded();

// Whether this machine names a print service: a server set (CUPS_SERVER, or ServerName in the client
// settings libcups reads, whatever the name), or the local scheduler's socket present. Where it names
// none, the system has no printer and jobs go to PDF files; where it names one that cannot be
// reached, nothing prints and the user is told.
bool PrintServiceNamed();
// The same rule, from what the machine says: the server libcups would use ("localhost" when nothing
// names one and no local socket is there) and whether a server is set.
bool PrintServiceNamedBy(const QString &server, bool serverSet);

// The title of the box shown while the program waits for the print service.
inline const QString PrintServiceWaitTitle = QStringLiteral("等待打印服务");

// A connection of its own to the print service, each wait of which ends once the service sent
// nothing for the silence bound; libcups' calls take Http() in place of its shared connection. The
// answers of one exchange have the silence bound all together, however they trickle in; sending a
// document is progress and does not count. Once the exchange was given up, or the service answered
// something no scheduler answers (a redirect, a page that is no IPP message), the link sends nothing
// more.
class TPrintServiceLink {
public:
    // How the link's waits are bounded. libcups' own time-out asks StillWaiting after each short wait,
    // but makes libcups poll before every read, and it reads an answer a field at a time: a long list
    // pays that for every byte or two. A watch beside the link instead bounds each answer as a whole
    // from a thread of its own, and shuts the connection down once the bound passed or the exchange was
    // given up; such a link lives within one exchange.
    enum class TSilenceWatch { OnEveryWait, BesideTheLink };
    explicit TPrintServiceLink(TSilenceWatch watch = TSilenceWatch::OnEveryWait);
    ~TPrintServiceLink();
    TPrintServiceLink(const TPrintServiceLink &) = delete;
    TPrintServiceLink &operator=(const TPrintServiceLink &) = delete;

    // nullptr when no connection could be made (Silent() then tells whether it timed out).
    http_t *Http() const { return FHttp; }
    // A wait on the connection, or its connect, ran out of the silence bound.
    bool Silent() const { return FSilent; }
    // The connection was dropped or refused (not a wait that ran out): the system's error, else 0.
    int DroppedError() const;
    // The last call got no answer at all (silence, a dropped or refused connection), as opposed to
    // an answer that said no.
    bool Unanswered() const;
    // The system's text of why the connection failed, when it did.
    QString ConnectionError() const { return FConnectionError; }
    // The HTTP status of an answer that was no scheduler's (a 3xx redirect; 200 for a body that is no
    // IPP message), 0 while none came.
    int ForeignAnswer() const { return FForeignAnswer; }
    // Nothing more is sent: the exchange was given up, the program ends, or a foreign answer came.
    bool Refused() const;

    // Sends `request` (freed) to `resource` once and reads its answer: nullptr when none came or it
    // was no IPP message (libcups' last error, Silent() and ForeignAnswer() say which). Sent again only
    // for what libcups' own calls send again for: a login the user gave, or encryption the service asks.
    ipp_t *Ask(ipp_t *request, const char *resource);
    // Reads the answer to what was sent on the link (cupsGetResponse), measured as Ask measures it.
    ipp_t *Response(const char *resource);
    // Takes note of an HTTP status the service answered with, foreign or not.
    void NoteStatus(int httpStatus);
    // Cancels a job of the queue; false when the service did not say it did.
    bool CancelJob(const QByteArray &queue, int job);
    // Around the wait for an answer to what was sent on the link: the wait counts against the
    // exchange's answer bound, and the bytes that trickle in meanwhile are no progress.
    void AnswerBegins();
    void AnswerEnded();

    // What the service says of a queue, asked with Get-Printer-Attributes on this connection (never
    // by a search of the network): it knows it, it answered that it does not, it did not answer, no
    // connection could be made, or it answered something else.
    enum class TQueueAnswer { Known, Unknown, Silent, Unreachable, Other };
    // `formats`, when given, gets the document formats the queue takes.
    TQueueAnswer AskQueue(const QByteArray &queue, int *printerState = nullptr, QList<QByteArray> *formats = nullptr);

    // A queue's address on the print service, for "queue" or "queue/instance" (the instance's part
    // left out: an instance is the queue with options of its own).
    static QByteArray QueueUri(const QByteArray &queue);
    // The queue's own name, the instance's part left out; and its resource path ("/printers/<queue>").
    static QByteArray QueueOf(const QByteArray &destination);
    static QByteArray QueueResource(const QByteArray &destination);

private:
    static int StillWaiting(http_t *http, void *link);
    // The watch beside the link: wakes after each short wait and shuts the connection down once the
    // answer awaited ran out of the bound or the link is refused.
    void WatchBeside();
    // Gives the watch its own copy of the socket the link's connection uses now (under FWatchLock).
    void WatchTheSocket();
    // Whether an answer awaited now ran out of the bound (the link is then silent).
    bool AnswerRanOut();

    http_t *FHttp = nullptr;
    std::atomic<bool> FSilent{false};
    std::atomic<int> FForeignAnswer{0};
    // The exchange's answers' time so far, the one awaited now among them.
    qint64 AnswerSpentMs() const;

    // While an answer is awaited: when the wait began (steady ms), else -1; and how long questions to
    // the user had stood by then.
    std::atomic<qint64> FAnswerSince{-1};
    std::atomic<qint64> FPausedAtAnswer{0};
    QString FConnectionError;
    // The exchange the link was made in (a link watched beside lives within it), and the watch.
    TServiceCall *Call() const;
    TServiceCall *FCall = nullptr;
    std::thread FWatch;
    std::mutex FWatchLock;
    std::condition_variable FWatchWake;
    bool FWatchEnded = false;
    // The watch's copy of the connection's socket, that socket's identity, and whether it was shut.
    int FWatchFd = -1;
    quint64 FWatchDevice = 0;
    quint64 FWatchInode = 0;
    bool FWatchShut = false;
};
