#include "PrintServiceLogin.h"

#include "CupsLibrary.h"
#include "MessageSink.h"
#include "PlainText.h"
#include "PrintService.h"

#include <QApplication>
#include <QHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// What the user answered; the password lives only until it is copied to where libcups reads it.
struct TLoginAnswer {
    bool Given = false;
    QByteArray User;
    QByteArray Password;
};

void Wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// A login as libcups reads it: a user name and a password, each ended by a zero.
struct TLogin {
    std::array<char, 256> User{};
    std::array<char, 256> Password{};

    void Set(const QByteArray &user, const QByteArray &password)
    {
        Copy(User, user);
        Copy(Password, password);
    }
    bool operator==(const TLogin &other) const
    {
        return std::strcmp(User.data(), other.User.data()) == 0
               && std::strcmp(Password.data(), other.Password.data()) == 0;
    }
    void Wipe()
    {
        explicit_bzero(User.data(), User.size());
        explicit_bzero(Password.data(), Password.size());
    }

private:
    static void Copy(std::array<char, 256> &to, const QByteArray &from)
    {
        const size_t length = qMin(size_t(from.size()), to.size() - 1);
        std::memcpy(to.data(), from.constData(), length);
        to[length] = '\0';
    }
};

// The logins the print servers took this session, by server; and the user name last typed for each,
// offered by the next question. Never destroyed: an exchange given up may still run as main() returns.
struct TSessionLogins {
    std::mutex Lock;
    std::map<QString, TLogin> Kept;
    QHash<QString, QString> Names;

    std::optional<TLogin> Find(const QString &server)
    {
        const std::lock_guard lock(Lock);
        const auto kept = Kept.find(server);
        return kept == Kept.end() ? std::nullopt : std::optional<TLogin>(kept->second);
    }
    void Keep(const QString &server, const TLogin &login)
    {
        const std::lock_guard lock(Lock);
        TLogin &kept = Kept[server];
        kept.Wipe();
        kept = login;
    }
    // Forgets the server's login when it is still `refused` (another exchange may have kept a new one).
    void Forget(const QString &server, const TLogin &refused)
    {
        const std::lock_guard lock(Lock);
        if (const auto kept = Kept.find(server); kept != Kept.end() && kept->second == refused) {
            kept->second.Wipe();
            Kept.erase(kept);
        }
    }
};

TSessionLogins &Session()
{
    static auto *logins = new TSessionLogins;
    return *logins;
}

// The login of the exchange running on this thread: the kept one it started with, or the one the user
// typed in it. libcups reads the password we return right after the question; the copy is wiped at the
// exchange's end and the thread's.
struct TExchangeLogin {
    QString Printer;
    QString Server;
    TLogin Login;
    bool HasLogin = false;
    bool Typed = false;          // the user typed it in this exchange: not kept yet
    bool AskedUser = false;
    // The service refused the login last sent, and no question answered since was cancelled.
    bool LoginRefused = false;
    // Asked of the program's own accord: the user is never asked, the session's logins never changed.
    bool OwnAccord = false;
    // The connections it was sent on, and how often: libcups asks again on one only when it was
    // refused. A connection closed and another made at its address look the same (Qt's set-up of a
    // queue makes a few), so a connection asking a second time is answered once more; one that asks
    // a third time was refused.
    std::vector<std::pair<http_t *, int>> SentOn;

    int &TimesSentOn(http_t *http)
    {
        for (auto &[connection, times] : SentOn)
            if (connection == http)
                return times;
        return SentOn.emplace_back(http, 0).second;
    }

    void Reset()
    {
        Login.Wipe();
        HasLogin = false;
        Typed = false;
        AskedUser = false;
        LoginRefused = false;
        OwnAccord = false;
        SentOn.clear();
    }
    ~TExchangeLogin() { Login.Wipe(); }
};

thread_local TExchangeLogin ThisExchange;

} // namespace

QString PrintServerOfThisThread()
{
    const auto &cups = Cups();
    return QString::fromUtf8(cups.cupsServer()) + QLatin1Char(':') + QString::number(cups.ippPort());
}

