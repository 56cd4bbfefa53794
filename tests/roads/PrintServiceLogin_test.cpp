#include "LoginAskingProxy.h"
#include "Main.h"
#include "XStandard.h"
#include "PrintService.h"
#include "PrintServiceLogin.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

// A print service that asks for a login (a proxy in front of the tests' scheduler, for every request
// or for jobs only): "打印" brings the program's own question, on the window's thread, above the wait
// window and with the focus. The login the service took is asked once for the session: a print, a
// run of three rows, later prints send it without asking. A wrong one is told as the name or password
// refused, "取消" as not allowed; either leaves no row and the number given back, and the next print
// asks again, once.

namespace {

const QString User = QStringLiteral("qelv");
const QString Password = QStringLiteral("s3cret");

enum class TAnswer { Right, Wrong, Cancel };

// A question as it came: on which thread, what it said, which request the service had refused, and
// whether it stood above every window with the focus while the user took a moment to answer.
struct TQuestion {
    bool OnWindowThread = false;
    QString Text;
    int RefusedOperation = 0;
    bool Above = false;
};

// The windows of a print road answered as they come (TPrintRoadAnswers), the login questions with
// `answer`; each question kept.
class TLoginAnswers {
public:
    TLoginAnswers(const TLoginAskingProxy &proxy, TAnswer answer) : Windows(16)
    {
        Windows.TakeFirst = [this, &proxy, answer](QWidget *window) {
            if (window->windowTitle() != PrintServiceLoginTitle)
                return false;
            TQuestion question;
            question.OnWindowThread = window->thread() == qApp->thread() && QThread::currentThread() == qApp->thread();
            if (auto *text = window->findChild<QLabel *>(QStringLiteral("PrintServiceLoginText")))
                question.Text = text->text();
            question.RefusedOperation = proxy.LastRefusedOperation();
            question.Above = StandsAbove(window);
            Questions.push_back(question);
            Answer(window, answer);
            return true;
        };
    }

    TPrintRoadAnswers Windows;
    std::vector<TQuestion> Questions;

private:
    // A user reads the question before answering: long enough for the wait window to have shown.
    // No wait window shows meanwhile, and the question is the active window with the focus.
    static bool StandsAbove(QWidget *question)
    {
        QTest::qWait(1000);
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle() == PrintServiceWaitTitle) {
                ADD_FAILURE() << "the wait window shows while the login question stands";
                return false;
            }
        QWidget *focus = QApplication::focusWidget();
        return QApplication::activeWindow() == question && focus && question->isAncestorOf(focus);
    }

    static void Answer(QWidget *dialog, TAnswer answer)
    {
        if (answer == TAnswer::Cancel) {
            EXPECT_TRUE(ClickCaption(dialog, QStringLiteral("取消")));
            return;
        }
        auto *user = dialog->findChild<QLineEdit *>(QStringLiteral("PrintServiceLoginUser"));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("PrintServiceLoginPassword"));
        if (!user || !password) {
            ADD_FAILURE() << "the question has no user or password field";
            return;
        }
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(TypeInto(user, User));
        EXPECT_TRUE(TypeInto(password, answer == TAnswer::Right ? Password : QStringLiteral("wrong")));
        EXPECT_TRUE(ClickCaption(dialog, QStringLiteral("确定")));
    }
};

void ExpectAskedAbove(const std::vector<TQuestion> &questions)
{
    for (const TQuestion &question : questions) {
        EXPECT_TRUE(question.OnWindowThread) << question.Text.toStdString();
        EXPECT_TRUE(question.Above) << "the login question is not the active window with the focus";
    }
}

QString RefusalBox(TSpoolerRefusal refusal, const QString &printer)
{
    return QStringLiteral("打印失败!\r\n打印失败:\r\n") + SpoolerRefusalText(refusal, printer, QString());
}

// The failures among the boxes told (a notice that the row was not kept may follow one).
QStringList Failures(const QStringList &told)
{
    return told.filter(QRegularExpression(QStringLiteral("^打印失败!")));
}

// "打印" on the PDF queue, the login questions answered `answer`; the failures told.
std::vector<TQuestion> PrintOnce(TSpoolerRoad &road, const TLoginAskingProxy &proxy, TAnswer answer, QStringList *told)
{
    TLoginAnswers answers(proxy, answer);
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
    *told = Failures(answers.Windows.Told);
    return answers.Questions;
}

// "快速连续打印" over every row, the login questions answered right.
std::vector<TQuestion> PrintRun(TSpoolerRoad &road, const TLoginAskingProxy &proxy, QStringList *told)
{
    TLoginAnswers answers(proxy, TAnswer::Right);
    EXPECT_TRUE(SetChecked(road.Program.Window()->AutoPrint));
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("快速连续打印")));
    *told = Failures(answers.Windows.Told);
    return answers.Questions;
}

} // namespace

