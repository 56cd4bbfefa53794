#include "RoadInput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <deque>
#include <set>
#include <gtest/gtest.h>

namespace {

// The window the road clicked in last: its focused widget takes the keys even when the test
// platform handed the activation to a window a desktop would never activate (a tool tip).
QPointer<QWidget> &LastWindow()
{
    static QPointer<QWidget> window;
    return window;
}

QWidget *KeyTarget()
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *last = LastWindow();
    if (last && last->isVisible() && (!focus || focus->window() != last) && last->focusWidget())
        return last->focusWidget();
    return focus;
}

bool VisibleWindow(QWidget *window)
{
    if (!window || !window->isWindow() || !window->isVisible() || window->width() <= 0 || window->height() <= 0) {
        ADD_FAILURE() << "no visible window to click in"
                      << (window ? " (" + window->windowTitle().toStdString() + ")" : std::string());
        return false;
    }
    return true;
}

// The widget under the point and the point in its coordinates; fails when nothing is there.
QWidget *Target(QWidget *window, QPoint point, QPoint &local)
{
    if (!VisibleWindow(window))
        return nullptr;
    // A click brings its window forward and gives it the keyboard, as the window manager does.
    // The window's type, not its flags: every window's flags share a bit with Qt::Popup.
    if (QApplication::activeWindow() != window && window->windowType() != Qt::Popup) {
        window->activateWindow();
        QApplication::processEvents();
    }
    LastWindow() = window;
    QWidget *target = WidgetAt(window, point);
    if (!target) {
        ADD_FAILURE() << "nothing under (" << point.x() << "," << point.y() << ") of window \""
                      << window->windowTitle().toStdString() << "\"";
        return nullptr;
    }
    local = target->mapFrom(window, point);
    return target;
}

QString Plain(QString caption)
{
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return caption;
}

} // namespace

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

QWidget *WidgetAt(QWidget *window, QPoint point)
{
    if (!window || !window->isVisible() || !window->rect().contains(point))
        return nullptr;
    QWidget *child = window->childAt(point);
    return child ? child : window;
}

bool ClickAt(QWidget *window, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QPoint local;
    QWidget *target = Target(window, point, local);
    if (!target)
        return false;
    QTest::mouseClick(target, button, modifiers, local);
    return true;
}

bool DoubleClickAt(QWidget *window, QPoint point)
{
    QPoint local;
    QWidget *target = Target(window, point, local);
    if (!target)
        return false;
    // A user's double-click: press, release, then the second press the system reports as a double-click.
    QPointer<QWidget> guard(target);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
    if (!guard)
        return true;
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, local);
    return true;
}

bool DragAt(QWidget *window, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    QPoint local;
    QWidget *target = Target(window, from, local);
    if (!target)
        return false;
    QTest::mousePress(target, Qt::LeftButton, modifiers, local);
    // A widget that grabbed the mouse on the press gets the rest, as the window system sends it.
    const auto receiver = [&]() -> QWidget * {
        QWidget *grabber = QWidget::mouseGrabber();
        return grabber ? grabber : target;
    };
    QPointer<QWidget> guard(target);
    const int steps = 5;
    for (int i = 1; i <= steps && (guard || QWidget::mouseGrabber()); ++i) {
        const QPoint at = from + (to - from) * i / steps;
        QWidget *now = receiver();
        QTest::mouseMove(now, now->mapFrom(window, at));
    }
    if (guard || QWidget::mouseGrabber()) {
        QWidget *last = receiver();
        QTest::mouseRelease(last, Qt::LeftButton, modifiers, last->mapFrom(window, to));
    }
    return true;
}

