#include "RoadInput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <QTimer>
#include <deque>
#include <set>
#include <gtest/gtest.h>

namespace {

// Where an event of the given kinds first reached a widget while the probe lived: the window
// system's entry gives no answer of its own, so the steps see through it whether their input
// arrived, and where.
class TDeliveryProbe : public QObject {
public:
    // The filter goes on the application, so it sees every event before its receiver; construct
    // the probe just before sending and read it afterwards, since the destructor removes it.
    TDeliveryProbe(std::initializer_list<QEvent::Type> types, QWidget *expected = nullptr)
        : FTypes(types), FExpected(expected)
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~TDeliveryProbe() override { QApplication::instance()->removeEventFilter(this); }
    bool Reached() const { return FReached; }
    // The first receiver was the expected widget or one of its children.
    bool ReachedExpected() const { return FReachedExpected; }
    QString ReceiverName() const { return FReceiverName; }

protected:
    // Only watches: it always returns false. The QWindow gets the input first and is skipped as a
    // non-widget, so the widget Qt forwards the event to is the one recorded, and only the first
    // matching event counts.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (FReached || !object->isWidgetType() || !FTypes.contains(event->type()))
            return false;
        auto *widget = static_cast<QWidget *>(object);
        FReached = true;
        // Without an expected widget this stays false. Children count, so a press landing on a
        // button's child or a view's viewport child still matches the widget it was meant for.
        FReachedExpected = FExpected && (widget == FExpected || FExpected->isAncestorOf(widget));
        FReceiverName = QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") +
                        VisibleCaption(widget) + QStringLiteral("\" in \"") + widget->window()->windowTitle() +
                        QLatin1Char('"');
        return false;
    }

private:
    QList<QEvent::Type> FTypes;
    // A QPointer, so an expected widget deleted while the probe lives reads as null rather than
    // dangling.
    QPointer<QWidget> FExpected;
    bool FReached = false;
    bool FReachedExpected = false;
    QString FReceiverName;
};

// Labels a window for failure messages as its quoted title and class, or "none" for null.
std::string Named(const QWidget *window)
{
    return window ? "\"" + window->windowTitle().toStdString() + "\" (" + window->metaObject()->className() + ")"
                  : std::string("none");
}

// Windows of these types are never treated as blocked by a modal and are never made active.
bool IsPopupLike(const QWidget *window)
{
    // The window's type, not its flags: every window's flags share a bit with Qt::Popup.
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
}

// A modal window other than `window` (and not opened over it) is up: the window takes no input.
QWidget *BlockingModal(QWidget *window)
{
    // No modal, the window being the modal itself, or a popup-like window: nothing blocks it.
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == window || IsPopupLike(window))
        return nullptr;
    // Walks the window's chain of transient parents; meeting the modal there means the window was
    // opened over it, so it sits above the modal and takes input.
    for (QWindow *over = window->windowHandle(); over; over = over->transientParent())
        if (over == modal->windowHandle())
            return nullptr;
    return modal;
}

// The window manager's part that the offscreen platform lacks: a window the user clicks becomes
// the active one, and when the active window hides, the window it was opened over (else the one
// active before it) becomes active again, at once, as a desktop's manager hands it back.
class TWindowManagerStandIn : public QObject {
public:
    // Created once on first use and parented to the application; the constructor installs its
    // filter.
    static TWindowManagerStandIn &Instance()
    {
        static TWindowManagerStandIn *manager = new TWindowManagerStandIn(QApplication::instance());
        return *manager;
    }
    // Sets Qt's own active window and also asks the platform window to activate, so both sides
    // agree before the input is sent.
    void Activate(QWidget *window)
    {
        if (!window || IsPopupLike(window) || QApplication::activeWindow() == window)
            return;
        QApplication::setActiveWindow(window);
        if (QWindow *handle = window->windowHandle())
            handle->requestActivate();
    }

protected:
    // Keeps FActivated in activation order, the most recent last, with each window at most once
    // because it is removed before being appended again.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (!object->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(object);
        if (!widget->isWindow() || IsPopupLike(widget))
            return false;
        if (event->type() == QEvent::WindowActivate) {
            FActivated.removeAll(widget);
            FActivated.append(widget);
        } else if (event->type() == QEvent::Hide) {
            // The platform may have taken the activation away already, as the window went.
            const bool wasActive = QApplication::activeWindow() == widget ||
                                   (!QApplication::activeWindow() && !FActivated.isEmpty() && FActivated.back() == widget);
            FActivated.removeAll(widget);
            if (!wasActive)
                return false;
            // The window it was opened over is preferred; otherwise the loop walks back from the
            // most recent activation. Example: main window A, dialog B over A, tool window C,
            // order [A, C, B]; B hides, A is visible and becomes active. With no parent for B, C
            // is taken.
            QWidget *next = nullptr;
            if (QWidget *parent = widget->parentWidget())
                next = parent->window();
            for (int i = FActivated.size() - 1; i >= 0 && !(next && next->isVisible()); --i)
                next = FActivated[i];
            // Deleted entries read as null through the QPointer and hidden ones are passed over;
            // with none left, no window is active.
            QApplication::setActiveWindow(next && next->isVisible() ? next : nullptr);
            if (QApplication::activeWindow() && QApplication::activeWindow()->windowHandle())
                QApplication::activeWindow()->windowHandle()->requestActivate();
        }
        return false;
    }

