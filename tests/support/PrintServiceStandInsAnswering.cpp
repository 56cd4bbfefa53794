/*
 * Serves TAnsweringPrintService from one thread that polls a wake pipe, the listening unix socket
 * and every accepted client. Each client's bytes go through a TRequestReader, which counts the
 * request heads ending in them, and one answer is queued per head on that client. Queued answers
 * go out as fast as the socket takes them, or one byte a second in Drip mode. The destructor
 * closes the pipe's write end, which stops the loop, and joins the thread before closing any
 * socket, so the thread never uses a closed descriptor.
 */
#include "PrintServiceStandIns.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Milliseconds on the monotonic clock, so drip due times do not jump when the wall clock is
// changed.
qint64 SteadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where a client's requests begin and end: a head, then a body of its Content-Length or in chunks.
class TRequestReader {
public:
    // Takes the client's next bytes; how many requests' heads ended in them.
    // Nothing came yet.
    bool Fresh() const { return FFresh; }

    // Buffers the bytes and steps a state machine over them until it needs more. A head ends at
    // its blank line and sets how many body bytes to skip, from Content-Length (0 when absent) or
    // from each chunk-size line. Body bytes are dropped, never kept, so FBuffer holds only an
    // unfinished head or line. For example, a head with Content-Length: 5 followed by two body
    // bytes counts 1 and leaves 3 to skip, and the next call's first 3 bytes finish that request.
    int Feed(const QByteArray &bytes)
    {
        FFresh = false;
        int heads = 0;
        FBuffer += bytes;
        for (;;) {
            if (FState == TState::Body || FState == TState::ChunkData) {
                const qint64 taken = qMin(FLeft, qint64(FBuffer.size()));
                FBuffer.remove(0, taken);
                FLeft -= taken;
                if (FLeft > 0)
                    return heads;
                FState = FState == TState::Body ? TState::Head : TState::ChunkSize;
                continue;
            }
            const QByteArray end = FState == TState::Head ? "\r\n\r\n" : "\r\n";
            const qsizetype at = FBuffer.indexOf(end);
            if (at < 0)
                return heads;
            // Each header pattern starts at a line end, so the request line can never match one;
            // the kept text runs through the last header's own CRLF, which lets that header match
            // too.
            const QByteArray line = FBuffer.left(at + 2);
            FBuffer.remove(0, at + end.size());
            if (FState == TState::Head) {
                ++heads;
                static const QRegularExpression Chunked(QStringLiteral("\r\ntransfer-encoding:[ \t]*chunked"),
                                                        QRegularExpression::CaseInsensitiveOption);
                static const QRegularExpression Length(QStringLiteral("\r\ncontent-length:[ \t]*(\\d+)"),
                                                       QRegularExpression::CaseInsensitiveOption);
                const QString head = QString::fromLatin1(line);
                FLeft = Length.match(head).captured(1).toLongLong();
                FState = Chunked.match(head).hasMatch() ? TState::ChunkSize : TState::Body;
            } else if (FState == TState::ChunkSize) {
                // A size line such as "1a;ext" gives 26, plus the CRLF after the data, so 28 bytes
                // are skipped. A size of 0 leaves FLeft at 2, and the trailer comes next.
                FLeft = line.split(';').first().trimmed().toLongLong(nullptr, 16);
                FLeft += 2;   // the chunk's own line end
                FState = FLeft > 2 ? TState::ChunkData : TState::Trailer;
            } else if (line == "\r\n") {
                FState = TState::Head;   // the trailer's empty line ends the request
            }
        }
    }

private:
    enum class TState { Head, Body, ChunkSize, ChunkData, Trailer };
    TState FState = TState::Head;
    bool FFresh = true;
    QByteArray FBuffer;
    qint64 FLeft = 0;
};

// One accepted connection. Answer holds the queued answers in the order their requests came.
// NextDripMs is the steady-clock time the next drip byte is due; at 0 the first byte goes at once.
struct TClient {
    int Fd = -1;
    TRequestReader Reader;
    QByteArray Answer;        // still to send
    qint64 NextDripMs = 0;
};

const QByteArray RedirectAnswer = "HTTP/1.1 302 Found\r\nLocation: http://print.elsewhere.example:631/\r\n"
                                  "Content-Length: 0\r\n\r\n";


