#include "LoginAskingProxy.h"
#include "MessageSink.h"
#include "PrintService.h"
#include "PrintServiceLogin.h"
#include "PrintServiceStandIns.h"
#include "PrinterDevice.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

// The print service's question for a login, asked by an exchange with a scheduler behind a proxy
// that wants a login for every request: asked on the window's thread, once per exchange, the answer
// sent as the service wants it; and Qt's print support loaded where it asks nobody.

namespace {

const QString User = QStringLiteral("qelv");
const QString Password = QStringLiteral("s3cret:密码");

// What a question showed, and where it was asked.
struct TQuestion {
    bool OnWindowThread = false;
    QString Title;
    QString Text;
    QString User;
    bool PasswordHidden = false;
};

enum class TAnswer { Right, Wrong, Cancel };

// Answers the questions headless: records each, types the login into the first (or cancels it).
class TLoginAnswers {
public:
    explicit TLoginAnswers(TAnswer answer) : FGuard(&FSink)
    {
        FSink.DialogHandler = [this, answer](QDialog *dialog) {
            TQuestion question;
            question.OnWindowThread = QThread::currentThread() == qApp->thread();
            question.Title = dialog->windowTitle();
            if (auto *text = dialog->findChild<QLabel *>(QStringLiteral("PrintServiceLoginText")))
                question.Text = text->text();
            auto *user = dialog->findChild<QLineEdit *>(QStringLiteral("PrintServiceLoginUser"));
            auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("PrintServiceLoginPassword"));
            if (!user || !password) {
                ADD_FAILURE() << "the question has no user or password field";
                return int(QDialog::Rejected);
            }
            question.User = user->text();
            question.PasswordHidden = password->echoMode() == QLineEdit::Password;
            Questions.push_back(question);
            if (OnQuestion)
                OnQuestion();
            // Questions past those expected are cancelled, so that an exchange asking without end ends.
            if (answer == TAnswer::Cancel || Questions.size() > Expected)
                return int(QDialog::Rejected);
            user->setText(User);
            password->setText(answer == TAnswer::Right ? RightPassword : QStringLiteral("wrong"));
            return int(QDialog::Accepted);
        };
    }
    std::vector<TQuestion> Questions;
    std::function<void()> OnQuestion;
    size_t Expected = 1;
    QString RightPassword = Password;

private:
    TRecordingMessageSink FSink;
    TMessageSinkGuard FGuard;
};

// What an exchange that asks the scheduler about the PDF queue got, and who it was then.
struct TExchange {
    bool Ended = false;
    ipp_status_t Status = IPP_STATUS_OK;
    QString User;
};

// `slow`, when given, runs before the request and after it: a service slow to answer.
TExchange AskAboutPrinter(std::function<void()> slow = nullptr)
{
    auto exchange = std::make_shared<TExchange>();
    exchange->Ended = WaitForPrintService(TPrivateCups::PdfQueue, [exchange, slow] {
        if (slow)
            slow();
        ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        const QByteArray uri = "ipp://localhost/printers/" + TPrivateCups::PdfQueue.toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
        exchange->Status = cupsLastError();
        exchange->User = QString::fromUtf8(cupsUser());
        if (slow)
            slow();
    });
    return *exchange;
}

// Whether Qt's CUPS print support plugin is loaded in this process.
bool QtCupsSupportLoaded()
{
    return FileBytes(QStringLiteral("/proc/self/maps")).contains("libcupsprintersupport.so");
}

} // namespace

// First in the process: later tests load Qt's print support through the exchanges.
TEST(PrintServiceLogin, QtsPrintSupportIsLoadedAskingNobody)
{
    ASSERT_FALSE(QtCupsSupportLoaded()) << "loaded before the test";
    TSilentPrintService silent;
    ASSERT_TRUE(silent.Listening());
    PointCupsAt(silent.Socket());
    QElapsedTimer clock;
    clock.start();
    LoadQtPrintSupportApart();
    const qint64 first = clock.elapsed();
    LoadQtPrintSupportApart();
    UseNoPrinter();
    EXPECT_EQ(silent.Connections(), 0);
    // A service that answered nothing would have held it for the silence bound.
    EXPECT_LT(first, 3000);
    EXPECT_LT(clock.elapsed() - first, 50) << "loaded twice";
    EXPECT_TRUE(QtCupsSupportLoaded());
}