namespace {

// The service answered "not allowed" to what it was sent.
bool RefusedStatus(int status)
{
    return status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHENTICATED
           || status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

// The service took the request: an answer of its own, a success or an error other than a refusal.
// libcups says "internal error" and above for a request that got no answer.
bool TakenStatus(int status)
{
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE
           || (status >= IPP_STATUS_ERROR_BAD_REQUEST && status < IPP_STATUS_ERROR_INTERNAL && !RefusedStatus(status));
}

class TPrintServiceLoginDialog : public QDialog {
public:
    TPrintServiceLoginDialog(const QString &printer, const QString &user, QWidget *parent) : QDialog(parent)
    {
        setWindowTitle(PrintServiceLoginTitle);
        // Above every window: the wait window, on top too, steps aside while this stands.
        setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
        QString text = QStringLiteral("打印服务要求登录后才能继续");
        if (!printer.isEmpty())
            text += QStringLiteral(": 打印机[%1]").arg(printer);
        if (const QString server = RemotePrintServer(); !server.isEmpty())
            text += QStringLiteral("\n打印服务器: %1").arg(server);
        text += QStringLiteral("\n请输入打印服务的用户名和密码。");
        auto *layout = new QVBoxLayout(this);
        auto *label = NewPlainLabel(text, this);
        label->setObjectName(QStringLiteral("PrintServiceLoginText"));
        layout->addWidget(label);
        auto *fields = new QFormLayout;
        FUser = new QLineEdit(user, this);
        FUser->setObjectName(QStringLiteral("PrintServiceLoginUser"));
        FPassword = new QLineEdit(this);
        FPassword->setObjectName(QStringLiteral("PrintServiceLoginPassword"));
        FPassword->setEchoMode(QLineEdit::Password);
        fields->addRow(QStringLiteral("用户名:"), FUser);
        fields->addRow(QStringLiteral("密码:"), FPassword);
        layout->addLayout(fields);
        auto *buttons = new QDialogButtonBox(this);
        QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        ok->setDefault(true);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // libcups takes an empty name for its own default user: a name is asked for.
        connect(FUser, &QLineEdit::textChanged, ok, [ok](const QString &name) { ok->setEnabled(!name.isEmpty()); });
        ok->setEnabled(!user.isEmpty());
        (user.isEmpty() ? FUser : FPassword)->setFocus();
    }

    // What the user answered, by the dialog's result code; the password field is emptied.
    TLoginAnswer Answer(int result) const
    {
        TLoginAnswer answer;
        answer.Given = result == QDialog::Accepted && !FUser->text().isEmpty();
        if (answer.Given) {
            answer.User = FUser->text().toUtf8();
            answer.Password = FPassword->text().toUtf8();
        }
        FPassword->clear();
        return answer;
    }

private:
    QLineEdit *FUser = nullptr;
    QLineEdit *FPassword = nullptr;
};

// Asks on the window's thread; the wait window steps aside meanwhile.
TLoginAnswer AskUser(const QString &printer, const QString &user)
{
    const TPrintServiceQuestion question;
    TPrintServiceLoginDialog dialog(printer, user, QApplication::activeWindow());
    return dialog.Answer(MessageSink()->ExecDialog(&dialog));
}

// How often a login is sent on one connection before it counts as refused there.
constexpr int SendsOnOneConnection = 2;

const char *SendLogin(http_t *http)
{
    ++ThisExchange.TimesSentOn(http);
    // libcups sends "user:password", taken from cupsUser() on this thread as soon as we return.
    Cups().cupsSetUser(ThisExchange.Login.User.data());
    return ThisExchange.Login.Password.data();
}

// libcups' question for a login, on the exchange's thread: the password to send, nullptr for none
// (libcups then gives up the request as cancelled).
const char *AskForLogin(const char *, http_t *http, const char *, const char *, void *)
{
    TExchangeLogin &exchange = ThisExchange;
    if (exchange.HasLogin) {
        // Another connection of the exchange: the same login.
        if (exchange.TimesSentOn(http) < SendsOnOneConnection)
            return SendLogin(http);
        // Asked again on a connection that sent it as often: the service refused it. It is not sent again.
        if (exchange.OwnAccord)
            return nullptr;
        Session().Forget(exchange.Server, exchange.Login);
        exchange.Login.Wipe();
        exchange.HasLogin = false;
        exchange.LoginRefused = true;
    }
    // A login the user typed and the service refused: the user is told that printing is not
    // allowed, never asked round again.
    if (exchange.AskedUser || exchange.OwnAccord)
        return nullptr;
    QCoreApplication *application = QCoreApplication::instance();
    if (!qobject_cast<QApplication *>(application))
        return nullptr;
    exchange.AskedUser = true;
    QString user;
    {
        const std::lock_guard lock(Session().Lock);
        user = Session().Names.value(exchange.Server);
    }
    if (user.isEmpty())
        user = QString::fromUtf8(Cups().cupsUser());
    const QString printer = exchange.Printer;
    TLoginAnswer answer;
    {
        // The user's time to answer is no silence of the print service.
        const TPrintServiceSilencePause pause;
        if (QThread::currentThread() == application->thread())
            answer = AskUser(printer, user);
        else
            QMetaObject::invokeMethod(
                application, [&answer, &printer, &user] { answer = AskUser(printer, user); },
                Qt::BlockingQueuedConnection);
    }
    if (!answer.Given) {
        // Cancelled: the user gave up, whatever the service said to a login before.
        exchange.LoginRefused = false;
        Wipe(answer.Password);
        return nullptr;
    }
    {
        const std::lock_guard lock(Session().Lock);
        Session().Names.insert(exchange.Server, QString::fromUtf8(answer.User));
    }
    exchange.Login.Set(answer.User, answer.Password);
    Wipe(answer.Password);
    exchange.HasLogin = true;
    exchange.Typed = true;
    exchange.LoginRefused = false;
    exchange.SentOn.clear();
    return SendLogin(http);
}

} // namespace

void AskForLoginOnThisThread(const QString &printer)
{
    const auto &cups = Cups();
    if (!cups.Loaded())
        return;
    TExchangeLogin &exchange = ThisExchange;
    exchange.Reset();
    exchange.Printer = printer;
    exchange.Server = PrintServerOfThisThread();
    // The session's login goes out with the first request that wants one, under its own user name,
    // which the job's requests carry too.
    if (std::optional<TLogin> kept = Session().Find(exchange.Server)) {
        exchange.Login = *kept;
        kept->Wipe();
        exchange.HasLogin = true;
        cups.cupsSetUser(exchange.Login.User.data());
    }
    cups.cupsSetPasswordCB2(&AskForLogin, nullptr);
}

void SendKeptLoginOnThisThread(const QString &server)
{
    const auto &cups = Cups();
    if (!cups.Loaded())
        return;
    TExchangeLogin &exchange = ThisExchange;
    exchange.Reset();
    exchange.OwnAccord = true;
    exchange.Server = server;
    if (std::optional<TLogin> kept = Session().Find(server)) {
        exchange.Login = *kept;
        kept->Wipe();
        exchange.HasLogin = true;
        cups.cupsSetUser(exchange.Login.User.data());
    } else {
        // The user name another server's login left on this thread is not this one's.
        cups.cupsSetUser(nullptr);
    }
    cups.cupsSetPasswordCB2(&AskForLogin, nullptr);
}

void EndLoginOfThisExchange()
{
    const auto &cups = Cups();
    if (!cups.Loaded())
        return;
    TExchangeLogin &exchange = ThisExchange;
    if (exchange.HasLogin && !exchange.SentOn.empty() && !exchange.OwnAccord) {
        const int status = cups.cupsLastError();
        if (RefusedStatus(status))
            Session().Forget(exchange.Server, exchange.Login);
        else if (exchange.Typed && TakenStatus(status))
            Session().Keep(exchange.Server, exchange.Login);
    }
    exchange.Reset();
}

bool LoginRefusedInThisExchange()
{
    return ThisExchange.LoginRefused;
}

void ForgetPrintServiceLogins()
{
    TSessionLogins &session = Session();
    const std::lock_guard lock(session.Lock);
    for (auto &[server, login] : session.Kept)
        login.Wipe();
    session.Kept.clear();
    session.Names.clear();
}

void LoadQtPrintSupportApart()
{
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        std::thread([] {
            // Pointed at no server on this thread alone: loading asks nothing of the print service.
            if (Cups().Loaded())
                Cups().cupsSetServer("/dev/null");
            QPrinterInfo::availablePrinterNames();
        }).join();
    });
}