// A head of some two hundred bytes: at a byte a second it never ends within a test.
QByteArray DripAnswer()
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nX-Padding: " + QByteArray(160, 'x')
           + "\r\nContent-Length: 8\r\n\r\n\x02\x00\x00\x00\x00\x00\x00\x01";
}

} // namespace

// Shared by the object and its serving thread. Only Requests is atomic, because Requests() reads
// it while the thread counts; Clients and the descriptors are used by the thread alone until the
// destructor has joined it.
struct TAnsweringPrintService::TState {
    TAnswer Answer;
    QList<QByteArray> Given;   // the answers to the requests in turn, when given
    QTemporaryDir Folder;
    int Listener = -1;
    int Wake[2] = {-1, -1};
    std::atomic<int> Requests{0};
    std::list<TClient> Clients;
    std::thread Thread;

    QString Socket() const { return Folder.path() + QStringLiteral("/print.sock"); }
    void Serve();
};

void TAnsweringPrintService::TState::Serve()
{
    for (;;) {
        // Rebuilt each round: slot 0 is the wake pipe, slot 1 the listener, then one slot per
        // client in the order of Clients, which the loop below relies on.
        std::vector<pollfd> watched{{Wake[0], POLLIN, 0}, {Listener, POLLIN, 0}};
        const qint64 now = SteadyNowMs();
        int timeout = -1;
        for (const TClient &client : Clients) {
            short events = POLLIN;
            if (!client.Answer.isEmpty()) {
                // A client with a queued answer waits to be writable, except in Drip mode before
                // its byte is due. Then poll times out at the earliest due time: bytes due in 400
                // ms and 900 ms give 400. With nothing due, -1 waits for events alone.
                if (Answer != TAnswer::Drip || now >= client.NextDripMs)
                    events |= POLLOUT;
                else
                    timeout = timeout < 0 ? int(client.NextDripMs - now) : qMin(timeout, int(client.NextDripMs - now));
            }
            watched.push_back({client.Fd, events, 0});
        }
        if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
            return;
        // Any event on the wake pipe, its end of file once the destructor closed the write end,
        // stops serving.
        if (watched[0].revents)
            return;
        if (watched[1].revents & POLLIN) {
            const int fd = accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0)
                Clients.push_back(TClient{fd, {}, {}, 0});
        }
        size_t at = 2;
        // at follows the watched slots while client follows the list. When a client is erased,
        // client moves to the next one and at steps too, so both stay in line.
        for (auto client = Clients.begin(); client != Clients.end(); ++at) {
            // A client accepted this round has no slot yet, and is first polled in the next round.
            if (at >= watched.size() || watched[at].fd != client->Fd) {
                ++client;   // accepted in this round
                continue;
            }
            bool ended = false;
            // POLLHUP and POLLERR are read as well, so a closed or failed peer shows up as a read
            // of 0 or an error, and the connection ends.
            if (watched[at].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[65536];
                const ssize_t got = read(client->Fd, buffer, sizeof buffer);
                if (got > 0) {
                    // A TLS handshake where plain HTTP was awaited: the connection ends.
                    if (client->Reader.Fresh() && static_cast<unsigned char>(buffer[0]) == 0x16)
                        ended = true;
                    const int heads = ended ? 0 : client->Reader.Feed(QByteArray(buffer, got));
                    for (int i = 0; i < heads; ++i) {
                        // Requests counts heads on every connection together, and turn is its
                        // value before the increment. With two given answers, requests 0, 1 and 2
                        // get the first, the second and the second again.
                        const int turn = Requests++;
                        if (Answer == TAnswer::Drip)
                            client->Answer += DripAnswer();
                        else if (!Given.isEmpty())
                            client->Answer += Given.value(qMin(turn, int(Given.size()) - 1));
                        else
                            client->Answer += RedirectAnswer;
                    }
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    ended = true;
                }
            }
            if (!ended && (watched[at].revents & POLLOUT) && !client->Answer.isEmpty()) {
                // In Drip mode one byte goes per due time, and each byte sets the next due time a
                // second later; otherwise as much of the queue goes as the socket takes.
                // MSG_NOSIGNAL makes a write to a vanished client fail with an error, which ends
                // that connection, instead of raising SIGPIPE.
                const qsizetype size = Answer != TAnswer::Drip ? client->Answer.size() : 1;
                const ssize_t sent = send(client->Fd, client->Answer.constData(), size_t(size), MSG_NOSIGNAL);
                if (sent > 0) {
                    client->Answer.remove(0, sent);
                    client->NextDripMs = SteadyNowMs() + 1000;
                } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                    ended = true;
                }
            }
            if (ended) {
                close(client->Fd);
                client = Clients.erase(client);
            } else {
                ++client;
            }
        }
    }
}

