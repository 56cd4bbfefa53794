#include "PrintServiceStandIns.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One direction of a connection: what is read from Source goes to Sink, or is dropped without one.
struct TFlow {
    int Source = -1;
    int Sink = -1;
    QByteArray Pending;                        // read and not written yet; nothing more is read meanwhile
    bool Ended = false;
};

// Where the client's requests begin and end on a connection: a header, then a body of its
// Content-Length or in chunks (libcups sends a job's document so, its IPP request in the first chunk).
class TRequestFraming {
public:
    enum class TMarkKind { Operation, FirstChunkEnd, RequestEnd };
    struct TMark {
        qsizetype At;
        TMarkKind Kind;
    };
    // Takes the next bytes of the client; the offsets in them where a request's IPP operation came
    // (or the request ended without one), where the first chunk of a chunked body ended, and where
    // a request ended, in their order.
    std::vector<TMark> Feed(const QByteArray &bytes);
    // A request began and its header is not whole yet, or its body comes in chunks and the first is
    // not whole: what passes of it is not known yet.
    bool Undecided() const
    {
        return (FState == TState::Header && !FLine.isEmpty()) ||
               ((FState == TState::ChunkSize || FState == TState::ChunkData) && FChunks == 0);
    }
    // A request began and its IPP operation did not come yet.
    bool OperationAwaited() const
    {
        return FState == TState::Header ? !FLine.isEmpty() : !FOperationKnown;
    }
    // The head of the request being read, its blank line too, and its IPP operation (-1: none).
    const QByteArray &Head() const { return FHead; }
    int Operation() const
    {
        return FStart.size() < 4 ? -1 : (uchar(FStart.at(2)) << 8 | uchar(FStart.at(3)));
    }

private:
    enum class TState { Header, Body, ChunkSize, ChunkData, Trailer };
    void HeaderEnded();
    void Ended(qsizetype at, std::vector<TMark> &marks);

    TState FState = TState::Header;
    QByteArray FLine;                          // the header, a chunk's size line or a trailer line so far
    QByteArray FHead;
    QByteArray FStart;                         // the body's first bytes, without the chunks' framing
    bool FOperationKnown = false;
    qint64 FLeft = 0;                          // bytes left of the body or of the chunk (its CR LF too)
    bool FChunked = false;
    int FChunks = 0;                           // chunks of the request's body whole so far
};

std::vector<TRequestFraming::TMark> TRequestFraming::Feed(const QByteArray &bytes)
{
    std::vector<TMark> marks;
    for (qsizetype at = 0; at < bytes.size();) {
        if (FState == TState::Body || FState == TState::ChunkData) {
            const qint64 taken = qMin(FLeft, qint64(bytes.size() - at));
            if (!FOperationKnown) {
                // A chunk's data ends before its CR LF.
                const qint64 data = qMin(taken, FState == TState::ChunkData ? FLeft - 2 : FLeft);
                if (data > 0)
                    FStart += bytes.mid(at, qMin(data, qint64(4 - FStart.size())));
                if (FStart.size() == 4) {
                    FOperationKnown = true;
                    marks.push_back({at + taken, TMarkKind::Operation});
                }
            }
            at += taken;
            FLeft -= taken;
            if (FLeft > 0)
                continue;
            if (FState == TState::Body) {
                Ended(at, marks);
                continue;
            }
            if (++FChunks == 1)
                marks.push_back({at, TMarkKind::FirstChunkEnd});
            FState = TState::ChunkSize;
            continue;
        }
        FLine += bytes[at++];
        if (FState == TState::Header) {
            if (FLine.endsWith("\r\n\r\n")) {
                HeaderEnded();
                if (FState == TState::Header)
                    Ended(at, marks);
            }
        } else if (FLine.endsWith("\r\n")) {
            if (FState == TState::ChunkSize) {
                const qsizetype extension = FLine.indexOf(';');
                const qint64 size = FLine.left(extension < 0 ? FLine.size() - 2 : extension).trimmed().toLongLong(nullptr, 16);
                FState = size > 0 ? TState::ChunkData : TState::Trailer;
                FLeft = size + 2;
            } else if (FLine == "\r\n") {
                Ended(at, marks);
            }
            FLine.clear();
        }
    }
    return marks;
}

