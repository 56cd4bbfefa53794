#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

// Print services that misbehave, for the tests of what the program does when the scheduler does not
// answer, drops the connection or refuses it. Each listens on a unix socket of its own in a temporary
// folder (give Socket() to PointCupsAt, or to httpConnect2) and serves its connections on a thread of
// its own, not on the Qt event loop: the program under test runs nested event loops and may block
// while the stand-in must go on. The destructor closes every connection and removes the folder.

class TStandInRelay;

// What a proxy in front of a scheduler does with each request of its clients. It runs on the
// stand-in's thread, once the request's head and its IPP operation came.
class TRequestPolicy {
public:
    virtual ~TRequestPolicy() = default;
    // `head` is the request's head, its blank line too; `operation` its IPP operation (0x0005
    // Create-Job), -1 for a request that carries no IPP message (a GET of a driver file). Returns
    // the head the request goes on with; or sets `answer` to the proxy's own answer: then nothing of
    // the request reaches the scheduler, and the answer goes back once the request's body came.
    virtual QByteArray Judge(const QByteArray &head, int operation, QByteArray *answer) = 0;
};

// What the stand-ins have: their listener and where it is.
class TPrintServiceStandIn {
public:
    TPrintServiceStandIn(const TPrintServiceStandIn &) = delete;
    TPrintServiceStandIn &operator=(const TPrintServiceStandIn &) = delete;

    // It listens (a refusing service: its socket is there); otherwise the constructor failed the
    // test and Error() says why.
    bool Listening() const;
    QString Error() const;
    QString Socket() const;

protected:
    explicit TPrintServiceStandIn(std::unique_ptr<TStandInRelay> relay);
    // A proxy in front of a scheduler whose requests go as `policy` says.
    TPrintServiceStandIn(const QString &schedulerSocket, std::unique_ptr<TRequestPolicy> policy);
    ~TPrintServiceStandIn();

    std::unique_ptr<TStandInRelay> FRelay;
};

// A print service that takes every connection and never answers: it reads and drops whatever
// arrives and keeps each connection open until it is destroyed, whatever the client does. It listens
// on a loopback TCP port too, for a client that reaches its print service by address.
class TSilentPrintService : public TPrintServiceStandIn {
public:
    TSilentPrintService();

    quint16 Port() const;                       // on 127.0.0.1
    // The connections it accepted so far, and the bytes they brought, all of them together.
    int Connections() const;
    qint64 BytesReceived() const;
};

// A print service whose socket is there and refuses every connection: bound and never listening, so
// a connect to it fails at once with ECONNREFUSED, as that of a scheduler that stopped.
class TRefusingPrintService : public TPrintServiceStandIn {
public:
    TRefusingPrintService();
};

// A proxy in front of a scheduler (a TPrivateCups, by its socket): each connection made to Socket()
// gets one of its own to the scheduler, and the bytes go both ways unchanged, so libcups through it
// works as it does directly.
//
// While SwallowAfterDocument is on, a connection whose client sent more than `documentBytes` since
// the scheduler last said anything on it (a Send-Document request carrying its document; Create-Job
// and the attribute requests stay well under 2 KB) still passes the whole request on, so the
// scheduler gets the document and prints the job, but the scheduler's answer to it never reaches the
// client: that connection stays open and says nothing more, as a scheduler whose answer never came.
class TAnswerSwallowingProxy : public TPrintServiceStandIn {
public:
    explicit TAnswerSwallowingProxy(const QString &schedulerSocket, qint64 documentBytes = 4096);

    // Takes effect for the answers that come from then on; connections already silenced stay so.
    void SwallowAfterDocument(bool on);
    // The answers it kept from their clients.
    int Swallowed() const;
    // While on, the answer to a document goes through, and from then on no answer does, on any
    // connection: a scheduler that took the job and then stopped answering. Off, it answers again.
    void SilenceAfterDocument(bool on);
    // The answers kept from their clients since a document's answer went through.
    int Held() const;

    // While on, the scheduler's answer to a document (by the same rule) never reaches its client: the
    // proxy closes that connection on both sides at once, as a network or scheduler that dropped it.
    // The scheduler had the whole document, its end too, and prints the job.
    void DropAfterDocument(bool on);
    // The connections it dropped so.
    int Dropped() const;

    // While on, the scheduler's answer to a document (by the same rule) reaches its client one byte
    // every `ms`: bytes keep coming, so a client that waits for a silence never stops waiting, and the
    // answer is not whole for many times the silence bound. Off, what is held goes on at once.
    void DripAfterDocument(bool on, int ms = 500);
    // The answers it began to drip so.
    int Dripped() const;

    // The connections its clients made so far.
    int Connections() const;

    // While on, a request whose body comes in chunks (a job's document, after its IPP request in the
    // first chunk) reaches the scheduler up to that first chunk and no further: the proxy then shuts
    // its reading side of the client's connection before anything of the scheduler's answer (its
    // "100 Continue") goes on, so the client's next write fails at once (EPIPE), and after `ms` it
    // closes the connection on both sides. The scheduler never gets the document and prints nothing
    // of the job. libcups writes a document out in chunks as it is handed over, keeping only what is
    // under its write buffer (HTTP_MAX_BUFFER, 2 KB) until the body's end: for a document that small
    // the end is what fails, for a larger one its first write.
    //
    // A stop in reading alone would not do: a writer on a domain socket is bounded by its own send
    // buffer (some 200 KB here), whatever the reader's receive buffer, so a document of some KB and
    // its end would still be written whole.
    void StallThenCut(bool on, int ms = 2000);
    // The connections it cut so.
    int Cut() const;
};

// A print service that answers every request, but never as a scheduler does: with a redirect at
// once (HTTP 302 to another address), or with an answer it drips one byte a second, whose head alone
// lasts longer than the silence bound; or with the answers it is given. It reads each request whole
// (its body by its length or its chunks) and counts it; it listens on a unix socket of its own, served
// on a thread of its own. A connection whose first byte opens a TLS handshake is closed, as a server
// that speaks plain HTTP does.
class TAnsweringPrintService {
public:
    // RedirectLater answers the first request as a scheduler would (a list of one printer, "Elsewhere"),
    // and redirects every later one.
    enum class TAnswer { Redirect, Drip, RedirectLater };
    explicit TAnsweringPrintService(TAnswer answer);
    // The n-th request gets the n-th of `answers` (each as it is sent, an HTTP head and what follows);
    // the last one answers every later request.
    explicit TAnsweringPrintService(const QList<QByteArray> &answers);
    ~TAnsweringPrintService();
    TAnsweringPrintService(const TAnsweringPrintService &) = delete;
    TAnsweringPrintService &operator=(const TAnsweringPrintService &) = delete;

    bool Listening() const;
    QString Socket() const;
    // The requests whose head came so far, on every connection.
    int Requests() const;

private:
    struct TState;
    std::unique_ptr<TState> F;
    void Listen();
};

// An HTTP answer of 200 carrying an IPP message with `status` (0x0500 server-error-internal-error),
// and a printer group naming each of `printers`.
QByteArray IppHttpAnswer(int status, const QList<QByteArray> &printers = {});
// An HTTP answer with `status` and nothing in it.
QByteArray HttpStatusAnswer(int status);