TAnsweringPrintService::TAnsweringPrintService(TAnswer answer) : F(std::make_unique<TState>())
{
    F->Answer = answer;
    if (answer == TAnswer::RedirectLater)
        F->Given = {IppHttpAnswer(0, {"Elsewhere"}), RedirectAnswer};
    Listen();
}

TAnsweringPrintService::TAnsweringPrintService(const QList<QByteArray> &answers) : F(std::make_unique<TState>())
{
    F->Answer = TAnswer::Redirect;
    F->Given = answers;
    Listen();
}

void TAnsweringPrintService::Listen()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(F->Socket());
    // The path must fit in sun_path with room for its terminating zero, which the zeroed address
    // supplies. A missing folder or a path that is too long creates no socket, and the check below
    // fails the test.
    const bool named = F->Folder.isValid() && path.size() < qsizetype(sizeof address.sun_path);
    if (named)
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    F->Listener = named ? socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
    if (F->Listener < 0 || bind(F->Listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(F->Listener, SOMAXCONN) != 0 || pipe2(F->Wake, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "the answering print service does not listen: " << std::strerror(errno);
        return;
    }
    // The thread starts only when every step above succeeded, so Listening() means the listener,
    // the wake pipe and the thread all exist. The thread holds a raw pointer to the state, which
    // the destructor keeps alive until the join.
    F->Thread = std::thread(&TState::Serve, F.get());
}

TAnsweringPrintService::~TAnsweringPrintService()
{
    // Closing the write end wakes Serve through its end of file; the client sockets are closed
    // only after the join.
    if (F->Wake[1] >= 0)
        close(F->Wake[1]);
    if (F->Thread.joinable())
        F->Thread.join();
    for (const TClient &client : F->Clients)
        close(client.Fd);
    for (const int fd : {F->Listener, F->Wake[0]})
        if (fd >= 0)
            close(fd);
}

bool TAnsweringPrintService::Listening() const
{
    return F->Thread.joinable();
}

QString TAnsweringPrintService::Socket() const
{
    return F->Socket();
}

int TAnsweringPrintService::Requests() const
{
    return F->Requests;
}

namespace {
// Two bytes, most significant first: 0x0500 gives 05 and then 00. Bits above the low 16 are
// dropped.
void AppendShort(QByteArray &bytes, int value)
{
    bytes.append(char((value >> 8) & 0xff));
    bytes.append(char(value & 0xff));
}

// Writes one attribute as its tag, the name's length, the name, the value's length and the value,
// with both lengths written by AppendShort.
void AppendAttribute(QByteArray &bytes, char tag, const QByteArray &name, const QByteArray &value)
{
    bytes.append(tag);
    AppendShort(bytes, int(name.size()));
    bytes.append(name);
    AppendShort(bytes, int(value.size()));
    bytes.append(value);
}
} // namespace

// The IPP message is built first so that Content-Length is its exact size. After the charset and
// language, each printer name gets a group of its own.
QByteArray IppHttpAnswer(int status, const QList<QByteArray> &printers)
{
    QByteArray ipp("\x02\x00", 2);
    AppendShort(ipp, status);
    ipp.append(QByteArray("\x00\x00\x00\x01\x01", 5));   // the request's id, the operation group
    AppendAttribute(ipp, '\x47', "attributes-charset", "utf-8");
    AppendAttribute(ipp, '\x48', "attributes-natural-language", "en");
    for (const QByteArray &printer : printers) {
        ipp.append('\x04');
        AppendAttribute(ipp, '\x42', "printer-name", printer);
    }
    ipp.append('\x03');
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + QByteArray::number(ipp.size())
           + "\r\n\r\n" + ipp;
}

QByteArray HttpStatusAnswer(int status)
{
    // The reason phrase is Refused, whatever the status.
    return "HTTP/1.1 " + QByteArray::number(status) + " Refused\r\nContent-Length: 0\r\n\r\n";
}
