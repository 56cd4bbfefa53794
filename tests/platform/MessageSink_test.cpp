#include "MessageSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Runs the real box of `set`; once it shows, Esc (or its close box) is pressed. A box still open
// afterwards is answered with `then`. What the box answered, and whether it stayed open.
struct TDismissal {
    int Answer = 0;
    bool Stayed = false;
};

TDismissal Dismiss(unsigned set, bool key, QMessageBox::StandardButton then)
{
    TDismissal result;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no box showed";
            return;
        }
        if (key)
            QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        else
            box->windowHandle()->close();
        QApplication::processEvents();
        result.Stayed = box->isVisible();
        if (result.Stayed)
            box->button(then)->click();
    });
    TQtMessageSink sink;
    result.Answer = sink.MessageBox(QStringLiteral("问题"), QStringLiteral("提示"), set | MB_ICONQUESTION);
    return result;
}

} // namespace

// As the platform's own boxes: a box that offers 取消 is dismissed as 取消 and a box of one button as
// that button; any other set (是/否 among them) cannot be dismissed, only answered.
TEST(MessageSink, DismissingABox)
{
    static const struct {
        unsigned Set;
        bool Stays;
        QMessageBox::StandardButton Then;   // clicked when the box stayed
        int Answer;
        const char *Rule;
    } cases[] = {
        {MB_YESNO, true, QMessageBox::Yes, IDYES, "是/否: no button may be taken for the user"},
        {MB_ABORTRETRYIGNORE, true, QMessageBox::Ignore, IDIGNORE, "no cancelling button either"},
        {MB_YESNOCANCEL, false, QMessageBox::Yes, IDCANCEL, "取消 is what dismissing means"},
        {MB_OKCANCEL, false, QMessageBox::Ok, IDCANCEL, "the same"},
        {MB_RETRYCANCEL, false, QMessageBox::Retry, IDCANCEL, "the same"},
        {MB_OK, false, QMessageBox::Ok, IDOK, "a single button answers itself"},
    };
    for (const auto &test : cases) {
        for (const bool key : {true, false}) {
            SCOPED_TRACE(std::string(test.Rule) + (key ? " (Esc)" : " (close box)"));
            const TDismissal seen = Dismiss(test.Set, key, test.Then);
            EXPECT_EQ(seen.Stayed, test.Stays);
            EXPECT_EQ(seen.Answer, test.Answer);
        }
    }
}
