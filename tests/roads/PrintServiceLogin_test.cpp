#include "LoginAskingProxy.h"
#include "PrintServiceLogin.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QThread>
#include <gtest/gtest.h>

// A print service that asks for a login (a proxy in front of the tests' scheduler, for every request
// or for jobs only): "打印" brings the program's own question, on the window's thread, naming the
// printer. The right login prints the waybill; a wrong one, or "取消", is told as not allowed on that
// printer, asked once, and leaves no row and the number given back.

namespace {

const QString User = QStringLiteral("qelv");
const QString Password = QStringLiteral("s3cret");

enum class TAnswer { Right, Wrong, Cancel };

// A question as it came: on which thread, what it said, and which request the service had refused.
struct TQuestion {
    bool OnWindowThread = false;
    QString Text;
    int RefusedOperation = 0;
};

// What one "打印" showed.
struct TLoginPrint {
    std::vector<TQuestion> Questions;
    QStringList Failures;
    QStringList Notices;

    int JobQuestions() const
    {
        return int(std::count_if(Questions.begin(), Questions.end(), [](const TQuestion &question) {
            return question.RefusedOperation == TLoginAskingProxy::CreateJob;
        }));
    }
};

// Answers a question as a user does: the name and password typed, then the button clicked.
void AnswerQuestion(QWidget *dialog, TAnswer answer)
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

// "打印" on the PDF queue: every question for a login answered right, but the one for the job's own
// request (the service refused its Create-Job) answered `jobAnswer`; the boxes kept and answered.
TLoginPrint PrintAskedForLogin(TSpoolerRoad &road, const TLoginAskingProxy &proxy, TAnswer jobAnswer)
{
    TLoginPrint print;
    std::vector<std::unique_ptr<TModalAnswer>> answers;
    // Questions for each exchange, the printer list and the boxes: a dozen at most.
    for (int i = 0; i < 12; ++i)
        answers.push_back(AnswerNextModal([&](QWidget *window) {
            if (window->windowTitle() == PrintServiceLoginTitle) {
                TQuestion question;
                // The question belongs to the window's thread and is answered there.
                question.OnWindowThread = window->thread() == qApp->thread() && QThread::currentThread() == qApp->thread();
                if (auto *text = window->findChild<QLabel *>(QStringLiteral("PrintServiceLoginText")))
                    question.Text = text->text();
                question.RefusedOperation = proxy.LastRefusedOperation();
                print.Questions.push_back(question);
                AnswerQuestion(window, question.RefusedOperation == TLoginAskingProxy::CreateJob ? jobAnswer
                                                                                                : TAnswer::Right);
                return;
            }
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                (box->text().startsWith(QStringLiteral("打印失败!")) ? print.Failures : print.Notices) << box->text();
                ClickStandardButton(box, QMessageBox::Ok);
                return;
            }
            auto *list = window->findChild<QListWidget *>();
            if (!list || !list->isVisible()) {
                ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
                CloseModalWindow(window);
                return;
            }
            if (ClickItem(list, TPrivateCups::PdfQueue))
                ClickCaption(window, QStringLiteral("确定"));
        }));
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
    return print;
}

QString NotAllowedBox()
{
    return QStringLiteral("打印失败!\r\n打印失败:\r\n")
           + SpoolerRefusalText(TSpoolerRefusal::NotAllowed, TPrivateCups::PdfQueue, QString());
}

// The answers to the job's question, in this order on one road: the refused ones first, so each
// leaves the first number to the next print.
const struct {
    TAnswer Answer;
    bool Printed;
    const char *Rule;
} Rows[] = {
    {TAnswer::Wrong, false, "a login the service refused is told as not allowed, never asked again"},
    {TAnswer::Cancel, false, "取消 is told as not allowed"},
    {TAnswer::Right, true, "the right login prints the waybill"},
};

void WalkLoginRoad(TLoginAskingProxy::TPolicy policy)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    TLoginAskingProxy proxy(road.Cups.Socket(), policy, User, Password);
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    const QString queue = TPrivateCups::PdfQueue;
    const QString named = QStringLiteral("打印机[%1]").arg(queue);
    const bool everyRequest = policy == TLoginAskingProxy::TPolicy::EveryRequest;

    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Rule);
        const int accepted = proxy.Accepted();
        const TLoginPrint print = PrintAskedForLogin(road, proxy, row.Answer);
        ASSERT_FALSE(print.Questions.empty()) << "no login was asked";
        for (const TQuestion &question : print.Questions)
            EXPECT_TRUE(question.OnWindowThread) << question.Text.toStdString();
        // The job's own request is asked for once; where every request wants a login, the printer
        // list's exchange asked first, naming no printer yet.
        EXPECT_EQ(print.JobQuestions(), 1);
        if (everyRequest) {
            EXPECT_FALSE(print.Questions.front().Text.contains(QStringLiteral("打印机[")))
                << print.Questions.front().Text.toStdString();
        } else {
            EXPECT_EQ(print.Questions.size(), 1u);
        }
        for (const TQuestion &question : print.Questions)
            if (question.RefusedOperation == TLoginAskingProxy::CreateJob) {
                EXPECT_TRUE(question.Text.contains(named)) << question.Text.toStdString();
            }
        if (row.Printed) {
            EXPECT_TRUE(print.Failures.isEmpty()) << print.Failures.join('\n').toStdString();
            EXPECT_GT(proxy.Accepted(), accepted);
            EXPECT_TRUE(road.Cups.WaitForCompletedJobs(queue, 1));
            EXPECT_EQ(road.Numbers(), QStringList{QString::number(BatchFirstNumber + 1)});
        } else {
            ASSERT_EQ(print.Failures.size(), 1) << print.Notices.join('\n').toStdString();
            EXPECT_TRUE(print.Failures.first().startsWith(NotAllowedBox())) << print.Failures.first().toStdString();
            EXPECT_TRUE(road.NextNumberIsFirst()) << road.Numbers().join(',').toStdString();
            EXPECT_TRUE(road.Cups.AllJobs(queue).isEmpty());
        }
    }
    PointCupsAt(road.Cups.Socket());
    const TBatchHistory history = road.CloseAndReadHistory();
    EXPECT_EQ(history.Pages, 1);
    EXPECT_EQ(history.Numbers, QStringList{QString::number(BatchFirstNumber)});
}

} // namespace

TEST(PrintServiceLogin, EveryRequestAsksForALogin)
{
    WalkLoginRoad(TLoginAskingProxy::TPolicy::EveryRequest);
}

TEST(PrintServiceLogin, JobsAskForALogin)
{
    WalkLoginRoad(TLoginAskingProxy::TPolicy::JobsOnly);
}
