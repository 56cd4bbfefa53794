#include "RoadInput.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A window with a button and a line edit, shown and active.
struct TPlainWindow {
    QMainWindow Window;
    QPushButton *Button = new QPushButton(QStringLiteral("按钮"));
    QLineEdit *Edit = new QLineEdit;
    int Clicks = 0;
    TPlainWindow()
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->addWidget(Button);
        layout->addWidget(Edit);
        Window.setCentralWidget(content);
        QObject::connect(Button, &QPushButton::clicked, [this] { ++Clicks; });
        Window.resize(300, 200);
        Window.show();
        WatchModalWindows();
        EXPECT_TRUE(WaitFor([this] { return QApplication::activeWindow() == &Window; }, QStringLiteral("the window")));
    }
};

} // namespace

// Input goes through the window as the window system delivers it: a click into a window that a
// modal dialog blocks does not arrive and fails the step; once the dialog is gone the same click
// arrives, and keys go to the focus widget of the window that got the activation back.
TEST(RoadInput, ClickIntoABlockedWindowFails)
{
    TPlainWindow plain;
    ASSERT_TRUE(ClickWidget(plain.Button));
    EXPECT_EQ(plain.Clicks, 1);
    ASSERT_TRUE(TypeInto(plain.Edit, QStringLiteral("abc 中文")));

    bool blockedClickFailed = false;
    auto modal = AnswerNextModal([&](QWidget *dialog) {
        EXPECT_NONFATAL_FAILURE(blockedClickFailed = !ClickWidget(plain.Button), "blocks it");
        static_cast<QDialog *>(dialog)->accept();
    });
    QDialog dialog(&plain.Window);
    dialog.resize(120, 80);
    dialog.exec();
    ASSERT_TRUE(modal->Wait());
    EXPECT_TRUE(blockedClickFailed);
    EXPECT_EQ(plain.Clicks, 1) << "the blocked click arrived";

    // The window the dialog was opened over is active again: keys reach its focus widget.
    ASSERT_TRUE(PressKey(Qt::Key_End));
    ASSERT_TRUE(TypeText(QStringLiteral("!")));
    EXPECT_EQ(plain.Edit->text(), QStringLiteral("abc 中文!"));
    ASSERT_TRUE(ClickWidget(plain.Button));
    EXPECT_EQ(plain.Clicks, 2);
}
