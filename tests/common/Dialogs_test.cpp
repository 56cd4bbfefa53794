/*
 * Tests the small dialogs and popups: text and integer input boxes, the wait window, the
 * choose-one list, the link message, the shared search popup and the fading desktop alert. For
 * each modal box, the recording message sink's DialogHandler gets the built dialog, checks its
 * layout, works its controls and returns dialog->result() as the outcome, while the sink also
 * records each request. Child finds named widgets, and Click delivers a real mouse press and
 * release to widgets that respond to mouse events rather than to click().
 */
#include "CommFun.h"
#include "DesktopAlert.h"
#include "DialogUi.h"
#include "FrmSearchUtils.h"
#include "InputStrFrm.h"
#include "Launcher.h"
#include "MessageSink.h"
#include "MyLinkEx.h"
#include "PngButton.h"
#include "SelFrmUtils.h"
#include "SpeedButton.h"
#include "ValidateEdit.h"
#include "WaitFrmUtils.h"
#include "XAdditional.h"
#include "XBitBtn.h"
#include "XStandard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Searches every descendant by object name; when none matches it records a failure naming the
// widget and still returns the null pointer.
template <typename T>
T *Child(QWidget *form, const char *name)
{
    T *child = form->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Sends the press and then the release synchronously at (3,3) in the widget's own coordinates, so
// the widget has reacted before Click returns.
void Click(QWidget &widget)
{
    const QPoint at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

} // namespace

TEST(InputStrFrm, InputTextConfirmedOrCancelled)
{
    struct TRow {
        const char *Button;
        bool Result;
        const char *Text;
    };
    // OK returns true with the typed text, cancel returns false with an empty text, and a null
    // button presses nothing, so the box ends as if it were closed.
    static const TRow rows[] = {{"PNGButton1", true, "abc"}, {"PNGButton2", false, ""}, {nullptr, false, ""}};
    for (const TRow &row : rows) {
        TRecordingMessageSink sink;
        TMessageSinkGuard guard(&sink);
        sink.DialogHandler = [&](QDialog *dialog) {
            EXPECT_EQ(dialog->size(), QSize(508, 264));
            EXPECT_EQ(Child<QLabel>(dialog, "JvHTLabel1")->text(), "姓名:");
            auto *edit = Child<TJvValidateEdit>(dialog, "Edit");
            EXPECT_EQ(edit->Text(), "默认");
            EXPECT_EQ(edit->geometry(), QRect(64, 109, 385, 29));
            EXPECT_FALSE(Child<TXSpeedButton>(dialog, "OptBtn")->isVisibleTo(dialog));
            edit->SetText("abc");
            if (row.Button)
                Child<TPNGButton>(dialog, row.Button)->click();
            return dialog->result();
        };
        // Starts as "stale" to show the output is overwritten on every outcome, including cancel
        // and close.
        QString text = "stale";
        EXPECT_EQ(InputText("姓名:", "默认", text), row.Result) << (row.Button ? row.Button : "closed");
        EXPECT_EQ(text, QString::fromUtf8(row.Text));
        ASSERT_EQ(sink.Requests.size(), 1u);
        EXPECT_EQ(sink.Requests[0].Kind, "dialog");
        // The request is recorded with its own text "请输入", not with the label passed in.
        EXPECT_EQ(sink.Requests[0].Text, "请输入");
    }
}

TEST(InputStrFrm, InputIntegerTakesDigitsOnly)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    sink.DialogHandler = [](QDialog *dialog) {
        auto *edit = Child<TJvValidateEdit>(dialog, "Edit");
        EXPECT_EQ(edit->Text(), "42");
        edit->clear();
        // The edit keeps digits only, so typing "1x2" leaves 12.
        QTest::keyClicks(edit, "1x2");
        Child<TPNGButton>(dialog, "PNGButton1")->click();
        return dialog->result();
    };
    int value = -1;
    EXPECT_TRUE(InputInteger("数量", 42, value));
    EXPECT_EQ(value, 12);

    sink.DialogHandler = [](QDialog *dialog) {
        Child<TPNGButton>(dialog, "PNGButton2")->click();
        return dialog->result();
    };
    EXPECT_FALSE(InputInteger("数量", 42, value));
    // Cancel writes 0 over the 12 from the first call.
    EXPECT_EQ(value, 0);
}