TEST(PrintServiceLogin, AnExchangeAsksOnceOnTheWindowsThread)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    const QString before = QString::fromUtf8(cupsUser());
    static const struct {
        TAnswer Answer;
        ipp_status_t Status;
        int Accepted;            // requests the proxy passed on with the right login
        bool WrongSent;          // the proxy refused requests that brought another login
        bool UserSet;            // the exchange's user is the one typed
        const char *Rule;
    } Rows[] = {
        {TAnswer::Right, IPP_STATUS_OK, 1, false, true, "the right login is sent as the user typed it"},
        {TAnswer::Wrong, IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED, 0, true, true,
         "a refused login is not asked again: the exchange ends refused"},
        {TAnswer::Cancel, IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED, 0, false, false, "取消 sends nothing"},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Rule);
        TLoginAskingProxy proxy(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
        ASSERT_TRUE(proxy.Listening());
        PointCupsAt(proxy.Socket());
        TLoginAnswers answers(row.Answer);
        const TExchange exchange = AskAboutPrinter();
        EXPECT_TRUE(exchange.Ended);
        EXPECT_EQ(exchange.Status, row.Status) << ippErrorString(exchange.Status);
        EXPECT_GE(proxy.Refused(), 1);
        EXPECT_EQ(proxy.Accepted(), row.Accepted);
        // libcups sends a refused login once more before it asks again.
        EXPECT_EQ(proxy.WrongLogins() > 0, row.WrongSent);
        EXPECT_EQ(exchange.User.toStdString(), (row.UserSet ? User : before).toStdString());
        ASSERT_EQ(answers.Questions.size(), 1u);
        const TQuestion &question = answers.Questions.front();
        EXPECT_TRUE(question.OnWindowThread);
        EXPECT_EQ(question.Title, PrintServiceLoginTitle);
        EXPECT_TRUE(question.Text.contains(QStringLiteral("打印机[%1]").arg(TPrivateCups::PdfQueue)))
            << question.Text.toStdString();
        EXPECT_EQ(question.User.toStdString(), before.toStdString());
        EXPECT_TRUE(question.PasswordHidden);
    }
    // The window's thread itself never asked anybody: its own user is as it was.
    EXPECT_EQ(std::string(cupsUser()), before.toStdString());
}

// A question on the window's thread is asked there directly, in the libcups call that wants it.
TEST(PrintServiceLogin, TheWindowsThreadIsAskedDirectly)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TLoginAskingProxy proxy(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    const QString before = QString::fromUtf8(cupsUser());
    TLoginAnswers answers(TAnswer::Right);
    AskForLoginOnThisThread(QString());
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cupsFreeDests(count, dests);
    EXPECT_EQ(count, 2);
    EXPECT_GE(proxy.Accepted(), 1);
    ASSERT_EQ(answers.Questions.size(), 1u);
    EXPECT_TRUE(answers.Questions.front().OnWindowThread);
    EXPECT_FALSE(answers.Questions.front().Text.contains(QStringLiteral("打印机[")));
    // Back as the other tests expect the window's thread.
    cupsSetUser(before.toUtf8().constData());
    cupsSetPasswordCB2(nullptr, nullptr);
    UseNoPrinter();
}

// The user's time to answer is not the print service's silence: a question answered after the bound
// still ends its exchange with the service's answer.
TEST(PrintServiceLogin, AnAnswerAfterTheSilenceBoundIsNoSilence)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TLoginAskingProxy proxy(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    TLoginAnswers answers(TAnswer::Right);
    answers.OnQuestion = [] { QTest::qWait((PrintServiceSilenceSeconds + 2) * 1000); };
    const TExchange exchange = AskAboutPrinter();
    EXPECT_TRUE(exchange.Ended) << "the wait gave up while the user answered";
    EXPECT_EQ(exchange.Status, IPP_STATUS_OK) << ippErrorString(exchange.Status);
    EXPECT_EQ(answers.Questions.size(), 1u);
}

