#include "LoginAskingProxy.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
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

// Bytes held for one direction before the proxy stops reading its source.
constexpr qsizetype HeldBytes = 1 << 20;
// A request's head larger than this is no request of libcups.
constexpr qsizetype LargestHead = 64 * 1024;

const QByteArray Unauthorized = "HTTP/1.1 401 Unauthorized\r\n"
                                "Content-Length: 0\r\n"
                                "WWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                                "\r\n";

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

enum class TFraming { None, Length, Chunked };

// Where the reading of a chunked body is.
enum class TChunkPart { Size, Data, DataEnd, Trailer };

// A request's head: its lines, the Authorization header's value, how its body is framed.
struct THead {
    QList<QByteArray> Lines;          // without their line ends, the request line first
    QByteArray Authorization;
    TFraming Framing = TFraming::None;
    qint64 Length = 0;
};

bool ParseHead(const QByteArray &bytes, THead &head)
{
    head.Lines = bytes.split('\n');
    for (QByteArray &line : head.Lines)
        if (line.endsWith('\r'))
            line.chop(1);
    while (!head.Lines.isEmpty() && head.Lines.last().isEmpty())
        head.Lines.removeLast();
    if (head.Lines.isEmpty())
        return false;
    for (qsizetype i = 1; i < head.Lines.size(); ++i) {
        const QByteArray &line = head.Lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "authorization") {
            head.Authorization = value;
        } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
            head.Framing = TFraming::Chunked;
        } else if (name == "content-length" && head.Framing != TFraming::Chunked) {
            bool ok = false;
            head.Length = value.toLongLong(&ok);
            if (!ok || head.Length < 0)
                return false;
            head.Framing = head.Length > 0 ? TFraming::Length : TFraming::None;
        }
    }
    return true;
}

// The first `wanted` bytes of a chunked body that begins at `at` in `bytes`, as far as they came;
// `ended` when the body ended before.
QByteArray ChunkedStart(const QByteArray &bytes, qsizetype at, qsizetype wanted, bool &ended)
{
    QByteArray data;
    ended = false;
    while (data.size() < wanted) {
        const qsizetype lineEnd = bytes.indexOf("\r\n", at);
        if (lineEnd < 0)
            return data;
        QByteArray size = bytes.mid(at, lineEnd - at);
        if (const qsizetype extension = size.indexOf(';'); extension >= 0)
            size.truncate(extension);
        bool ok = false;
        const qint64 length = size.trimmed().toLongLong(&ok, 16);
        if (!ok || length <= 0) {
            ended = true;
            return data;
        }
        at = lineEnd + 2;
        data += bytes.mid(at, qMin<qint64>(length, bytes.size() - at));
        at += length + 2;
        if (at > bytes.size())
            return data;
    }
    return data.left(wanted);
}

struct TLoginConnection {
    int Client = -1;
    int Scheduler = -1;
    QByteArray FromClient;            // read from the client, not judged or passed on yet
    QByteArray ToScheduler;
    QByteArray ToClient;
    bool ClientEnded = false;
    bool SchedulerEnded = false;
    bool SchedulerShut = false;       // the client's end passed on
    bool ClientShut = false;          // the scheduler's end passed on
    bool Broken = false;

    // The request whose body is being read: passed on, or dropped and answered 401 at its end.
    bool InBody = false;
    bool Pass = true;
    TFraming Framing = TFraming::None;
    qint64 Remaining = 0;             // of the body (Length) or of the chunk's data (Chunked)
    TChunkPart Part = TChunkPart::Size;
};

} // namespace

class TLoginRelay {
public:
    TLoginRelay(const QString &scheduler, TLoginAskingProxy::TPolicy policy, const QByteArray &authorization);
    ~TLoginRelay();

    QString Socket() const { return FFolder.path() + QStringLiteral("/print.sock"); }

