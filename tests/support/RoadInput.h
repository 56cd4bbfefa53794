#pragma once
#include "TestSupport.h"
#include <QList>
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <memory>

class QAbstractButton;
class QAbstractItemView;
class QWidget;

// Driving the real windows as a user does. Mouse input goes to a top-level window through the window
// system's entry (QTest on its QWindow), so Qt itself picks the widget under the point, keeps the
// mouse grab of a press and drops a click into a window that a modal window blocks; keys go to the
// window that has the keyboard focus. A helper that cannot do its step, or whose step did not take,
// reports a test failure saying why and returns false, so a road stops where it broke.
//
// The offscreen platform has no window manager: the support stands in for the two things a desktop's
// does here, and nothing else. A click into an inactive window activates it, and when the active
// window hides, the window it was opened over (its transient parent) gets the activation back.

// Lets the events that are pending now run. With `ms`, runs events for that long: roads wait on
// conditions with WaitFor instead.
void Settle(int ms = 0);
// Runs events until `condition` holds; after `timeoutMs` a failure names `what` was waited for.
bool WaitFor(const std::function<bool()> &condition, const QString &what, int timeoutMs = 10000);

// The widget under a point of a visible top-level window (window coordinates); nullptr when the
// window is hidden or has nothing there.
QWidget *WidgetAt(QWidget *window, QPoint point);
// Mouse steps at a point of a visible top-level window. Each fails when the press reached no widget
// (a modal window blocks this one).
bool ClickAt(QWidget *window, QPoint point, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool DoubleClickAt(QWidget *window, QPoint point);
// Press at `from`, move in steps with the button held, release at `to` (window coordinates).
bool DragAt(QWidget *window, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A point of `widget` (its own coordinates; the centre when null) in its window's coordinates,
// checked as a user would see it: the widget is visible with a size, the point lies inside it, and
// the widget under that point of the window is the widget or one of its children.
bool ReachablePoint(QWidget *widget, QPoint &windowPoint, QPoint local = QPoint());
// A click on an enabled widget; fails unless Qt delivered the press to it (or to a child of it).
bool ClickWidget(QWidget *widget, QPoint local = QPoint(), Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool DoubleClickWidget(QWidget *widget, QPoint local = QPoint());
// Ticks or clears a check box (or picks a radio button) with a click on its box at the left, unless
// it is so already; fails unless it is then so.
bool SetChecked(QAbstractButton *box, bool checked = true);
// A drag from a point of `widget` to another point in its coordinates (which may lie outside it,
// within its window).
bool DragInside(QWidget *widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Types into the focused widget of the window that has the keyboard focus: Latin-1 text as key
// clicks, other text (Chinese) committed the way an input method commits it. Fails when no window
// has the keyboard focus.
bool TypeText(const QString &text);
// One key (Enter, Tab, Delete ...) to the window that has the keyboard focus.
bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Clicks into a widget (giving it the focus), selects what it holds and types over it; fails unless
// the widget then shows what was typed.
bool TypeInto(QWidget *widget, const QString &text);
// The text a widget shows for typing (a line edit's, a spin box's without prefix and suffix, a text
// edit's, an editable combo box's); empty for other widgets.
QString TypedText(const QWidget *widget);

// The visible caption of a widget as the user reads it: a button's or label's text, a group box's
// title, a line edit's text; "&" marks removed.
QString VisibleCaption(const QWidget *widget);
// Visible widgets under `root` (root included) whose caption reads `caption` (spaces around either
// do not count).
QList<QWidget *> WidgetsWithCaption(QWidget *root, const QString &caption);
// The first of them; nullptr (and a failure) when there is none.
QWidget *WidgetWithCaption(QWidget *root, const QString &caption);
// Clicks what carries the caption in `window`, first found first: an item of the menu (when
// `window` is an open menu), an item of its menu bar, a button, a tab of a visible tab bar, a label.
// A standard button of Qt's own boxes is found by its English or its Chinese caption ("OK", "确定").
bool ClickCaption(QWidget *window, const QString &caption);
// Clicks a standard button of a message box or a dialog's button box, whatever language it speaks.
bool ClickStandardButton(QWidget *window, QMessageBox::StandardButton button);
// Clicks the tabs that show the page holding `widget` (outer tab widgets first), as a user brings a
// hidden page forward.
bool RevealInTabs(QWidget *widget);
// Clicks the tab with this caption on a visible tab bar of the window; fails unless it is then current.
bool ClickTab(QWidget *window, const QString &caption);
// Walks a menu as a user does: the first caption in the window's menu bar (or a button that opens
// a menu), each next one in the menu the last click opened.
bool ClickMenu(QWidget *window, const QStringList &path);
// Clicks (or double-clicks) the first cell of an item view (any column) whose text is `text`; the view is
// scrolled to it first, as a user would scroll. A single click fails unless the cell is then current.
bool ClickItem(QAbstractItemView *view, const QString &text, bool doubleClick = false);

// The visible top-level window with this title; nullptr when none.
QWidget *WindowTitled(const QString &title);

// Answers the next modal window (or popup menu, for an answer armed for one): armed before the step that opens it, it waits for
// one that appears and runs `action` on it (inside the window's own event loop). Answers are taken
// in the order they were armed. A modal window that no answer takes within a few seconds fails the
// test and is closed, so a road never hangs on a window nobody expected. An action that fails closes
// its window at once; a window still open some seconds after its action ended fails and is closed.
class TModalAnswer {
public:
    using TAction = std::function<void(QWidget *modal)>;
    // popup: the answer waits for a popup menu (one that a blocking menu call shows) instead.
    explicit TModalAnswer(TAction action, bool popup = false);
    ~TModalAnswer();
    bool Answered() const { return FAnswered; }
    // The action has run to its end.
    bool Done() const { return FDone; }
    // Runs events until the action has run to its end; a failure naming `what` when it has not.
    bool Wait(const QString &what = QString(), int timeoutMs = 10000);
    bool ForPopup() const { return FPopup; }
    QString Title() const { return FTitle; }    // the window's title
    QString Text() const { return FText; }      // a message box's text
    // Called by the watcher.
    void Take(QWidget *modal);

private:
    TAction FAction;
    bool FPopup = false;
    bool FAnswered = false;
    bool FDone = false;
    QString FTitle;
    QString FText;
};
// Starts watching for modal windows nobody answers (arming an answer starts it too), and the window
// manager's stand-in.
void WatchModalWindows();
// Closes a modal window the way its close box does, or, when it refuses (a message box without an
// escape button), ends its dialog rejected.
void CloseModalWindow(QWidget *window);
// Arms an answer that runs `action` on the next modal window.
std::unique_ptr<TModalAnswer> AnswerNextModal(TModalAnswer::TAction action);
// Arms an answer that runs `action` on the next popup menu shown by a blocking menu call.
std::unique_ptr<TModalAnswer> AnswerNextPopup(TModalAnswer::TAction action);
// Arms an answer for the next file dialog: the file's full name typed into its focused name field,
// then Enter.
std::unique_ptr<TModalAnswer> AnswerNextFileDialog(const QString &file);
// Arms an answer that clicks the button with this caption on the next modal window (message boxes
// included: "确定", "是(Y)" ... as the box shows them; Qt's standard buttons by either language).
std::unique_ptr<TModalAnswer> AnswerNextBox(const QString &button);
// Arms an answer that clicks a standard button of the next message box.
std::unique_ptr<TModalAnswer> AnswerNextBox(QMessageBox::StandardButton button);