private:
    explicit TWindowManagerStandIn(QObject *owner) : QObject(owner)
    {
        QApplication::instance()->installEventFilter(this);
    }
    QList<QPointer<QWidget>> FActivated;
};

// Input goes through the window's platform handle, so a window without one, hidden, or of zero
// size cannot take a click.
bool VisibleWindow(QWidget *window)
{
    if (!window || !window->isWindow() || !window->isVisible() || window->width() <= 0 || window->height() <= 0 ||
        !window->windowHandle()) {
        ADD_FAILURE() << "no visible window to click in" << (window ? " (" + Named(window) + ")" : std::string());
        return false;
    }
    return true;
}

// A press went in: fails when Qt delivered it to no widget (the window is blocked), or, with an
// expected widget, to another one.
bool CheckPress(const TDeliveryProbe &probe, QWidget *window, QPoint point, QWidget *blocking,
                const std::string &expected = std::string())
{
    // Not reaching any widget usually means the window is blocked; the blocking modal found before
    // sending, if any, is named.
    if (!probe.Reached()) {
        ADD_FAILURE() << "the press at (" << point.x() << "," << point.y() << ") of " << Named(window)
                      << " reached no widget" << (blocking ? "; the modal window " + Named(blocking) + " blocks it" : "");
        return false;
    }
    if (!expected.empty() && !probe.ReachedExpected()) {
        ADD_FAILURE() << "the press meant for " << expected << " reached " << probe.ReceiverName().toStdString();
        return false;
    }
    return true;
}

// Removes mnemonic ampersands but keeps a doubled one as a literal: "Save && &Quit" becomes "Save
// & Quit".
QString Plain(QString caption)
{
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return caption;
}

// The widget's class and quoted caption, for failure messages.
std::string WidgetName(const QWidget *widget)
{
    return (widget->metaObject()->className() + QStringLiteral(" \"") + VisibleCaption(widget) + QStringLiteral("\""))
        .toStdString();
}

// Mouse input to a window through the window system's entry; the press is probed.
bool SendMouse(QWidget *window, QPoint point, const std::function<void(QWindow *)> &send, QWidget *expected = nullptr)
{
    // The order matters: the blocking modal is found before activation, and the window is
    // activated only when nothing blocks it and no popup is open, so a blocked window is not made
    // active by the click. The expected widget's name is taken before sending because the press
    // may delete it, for example a button that closes its dialog.
    if (!VisibleWindow(window))
        return false;
    if (!window->rect().contains(point)) {
        ADD_FAILURE() << "(" << point.x() << "," << point.y() << ") lies outside " << Named(window);
        return false;
    }
    QWidget *blocking = BlockingModal(window);
    if (!blocking && !QApplication::activePopupWidget())
        TWindowManagerStandIn::Instance().Activate(window);
    const std::string expectedName = expected ? WidgetName(expected) : std::string();
    TDeliveryProbe probe({QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}, expected);
    send(window->windowHandle());
    return CheckPress(probe, window, point, blocking, expectedName);
}

} // namespace

// One pass of events; with a positive ms it keeps pumping in 10 ms slices with 5 ms sleeps until
// the deadline, so timers due within the period fire, then one last pass.
void Settle(int ms)
{
    QApplication::processEvents();
    if (ms <= 0)
        return;
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
    QApplication::processEvents();
}

// qWaitFor keeps processing events while polling the condition, so the application can reach the
// state it waits for.
bool WaitFor(const std::function<bool()> &condition, const QString &what, int timeoutMs)
{
    if (QTest::qWaitFor(condition, timeoutMs))
        return true;
    ADD_FAILURE() << "waited " << timeoutMs << " ms for " << what.toStdString();
    return false;
}

// The point is in window coordinates; returns the deepest child there, the window itself over bare
// background, and null outside or when hidden.
QWidget *WidgetAt(QWidget *window, QPoint point)
{
    if (!window || !window->isVisible() || !window->rect().contains(point))
        return nullptr;
    QWidget *child = window->childAt(point);
    return child ? child : window;
}

// A raw window point with no expected widget: any receiver counts as delivered.
bool ClickAt(QWidget *window, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return SendMouse(window, point, [&](QWindow *handle) { QTest::mouseClick(handle, button, modifiers, point); });
}

bool DoubleClickAt(QWidget *window, QPoint point)
{
    return SendMouse(window, point,
                     [&](QWindow *handle) { QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, point); });
}