    QString Error;
    std::atomic<int> Refused{0};
    std::atomic<int> Accepted{0};
    std::atomic<int> WrongLogins{0};
    std::atomic<int> LastRefusedOperation{0};

private:
    QString Listen();
    void Serve();
    void Accept();
    void Read(TLoginConnection &connection, bool fromClient);
    void Write(TLoginConnection &connection, bool toClient);
    // Judges and passes on what the client sent, request by request, as far as it came.
    void Judge(TLoginConnection &connection);
    bool JudgeHead(TLoginConnection &connection);
    // Takes what came of the body; true when it ended.
    bool TakeBody(TLoginConnection &connection);
    bool WantsLogin(int operation) const;

    QTemporaryDir FFolder;
    const QString FScheduler;
    const TLoginAskingProxy::TPolicy FPolicy;
    const QByteArray FAuthorization;   // "Basic base64(user:password)"
    int FListener = -1;
    int FWake[2] = {-1, -1};           // closing the writing end stops the thread
    std::list<TLoginConnection> FConnections;
    std::thread FThread;
};

TLoginRelay::TLoginRelay(const QString &scheduler, TLoginAskingProxy::TPolicy policy, const QByteArray &authorization)
    : FScheduler(scheduler), FPolicy(policy), FAuthorization(authorization)
{
    Error = Listen();
    if (Error.isEmpty())
        FThread = std::thread(&TLoginRelay::Serve, this);
    else
        ADD_FAILURE() << "the login asking proxy does not listen: " << Error.toStdString();
}

TLoginRelay::~TLoginRelay()
{
    if (FWake[1] >= 0)
        close(FWake[1]);
    if (FThread.joinable())
        FThread.join();
    for (const TLoginConnection &connection : FConnections) {
        close(connection.Client);
        close(connection.Scheduler);
    }
    if (FListener >= 0)
        close(FListener);
    if (FWake[0] >= 0)
        close(FWake[0]);
}

QString TLoginRelay::Listen()
{
    if (!FFolder.isValid())
        return QStringLiteral("no temporary folder");
    if (pipe2(FWake, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe: ") + qt_error_string(errno);
    sockaddr_un address;
    FListener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FListener < 0 || !UnixAddress(Socket(), &address) ||
        bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(FListener, SOMAXCONN) != 0)
        return Socket() + QStringLiteral(": ") + qt_error_string(errno);
    return QString();
}

void TLoginRelay::Serve()
{
    for (;;) {
        std::vector<pollfd> watched{{FWake[0], POLLIN, 0}, {FListener, POLLIN, 0}};
        std::vector<TLoginConnection *> owners;
        for (TLoginConnection &connection : FConnections) {
            short client = 0;
            short scheduler = 0;
            if (!connection.ClientEnded && connection.ToScheduler.size() < HeldBytes)
                client |= POLLIN;
            if (!connection.ToClient.isEmpty())
                client |= POLLOUT;
            if (!connection.SchedulerEnded && connection.ToClient.size() < HeldBytes)
                scheduler |= POLLIN;
            if (!connection.ToScheduler.isEmpty())
                scheduler |= POLLOUT;
            // A side nothing is wanted of is left out: an ended one would report its end on every round.
            watched.push_back({client ? connection.Client : -1, client, 0});
            watched.push_back({scheduler ? connection.Scheduler : -1, scheduler, 0});
            owners.push_back(&connection);
        }
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[0].revents)
            return;
        if (watched[1].revents)
            Accept();
        for (size_t i = 0; i < owners.size(); ++i) {
            TLoginConnection &connection = *owners[i];
            const short client = watched[2 + 2 * i].revents;
            const short scheduler = watched[3 + 2 * i].revents;
            if (client & (POLLIN | POLLHUP | POLLERR))
                Read(connection, true);
            if (scheduler & (POLLIN | POLLHUP | POLLERR))
                Read(connection, false);
            if (client & POLLOUT)
                Write(connection, true);
            if (scheduler & POLLOUT)
                Write(connection, false);
            // An end is passed on once everything before it went.
            if (connection.ClientEnded && connection.ToScheduler.isEmpty() && !connection.SchedulerShut) {
                shutdown(connection.Scheduler, SHUT_WR);
                connection.SchedulerShut = true;
            }
            if (connection.SchedulerEnded && connection.ToClient.isEmpty() && !connection.ClientShut) {
                shutdown(connection.Client, SHUT_WR);
                connection.ClientShut = true;
            }
        }
        FConnections.remove_if([](const TLoginConnection &connection) {
            const bool over = connection.Broken || (connection.ClientShut && connection.SchedulerShut);
            if (over) {
                close(connection.Client);
                close(connection.Scheduler);
            }
            return over;
        });
    }
}

