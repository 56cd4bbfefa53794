#pragma once
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <memory>

class QAbstractItemView;
class QWidget;

// Driving the real windows as a user does: a click goes to the widget under a point of a visible
// top-level window, keys go to the focused widget. A helper that cannot do its step reports a test
// failure saying why and returns false, so a road stops where it broke.

// Lets queued events, timers and repaints run for `ms` milliseconds (0: what is pending now).
void Settle(int ms = 0);

// The widget under a point of a visible top-level window (window coordinates); nullptr when the
// window is hidden or has nothing there.
QWidget *WidgetAt(QWidget *window, QPoint point);
// Mouse steps at a point of a visible top-level window, sent to the widget under it.
bool ClickAt(QWidget *window, QPoint point, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool DoubleClickAt(QWidget *window, QPoint point);
// Press at `from`, move in steps with the button held, release at `to` (window coordinates). The
// moves and the release go where the press went, as the window system's mouse grab sends them.
bool DragAt(QWidget *window, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A point of `widget` (its own coordinates; the centre when null) in its window's coordinates,
// checked as a user would see it: the widget is visible with a size, the point lies inside it, and
// the widget under that point of the window is the widget or one of its children.
bool ReachablePoint(QWidget *widget, QPoint &windowPoint, QPoint local = QPoint());
bool ClickWidget(QWidget *widget, QPoint local = QPoint(), Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool DoubleClickWidget(QWidget *widget, QPoint local = QPoint());
// A drag between two points of `widget` (its own coordinates).
bool DragInside(QWidget *widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Types into the focused widget: Latin-1 text as key clicks, other text (Chinese) committed the way
// an input method commits it.
bool TypeText(const QString &text);
// One key (Enter, Tab, Delete ...) to the focused widget.
bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Clicks into a widget (giving it the focus), selects what it holds and types over it.
bool TypeInto(QWidget *widget, const QString &text);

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
bool ClickCaption(QWidget *window, const QString &caption);
// Clicks the tab with this caption on a visible tab bar of the window.
bool ClickTab(QWidget *window, const QString &caption);
// Walks a menu as a user does: the first caption in the window's menu bar (or a button that opens
// a menu), each next one in the menu the last click opened.
bool ClickMenu(QWidget *window, const QStringList &path);
// Clicks (or double-clicks) the first visible row of an item view whose text is `text`; the view is
// scrolled to it first, as a user would scroll.
bool ClickItem(QAbstractItemView *view, const QString &text, bool doubleClick = false);

// The visible top-level window with this title; nullptr when none.
QWidget *WindowTitled(const QString &title);

// Answers the next modal window or popup menu: armed before the step that opens it, it waits for
// one that appears and runs `action` on it (inside the window's own event loop). Answers are taken
// in the order they were armed. A modal window that no answer takes within a few seconds fails the
// test and is closed, so a road never hangs on a window nobody expected.
class TModalAnswer {
public:
    using TAction = std::function<void(QWidget *modal)>;
    explicit TModalAnswer(TAction action);
    ~TModalAnswer();
    bool Answered() const { return FAnswered; }
    QString Title() const { return FTitle; }    // the window's title
    QString Text() const { return FText; }      // a message box's text
    // Called by the watcher.
    void Take(QWidget *modal);

private:
    TAction FAction;
    bool FAnswered = false;
    QString FTitle;
    QString FText;
};
// Starts watching for modal windows nobody answers (arming an answer starts it too).
void WatchModalWindows();
// Arms an answer that runs `action` on the next modal window.
std::unique_ptr<TModalAnswer> AnswerNextModal(TModalAnswer::TAction action);
// Arms an answer that clicks the button with this caption on the next modal window (message boxes
// included: "确定", "是(Y)" ... as the box shows them; Qt's own boxes say "OK", "Yes", "No").
std::unique_ptr<TModalAnswer> AnswerNextBox(const QString &button);