// The end point is checked before anything is sent, so a drag never starts when it could not
// finish inside the window.
bool DragAt(QWidget *window, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    if (VisibleWindow(window) && !window->rect().contains(to)) {
        ADD_FAILURE() << "the drag ends outside " << Named(window);
        return false;
    }
    // The moves and the release go to the window; Qt sends them where the press went.
    return SendMouse(window, from, [&](QWindow *handle) {
        // The press may close the window and destroy its QWindow; the guard stops the moves and
        // release once it is gone.
        QPointer<QWindow> guard(handle);
        QTest::mousePress(handle, Qt::LeftButton, modifiers, from);
        const int steps = 5;
        for (int i = 1; i <= steps && guard; ++i)
            QTest::mouseMove(handle, from + (to - from) * i / steps);
        if (guard)
            QTest::mouseRelease(handle, Qt::LeftButton, modifiers, to);
    });
}

// A null local point, including an explicit (0,0), means the widget's centre. The point is mapped
// to window coordinates and hit-tested there, so a widget overlapped by a sibling at that spot
// fails instead of being clicked through.
bool ReachablePoint(QWidget *widget, QPoint &windowPoint, QPoint local)
{
    if (!widget) {
        ADD_FAILURE() << "no widget to reach";
        return false;
    }
    const std::string name = WidgetName(widget);
    if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) {
        ADD_FAILURE() << name << " is hidden or has no size (" << widget->width() << " x " << widget->height() << ")";
        return false;
    }
    if (local.isNull())
        local = widget->rect().center();
    if (!widget->rect().contains(local)) {
        ADD_FAILURE() << name << " does not contain (" << local.x() << "," << local.y() << ")";
        return false;
    }
    QWidget *window = widget->window();
    windowPoint = widget->mapTo(window, local);
    QWidget *under = WidgetAt(window, windowPoint);
    if (under != widget && !widget->isAncestorOf(under)) {
        ADD_FAILURE() << name << " is covered at that point by "
                      << (under ? under->metaObject()->className() : "nothing");
        return false;
    }
    return true;
}

namespace {

// Null passes here; callers have already failed on a missing widget.
bool Enabled(QWidget *widget)
{
    if (widget && !widget->isEnabled()) {
        ADD_FAILURE() << WidgetName(widget) << " is disabled";
        return false;
    }
    return true;
}

} // namespace

// Reachability and enabled state are checked before sending; the widget is passed as the expected
// receiver, so a press that lands elsewhere fails.
bool ClickWidget(QWidget *widget, QPoint local, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QPoint point;
    if (!ReachablePoint(widget, point, local) || !Enabled(widget))
        return false;
    return SendMouse(
        widget->window(), point, [&](QWindow *handle) { QTest::mouseClick(handle, button, modifiers, point); }, widget);
}

bool DoubleClickWidget(QWidget *widget, QPoint local)
{
    QPoint point;
    if (!ReachablePoint(widget, point, local) || !Enabled(widget))
        return false;
    return SendMouse(
        widget->window(), point,
        [&](QWindow *handle) { QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, point); }, widget);
}

// Clicks only when the state differs, 8 px from the left edge at half height, where the indicator
// sits; a 20 px tall box is clicked at (8,10). The state is read again afterwards to confirm it
// changed.
bool SetChecked(QAbstractButton *box, bool checked)
{
    if (box->isChecked() != checked && !ClickWidget(box, QPoint(8, box->height() / 2))) {
        ADD_FAILURE() << "\"" << VisibleCaption(box).toStdString() << "\" cannot be clicked";
        return false;
    }
    if (box->isChecked() != checked) {
        ADD_FAILURE() << "\"" << VisibleCaption(box).toStdString() << "\" did not become "
                      << (checked ? "ticked" : "clear");
        return false;
    }
    return true;
}

// Both points are in the widget's coordinates; only the start is checked for reachability, and the
// end is mapped into the window for DragAt.
bool DragInside(QWidget *widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    QPoint start;
    if (!ReachablePoint(widget, start, from))
        return false;
    return DragAt(widget->window(), start, widget->mapTo(widget->window(), to), modifiers);
}

namespace {

// The window of the application's focus widget (or of an open popup, which takes the keys while
// it is open); nullptr, with a failure, when no widget has the keyboard focus.
QWindow *KeyWindow(const std::string &what)
{
    // An open popup takes precedence over the focus widget because it receives the keys while it
    // is open.
    QWidget *focus = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
    QWindow *window = focus ? focus->window()->windowHandle() : nullptr;
    if (!window || !window->isVisible()) {
        QWidget *modal = QApplication::activeModalWidget();
        ADD_FAILURE() << "no window has the keyboard focus for " << what
                      << (modal ? "; the open modal window is " + Named(modal) : std::string());
        return nullptr;
    }
    return window;
}

bool CheckKey(const TDeliveryProbe &probe, const std::string &what)
{
    if (probe.Reached())
        return true;
    ADD_FAILURE() << what << " reached no widget";
    return false;
}

} // namespace