void TLoginRelay::Accept()
{
    const int client = accept4(FListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0)
        return;
    sockaddr_un address;
    const int scheduler = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (scheduler < 0 || !UnixAddress(FScheduler, &address) ||
        ::connect(scheduler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        fcntl(scheduler, F_SETFL, O_NONBLOCK) != 0) {
        if (scheduler >= 0)
            close(scheduler);
        close(client);
        return;
    }
    TLoginConnection connection;
    connection.Client = client;
    connection.Scheduler = scheduler;
    FConnections.push_back(connection);
}

void TLoginRelay::Read(TLoginConnection &connection, bool fromClient)
{
    const int source = fromClient ? connection.Client : connection.Scheduler;
    bool &ended = fromClient ? connection.ClientEnded : connection.SchedulerEnded;
    if (ended)
        return;
    char buffer[65536];
    const ssize_t got = read(source, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0) {
        ended = true;
        return;
    }
    if (!fromClient) {
        connection.ToClient.append(buffer, got);
        return;
    }
    connection.FromClient.append(buffer, got);
    Judge(connection);
}

void TLoginRelay::Write(TLoginConnection &connection, bool toClient)
{
    QByteArray &pending = toClient ? connection.ToClient : connection.ToScheduler;
    const ssize_t sent = send(toClient ? connection.Client : connection.Scheduler, pending.constData(),
                              size_t(pending.size()), MSG_NOSIGNAL);
    if (sent >= 0)
        pending.remove(0, sent);
    else if (errno != EAGAIN && errno != EINTR)
        connection.Broken = true;
}

bool TLoginRelay::WantsLogin(int operation) const
{
    if (FPolicy == TLoginAskingProxy::TPolicy::EveryRequest)
        return true;
    return operation == TLoginAskingProxy::CreateJob || operation == TLoginAskingProxy::PrintJob ||
           operation == TLoginAskingProxy::SendDocument;
}

void TLoginRelay::Judge(TLoginConnection &connection)
{
    for (;;) {
        if (!connection.InBody && !JudgeHead(connection))
            return;
        if (!TakeBody(connection))
            return;
        connection.InBody = false;
        if (!connection.Pass)
            connection.ToClient += Unauthorized;
    }
}

bool TLoginRelay::JudgeHead(TLoginConnection &connection)
{
    const qsizetype headEnd = connection.FromClient.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (connection.FromClient.size() > LargestHead)
            connection.Broken = true;
        return false;
    }
    THead head;
    if (!ParseHead(connection.FromClient.left(headEnd), head)) {
        connection.Broken = true;
        return false;
    }
    // The IPP operation is the body's bytes 2 and 3: the head is judged once they came.
    const qsizetype bodyAt = headEnd + 4;
    QByteArray start;
    bool bodyEnded = head.Framing == TFraming::None;
    if (head.Framing == TFraming::Length) {
        start = connection.FromClient.mid(bodyAt, qMin<qint64>(4, head.Length));
        bodyEnded = start.size() == head.Length;
    } else if (head.Framing == TFraming::Chunked) {
        start = ChunkedStart(connection.FromClient, bodyAt, 4, bodyEnded);
    }
    if (start.size() < 4 && !bodyEnded)
        return false;
    const int operation = start.size() >= 4 ? (uchar(start.at(2)) << 8 | uchar(start.at(3))) : -1;

    const bool loggedIn = !head.Authorization.isEmpty() && head.Authorization == FAuthorization;
    connection.Pass = loggedIn || !WantsLogin(operation);
    if (loggedIn)
        ++Accepted;
    if (connection.Pass) {
        QByteArray passed;
        for (const QByteArray &line : std::as_const(head.Lines))
            if (!line.toLower().startsWith("authorization:"))
                passed += line + "\r\n";
        connection.ToScheduler += passed + "\r\n";
    } else {
        LastRefusedOperation = operation;
        if (!head.Authorization.isEmpty())
            ++WrongLogins;
        ++Refused;
    }
    connection.FromClient.remove(0, bodyAt);
    connection.InBody = true;
    connection.Framing = head.Framing;
    connection.Remaining = head.Framing == TFraming::Length ? head.Length : 0;
    connection.Part = TChunkPart::Size;
    return true;
}