bool ReachablePoint(QWidget *widget, QPoint &windowPoint, QPoint local)
{
    if (!widget) {
        ADD_FAILURE() << "no widget to reach";
        return false;
    }
    const std::string name = (widget->metaObject()->className() + QStringLiteral(" \"") + VisibleCaption(widget) +
                              QStringLiteral("\""))
                                 .toStdString();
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

bool ClickWidget(QWidget *widget, QPoint local, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QPoint point;
    return ReachablePoint(widget, point, local) && ClickAt(widget->window(), point, button, modifiers);
}

bool DoubleClickWidget(QWidget *widget, QPoint local)
{
    QPoint point;
    return ReachablePoint(widget, point, local) && DoubleClickAt(widget->window(), point);
}

bool DragInside(QWidget *widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    QPoint start;
    if (!ReachablePoint(widget, start, from))
        return false;
    const QPoint end = widget->mapTo(widget->window(), to);
    if (!widget->window()->rect().contains(end)) {
        ADD_FAILURE() << "the drag ends outside the window";
        return false;
    }
    return DragAt(widget->window(), start, end, modifiers);
}

bool TypeText(const QString &text)
{
    QWidget *focus = KeyTarget();
    if (!focus) {
        ADD_FAILURE() << "no focused widget to type \"" << text.toStdString() << "\" into";
        return false;
    }
    QString latin;
    QString other;
    const auto flushLatin = [&] {
        if (!latin.isEmpty())
            QTest::keyClicks(focus, latin);
        latin.clear();
    };
    const auto flushOther = [&] {
        if (other.isEmpty())
            return;
        QInputMethodEvent event;
        event.setCommitString(other);
        QApplication::sendEvent(focus, &event);
        other.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x80 && c.isPrint()) {
            flushOther();
            latin += c;
        } else {
            flushLatin();
            other += c;
        }
    }
    flushLatin();
    flushOther();
    QApplication::processEvents();
    return true;
}

bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = KeyTarget();
    if (!focus) {
        ADD_FAILURE() << "no focused widget for the key";
        return false;
    }
    QTest::keyClick(focus, key, modifiers);
    return true;
}

bool TypeInto(QWidget *widget, const QString &text)
{
    if (!ClickWidget(widget))
        return false;
    if (KeyTarget() != widget && !widget->isAncestorOf(KeyTarget())) {
        ADD_FAILURE() << widget->metaObject()->className() << " did not take the focus on a click";
        return false;
    }
    PressKey(Qt::Key_A, Qt::ControlModifier);
    return TypeText(text);
}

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
    return ClickWidget(bar, bar->tabRect(index).center());
}

bool RevealInTabs(QWidget *widget)
{
    // Outermost first: an inner tab page is only reachable once its outer page shows.
    QList<QPair<QTabWidget *, QWidget *>> pages;
    for (QWidget *child = widget; child && !child->isWindow(); child = child->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(child->parentWidget() ? child->parentWidget()->parentWidget() : nullptr))
            if (tabs->indexOf(child) >= 0)
                pages.prepend({tabs, child});
    for (const auto &[tabs, page] : pages) {
        if (tabs->currentWidget() == page)
            continue;
        QTabBar *bar = tabs->tabBar();
        if (!ClickWidget(bar, bar->tabRect(tabs->indexOf(page)).center()))
            return false;
        Settle();
    }
    return true;
}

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
    ADD_FAILURE() << "no command \"" << caption.toStdString() << "\" in \"" << window->windowTitle().toStdString() << "\"";
    return false;
}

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
    view->scrollTo(hits.first());
    Settle();
    const QPoint point = view->visualRect(hits.first()).center();
    QWidget *viewport = view->viewport();
    return doubleClick ? DoubleClickWidget(viewport, point) : ClickWidget(viewport, point);
}

bool ClickMenu(QWidget *window, const QStringList &path)
{
    QWidget *current = window;
    for (const QString &caption : path) {
        if (!ClickCaption(current, caption))
            return false;
        Settle();
        if (&caption != &path.last()) {
            current = QApplication::activePopupWidget();
            if (!current || !current->isVisible()) {
                ADD_FAILURE() << "no menu opened under \"" << caption.toStdString() << "\"";
                return false;
            }
        }
    }
    return true;
}