// Runs of printable ASCII go key by key to the focus window, found again for each key since a key
// may move the focus or open a window; every other run, including tabs and newlines, is committed
// in one input-method event. Example: "naïve" sends n, a, commits "ï", then sends v, e.
bool TypeText(const QString &text)
{
    const std::string what = "the text \"" + text.toStdString() + "\"";
    for (qsizetype i = 0; i < text.size();) {
        QWindow *window = KeyWindow(what);
        if (!window)
            return false;
        const QChar c = text[i];
        if (c.unicode() < 0x80 && c.isPrint()) {
            // ShortcutOverride counts as delivered: a key bound to a shortcut reaches the focus
            // widget as that event and may never arrive as a KeyPress.
            TDeliveryProbe probe({QEvent::KeyPress, QEvent::ShortcutOverride});
            QTest::keyClick(window, c.toLatin1());
            if (!CheckKey(probe, what))
                return false;
            ++i;
            continue;
        }
        // Other text is committed the way an input method commits a phrase: to the focus widget.
        qsizetype end = i;
        while (end < text.size() && !(text[end].unicode() < 0x80 && text[end].isPrint()))
            ++end;
        QObject *focus = QApplication::focusWidget();
        // Only a widget that answers the input-method query as enabled takes committed text;
        // otherwise the step fails.
        QInputMethodQueryEvent query(Qt::ImEnabled);
        if (focus)
            QApplication::sendEvent(focus, &query);
        if (!focus || !query.value(Qt::ImEnabled).toBool()) {
            ADD_FAILURE() << "nothing takes typed text for " << what;
            return false;
        }
        QInputMethodEvent event;
        event.setCommitString(text.mid(i, end - i));
        QApplication::sendEvent(focus, &event);
        i = end;
    }
    // Lets the last key's consequences run before the caller looks at the result.
    QApplication::processEvents();
    return true;
}

bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The key is described in its shortcut form, such as Ctrl+A, for failure messages.
    const std::string what = "the key " + QKeySequence(int(key) | int(modifiers)).toString().toStdString();
    QWindow *window = KeyWindow(what);
    if (!window)
        return false;
    TDeliveryProbe probe({QEvent::KeyPress, QEvent::ShortcutOverride});
    QTest::keyClick(window, key, modifiers);
    return CheckKey(probe, what);
}

// The concrete spin boxes come before QAbstractSpinBox so cleanText drops prefix and suffix: with
// suffix " px", "12 px" reads "12". Widgets that take no text read as empty.
QString TypedText(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (const auto *spin = qobject_cast<const QSpinBox *>(widget))
        return spin->cleanText();
    if (const auto *spin = qobject_cast<const QDoubleSpinBox *>(widget))
        return spin->cleanText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return spin->text();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return text->toPlainText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->toPlainText();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget); combo && combo->isEditable())
        return combo->currentText();
    return QString();
}

// The click must leave the focus on the widget or a child of it, such as a spin box's inner
// editor. Ctrl+A selects the old content so the typed text replaces it; the shown text is then
// compared only for widget kinds that take typing.
bool TypeInto(QWidget *widget, const QString &text)
{
    if (!ClickWidget(widget))
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (focus != widget && !widget->isAncestorOf(focus)) {
        ADD_FAILURE() << WidgetName(widget) << " did not take the focus on a click";
        return false;
    }
    if (!PressKey(Qt::Key_A, Qt::ControlModifier) || !TypeText(text))
        return false;
    const QString shown = TypedText(widget);
    const bool typable = qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) ||
                         qobject_cast<QTextEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) ||
                         qobject_cast<QComboBox *>(widget);
    if (typable && shown != text) {
        ADD_FAILURE() << WidgetName(widget) << " shows \"" << shown.toStdString() << "\" after \"" << text.toStdString()
                      << "\" was typed";
        return false;
    }
    return true;
}

// Button, label and group box captions lose their mnemonics; a line edit's caption is its content;
// other widgets have none.
QString VisibleCaption(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return Plain(button->text());
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return Plain(label->text());
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return Plain(group->title());
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    return QString();
}

// The root is searched first, then its descendants in findChildren order; only visible widgets
// with a size match, both sides trimmed, so an empty caption matches every such widget without
// one.
QList<QWidget *> WidgetsWithCaption(QWidget *root, const QString &caption)
{
    QList<QWidget *> found;
    if (!root)
        return found;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *widget : all)
        if (widget->isVisible() && widget->width() > 0 && widget->height() > 0 &&
            VisibleCaption(widget).trimmed() == caption.trimmed())
            found << widget;
    return found;
}

