#pragma once
#include <QString>

#include <memory>

class TLoginRelay;

// A print service that asks for a login: a proxy on a unix socket of its own (give Socket() to
// PointCupsAt) in front of a scheduler (a TPrivateCups, by its socket). Each connection gets one of
// its own to the scheduler and the bytes go both ways, but each HTTP request is read first: one the
// policy wants a login for and that lacks "Authorization: Basic" with the one known user and
// password is answered "401 Unauthorized" (WWW-Authenticate: Basic realm="CUPS") by the proxy itself,
// its body read and dropped, the connection kept; one with the right login goes on without its
// Authorization header, so the scheduler (which asks for none) takes it as it is. It serves on a
// thread of its own, not on the Qt event loop: the program under test runs nested event loops and
// may block while the proxy must go on. The destructor closes every connection and removes its folder.
class TLoginAskingProxy {
public:
    enum class TPolicy {
        EveryRequest,   // every request, whatever it asks
        JobsOnly,       // the requests that make or feed a job: Create-Job, Print-Job, Send-Document
    };
    TLoginAskingProxy(const QString &schedulerSocket, TPolicy policy, const QString &user, const QString &password);
    ~TLoginAskingProxy();
    TLoginAskingProxy(const TLoginAskingProxy &) = delete;
    TLoginAskingProxy &operator=(const TLoginAskingProxy &) = delete;

    // It listens; otherwise the constructor failed the test and Error() says why.
    bool Listening() const;
    QString Error() const;
    QString Socket() const;

    // The requests it answered 401, those it passed on with the right login, and those among the
    // refused that brought a login other than the known one.
    int Refused() const;
    int Accepted() const;
    int WrongLogins() const;
    // What the last request it answered 401 asked: its IPP operation (0x0005 Create-Job), or -1 for
    // a request that carries no IPP message (a GET of a driver file).
    int LastRefusedOperation() const;

    // The IPP operations that make or feed a job.
    static constexpr int CreateJob = 0x0005;
    static constexpr int PrintJob = 0x0002;
    static constexpr int SendDocument = 0x0006;

private:
    std::unique_ptr<TLoginRelay> FRelay;
};
