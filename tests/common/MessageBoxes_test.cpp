/*
 * Tests the message box helpers in three ways: the text, caption and flags each sends to a
 * recording sink, the answers the sink hands back in order, and a real QMessageBox driven by key
 * presses. A pinned program clock fixes the time line added to error and warning texts. Each
 * TMessageSinkGuard routes requests to its sink only while it is in scope.
 */
#include "MessageBoxes.h"
#include "ProgramClock.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// The fixed instant the pinned clock returns, so the expected time text in the table never
// changes.
const QDateTime Moment(QDate(2026, 12, 13), QTime(8, 5, 9));

// Sets the test clock on construction and restores the real one with nullptr on destruction.
struct TPinnedClock {
    TPinnedClock() { SetProgramNowForTest([] { return Moment; }); }
    ~TPinnedClock() { SetProgramNowForTest(nullptr); }
};
} // namespace

TEST(MessageBoxes, TextsCaptionsAndFlags)
{
    struct TRow {
        const char *Rule;
        std::function<void()> Show;
        const char *Text;
        const char *Caption;
        unsigned Flags;
    };
    // The second argument adds the Ctrl+C hint and the third adds the time. Information and
    // question boxes ignore the time flag. ConfirmDelete uses a default word for a blank one and
    // keeps a non-blank one untrimmed. The AskYesNo caption's trailing blanks are part of the
    // expected text.
    const TRow rows[] = {
        {"error with copy hint and time", [] { ShowError("x", true, true); },
         "Ctrl+C 拷贝以下信息:\r\n\r\nx\r\n\r\n本机时间:2026-12-13 08:05:09", "错误", MB_ICONERROR},
        {"error without either", [] { ShowError("x"); }, "x", "错误", MB_ICONERROR},
        {"warning gets the time", [] { ShowWarning("w", false, true); }, "w\r\n\r\n本机时间:2026-12-13 08:05:09", "提示",
         MB_ICONWARNING},
        {"information never gets the time", [] { ShowInfo("i", true, true); }, "Ctrl+C 拷贝以下信息:\r\n\r\ni", "信息",
         MB_ICONINFORMATION},
        {"question boxes never get the time",
         [] { ShowMessageBoxEx(nullptr, "q", "c", MB_ICONQUESTION | MB_YESNO, true); }, "q", "c",
         MB_ICONQUESTION | MB_YESNO},
        {"yes/no question, Yes by default", [] { AskYesNo("继续?"); }, "继续?", "请选择    ", MB_YESNO | MB_ICONQUESTION},
        {"yes/no question, No by default", [] { AskYesNo("继续?", false); }, "继续?", "请选择    ",
         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2},
        {"delete of blanks", [] { ConfirmDelete("   "); }, "确定要删除?", "提示:",
         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST},
        {"delete keeps the untrimmed word", [] { ConfirmDelete(" 记录"); }, "确定要 记录?", "提示:",
         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST},
        {"the prompt of the memory-dataset routines", [] { ConfirmDeletePrompt("删除"); }, "确定要删除?", "提示:",
         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST},
    };
    TPinnedClock clock;
    for (const TRow &row : rows) {
        // A new sink and guard for each row make the single-request check hold per row.
        TRecordingMessageSink sink;
        TMessageSinkGuard guard(&sink);
        row.Show();
        ASSERT_EQ(sink.Requests.size(), 1u) << row.Rule;
        EXPECT_EQ(sink.Requests[0].Text, QString::fromUtf8(row.Text)) << row.Rule;
        EXPECT_EQ(sink.Requests[0].Caption, QString::fromUtf8(row.Caption)) << row.Rule;
        EXPECT_EQ(sink.Requests[0].Flags, row.Flags) << row.Rule;
    }
}

TEST(MessageBoxes, AnswersOfQuestions)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    // Answers are given out in order, one per question.
    sink.BoxAnswers = {IDYES, IDNO, IDYES, IDNO};
    EXPECT_TRUE(AskYesNo("a"));
    EXPECT_FALSE(AskYesNo("b"));
    EXPECT_TRUE(ConfirmDelete("c"));
    EXPECT_FALSE(ConfirmDelete("d"));
}

namespace {
// Presses keys on the real box once it is up, then lets the question return.
void AnswerRealBoxWith(const std::vector<QKeyCombination> &keys)
{
    // Polls every 5 ms because the question call blocks in the box's own loop. Keys can only be
    // sent once the box is the active modal widget.
    auto *timer = new QTimer;
    // keys is captured by value because this function returns before the timer fires.
    QObject::connect(timer, &QTimer::timeout, [timer, keys] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No box yet: the timer keeps running and tries again.
        if (!box)
            return;
        timer->stop();
        // The timer stops and deletes itself once it has answered, so each call answers one box.
        timer->deleteLater();
        for (const QKeyCombination &key : keys)
            QTest::keyClick(box, key.key(), key.keyboardModifiers());
    });
    timer->start(5);
}
} // namespace

TEST(MessageBoxes, RealBoxHonoursTheDefaultButtonAndCopies)
{
    AnswerRealBoxWith({QKeyCombination(Qt::Key_Return)});
    // Return presses the default button, and passing false makes No the default.
    EXPECT_FALSE(AskYesNo("默认否?", false)) << "Enter answers No when No is the default";
    AnswerRealBoxWith({QKeyCombination(Qt::Key_Return)});
    EXPECT_TRUE(AskYesNo("默认是?", true));

    // The clipboard is cleared first, so the check below can pass only through the Ctrl+C press.
    QApplication::clipboard()->clear();
    // Ctrl+C comes before Return, while the box is still open.
    AnswerRealBoxWith({QKeyCombination(Qt::ControlModifier, Qt::Key_C), QKeyCombination(Qt::Key_Return)});
    ShowError("出错了", true, false);
    EXPECT_TRUE(QApplication::clipboard()->text().contains("出错了"));
}