// The first match wins, which is the root itself when it carries the caption.
QWidget *WidgetWithCaption(QWidget *root, const QString &caption)
{
    const QList<QWidget *> found = WidgetsWithCaption(root, caption);
    if (found.isEmpty()) {
        ADD_FAILURE() << "nothing visible reads \"" << caption.toStdString() << "\""
                      << (root ? " in \"" + root->window()->windowTitle().toStdString() + "\"" : std::string());
        return nullptr;
    }
    return found.first();
}

namespace {

// A visible tab bar of the window with a tab of this caption; sets its index.
QTabBar *FindTab(QWidget *window, const QString &caption, int *index = nullptr)
{
    // Only visible bars and visible tabs count; the first match over all bars is returned.
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i) && Plain(bar->tabText(i)).trimmed() == caption.trimmed()) {
                if (index)
                    *index = i;
                return bar;
            }
    }
    return nullptr;
}

} // namespace

// Clicks the centre of the tab's rectangle, then confirms the bar made it current.
bool ClickTab(QWidget *window, const QString &caption)
{
    if (!VisibleWindow(window))
        return false;
    int index = 0;
    QTabBar *bar = FindTab(window, caption, &index);
    if (!bar) {
        ADD_FAILURE() << "no tab \"" << caption.toStdString() << "\" in \"" << window->windowTitle().toStdString() << "\"";
        return false;
    }
    if (!ClickWidget(bar, bar->tabRect(index).center()))
        return false;
    if (bar->currentIndex() != index) {
        ADD_FAILURE() << "the tab \"" << caption.toStdString() << "\" did not come forward";
        return false;
    }
    return true;
}

bool RevealInTabs(QWidget *widget)
{
    // Outermost first: an inner tab page is only reachable once its outer page shows.
    QList<QPair<QTabWidget *, QWidget *>> pages;
    // A QTabWidget page's parent is the widget's internal stack, so the tab widget is the page's
    // grandparent; indexOf confirms the child really is one of its pages. Prepending while walking
    // up puts the outermost tab widget first.
    for (QWidget *child = widget; child && !child->isWindow(); child = child->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(child->parentWidget() ? child->parentWidget()->parentWidget() : nullptr))
            if (tabs->indexOf(child) >= 0)
                pages.prepend({tabs, child});
    for (const auto &[tabs, page] : pages) {
        // Pages already showing are left alone, so no extra clicks are sent.
        if (tabs->currentWidget() == page)
            continue;
        QTabBar *bar = tabs->tabBar();
        if (!ClickWidget(bar, bar->tabRect(tabs->indexOf(page)).center()))
            return false;
        if (tabs->currentWidget() != page) {
            ADD_FAILURE() << "the tab \"" << tabs->tabText(tabs->indexOf(page)).toStdString() << "\" did not come forward";
            return false;
        }
    }
    return true;
}

namespace {

// Qt's standard buttons by the captions they carry in English and under Qt's Chinese translation.
QMessageBox::StandardButton StandardButtonNamed(const QString &caption)
{
    // Matched case-insensitively after stripping mnemonics, so "&Ok" finds QMessageBox::Ok; an
    // unknown caption gives NoButton.
    static const std::pair<QMessageBox::StandardButton, QStringList> names[] = {
        {QMessageBox::Ok, {QStringLiteral("OK"), QStringLiteral("确定")}},
        {QMessageBox::Cancel, {QStringLiteral("Cancel"), QStringLiteral("取消")}},
        {QMessageBox::Yes, {QStringLiteral("Yes"), QStringLiteral("是")}},
        {QMessageBox::No, {QStringLiteral("No"), QStringLiteral("否")}},
        {QMessageBox::Abort, {QStringLiteral("Abort"), QStringLiteral("中止"), QStringLiteral("放弃")}},
        {QMessageBox::Retry, {QStringLiteral("Retry"), QStringLiteral("重试")}},
        {QMessageBox::Ignore, {QStringLiteral("Ignore"), QStringLiteral("忽略")}},
        {QMessageBox::Close, {QStringLiteral("Close"), QStringLiteral("关闭")}},
    };
    const QString plain = Plain(caption).trimmed();
    for (const auto &[button, captions] : names)
        if (captions.contains(plain, Qt::CaseInsensitive))
            return button;
    return QMessageBox::NoButton;
}

// A message box resolves its own buttons; other windows search their visible button boxes, whose
// standard-button values Qt keeps equal to QMessageBox's, which makes the integer cast valid.
QAbstractButton *StandardButtonOf(QWidget *window, QMessageBox::StandardButton button)
{
    if (auto *box = qobject_cast<QMessageBox *>(window))
        return box->button(button);
    for (QDialogButtonBox *buttons : window->findChildren<QDialogButtonBox *>())
        if (buttons->isVisible())
            if (QAbstractButton *found = buttons->button(QDialogButtonBox::StandardButton(int(button))))
                return found;
    return nullptr;
}

} // namespace