void TRequestFraming::HeaderEnded()
{
    static const QRegularExpression Chunked(QStringLiteral("\r\ntransfer-encoding:[ \t]*chunked"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression Length(QStringLiteral("\r\ncontent-length:[ \t]*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    FHead = std::exchange(FLine, QByteArray());
    const QString header = QString::fromLatin1(FHead);
    FStart.clear();
    FOperationKnown = false;
    FChunked = Chunked.match(header).hasMatch();
    FChunks = 0;
    if (FChunked) {
        FState = TState::ChunkSize;
        return;
    }
    FLeft = Length.match(header).captured(1).toLongLong();
    FState = FLeft > 0 ? TState::Body : TState::Header;
}

void TRequestFraming::Ended(qsizetype at, std::vector<TMark> &marks)
{
    if (!FOperationKnown) {
        FOperationKnown = true;
        marks.push_back({at, TMarkKind::Operation});
    }
    marks.push_back({at, TMarkKind::RequestEnd});
    FState = TState::Header;
}

struct TConnection {
    int Client = -1;
    int Scheduler = -1;                        // -1: nobody behind, the client's bytes are dropped
    TFlow Request;                             // client to scheduler
    TFlow Answer;                              // scheduler to client
    qint64 SentSinceAnswer = 0;                // the client's bytes since the scheduler last said anything
    bool Silenced = false;                     // an answer was swallowed: the client hears nothing more
    TRequestFraming Framing;
    QByteArray Undecided;                      // the request's bytes held until it is known what passes
    QByteArray Refusal;                        // the policy's own answer to the request being dropped
    bool Stopped = false;                      // cut: nothing more is read from the client
    qint64 CloseAtMs = -1;                     // cut: the moment the connection is closed
    QByteArray Drip;                           // the answer not passed on yet, byte by byte
    qint64 DripAtMs = -1;                      // the moment its next byte goes
    bool Closed = false;                       // to be closed on both sides at once
};

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool UnixAddress(const QString &path, sockaddr_un *address)
{
    const QByteArray name = QFile::encodeName(path);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address->sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address->sun_path, name.constData(), name.size());
    return true;
}

// A listening socket (non-blocking, so a connection the client dropped meanwhile never blocks the
// thread in accept), bound by `bind`; -1 with errno set when it failed. Bound and not listening when
// it is to refuse every connection.
template <typename TBind>
int Listener(int family, TBind bind, bool listening = true)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (!bind(fd) || (listening && listen(fd, SOMAXCONN) != 0)) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

// Where a stand-in takes its connections: its socket, its socket and a loopback port, or a socket
// that refuses them.
enum class TStandInListening { Socket, SocketAndLoopback, Refusing };

// The one machine behind the stand-ins: listeners and a thread that accepts their connections and
// passes each one's bytes on to a scheduler, or drops them when there is none.
class TStandInRelay {
public:
    TStandInRelay(const QString &scheduler, TStandInListening listening, qint64 documentBytes,
                  std::unique_ptr<TRequestPolicy> policy = nullptr);
    ~TStandInRelay();

    QString Socket() const { return FFolder.path() + QStringLiteral("/print.sock"); }

    QString Error;
    quint16 Port = 0;
    std::atomic<int> Connections{0};
    std::atomic<qint64> BytesReceived{0};
    std::atomic<bool> Swallow{false};
    std::atomic<int> Swallowed{0};
    std::atomic<bool> SilenceAfter{false};
    std::atomic<bool> Quiet{false};            // a document's answer went through: nothing more does
    std::atomic<int> Held{0};
    std::atomic<bool> Drop{false};
    std::atomic<int> Dropped{0};
    std::atomic<bool> Stall{false};
    std::atomic<int> StallMs{0};
    std::atomic<int> Cut{0};
    std::atomic<bool> DripOn{false};
    std::atomic<int> DripMs{500};
    std::atomic<int> Dripped{0};

private:
    QString Listen(TStandInListening listening);
    void Serve();
    void Accept(int listener);
    void Step(TConnection &connection, TFlow &flow);
    void Received(TConnection &connection, TFlow &flow, const QByteArray &bytes);
    void Requested(TConnection &connection, const QByteArray &bytes);
    void Judge(TConnection &connection);
    void Drip(TConnection &connection);
    void End(TConnection &connection, TFlow &flow);

    QTemporaryDir FFolder;
    const QString FScheduler;
    const qint64 FDocumentBytes;
    const std::unique_ptr<TRequestPolicy> FPolicy;
    std::vector<int> FListeners;
    int FWake[2] = {-1, -1};                   // closing the writing end stops the thread
    std::list<TConnection> FConnections;       // the thread's own until it is joined
    const TConnection *FQuietFrom = nullptr;   // the connection whose document's answer went through
    std::thread FThread;
};

TStandInRelay::TStandInRelay(const QString &scheduler, TStandInListening listening, qint64 documentBytes,
                             std::unique_ptr<TRequestPolicy> policy)
    : FScheduler(scheduler), FDocumentBytes(documentBytes), FPolicy(std::move(policy))
{
    Error = Listen(listening);
    if (!Error.isEmpty())
        ADD_FAILURE() << "the print service stand-in does not listen: " << Error.toStdString();
    else if (listening != TStandInListening::Refusing)
        FThread = std::thread(&TStandInRelay::Serve, this);
}

TStandInRelay::~TStandInRelay()
{
    if (FWake[1] >= 0)
        close(FWake[1]);
    if (FThread.joinable())
        FThread.join();
    for (const TConnection &connection : FConnections) {
        close(connection.Client);
        if (connection.Scheduler >= 0)
            close(connection.Scheduler);
    }
    for (const int fd : FListeners)
        close(fd);
    if (FWake[0] >= 0)
        close(FWake[0]);
}

QString TStandInRelay::Listen(TStandInListening listening)
{
    if (!FFolder.isValid())
        return QStringLiteral("no temporary folder");
    if (pipe2(FWake, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe: ") + qt_error_string(errno);
    const int local = Listener(
        AF_UNIX,
        [this](int fd) {
            sockaddr_un address;
            return UnixAddress(Socket(), &address) && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        },
        listening != TStandInListening::Refusing);
    if (local < 0)
        return Socket() + QStringLiteral(": ") + qt_error_string(errno);
    FListeners.push_back(local);
    if (listening != TStandInListening::SocketAndLoopback)
        return QString();
    const int tcp = Listener(AF_INET, [this](int fd) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return false;
        Port = ntohs(address.sin_port);
        return true;
    });
    if (tcp < 0)
        return QStringLiteral("127.0.0.1: ") + qt_error_string(errno);
    FListeners.push_back(tcp);
    return QString();
}

void TStandInRelay::Serve()
{
    for (;;) {
        std::vector<pollfd> watched{{FWake[0], POLLIN, 0}};
        for (const int listener : FListeners)
            watched.push_back({listener, POLLIN, 0});
        std::vector<std::pair<TConnection *, TFlow *>> flows;
        qint64 wakeAtMs = -1;                  // the next cut connection to close, or byte to drip
        for (TConnection &connection : FConnections) {
            Drip(connection);
            for (const qint64 at : {connection.CloseAtMs, connection.DripAtMs})
                if (at >= 0)
                    wakeAtMs = wakeAtMs < 0 ? at : qMin(wakeAtMs, at);
            for (TFlow *flow : {&connection.Request, &connection.Answer}) {
                // A cut client is not read any more; what it sent before the cut still goes on.
                const bool reads = flow->Pending.isEmpty();
                if (flow->Ended || (reads && flow == &connection.Request && connection.Stopped))
                    continue;
                watched.push_back(reads ? pollfd{flow->Source, POLLIN, 0} : pollfd{flow->Sink, POLLOUT, 0});
                flows.push_back({&connection, flow});
            }
        }
        const int timeout = wakeAtMs < 0 ? -1 : int(qBound(qint64(0), wakeAtMs - NowMs(), qint64(60000)));
        if (poll(watched.data(), watched.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[0].revents)
            return;
        for (size_t i = 0; i < FListeners.size(); ++i)
            if (watched[1 + i].revents)
                Accept(FListeners[i]);
        for (size_t i = 0; i < flows.size(); ++i)
            if (watched[1 + FListeners.size() + i].revents)
                Step(*flows[i].first, *flows[i].second);
        const qint64 now = NowMs();
        for (TConnection &connection : FConnections)
            if (connection.CloseAtMs >= 0 && now >= connection.CloseAtMs)
                connection.Closed = true;
        // A connection with nobody behind it stays open whatever its client does: that service
        // never says anything, not even goodbye.
        FConnections.remove_if([](const TConnection &connection) {
            if (!connection.Closed &&
                (connection.Scheduler < 0 || !connection.Request.Ended || !connection.Answer.Ended))
                return false;
            close(connection.Client);
            if (connection.Scheduler >= 0)
                close(connection.Scheduler);
            return true;
        });
    }
}

void TStandInRelay::Accept(int listener)
{
    const int client = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0)
        return;
    ++Connections;
    TConnection connection;
    connection.Client = client;
    connection.Request.Source = client;
    if (FScheduler.isEmpty()) {
        connection.Answer.Ended = true;
    } else {
        sockaddr_un address;
        const int scheduler = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A scheduler that does not take the connection: the client's is closed at once, the
        // nearest a proxy comes to a refused one.
        if (scheduler < 0 || !UnixAddress(FScheduler, &address) ||
            ::connect(scheduler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            fcntl(scheduler, F_SETFL, O_NONBLOCK) != 0) {
            if (scheduler >= 0)
                close(scheduler);
            close(client);
            return;
        }
        connection.Scheduler = scheduler;
        connection.Request.Sink = scheduler;
        connection.Answer.Source = scheduler;
        connection.Answer.Sink = client;
    }
    FConnections.push_back(connection);
}

void TStandInRelay::Step(TConnection &connection, TFlow &flow)
{
    if (connection.Closed)
        return;
    if (flow.Pending.isEmpty()) {
        char buffer[65536];
        const ssize_t got = read(flow.Source, buffer, sizeof buffer);
        if (got > 0)
            Received(connection, flow, QByteArray(buffer, got));
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            End(connection, flow);
        return;
    }
    const ssize_t sent = send(flow.Sink, flow.Pending.constData(), size_t(flow.Pending.size()), MSG_NOSIGNAL);
    if (sent >= 0) {
        flow.Pending.remove(0, sent);
    } else if (errno != EAGAIN && errno != EINTR) {
        flow.Pending.clear();
        End(connection, flow);
    }
}

void TStandInRelay::Received(TConnection &connection, TFlow &flow, const QByteArray &bytes)
{
    if (&flow == &connection.Request) {
        BytesReceived += bytes.size();
        connection.SentSinceAnswer += bytes.size();
        if (flow.Sink >= 0)
            Requested(connection, bytes);
        return;
    }
    if (connection.Silenced)
        return;
    // The rest of an answer being dripped waits behind it.
    if (!connection.Drip.isEmpty()) {
        connection.Drip += bytes;
        return;
    }
    // The rest of the document's answer goes on; whatever the client asks after it does not.
    if (Quiet && (&connection != FQuietFrom || connection.SentSinceAnswer > 0)) {
        connection.Silenced = true;
        ++Held;
        return;
    }
    // The scheduler's "100 Continue" to a document that it reads on is no answer to it.
    static const QRegularExpression Interim(QStringLiteral("^HTTP/1\\.[01] 100 [^\\r]*\\r\\n\\r\\n$"));
    if (SilenceAfter && connection.SentSinceAnswer > FDocumentBytes) {
        if (Interim.match(QString::fromLatin1(bytes)).hasMatch()) {
            flow.Pending = bytes;
            return;
        }
        Quiet = true;
        FQuietFrom = &connection;
    }
    // The document's answer is the last thing the connection carries; its "100 Continue" goes on.
    if (Drop && connection.SentSinceAnswer > FDocumentBytes) {
        if (Interim.match(QString::fromLatin1(bytes)).hasMatch()) {
            flow.Pending = bytes;
            return;
        }
        connection.Closed = true;
        ++Dropped;
        return;
    }
    if (DripOn && connection.SentSinceAnswer > FDocumentBytes) {
        if (Interim.match(QString::fromLatin1(bytes)).hasMatch()) {
            flow.Pending = bytes;
            return;
        }
        connection.SentSinceAnswer = 0;
        connection.Drip = bytes;
        connection.DripAtMs = NowMs();
        ++Dripped;
        return;
    }
    // A "100 Continue" that comes after the document is taken for the answer too: the client then
    // hears nothing more either way.
    if (Swallow && connection.SentSinceAnswer > FDocumentBytes) {
        connection.Silenced = true;
        ++Swallowed;
        return;
    }
    connection.SentSinceAnswer = 0;
    flow.Pending = bytes;
}

void TStandInRelay::Requested(TConnection &connection, const QByteArray &bytes)
{
    qsizetype from = 0;
    // A request the policy answered itself is dropped to its end; the rest is held until it is
    // known what passes.
    const auto take = [&](qsizetype to) {
        if (connection.Refusal.isEmpty())
            connection.Undecided += bytes.mid(from, to - from);
        from = to;
    };
    for (const TRequestFraming::TMark &mark : connection.Framing.Feed(bytes)) {
        take(mark.At);
        switch (mark.Kind) {
        case TRequestFraming::TMarkKind::Operation:
            if (FPolicy)
                Judge(connection);
            break;
        case TRequestFraming::TMarkKind::FirstChunkEnd:
            // The IPP request goes on, whatever came after it is dropped, and the client's next
            // write fails.
            if (Stall && connection.Refusal.isEmpty()) {
                connection.Request.Pending += std::exchange(connection.Undecided, QByteArray());
                shutdown(connection.Client, SHUT_RD);
                connection.Stopped = true;
                connection.CloseAtMs = NowMs() + StallMs;
                ++Cut;
                return;
            }
            break;
        case TRequestFraming::TMarkKind::RequestEnd:
            if (!connection.Refusal.isEmpty())
                connection.Answer.Pending += std::exchange(connection.Refusal, QByteArray());
            connection.Request.Pending += std::exchange(connection.Undecided, QByteArray());
            break;
        }
    }
    take(bytes.size());
    // Nothing of a stalled request passes before it is known how much of it may: the scheduler's
    // "100 Continue" must not reach the client before its reading side is shut.
    if ((FPolicy && connection.Framing.OperationAwaited()) || (Stall && connection.Framing.Undecided()))
        return;
    connection.Request.Pending += std::exchange(connection.Undecided, QByteArray());
}

void TStandInRelay::Judge(TConnection &connection)
{
    const QByteArray &head = connection.Framing.Head();
    QByteArray answer;
    const QByteArray passed = FPolicy->Judge(head, connection.Framing.Operation(), &answer);
    if (answer.isEmpty()) {
        connection.Undecided.replace(0, head.size(), passed);
        return;
    }
    connection.Undecided.clear();
    connection.Refusal = answer;
}

void TStandInRelay::Drip(TConnection &connection)
{
    if (connection.Drip.isEmpty() || !connection.Answer.Pending.isEmpty())
        return;
    const qint64 now = NowMs();
    if (!DripOn) {
        connection.Answer.Pending = std::exchange(connection.Drip, QByteArray());
    } else if (now >= connection.DripAtMs) {
        connection.Answer.Pending = connection.Drip.left(1);
        connection.Drip.remove(0, 1);
        connection.DripAtMs = now + DripMs;
    }
    if (connection.Drip.isEmpty())
        connection.DripAtMs = -1;
}

void TStandInRelay::End(TConnection &connection, TFlow &flow)
{
    flow.Ended = true;
    // The other side learns of the end as it would directly; a silenced client learns nothing.
    if (flow.Sink >= 0 && !(&flow == &connection.Answer && connection.Silenced))
        shutdown(flow.Sink, SHUT_WR);
}

TPrintServiceStandIn::TPrintServiceStandIn(std::unique_ptr<TStandInRelay> relay) : FRelay(std::move(relay)) {}

TPrintServiceStandIn::TPrintServiceStandIn(const QString &schedulerSocket, std::unique_ptr<TRequestPolicy> policy)
    : FRelay(std::make_unique<TStandInRelay>(schedulerSocket, TStandInListening::Socket, 0, std::move(policy)))
{
}

TPrintServiceStandIn::~TPrintServiceStandIn() = default;

bool TPrintServiceStandIn::Listening() const
{
    return FRelay->Error.isEmpty();
}

QString TPrintServiceStandIn::Error() const
{
    return FRelay->Error;
}

QString TPrintServiceStandIn::Socket() const
{
    return FRelay->Socket();
}

TSilentPrintService::TSilentPrintService()
    : TPrintServiceStandIn(std::make_unique<TStandInRelay>(QString(), TStandInListening::SocketAndLoopback, 0))
{
}

quint16 TSilentPrintService::Port() const
{
    return FRelay->Port;
}

int TSilentPrintService::Connections() const
{
    return FRelay->Connections;
}

qint64 TSilentPrintService::BytesReceived() const
{
    return FRelay->BytesReceived;
}

TAnswerSwallowingProxy::TAnswerSwallowingProxy(const QString &schedulerSocket, qint64 documentBytes)
    : TPrintServiceStandIn(std::make_unique<TStandInRelay>(schedulerSocket, TStandInListening::Socket, documentBytes))
{
}

void TAnswerSwallowingProxy::SwallowAfterDocument(bool on)
{
    FRelay->Swallow = on;
}

int TAnswerSwallowingProxy::Swallowed() const
{
    return FRelay->Swallowed;
}

void TAnswerSwallowingProxy::SilenceAfterDocument(bool on)
{
    FRelay->SilenceAfter = on;
    if (!on)
        FRelay->Quiet = false;
}

int TAnswerSwallowingProxy::Held() const
{
    return FRelay->Held;
}

void TAnswerSwallowingProxy::DropAfterDocument(bool on)
{
    FRelay->Drop = on;
}

int TAnswerSwallowingProxy::Dropped() const
{
    return FRelay->Dropped;
}

void TAnswerSwallowingProxy::StallThenCut(bool on, int ms)
{
    FRelay->StallMs = ms;
    FRelay->Stall = on;
}

void TAnswerSwallowingProxy::DripAfterDocument(bool on, int ms)
{
    FRelay->DripMs = ms;
    FRelay->DripOn = on;
}

int TAnswerSwallowingProxy::Dripped() const
{
    return FRelay->Dripped;
}

int TAnswerSwallowingProxy::Connections() const
{
    return FRelay->Connections;
}

int TAnswerSwallowingProxy::Cut() const
{
    return FRelay->Cut;
}

TRefusingPrintService::TRefusingPrintService()
    : TPrintServiceStandIn(std::make_unique<TStandInRelay>(QString(), TStandInListening::Refusing, 0))
{
}
