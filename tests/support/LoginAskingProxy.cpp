#include "LoginAskingProxy.h"

#include "PrintServiceStandIns.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <utility>

namespace {

// Answer sent in place of a refused request. Content-Length 0 keeps the connection usable for the
// client's retry.
const QByteArray Unauthorized = "HTTP/1.1 401 Unauthorized\r\n"
                                "Content-Length: 0\r\n"
                                "WWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                                "\r\n";

// Asks the one known login of the requests its policy names; a request with it goes on without it.
class TLoginPolicy : public TRequestPolicy {
public:
    TLoginPolicy(TLoginAskingProxy::TPolicy policy, const QByteArray &authorization)
        : FPolicy(policy), FAuthorization(authorization)
    {
    }

    QByteArray Judge(const QByteArray &head, int operation, QByteArray *answer) override
    {
        QByteArray passed;
        QByteArray authorization;
        // Splitting on '\n' leaves each '\r' on its line, so the final "\r" line ending the head
        // is kept. Only the empty piece after the last '\n' is dropped, which keeps an extra line
        // feed out of the head.
        for (const QByteArray &line : head.split('\n')) {
            // Matched without regard to case. The value is trimmed of spaces and the '\r'.
            if (line.toLower().startsWith("authorization:"))
                authorization = line.mid(line.indexOf(':') + 1).trimmed();
            else if (!line.isEmpty())
                passed += line + '\n';
        }
        // Needs the exact value "Basic <base64>". A request with no Authorization header never
        // counts as logged in.
        const bool loggedIn = !authorization.isEmpty() && authorization == FAuthorization;
        if (loggedIn || !WantsLogin(operation)) {
            if (loggedIn)
                ++Accepted;
            return passed;
        }
        // Only refused requests set this. -1 marks a request with no IPP message, which JobsOnly
        // never refuses.
        LastRefusedOperation = operation;
        if (!authorization.isEmpty())
            ++WrongLogins;
        ++Refused;
        *answer = Unauthorized;
        return QByteArray();
    }

    std::atomic<int> Refused{0};
    std::atomic<int> Accepted{0};
    std::atomic<int> WrongLogins{0};
    std::atomic<int> LastRefusedOperation{0};

private:
    bool WantsLogin(int operation) const
    {
        if (FPolicy == TLoginAskingProxy::TPolicy::EveryRequest)
            return true;
        // Under JobsOnly only these three operations are asked for a login.
        return operation == TLoginAskingProxy::CreateJob || operation == TLoginAskingProxy::PrintJob ||
               operation == TLoginAskingProxy::SendDocument;
    }

    const TLoginAskingProxy::TPolicy FPolicy;
    const QByteArray FAuthorization;   // "Basic base64(user:password)"
};

} // namespace

class TLoginRelay : public TPrintServiceStandIn {
public:
    TLoginRelay(const QString &scheduler, TLoginPolicy *policy)
        : TPrintServiceStandIn(scheduler, std::unique_ptr<TRequestPolicy>(policy)), Policy(*policy)
    {
    }

    // The stand-in's own, alive as long as it is.
    TLoginPolicy &Policy;
};

TLoginAskingProxy::TLoginAskingProxy(const QString &schedulerSocket, TPolicy policy, const QString &user,
                                     const QString &password)
    : FRelay(std::make_unique<TLoginRelay>(
          schedulerSocket,
          new TLoginPolicy(policy, "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64())))
{
}

TLoginAskingProxy::~TLoginAskingProxy() = default;

bool TLoginAskingProxy::Listening() const
{
    return FRelay->Listening();
}

QString TLoginAskingProxy::Error() const
{
    return FRelay->Error();
}

QString TLoginAskingProxy::Socket() const
{
    return FRelay->Socket();
}

int TLoginAskingProxy::Refused() const
{
    // Each count is read atomically but separately from the others, so together they are not one
    // snapshot.
    return FRelay->Policy.Refused;
}

int TLoginAskingProxy::Accepted() const
{
    return FRelay->Policy.Accepted;
}

int TLoginAskingProxy::WrongLogins() const
{
    return FRelay->Policy.WrongLogins;
}

int TLoginAskingProxy::LastRefusedOperation() const
{
    return FRelay->Policy.LastRefusedOperation;
}