TEST(PrintServiceLogin, APrinterListRefusedIsToldNeverAsAPdfFile)
{
    // The list itself asks for a login: refused or cancelled, nothing is listed and nothing is
    // written to a PDF file in place of the printers the service would not name. A login refused is
    // told so; a question cancelled as not being allowed.
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    static const struct {
        TAnswer Answer;
        TSpoolerRefusal Told;
        const char *Words;
    } Rows[] = {
        {TAnswer::Wrong, TSpoolerRefusal::LoginRefused, "打印服务拒绝了输入的用户名或密码"},
        {TAnswer::Cancel, TSpoolerRefusal::NotAllowed, "没有使用打印服务的权限"},
    };
    for (const auto &[answer, told, words] : Rows) {
        TLoginAskingProxy proxy(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
        ASSERT_TRUE(proxy.Listening()) << proxy.Error().toStdString();
        PointCupsAt(proxy.Socket());
        TLoginAnswers answers(answer);
        QtPrinterDevice printer;
        EXPECT_TRUE(printer.Printers().isEmpty());
        EXPECT_EQ(printer.ListError(), SpoolerRefusalText(told, QString(), QString()));
        EXPECT_TRUE(printer.ListError().startsWith(QString::fromUtf8(words))) << printer.ListError().toStdString();
        EXPECT_FALSE(printer.PrintsToFile());
        EXPECT_EQ(answers.Questions.size(), 1u);
        PointCupsAt(cups.Socket());
    }
}

// A login the print server took goes with every later exchange with that server, under its user name,
// without a question; kept in memory until forgotten. One the server stops taking is forgotten, and
// the user is asked once.
TEST(PrintServiceLogin, ALoginTheServerTookIsKeptForTheSession)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    const QString changed = QStringLiteral("n3w:口令");
    TLoginAskingProxy proxy(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
    TLoginAskingProxy newPassword(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, changed);
    ASSERT_TRUE(proxy.Listening() && newPassword.Listening());
    // One server, by its address, whose login changes: a link the test points at either proxy.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString server = folder.filePath(QStringLiteral("print.sock"));
    ASSERT_TRUE(QFile::link(proxy.Socket(), server));
    PointCupsAt(server);

    TLoginAnswers answers(TAnswer::Right);
    answers.Expected = 2;
    for (int exchange = 0; exchange < 3; ++exchange) {
        SCOPED_TRACE(exchange);
        const TExchange asked = AskAboutPrinter();
        EXPECT_EQ(asked.Status, IPP_STATUS_OK) << ippErrorString(asked.Status);
        EXPECT_EQ(asked.User.toStdString(), User.toStdString()) << "the login's user name is not the thread's";
    }
    EXPECT_EQ(answers.Questions.size(), 1u);
    EXPECT_EQ(proxy.Accepted(), 3);
    EXPECT_EQ(proxy.WrongLogins(), 0);

    // The server's password changed: the kept login is refused, forgotten, and the user asked once,
    // offered the name typed before.
    ASSERT_TRUE(QFile::remove(server) && QFile::link(newPassword.Socket(), server));
    answers.RightPassword = changed;
    for (int exchange = 0; exchange < 2; ++exchange) {
        SCOPED_TRACE(exchange);
        const TExchange asked = AskAboutPrinter();
        EXPECT_EQ(asked.Status, IPP_STATUS_OK) << ippErrorString(asked.Status);
    }
    ASSERT_EQ(answers.Questions.size(), 2u);
    EXPECT_EQ(answers.Questions.back().User.toStdString(), User.toStdString());
    EXPECT_EQ(newPassword.Accepted(), 2);
    EXPECT_GE(newPassword.WrongLogins(), 1);

    // Forgotten (the program ends): asked again.
    ForgetPrintServiceLogins();
    const int wrong = newPassword.WrongLogins();
    answers.Expected = 3;
    EXPECT_EQ(AskAboutPrinter().Status, IPP_STATUS_OK);
    EXPECT_EQ(answers.Questions.size(), 3u);
    EXPECT_EQ(newPassword.WrongLogins(), wrong);
    UseNoPrinter();
}

// Each print server keeps the login it took: two servers that take different logins, asked in turn,
// ask once each and are sent each its own, never the other's.
TEST(PrintServiceLogin, EachServerKeepsItsOwnLogin)
{
    ForgetPrintServiceLogins();
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    const QString other = QStringLiteral("0ther:口令");
    TLoginAskingProxy first(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
    TLoginAskingProxy second(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, other);
    ASSERT_TRUE(first.Listening() && second.Listening());
    TLoginAnswers answers(TAnswer::Right);
    answers.Expected = 2;
    for (int round = 0; round < 3; ++round) {
        for (TLoginAskingProxy *server : {&first, &second}) {
            SCOPED_TRACE(testing::Message() << "round " << round << (server == &first ? ", first" : ", second"));
            PointCupsAt(server->Socket());
            answers.RightPassword = server == &first ? Password : other;
            const TExchange asked = AskAboutPrinter();
            EXPECT_EQ(asked.Status, IPP_STATUS_OK) << ippErrorString(asked.Status);
        }
    }
    EXPECT_EQ(answers.Questions.size(), 2u) << "a server was asked again";
    EXPECT_EQ(first.WrongLogins(), 0) << "the first server was sent another server's login";
    EXPECT_EQ(second.WrongLogins(), 0) << "the second server was sent another server's login";
    EXPECT_EQ(first.Accepted(), 3);
    EXPECT_EQ(second.Accepted(), 3);
    ForgetPrintServiceLogins();
    UseNoPrinter();
}

// A login refused as typed is not kept: the next exchange asks again, once, offering the name typed.
TEST(PrintServiceLogin, ARefusedLoginIsAskedAgainAtTheNextExchange)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TLoginAskingProxy proxy(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    {
        TLoginAnswers wrong(TAnswer::Wrong);
        EXPECT_EQ(AskAboutPrinter().Status, IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED);
        EXPECT_EQ(wrong.Questions.size(), 1u);
    }
    TLoginAnswers right(TAnswer::Right);
    EXPECT_EQ(AskAboutPrinter().Status, IPP_STATUS_OK);
    EXPECT_EQ(AskAboutPrinter().Status, IPP_STATUS_OK);
    ASSERT_EQ(right.Questions.size(), 1u);
    // The name typed before is offered again, not the local user's.
    EXPECT_EQ(right.Questions.front().User.toStdString(), User.toStdString());
    UseNoPrinter();
}

// The wait window, shown while the exchange waited, steps aside while the login question stands and
// comes back once it is answered; it never opens over a question.
TEST(PrintServiceLogin, TheWaitWindowStepsAsideWhileAQuestionStands)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TLoginAskingProxy proxy(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    const auto waitWindowShown = [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle() == PrintServiceWaitTitle)
                return true;
        return false;
    };
    bool shownBefore = false, shownDuring = false, shownAfter = false, asking = false, answered = false;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const bool shown = waitWindowShown();
        (asking ? shownDuring : answered ? shownAfter : shownBefore) |= shown;
    });
    sample.start(50);
    TLoginAnswers answers(TAnswer::Right);
    answers.OnQuestion = [&] {
        asking = true;
        shownDuring |= waitWindowShown();
        // The user takes a while: the wait window would have opened by now.
        QTest::qWait(1000);
        asking = false;
        answered = true;
    };
    // The service is slow before it asks, and after.
    const TExchange exchange = AskAboutPrinter([] { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); });
    EXPECT_EQ(exchange.Status, IPP_STATUS_OK);
    ASSERT_EQ(answers.Questions.size(), 1u);
    EXPECT_TRUE(shownBefore);
    EXPECT_FALSE(shownDuring) << "the wait window shows over the question";
    EXPECT_TRUE(shownAfter);
    UseNoPrinter();
}