// Failure messages include a message box's text to show which box lacked the button.
bool ClickStandardButton(QWidget *window, QMessageBox::StandardButton button)
{
    if (!VisibleWindow(window))
        return false;
    QAbstractButton *found = StandardButtonOf(window, button);
    if (!found) {
        ADD_FAILURE() << "no standard button " << int(button) << " in " << Named(window)
                      << (qobject_cast<QMessageBox *>(window)
                              ? " \"" + qobject_cast<QMessageBox *>(window)->text().toStdString() + "\""
                              : std::string());
        return false;
    }
    return ClickWidget(found);
}

// Tried in this order: an action of the window when it is a menu, an action of a visible menu bar,
// a button with the caption, a tab, any other widget with the caption, and last a standard button
// named by the caption. A menu action is clicked by window point, so no receiver is expected.
bool ClickCaption(QWidget *window, const QString &caption)
{
    if (!VisibleWindow(window))
        return false;
    if (auto *menu = qobject_cast<QMenu *>(window)) {
        for (QAction *action : menu->actions())
            if (action->isVisible() && Plain(action->text()).trimmed() == caption.trimmed())
                return ClickAt(window, menu->actionGeometry(action).center());
    }
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        if (!bar->isVisible())
            continue;
        for (QAction *action : bar->actions())
            if (action->isVisible() && Plain(action->text()).trimmed() == caption.trimmed())
                return ClickWidget(bar, bar->actionGeometry(action).center());
    }
    const QList<QWidget *> found = WidgetsWithCaption(window, caption);
    for (QWidget *widget : found)
        if (qobject_cast<QAbstractButton *>(widget))
            return ClickWidget(widget);
    if (FindTab(window, caption))
        return ClickTab(window, caption);
    if (!found.isEmpty())
        return ClickWidget(found.first());
    if (const auto standard = StandardButtonNamed(caption); standard != QMessageBox::NoButton && StandardButtonOf(window, standard))
        return ClickStandardButton(window, standard);
    ADD_FAILURE() << "no command \"" << caption.toStdString() << "\" in \"" << window->windowTitle().toStdString() << "\"";
    return false;
}

// Searches column by column, recursively from row 0 under the root index, for the first exact
// display match, stopping at the first column that has one.
bool ClickItem(QAbstractItemView *view, const QString &text, bool doubleClick)
{
    if (!view || !view->model()) {
        ADD_FAILURE() << "no item view";
        return false;
    }
    QModelIndexList hits;
    const int columns = view->model()->columnCount(view->rootIndex());
    for (int column = 0; column < columns && hits.isEmpty(); ++column)
        hits = view->model()->match(view->model()->index(0, column, view->rootIndex()), Qt::DisplayRole, text, 1,
                                    Qt::MatchExactly | Qt::MatchRecursive);
    if (hits.isEmpty()) {
        ADD_FAILURE() << "no row \"" << text.toStdString() << "\" in the list";
        return false;
    }
    // A persistent index, so the row is followed if the model moves it while scrolling or
    // clicking.
    const QPersistentModelIndex hit = hits.first();
    // To the middle of the list: at its edge a combo box's long list has the arrows that scroll it
    // when the pointer rests on them.
    view->scrollTo(hit, QAbstractItemView::PositionAtCenter);
    // Lets the scroll take effect before the row's rectangle is read.
    Settle();
    const QPoint point = view->visualRect(hit).center();
    QPointer<QAbstractItemView> guard(view);
    if (doubleClick)
        return DoubleClickWidget(view->viewport(), point);
    if (!ClickWidget(view->viewport(), point))
        return false;
    // The check is skipped when the click removed or hid the view, as picking from a combo box's
    // list closes it.
    if (guard && view->isVisible() && hit.isValid() &&
        (view->currentIndex().row() != hit.row() || view->currentIndex().parent() != hit.parent())) {
        ADD_FAILURE() << "the row \"" << text.toStdString() << "\" did not become current";
        return false;
    }
    return true;
}

// Each caption after the first is looked for in the popup the previous click opened, waiting up to
// 3 s for it. Example: {"File", "Export", "PDF"} clicks File in the menu bar, then Export in its
// menu, then PDF in the submenu. An empty path does nothing and succeeds.
bool ClickMenu(QWidget *window, const QStringList &path)
{
    QWidget *current = window;
    for (const QString &caption : path) {
        if (!ClickCaption(current, caption))
            return false;
        if (&caption != &path.last()) {
            if (!WaitFor([] { return QApplication::activePopupWidget() && QApplication::activePopupWidget()->isVisible(); },
                         QStringLiteral("the menu under \"") + caption + QLatin1Char('"'), 3000))
                return false;
            current = QApplication::activePopupWidget();
        }
    }
    return true;
}

// The first visible top-level window whose title matches exactly; null without a failure when none
// does.
QWidget *WindowTitled(const QString &title)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == title)
            return window;
    return nullptr;
}