QWidget *WindowTitled(const QString &title)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == title)
            return window;
    return nullptr;
}

// One watcher for the whole process: it hands each new modal window or popup to the oldest
// waiting answer, and fails and closes one that nobody takes.
namespace {

class TModalWatcher : public QObject {
public:
    static TModalWatcher &Instance()
    {
        static TModalWatcher *watcher = new TModalWatcher(QApplication::instance());
        return *watcher;
    }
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

private:
    explicit TModalWatcher(QObject *owner) : QObject(owner)
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Look(); });
        FTimer.start();
    }
    void Look()
    {
        // A popup menu goes only to an answer armed for one: menus a road opens with its own
        // clicks stay its own. A modal window goes to the oldest answer armed for windows.
        QWidget *popup = QApplication::activePopupWidget();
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
        if (FUnclaimed != modal) {
            FUnclaimed = modal;
            FUnclaimedSince = std::make_unique<QDeadlineTimer>(5000);
            return;
        }
        if (FUnclaimedSince && FUnclaimedSince->hasExpired()) {
            const auto *box = qobject_cast<QMessageBox *>(modal);
            ADD_FAILURE() << "a window nobody answered: \"" << modal->windowTitle().toStdString() << "\""
                          << (box ? " \"" + box->text().toStdString() + "\"" : std::string());
            modal->setProperty("qelvRoadAnswered", true);
            modal->close();
        }
    }
    void Hand(QWidget *window)
    {
        window->setProperty("qelvRoadAnswered", true);
        TModalAnswer *answer = FWaiting.front();
        FWaiting.pop_front();
        FUnclaimedSince.reset();
        // Run outside this timer's handler: Qt does not fire a timer again while its handler
        // runs, and the answer may open the next modal window inside its own event loop.
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, this, [this, answer, guard] {
            if (guard && FLive.count(answer))
                answer->Take(guard);
        });
    }

    QTimer FTimer;
    std::deque<TModalAnswer *> FWaiting;
    std::set<TModalAnswer *> FLive;
    QPointer<QWidget> FUnclaimed;
    std::unique_ptr<QDeadlineTimer> FUnclaimedSince;
};

} // namespace

void WatchModalWindows()
{
    TModalWatcher::Instance();
}

TModalAnswer::TModalAnswer(TAction action, bool popup) : FAction(std::move(action)), FPopup(popup)
{
    TModalWatcher::Instance().Arm(this);
}

TModalAnswer::~TModalAnswer()
{
    TModalWatcher::Instance().Disarm(this);
}

void TModalAnswer::Take(QWidget *modal)
{
    FAnswered = true;
    FTitle = modal->windowTitle();
    if (const auto *box = qobject_cast<QMessageBox *>(modal))
        FText = box->text();
    if (FAction)
        FAction(modal);
}

std::unique_ptr<TModalAnswer> AnswerNextModal(TModalAnswer::TAction action)
{
    return std::make_unique<TModalAnswer>(std::move(action));
}

std::unique_ptr<TModalAnswer> AnswerNextPopup(TModalAnswer::TAction action)
{
    return std::make_unique<TModalAnswer>(std::move(action), true);
}

std::unique_ptr<TModalAnswer> AnswerNextBox(const QString &button)
{
    return AnswerNextModal([button](QWidget *modal) { ClickCaption(modal, button); });
}

std::unique_ptr<TModalAnswer> AnswerNextFileDialog(const QString &file)
{
    return AnswerNextModal([file](QWidget *dialog) {
        QWidget *focus = dialog->focusWidget();
        if (!qobject_cast<QLineEdit *>(focus)) {
            ADD_FAILURE() << "the file dialog \"" << dialog->windowTitle().toStdString() << "\" has no focused name field";
            dialog->close();
            return;
        }
        LastWindow() = dialog;
        PressKey(Qt::Key_A, Qt::ControlModifier);
        TypeText(file);
        PressKey(Qt::Key_Return);
    });
}