// Every request wants a login: the first question (the printer list's) is the print's only one.
TEST(PrintServiceLogin, EveryRequestAsksOncePerSession)
{
    TSpoolerRoad road(3);
    ASSERT_TRUE(road.Start());
    const QString queue = TPrivateCups::PdfQueue;
    QStringList told;
    {
        TLoginAskingProxy proxy(road.Cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
        ASSERT_TRUE(proxy.Listening());
        PointCupsAt(proxy.Socket());

        // A wrong login: told as refused, nothing printed, no number used.
        std::vector<TQuestion> questions = PrintOnce(road, proxy, TAnswer::Wrong, &told);
        ASSERT_EQ(questions.size(), 1u) << "a refused login was asked again within the print";
        ExpectAskedAbove(questions);
        EXPECT_FALSE(questions.front().Text.contains(QStringLiteral("打印机["))) << "the list names no printer yet";
        ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
        EXPECT_TRUE(told.first().startsWith(RefusalBox(TSpoolerRefusal::LoginRefused, QString())))
            << told.first().toStdString();
        EXPECT_TRUE(road.NextNumberIsFirst()) << road.Numbers().join(',').toStdString();
        EXPECT_TRUE(road.Cups.AllJobs(queue).isEmpty());

        // The next print asks again, once; the right login prints.
        const int accepted = proxy.Accepted();
        questions = PrintOnce(road, proxy, TAnswer::Right, &told);
        EXPECT_EQ(questions.size(), 1u);
        ExpectAskedAbove(questions);
        EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
        EXPECT_GT(proxy.Accepted(), accepted);
        EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, 1));

        // Kept for the session: the next print asks nothing.
        questions = PrintOnce(road, proxy, TAnswer::Cancel, &told);
        EXPECT_EQ(questions.size(), 0u) << "asked again after the service took the login";
        EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
        EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, 2));
    }
    {
        // Another print server: nothing kept for it, a run of three rows asks once.
        TLoginAskingProxy proxy(road.Cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, User, Password);
        ASSERT_TRUE(proxy.Listening());
        PointCupsAt(proxy.Socket());
        const std::vector<TQuestion> questions = PrintRun(road, proxy, &told);
        EXPECT_EQ(questions.size(), 1u);
        ExpectAskedAbove(questions);
        EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
        EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, 5));
        EXPECT_EQ(proxy.WrongLogins(), 0);
    }
    PointCupsAt(road.Cups.Socket());
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 5);
}

// Only jobs want a login: the job's own request asks, naming the printer; a wrong login is told as the
// name or password refused, "取消" as not allowed, and the next print asks again; the right one is
// kept for later prints.
TEST(PrintServiceLogin, JobsAskForALogin)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    TLoginAskingProxy proxy(road.Cups.Socket(), TLoginAskingProxy::TPolicy::JobsOnly, User, Password);
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    const QString queue = TPrivateCups::PdfQueue;
    // In this order on one road: the refused ones first, so each leaves the first number to the next.
    static const struct {
        TAnswer Answer;
        size_t Questions;
        bool Printed;
        TSpoolerRefusal Told;   // when not printed
        const char *Rule;
    } Rows[] = {
        {TAnswer::Wrong, 1, false, TSpoolerRefusal::LoginRefused,
         "a login the service refused is told as refused, never asked again"},
        {TAnswer::Cancel, 1, false, TSpoolerRefusal::NotAllowed, "取消 is told as not allowed, asked once at the next print"},
        {TAnswer::Right, 1, true, TSpoolerRefusal::Other, "the right login prints the waybill"},
        {TAnswer::Cancel, 0, true, TSpoolerRefusal::Other, "the login taken is sent without asking"},
    };
    int printed = 0;
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Rule);
        QStringList told;
        const std::vector<TQuestion> questions = PrintOnce(road, proxy, row.Answer, &told);
        ASSERT_EQ(questions.size(), row.Questions);
        ExpectAskedAbove(questions);
        for (const TQuestion &question : questions) {
            EXPECT_EQ(question.RefusedOperation, TLoginAskingProxy::CreateJob);
            EXPECT_TRUE(question.Text.contains(QStringLiteral("打印机[%1]").arg(queue))) << question.Text.toStdString();
        }
        if (row.Printed) {
            EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
            EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, ++printed));
        } else {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told.first().startsWith(RefusalBox(row.Told, queue))) << told.first().toStdString();
            EXPECT_TRUE(road.NextNumberIsFirst()) << road.Numbers().join(',').toStdString();
            EXPECT_TRUE(road.Cups.AllJobs(queue).isEmpty());
        }
    }
    PointCupsAt(road.Cups.Socket());
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 2);
    EXPECT_EQ(history.Numbers, (QStringList{QString::number(BatchFirstNumber), QString::number(BatchFirstNumber + 1)}));
}
