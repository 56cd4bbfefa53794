/*
 * Hooks every widget under a design container with an event filter that sends input, key and
 * geometry events to the surface's callback. It follows widgets added or removed later, so new
 * ones are hooked too. Each hook saves a widget's mouse tracking, cursor and focus policy when it
 * first applies design state, and restores them on Unhook; a widget that dies just leaves the
 * list. The list holds one hook per window. Callbacks are copied before they are called, because a
 * callback may stop designing and free the object that holds them.
 */
#include "PDesignMessenger.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

namespace {

// The events the surface sees: input, keys and the geometry changes that move the handles.
bool IsRoutedEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Move:
    case QEvent::Resize:
        return true;
    default:
        return false;
    }
}

} // namespace

// Null and non-widget objects count as excluded, so callers may static_cast whatever passes. The
// DesignExcluded dynamic property marks a widget explicitly.
bool IsDesignExcludedWidget(const QObject *object)
{
    if (!object || !object->isWidgetType())
        return true;
    if (object->property("DesignExcluded").toBool())
        return true;
    const auto *widget = static_cast<const QWidget *>(object);
    return widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip;
}

TJvDesignMessageHook::TJvDesignMessageHook(QWidget *window, TJvDesignMessage filter, TChildNotify onChild,
                                           Qt::FocusPolicy designFocus)
    : FWindow(window), FFilter(std::move(filter)), FOnChild(std::move(onChild)), FDesignFocus(designFocus)
{
    // The filter is installed at once, so the Polish event is seen even when design state waits
    // for it.
    window->installEventFilter(this);
    // A widget hooked as it is added is still in its constructor, which may yet set its focus
    // policy: its design state waits for its polish, which comes before it can take input.
    if (window->testAttribute(Qt::WA_WState_Polished))
        ApplyDesignState();
}

// FApplied makes this run once, from the constructor or from Polish, so a later polish cannot
// overwrite the saved state with design values.
void TJvDesignMessageHook::ApplyDesignState()
{
    QWidget *window = FWindow.data();
    if (FApplied || !window)
        return;
    FApplied = true;
    FHadMouseTracking = window->hasMouseTracking();
    // WA_SetCursor records whether a cursor was set explicitly; without one, Unhook unsets the
    // cursor instead of fixing the inherited one.
    FHadCursor = window->testAttribute(Qt::WA_SetCursor);
    FCursor = window->cursor();
    FFocusPolicy = window->focusPolicy();
    window->setMouseTracking(true);
    window->setFocusPolicy(FDesignFocus);
}

TJvDesignMessageHook::~TJvDesignMessageHook() = default;

// The window is dying, so the callbacks are cleared to stop further calls and nothing is restored.
void TJvDesignMessageHook::Forget()
{
    FWindow = nullptr;
    FFilter = nullptr;
    FOnChild = nullptr;
    deleteLater();
}

void TJvDesignMessageHook::Unhook()
{
    if (QWidget *window = FWindow.data())
        window->removeEventFilter(this);
    // Restores only if design state was applied; otherwise the saved fields still hold their
    // defaults.
    if (QWidget *window = FWindow.data(); window && FApplied) {
        window->setMouseTracking(FHadMouseTracking);
        if (FHadCursor)
            window->setCursor(FCursor);
        else
            window->unsetCursor();
        window->setFocusPolicy(FFocusPolicy);
    }
    FWindow = nullptr;
    FFilter = nullptr;
    FOnChild = nullptr;
    deleteLater();
}

bool TJvDesignMessageHook::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FWindow.data())
        return false;
    if (event->type() == QEvent::Polish)
        ApplyDesignState();
    // Child events are passed on (false) whether or not a filter is set, and non-widget children
    // are ignored.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (FOnChild && child->isWidgetType())
            FOnChild(static_cast<QWidget *>(child), event->type() == QEvent::ChildAdded);
        return false;
    }
    if (!FFilter || !IsRoutedEvent(event->type()))
        return false;
    // Keep the callback alive even if designing stops inside it.
    const TJvDesignMessage filter = FFilter;
    return filter(FWindow.data(), event);
}

TJvDesignMessageHookList::TJvDesignMessageHookList(TJvDesignMessage filter, TJvDesignMessageHook::TChildNotify onChild)
    : FFilter(std::move(filter)), FOnChild(std::move(onChild))
{
}