bool TLoginRelay::TakeBody(TLoginConnection &connection)
{
    QByteArray &in = connection.FromClient;
    qsizetype taken = 0;
    bool ended = false;
    switch (connection.Framing) {
    case TFraming::None:
        ended = true;
        break;
    case TFraming::Length:
        taken = qMin<qint64>(connection.Remaining, in.size());
        connection.Remaining -= taken;
        ended = connection.Remaining == 0;
        break;
    case TFraming::Chunked:
        while (!ended && !connection.Broken) {
            if (connection.Part == TChunkPart::Data) {
                const qint64 piece = qMin<qint64>(connection.Remaining, in.size() - taken);
                taken += piece;
                connection.Remaining -= piece;
                if (connection.Remaining > 0)
                    break;
                connection.Part = TChunkPart::DataEnd;
                continue;
            }
            if (connection.Part == TChunkPart::DataEnd) {
                if (in.size() - taken < 2)
                    break;
                taken += 2;
                connection.Part = TChunkPart::Size;
                continue;
            }
            const qsizetype lineEnd = in.indexOf("\r\n", taken);
            if (lineEnd < 0)
                break;
            QByteArray line = in.mid(taken, lineEnd - taken);
            taken = lineEnd + 2;
            if (connection.Part == TChunkPart::Trailer) {
                ended = line.isEmpty();
                continue;
            }
            if (const qsizetype extension = line.indexOf(';'); extension >= 0)
                line.truncate(extension);
            bool ok = false;
            connection.Remaining = line.trimmed().toLongLong(&ok, 16);
            if (!ok || connection.Remaining < 0)
                connection.Broken = true;
            connection.Part = connection.Remaining == 0 ? TChunkPart::Trailer : TChunkPart::Data;
        }
        break;
    }
    if (connection.Pass)
        connection.ToScheduler += in.left(taken);
    in.remove(0, taken);
    return ended && !connection.Broken;
}

TLoginAskingProxy::TLoginAskingProxy(const QString &schedulerSocket, TPolicy policy, const QString &user,
                                     const QString &password)
    : FRelay(std::make_unique<TLoginRelay>(schedulerSocket, policy,
                                           "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64()))
{
}

TLoginAskingProxy::~TLoginAskingProxy() = default;

bool TLoginAskingProxy::Listening() const
{
    return FRelay->Error.isEmpty();
}

QString TLoginAskingProxy::Error() const
{
    return FRelay->Error;
}

QString TLoginAskingProxy::Socket() const
{
    return FRelay->Socket();
}

int TLoginAskingProxy::Refused() const
{
    return FRelay->Refused;
}

int TLoginAskingProxy::Accepted() const
{
    return FRelay->Accepted;
}

int TLoginAskingProxy::WrongLogins() const
{
    return FRelay->WrongLogins;
}

int TLoginAskingProxy::LastRefusedOperation() const
{
    return FRelay->LastRefusedOperation;
}