TEST(InputStrFrm, OptionButtonClosesTheBoxThenRunsItsHandler)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    int handled = 0;
    QString senderName;   // the sender is the box's own button, gone once the call returns
    bool dialogReturned = false;
    sink.DialogHandler = [&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "模板名称");
        EXPECT_EQ(dialog->height(), 264 + 50);
        auto *option = Child<TXSpeedButton>(dialog, "OptBtn");
        EXPECT_TRUE(option->isVisibleTo(dialog));
        EXPECT_EQ(option->text(), "浏览...");
        EXPECT_EQ(option->width(), 150);
        Child<TJvValidateEdit>(dialog, "Edit")->SetText("typed");
        // Clicking the option closes the box; its handler runs only after the dialog call has
        // returned, which dialogReturned checks.
        option->click();
        EXPECT_EQ(handled, 0) << "the handler waits until the box has closed";
        dialogReturned = true;
        return dialog->result();
    };
    QString text = "stale";
    const bool result = InputTextWithOption("名称", text, "旧名", "模板名称", "浏览", [&](QObject *s) {
        EXPECT_TRUE(dialogReturned);
        ++handled;
        senderName = s ? s->objectName() : QString();
    });
    // Closing through the option counts as not confirmed: the result is false and the text is
    // empty, even though "typed" was entered.
    EXPECT_FALSE(result);
    EXPECT_EQ(text, "");
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(senderName, "OptBtn");
}

namespace {
// Installed on the whole application, it counts paint events to any object named XLabel1 and
// returns false, so every event still reaches its target.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == "XLabel1")
            ++Paints;
        return false;
    }
};
} // namespace

TEST(WaitFrmUtils, ShowUpdateAndHide)
{
    TCommFun *commFun = GetCommFun();
    // Before any ShowWait there is no window, so both calls do nothing.
    commFun->UpdateWait("无窗口");
    commFun->HideWait();
    EXPECT_EQ(WaitWindow(), nullptr) << "update and hide before show do nothing";

    TPaintCounter counter;
    // The filter is removed right after ShowWait, so only paints delivered before it returns are
    // counted.
    qApp->installEventFilter(&counter);
    commFun->ShowWait("请稍等");
    qApp->removeEventFilter(&counter);
    QPointer<TFrmWait> window = WaitWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(399, 112));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->XLabel1->text(), "请稍等");
    EXPECT_GT(counter.Paints, 0) << "the message is painted before ShowWait returns";
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // Allows 2 pixels of rounding between the window's centre and the available desktop's centre.
    EXPECT_LE((window->geometry().center() - desktop.center()).manhattanLength(), 2);

    ShowWaitWindow("第二次");
    EXPECT_EQ(WaitWindow(), window.data()) << "one window while shown";
    commFun->UpdateWait("进度 50%");
    EXPECT_EQ(window->XLabel1->text(), "进度 50%");
    commFun->HideWait();
    EXPECT_EQ(WaitWindow(), nullptr);
    // QPointer is already null right after HideWait, so the window is deleted at once rather than
    // later.
    EXPECT_TRUE(window.isNull()) << "freed";
}

TEST(SelFrmUtils, ReturnsTheCheckedIndexHoweverClosed)
{
    struct TRow {
        const char *Rule;
        int Default;
        int Check;      // -1: leave as it is
        bool PressOk;
        int Expected;
    };
    // Closing without OK still returns the checked index, and with no default and nothing checked
    // the result is -1.
    static const TRow rows[] = {
        {"OK with another choice", 1, 2, true, 2},
        {"close box keeps the checked choice", 1, 0, false, 0},
        {"nothing checked", -1, -1, false, -1},
        {"default kept", 1, -1, true, 1},
    };
    for (const TRow &row : rows) {
        TRecordingMessageSink sink;
        TMessageSinkGuard guard(&sink);
        sink.DialogHandler = [&](QDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), "导出");
            EXPECT_EQ(Child<TXLabel>(dialog, "XLabel1")->text(), "请选择格式");
            auto *group = Child<TXRadioGroup>(dialog, "XRadioGroup1");
            EXPECT_EQ(group->Items(), QStringList({"xls", "csv", "txt"}));
            EXPECT_EQ(group->ItemIndex(), row.Default);
            if (row.Check >= 0)
                group->Button(row.Check)->click();
            if (row.PressOk)
                Child<TXOk>(dialog, "XOk1")->click();
            else
                dialog->close();
            return dialog->result();
        };
        EXPECT_EQ(SelectFromList("导出", "请选择格式", row.Default, {"xls", "csv", "txt"}), row.Expected) << row.Rule;
    }
}

TEST(DialogUi, LinkOpensTheTargetAndCloses)
{
    TRecordingLauncher launcher;
    // The recording launcher collects opened URLs; it is reset to null once the box has returned.
    SetLauncher(&launcher);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    sink.DialogHandler = [](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "升级");
        EXPECT_EQ(Child<TXLabel>(dialog, "XLabel10")->text(), "提示：升级");
        auto *message = Child<TXLabel>(dialog, "XLabel11");
        EXPECT_EQ(message->text(), "有新版本");
        EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        auto *link = Child<TMylinkEx>(dialog, "WebLink_1");
        EXPECT_EQ(link->text(), "下载");
        EXPECT_EQ(link->FontColor(), QColor(0, 0, 255));
        EXPECT_EQ(link->Entercolor(), clBlue);
        // A mouse click on the link opens the target through the launcher and accepts the box.
        Click(*link);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        return dialog->result();
    };
    ShowLinkMessage("升级", "有新版本", "下载", clBlue, clRed, "https://example.com/qelv");
    SetLauncher(nullptr);
    EXPECT_EQ(launcher.Urls, QStringList{"https://example.com/qelv"});
}