// One watcher for the whole process: it hands each new modal window or popup to the oldest
// waiting answer, fails and closes one that nobody takes, and closes a window whose answer failed
// or ended without it closing.
namespace {

// Counts failed parts of the running gtest test, zero outside a test, so a failure raised inside
// an answer can be detected by comparing counts before and after.
int FailedParts()
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return 0;
    int failed = 0;
    for (int i = 0; i < test->result()->total_part_count(); ++i)
        failed += test->result()->GetTestPartResult(i).failed();
    return failed;
}

// Adds a message box's text to the window's name.
std::string Described(QWidget *window)
{
    const auto *box = qobject_cast<QMessageBox *>(window);
    return Named(window) + (box ? " \"" + box->text().toStdString() + "\"" : std::string());
}

// How long a modal window may wait for nobody, and stay open after its answer ended.
constexpr int UnclaimedMs = 5000;
// How long a modal window handed to its answer may take to become the active window.
constexpr int ActivationMs = 30000;
// The deadline Linger gives a window still open after its answer's action returned.
constexpr int AfterAnswerMs = 15000;

// Polls on a timer rather than filtering events, so it notices windows that appear inside nested
// event loops, such as exec.
class TModalWatcher : public QObject {
public:
    // Created once and parented to the application; WatchModalWindows and each TModalAnswer
    // construction reach it through here.
    static TModalWatcher &Instance()
    {
        static TModalWatcher *watcher = new TModalWatcher(QApplication::instance());
        return *watcher;
    }
    // FWaiting is the queue of answers in arming order; FLive holds every answer not yet
    // destroyed, so a handoff queued for an answer destroyed meanwhile is dropped.
    void Arm(TModalAnswer *answer)
    {
        FWaiting.push_back(answer);
        FLive.insert(answer);
    }
    void Disarm(TModalAnswer *answer)
    {
        std::erase(FWaiting, answer);
        FLive.erase(answer);
    }
    // An answer's action ended with its window still open.
    void Linger(QWidget *window) { FLingering.push_back({window, QDeadlineTimer(AfterAnswerMs)}); }

private:
    explicit TModalWatcher(QObject *owner) : QObject(owner)
    {
        TWindowManagerStandIn::Instance();
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Look(); });
        FTimer.start();
    }
    // Lingering windows are checked first; at most one is failed and closed per tick, which
    // returns straight after.
    void Look()
    {
        for (auto it = FLingering.begin(); it != FLingering.end();) {
            if (!it->first || !it->first->isVisible()) {
                it = FLingering.erase(it);
            } else if (it->second.hasExpired()) {
                QPointer<QWidget> window = it->first;
                it = FLingering.erase(it);
                ADD_FAILURE() << Described(window) << " was still open " << AfterAnswerMs / 1000
                              << " s after its answer ended";
                CloseModalWindow(window);
                return;
            } else {
                ++it;
            }
        }
        // A popup menu goes only to an answer armed for one: menus a road opens with its own
        // clicks stay its own. A modal window goes to the oldest answer armed for windows.
        QWidget *popup = QApplication::activePopupWidget();
        // The property marks a window already handed over or failed, so no window is handed twice.
        // Only the front answer is looked at: a modal answer queued behind a popup answer waits
        // until that one is served.
        if (popup && popup->isVisible() && !popup->property("qelvRoadAnswered").toBool() && !FWaiting.empty() &&
            FWaiting.front()->ForPopup()) {
            Hand(popup);
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("qelvRoadAnswered").toBool())
            return;
        if (!FWaiting.empty() && !FWaiting.front()->ForPopup()) {
            Hand(modal);
            return;
        }
        // The first tick that sees an unclaimed modal starts a 5 s deadline; a later tick that
        // finds the same window after it expires fails and closes it, while a different modal
        // restarts the count.
        if (FUnclaimed != modal) {
            FUnclaimed = modal;
            FUnclaimedSince = QDeadlineTimer(UnclaimedMs);
            return;
        }
        if (FUnclaimedSince.hasExpired()) {
            ADD_FAILURE() << "a window nobody answered: " << Described(modal);
            modal->setProperty("qelvRoadAnswered", true);
            CloseModalWindow(modal);
        }
    }
    // The window is marked and the front answer removed at once, so the next tick cannot hand
    // either again.
    void Hand(QWidget *window)
    {
        window->setProperty("qelvRoadAnswered", true);
        TModalAnswer *answer = FWaiting.front();
        FWaiting.pop_front();
        FUnclaimed = nullptr;
        // Run outside this timer's handler: Qt does not fire a timer again while its handler
        // runs, and the answer may open the next modal window inside its own event loop.
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, this, [this, answer, guard] {
            // The window may have closed, or the answer been destroyed, between the handoff and
            // this call.
            if (!guard || !FLive.count(answer))
                return;
            const int failedBefore = FailedParts();
            answer->Take(guard);
            if (!guard || !guard->isVisible())
                return;
            // A failure during Take means the answer's steps stopped partway, so the window is
            // closed here instead of waiting out the linger deadline.
            if (FailedParts() > failedBefore) {
                // The road has failed in there: nothing will close the window now.
                CloseModalWindow(guard);
                return;
            }
            // Popups are not given the linger deadline; a modal window still open after a clean
            // answer gets 15 s to close.
            if (guard->windowType() != Qt::Popup)
                Linger(guard);
        });
    }

    QTimer FTimer;
    std::deque<TModalAnswer *> FWaiting;
    std::set<TModalAnswer *> FLive;
    // A QPointer, so a deleted unclaimed window reads as null and the next modal starts a fresh
    // deadline.
    QPointer<QWidget> FUnclaimed;
    QDeadlineTimer FUnclaimedSince;
    // Each window still open after its answer, with the deadline by which it must have closed.
    std::vector<std::pair<QPointer<QWidget>, QDeadlineTimer>> FLingering;
};

} // namespace

