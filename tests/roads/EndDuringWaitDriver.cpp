#include "RoadInput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

// Preloaded into QelvLetter itself (LD_PRELOAD) by the ending road: walks the print that waits as a
// user does, through the windows, and leaves marks in the folder QELV_ENDWAIT_CHILD names for the
// test, which freezes the scheduler, asks for the end and times it. Made of Qt and the road input
// alone, so nothing of the program is here twice; its failures go to the program's output, which
// the test reads.
//
// QELV_ENDWAIT_QUEUE: the queue chosen for the print; QELV_ENDWAIT_CLOSE=1: the main window's close
// box is clicked once the wait shows, =2: the window system's close is queued for it then, as the
// window system sends it; QELV_ENDWAIT_HOLD=1: the failure box stands until the test marks
// "signalled"; QELV_ENDWAIT_BOXCLOSE=1: the failure box is answered by its own close box.

namespace {

const QString Template = QStringLiteral("韵达批量");
const QString WaitTitle = QStringLiteral("等待打印服务");

QString Out()
{
    return qEnvironmentVariable("QELV_ENDWAIT_CHILD");
}

bool Mark(const QString &name, const QByteArray &said = QByteArray("1"))
{
    QFile file(Out() + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(said) == said.size();
}

bool Marked(const QString &name)
{
    return QFile::exists(Out() + QLatin1Char('/') + name);
}

QMainWindow *MainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(window); main && main->isVisible())
            return main;
    return nullptr;
}

bool WaitShown()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == WaitTitle)
            return true;
    return false;
}

// The template's node in the main window's tree of templates.
QAbstractItemView *TemplateTree(QMainWindow *main)
{
    for (QAbstractItemView *view : main->findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->model() &&
            !view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, Template, 1,
                                  Qt::MatchExactly | Qt::MatchRecursive).isEmpty())
            return view;
    return nullptr;
}

std::vector<std::unique_ptr<TModalAnswer>> Answers;

// The first box marks "box" with its text; held, it stands until the test ended the program.
// Other boxes are answered "确定", the close question "关闭程序".
void AnswerWindows(bool holdFailure, bool closeFailure)
{
    for (int i = 0; i < 4; ++i)
        Answers.push_back(AnswerNextModal([holdFailure, closeFailure](QWidget *window) {
            if (auto *close = window->findChild<QAbstractButton *>(QStringLiteral("XRadioButton2"))) {
                if (SetChecked(close))
                    ClickCaption(window, QStringLiteral("确定"));
                return;
            }
            auto *box = qobject_cast<QMessageBox *>(window);
            if (!box) {
                ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
                CloseModalWindow(window);
                return;
            }
            if (!Marked(QStringLiteral("box"))) {
                Mark(QStringLiteral("box"), box->text().toUtf8());
                if (holdFailure) {
                    EXPECT_TRUE(QTest::qWaitFor([] { return Marked(QStringLiteral("signalled")); }, 60000))
                        << "no end came while the box stood";
                    return;
                }
                if (closeFailure) {
                    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                        box->windowHandle());
                    return;
                }
            }
            ClickStandardButton(box, QMessageBox::Ok);
        }));
}

void Walk(QMainWindow *main)
{
    const QString queue = qEnvironmentVariable("QELV_ENDWAIT_QUEUE");
    const int closeBox = qEnvironmentVariableIntValue("QELV_ENDWAIT_CLOSE");
    QAbstractItemView *tree = TemplateTree(main);
    if (!tree || !ClickItem(tree, Template)) {
        ADD_FAILURE() << "the template " << Template.toStdString() << " is not in the tree";
        return;
    }
    Answers.push_back(AnswerNextModal([queue](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        if (!list || !ClickItem(list, queue)) {
            ADD_FAILURE() << "no " << queue.toStdString() << " in the printer list";
            return;
        }
        Mark(QStringLiteral("confirming"));
        EXPECT_TRUE(QTest::qWaitFor([] { return Marked(QStringLiteral("frozen")); }, 60000));
        ClickCaption(dialog, QStringLiteral("确定"));
    }));
    AnswerWindows(qEnvironmentVariableIntValue("QELV_ENDWAIT_HOLD") != 0,
                  qEnvironmentVariableIntValue("QELV_ENDWAIT_BOXCLOSE") != 0);
    auto *watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [watch, main, closeBox] {
        if (!WaitShown())
            return;
        watch->stop();
        Mark(QStringLiteral("waiting"));
        if (closeBox == 1)
            main->windowHandle()->close();
        else if (closeBox == 2)
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(main->windowHandle());
    });
    watch->start(50);
    if (!ClickTab(main, QStringLiteral("打印")) || !ClickCaption(main, QStringLiteral("打印")))
        ADD_FAILURE() << "no \"打印\" in the ribbon";
}

// Once the main window stands, the walk starts from the program's own loop.
void StartWalk()
{
    if (Out().isEmpty())
        return;
    auto *look = new QTimer;
    auto *since = new QElapsedTimer;
    since->start();
    QObject::connect(look, &QTimer::timeout, [look, since] {
        QMainWindow *main = MainWindow();
        if (!main || QApplication::activeWindow() != main) {
            // Nothing else activates it: the offscreen platform has no window manager.
            if (main && !QApplication::activeModalWidget())
                main->activateWindow();
            if (since->elapsed() < 30000)
                return;
            QStringList shown;
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->isVisible())
                    shown << window->windowTitle() + QLatin1Char(' ') + QLatin1String(window->metaObject()->className());
            ADD_FAILURE() << "the main window did not become active; shown: " << shown.join(QStringLiteral(", ")).toStdString();
            look->stop();
            return;
        }
        look->stop();
        look->deleteLater();
        Mark(QStringLiteral("started"));
        Walk(main);
    });
    look->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartWalk)
