#include "PrintServiceLogin.h"

#include "CupsLibrary.h"
#include "MessageSink.h"
#include "PlainText.h"
#include "PrintService.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <array>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// What the user answered; the password lives only until it is copied to where libcups reads it.
struct TLoginAnswer {
    bool Given = false;
    QByteArray User;
    QByteArray Password;
};

// The login question of the exchange running on this thread. libcups reads the password we return
// right after the question, before anything else runs on the thread; it is wiped at the next
// question, the next exchange and the thread's end.
struct TExchangeLogin {
    QString Printer;
    bool Asked = false;
    std::array<char, 256> Password{};

    void Wipe() { explicit_bzero(Password.data(), Password.size()); }
    ~TExchangeLogin() { Wipe(); }
};

thread_local TExchangeLogin ThisExchange;

void Wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

class TPrintServiceLoginDialog : public QDialog {
public:
    TPrintServiceLoginDialog(const QString &printer, const QString &user, QWidget *parent) : QDialog(parent)
    {
        setWindowTitle(PrintServiceLoginTitle);
        // Above the wait window, which stays on top while the exchange waits for this answer.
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

// Asks on the window's thread.
TLoginAnswer AskUser(const QString &printer, const QString &user)
{
    TPrintServiceLoginDialog dialog(printer, user, QApplication::activeWindow());
    return dialog.Answer(MessageSink()->ExecDialog(&dialog));
}

// libcups' question for a login, on the exchange's thread: the password to send, nullptr for none
// (libcups then gives up the request as cancelled).
const char *AskForLogin(const char *, http_t *, const char *, const char *, void *)
{
    ThisExchange.Wipe();
    // Asked again within one exchange, libcups says the service refused the login it had: the user
    // is told that printing is not allowed, never asked round again.
    if (std::exchange(ThisExchange.Asked, true))
        return nullptr;
    QCoreApplication *application = QCoreApplication::instance();
    if (!qobject_cast<QApplication *>(application))
        return nullptr;
    const auto &cups = Cups();
    const QString user = QString::fromUtf8(cups.cupsUser());
    const QString printer = ThisExchange.Printer;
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
        Wipe(answer.Password);
        return nullptr;
    }
    // libcups sends "user:password", taken from cupsUser() on this thread as soon as we return.
    cups.cupsSetUser(answer.User.constData());
    const size_t length = qMin(size_t(answer.Password.size()), ThisExchange.Password.size() - 1);
    std::memcpy(ThisExchange.Password.data(), answer.Password.constData(), length);
    ThisExchange.Password[length] = '\0';
    Wipe(answer.Password);
    return ThisExchange.Password.data();
}

} // namespace

void AskForLoginOnThisThread(const QString &printer)
{
    const auto &cups = Cups();
    if (!cups.Loaded())
        return;
    ThisExchange.Wipe();
    ThisExchange.Printer = printer;
    ThisExchange.Asked = false;
    cups.cupsSetPasswordCB2(&AskForLogin, nullptr);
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