TEST(FrmSearchUtils, OnePopupClosedByEnterOrButtons)
{
    // Each call returns the same popup instance.
    TFrmSearch *popup = GetFrmSearch();
    EXPECT_EQ(GetFrmSearch(), popup);
    EXPECT_TRUE(popup->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(popup->cySpeedButton12->text(), "X");
    EXPECT_EQ(popup->cySpeedButton12->toolTip(), "关闭");

    qint64 picked = 0;
    // At close, the id of the current item is read; item 1 carries 21.
    popup->OnClose = [&](QObject *) { picked = popup->XListBox1->ObjectAt(popup->XListBox1->ItemIndex()); };
    for (const char *way : {"enter", "ok", "x", "double click"}) {
        popup->XListBox1->clear();
        popup->XListBox1->AddObject("北京", 10);
        popup->XListBox1->AddObject("上海", 21);
        popup->XListBox1->SetItemIndex(1);
        // IsOpen is set by hand each round because every way of closing clears it.
        popup->IsOpen = true;
        picked = 0;
        popup->show();
        const QString how = QString::fromLatin1(way);
        if (how == "enter")
            QTest::keyClick(popup->XListBox1, Qt::Key_Return);
        else if (how == "ok")
            popup->cySpeedButton9->click();
        else if (how == "x")
            popup->cySpeedButton12->click();
        else
            emit popup->XListBox1->itemDoubleClicked(popup->XListBox1->item(1));
        EXPECT_FALSE(popup->IsOpen) << way;
        EXPECT_FALSE(popup->isVisible()) << way;
        EXPECT_EQ(picked, 21) << way;
    }
}

TEST(DesktopAlert, FadesStaysFadesAndFreesItself)
{
    int clicks = 0;
    ShowDesktopAlert("新订单", 500, false, [&](QObject *) { ++clicks; });
    QPointer<TDesktopAlert> alert;
    // The alert is a top-level widget; the last one found is kept.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<TDesktopAlert *>(w))
            alert = a;
    ASSERT_FALSE(alert.isNull());
    alert->Timer()->stop();   // the test steps the fade itself
    EXPECT_EQ(alert->Header->text(), "消息提示:");
    EXPECT_EQ(alert->Message->text(), "新订单");
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(alert->geometry().bottomRight(), desktop.bottomRight());
    EXPECT_TRUE(alert->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_DOUBLE_EQ(alert->windowOpacity(), 0.0);
    EXPECT_EQ(alert->Timer()->interval(), 25);

    // Ten ticks raise the opacity from 0 to about 1, so each fade-in tick adds roughly a tenth,
    // after which the timer switches to 1000 ms.
    for (int i = 0; i < 10; ++i)
        alert->Tick();
    EXPECT_EQ(alert->Phase(), TDesktopAlert::Showing);
    EXPECT_NEAR(alert->windowOpacity(), 1.0, 0.01);
    EXPECT_EQ(alert->Timer()->interval(), 1000) << "shown at least 1000 ms";

    Click(*alert);
    EXPECT_EQ(clicks, 1);

    // The first tick after the display time starts the fade-out, with 50 ms between steps.
    alert->Tick();
    EXPECT_EQ(alert->Phase(), TDesktopAlert::FadingOut);
    EXPECT_EQ(alert->Timer()->interval(), 50);
    // A new message while it fades out shows it whole again for its display time.
    alert->Tick();
    alert->ShowAgain("又一单");
    alert->Timer()->stop();
    EXPECT_EQ(alert->Message->text(), "又一单");
    EXPECT_EQ(alert->Phase(), TDesktopAlert::Showing);
    EXPECT_NEAR(alert->windowOpacity(), 1.0, 0.01);
    EXPECT_EQ(alert->Timer()->interval(), 1000);
    alert->Tick();
    EXPECT_EQ(alert->Phase(), TDesktopAlert::FadingOut);
    for (int i = 0; i < 10; ++i)
        alert->Tick();
    // Ten fade-out ticks end the alert; flushing deferred deletes shows it has deleted itself
    // through deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alert.isNull());

    QVariant received;
    // This handler takes two arguments and receives the QVariant passed as the last argument.
    ShowDesktopAlert("带数据", 0, true, [&](QObject *, const QVariant &data) { received = data; }, QVariant(42));
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<TDesktopAlert *>(w); a && a->Message->text() == "带数据")
            alert = a;
    ASSERT_FALSE(alert.isNull());
    Click(*alert);
    EXPECT_EQ(received, QVariant(42));
    alert->close();
}

