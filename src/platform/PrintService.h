#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

typedef struct _http_s http_t;

// How long the print service may stay silent: an exchange with it that got no answer and made no
// progress for this long is given up, and the user is told that the service does not answer.
inline constexpr int PrintServiceSilenceSeconds = 30;

// The print service's server when it is not on this machine (as libcups names it), else empty.
QString RemotePrintServer();

// Runs `exchange` on a thread of its own while the windows stay alive, and waits for it; after a
// moment a box tells the user that the program waits for the print service (for `printer`, when
// named); the user's clicks and keys wait until it ended. The exchange reports its progress (NotePrintServiceProgress); when it made none for the
// silence bound, and a margin for its own time-outs to end it first, the wait gives up and returns
// false: the exchange then runs on to its end unwatched, and what it produced is dropped with it.
// True when it ended. Off the main thread, or without an application, the exchange runs in place.
// An exchange either ends by its connection's own time-outs (TPrintServiceLink), and the wait then
// gives it a margin to end with its own words, or it has none (what Qt asks of the print service),
// and the wait gives up at the bound itself.
enum class TServiceExchange { Bounded, Unbounded };
bool WaitForPrintService(const QString &printer, std::function<void()> exchange,
                         TServiceExchange kind = TServiceExchange::Bounded);
// Called by an exchange as it makes progress.
void NotePrintServiceProgress();

// The title of the box shown while the program waits for the print service.
inline const QString PrintServiceWaitTitle = QStringLiteral("等待打印服务");

// A connection of its own to the print service, each wait of which ends once the service sent
// nothing for the silence bound; libcups' calls take Http() in place of its shared connection.
class TPrintServiceLink {
public:
    TPrintServiceLink();
    ~TPrintServiceLink();
    TPrintServiceLink(const TPrintServiceLink &) = delete;
    TPrintServiceLink &operator=(const TPrintServiceLink &) = delete;

    // nullptr when no connection could be made (Silent() then tells whether it timed out).
    http_t *Http() const { return FHttp; }
    // A wait on the connection, or its connect, ran out of the silence bound.
    bool Silent() const { return FSilent; }
    // The last call got no answer at all (silence, a dropped or refused connection), as opposed to
    // an answer that said no.
    bool Unanswered() const;
    // The system's text of why the connection failed, when it did.
    QString ConnectionError() const { return FConnectionError; }

    // What the service says of a queue, asked with Get-Printer-Attributes on this connection (never
    // by a search of the network): it knows it, it answered that it does not, it did not answer, no
    // connection could be made, or it answered something else.
    enum class TQueueAnswer { Known, Unknown, Silent, Unreachable, Other };
    TQueueAnswer AskQueue(const QByteArray &queue, int *printerState = nullptr);

private:
    static int StillWaiting(http_t *http, void *link);

    http_t *FHttp = nullptr;
    bool FSilent = false;
    QString FConnectionError;
};