// Starts the watcher with no answer armed, so unanswered modal windows are failed and closed from
// then on.
void WatchModalWindows()
{
    TModalWatcher::Instance();
}

// close() first, since a close event may be refused; a window still showing is rejected if it is a
// dialog, which also ends its exec loop, or else hidden.
void CloseModalWindow(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    window->close();
    if (!window || !window->isVisible())
        return;
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->done(QDialog::Rejected);
    else
        window->hide();
}

// Arms on construction, so the answer must exist before the step that opens the window, and it
// takes the next window in arming order.
TModalAnswer::TModalAnswer(TAction action, bool popup) : FAction(std::move(action)), FPopup(popup)
{
    TModalWatcher::Instance().Arm(this);
}

// Disarming on destruction keeps a queued handoff from calling into a destroyed answer.
TModalAnswer::~TModalAnswer()
{
    TModalWatcher::Instance().Disarm(this);
}

// Records the title and any message box text for Wait's failure message. Popups skip the
// activation wait; the action runs only while the window still exists, and FDone is set even when
// activation failed or there is no action.
void TModalAnswer::Take(QWidget *modal)
{
    FAnswered = true;
    FTitle = modal->windowTitle();
    if (const auto *box = qobject_cast<QMessageBox *>(modal))
        FText = box->text();
    // A desktop activates a modal window as it shows; the offscreen platform does it a moment later,
    // which on a loaded machine (the suite run in parallel) may take seconds: the bound is generous,
    // the wait ends as soon as it holds.
    QPointer<QWidget> guard(modal);
    if (!FPopup && !QTest::qWaitFor([&] { return !guard || QApplication::activeWindow() == guard; }, ActivationMs))
        ADD_FAILURE() << Named(modal) << " did not become the active window within " << ActivationMs / 1000 << " s";
    if (FAction && guard)
        FAction(guard);
    FDone = true;
}

// Keeps processing events, which lets the watcher hand the window over and run the answer; the
// failure message tells a window that never came apart from an answer that did not end.
bool TModalAnswer::Wait(const QString &what, int timeoutMs)
{
    if (QTest::qWaitFor([this] { return FDone; }, timeoutMs))
        return true;
    ADD_FAILURE() << (FAnswered ? "the answer to \"" + FTitle.toStdString() + "\" did not end"
                                : "no window came for " + (what.isEmpty() ? std::string("an answer") : what.toStdString()))
                  << " within " << timeoutMs << " ms";
    return false;
}

// Answers the next modal window with the action.
std::unique_ptr<TModalAnswer> AnswerNextModal(TModalAnswer::TAction action)
{
    return std::make_unique<TModalAnswer>(std::move(action));
}

// Answers the next popup, which skips the activation wait.
std::unique_ptr<TModalAnswer> AnswerNextPopup(TModalAnswer::TAction action)
{
    return std::make_unique<TModalAnswer>(std::move(action), true);
}

// Uses ClickCaption, so a button, tab, other caption or a standard button's name all work.
std::unique_ptr<TModalAnswer> AnswerNextBox(const QString &button)
{
    return AnswerNextModal([button](QWidget *modal) { ClickCaption(modal, button); });
}

// Clicks the standard button of that kind in the next modal window.
std::unique_ptr<TModalAnswer> AnswerNextBox(QMessageBox::StandardButton button)
{
    return AnswerNextModal([button](QWidget *modal) { ClickStandardButton(modal, button); });
}

// Expects the dialog's focus to be on a line edit; its content is selected and replaced with the
// name, then Return accepts. The keys go to the application's focus widget, which lies in this
// dialog once Take has waited for it to become active.
std::unique_ptr<TModalAnswer> AnswerNextFileDialog(const QString &file)
{
    return AnswerNextModal([file](QWidget *dialog) {
        QWidget *focus = dialog->focusWidget();
        if (!qobject_cast<QLineEdit *>(focus)) {
            ADD_FAILURE() << "the file dialog " << Named(dialog) << " has no focused name field";
            return;
        }
        PressKey(Qt::Key_A, Qt::ControlModifier);
        TypeText(file);
        PressKey(Qt::Key_Return);
    });
}