TJvDesignMessageHookList::~TJvDesignMessageHookList()
{
    Clear();
}

// Null and already hooked windows are ignored, so hooking an overlapping subtree twice does
// nothing. Controls get NoFocus.
void TJvDesignMessageHookList::Hook(QWidget *window)
{
    if (!window || FHooks.contains(window))
        return;
    auto *hook = new TJvDesignMessageHook(window, FFilter, FOnChild, Qt::NoFocus);
    FHooks.insert(window, hook);
    // The raw window pointer is only used as the hash key, so a dying window drops its hook
    // without being touched.
    connect(window, &QObject::destroyed, this, [this, window] {
        if (TJvDesignMessageHook *dying = FHooks.take(window))
            dying->Forget();
    });
}

void TJvDesignMessageHookList::Unhook(QWidget *window)
{
    TJvDesignMessageHook *hook = FHooks.take(window);
    if (!hook)
        return;
    // Disconnects only while the hook's QPointer still holds the window.
    if (hook->Window())
        disconnect(window, &QObject::destroyed, this, nullptr);
    hook->Unhook();
}

void TJvDesignMessageHookList::Clear()
{
    // The keys are copied first because Unhook removes entries from the hash.
    const auto windows = FHooks.keys();
    for (QWidget *window : windows)
        Unhook(window);
}

TJvDesignCustomMessenger::TJvDesignCustomMessenger() = default;
TJvDesignCustomMessenger::~TJvDesignCustomMessenger() = default;

void TJvDesignCustomMessenger::SetContainer(QWidget *container)
{
    FContainer = container;
}

bool TJvDesignCustomMessenger::IsDesignMessage(QWidget *window, QEvent *event)
{
    // A copy: the filter may stop designing, and so free this messenger, while it runs.
    const TJvDesignMessage filter = DesignMessage;
    return filter ? filter(window, event) : false;
}

void TJvDesignCustomMessenger::ChildChanged(QWidget *, bool)
{
}

void TJvDesignCustomMessenger::Clear()
{
}

void TJvDesignCustomMessenger::DesignComponent(QObject *, bool)
{
}

// The list's callbacks lead back into this messenger: events go to IsDesignMessage and child
// changes to ChildChanged.
TJvDesignWinControlHookMessenger::TJvDesignWinControlHookMessenger()
    : FHooks([this](QWidget *window, QEvent *event) { return IsDesignMessage(window, event); },
             [this](QWidget *child, bool added) { ChildChanged(child, added); })
{
}

TJvDesignWinControlHookMessenger::~TJvDesignWinControlHookMessenger()
{
    Clear();
}

// Old hooks go first. Only the container's descendants are hooked, not the container itself.
void TJvDesignWinControlHookMessenger::SetContainer(QWidget *container)
{
    Clear();
    TJvDesignCustomMessenger::SetContainer(container);
    if (container)
        DesignChildren(container, true);
}

void TJvDesignWinControlHookMessenger::Clear()
{
    FHooks.Clear();
}

void TJvDesignWinControlHookMessenger::ChildChanged(QWidget *child, bool added)
{
    // A child that dies has left the list already; only a living one is undesigned.
    if (added || FHooks.IsHooked(child))
        DesignComponent(child, added);
}

// Hooks or unhooks the widget and its whole subtree; an excluded widget and everything under it
// are skipped.
void TJvDesignWinControlHookMessenger::DesignComponent(QObject *component, bool designing)
{
    if (IsDesignExcludedWidget(component))
        return;
    auto *widget = static_cast<QWidget *>(component);
    if (designing)
        FHooks.Hook(widget);
    else
        FHooks.Unhook(widget);
    DesignChildren(widget, designing);
}

void TJvDesignWinControlHookMessenger::DesignChildren(QWidget *parent, bool designing)
{
    // The children list is copied before it is walked. Recursion goes as deep as the widget tree.
    const QObjectList children = parent->children();
    for (QObject *child : children) {
        if (IsDesignExcludedWidget(child))
            continue;
        auto *widget = static_cast<QWidget *>(child);
        if (designing)
            FHooks.Hook(widget);
        else
            FHooks.Unhook(widget);
        DesignChildren(widget, designing);
    }
}
