#include "MessageSink.h"

#include "MarkupProbe.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <utility>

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

// A box's text and an input box's prompt often carry what came from outside (a printer's name, a
// file's, a cell's): markup in them shows as written, and a picture it names is never loaded.
TEST(MessageSink, BoxesShowOutsideTextAsWritten)
{
    TMarkupProbe probe;
    ASSERT_TRUE(probe.Ready());
    const QString text = QStringLiteral("打印机[%1]已暂停").arg(probe.MarkupText());
    struct TShown {
        QString Text;
        Qt::TextFormat Format = Qt::AutoText;
    };
    // Reads the label of the modal window once it shows, laid out and painted as on a screen, then
    // ends the window.
    const auto shownBy = [](TShown &shown) {
        QTimer::singleShot(0, [&shown] {
            QWidget *window = QApplication::activeModalWidget();
            // The box's text is in its label of that name, beside the label of its icon.
            auto *label = window ? window->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")) : nullptr;
            if (window && !label)
                label = window->findChild<QLabel *>();
            if (!label) {
                ADD_FAILURE() << "no window with a label showed";
                return;
            }
            window->grab();
            shown = {label->text(), label->textFormat()};
            if (auto *box = qobject_cast<QMessageBox *>(window))
                box->button(QMessageBox::Ok)->click();
            else
                qobject_cast<QDialog *>(window)->reject();
        });
    };
    TQtMessageSink sink;
    TShown box, prompt;
    shownBy(box);
    EXPECT_EQ(sink.MessageBox(text, QStringLiteral("提示"), MB_ICONWARNING), IDOK);
    shownBy(prompt);
    QString value = QStringLiteral("默认");
    EXPECT_FALSE(sink.InputQuery(QStringLiteral("提示"), text, value));
    for (const auto &[what, shown] : {std::pair{"the box", box}, std::pair{"the input box", prompt}}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(shown.Text, text);
        EXPECT_EQ(shown.Format, Qt::PlainText);
    }
    EXPECT_FALSE(probe.Opened()) << "the picture in the text was loaded";
}
