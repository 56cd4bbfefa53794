#pragma once
#include <QCursor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QEvent;
class QWidget;

// The surface's message filter: true when the event is consumed.
using TJvDesignMessage = std::function<bool(QWidget *window, QEvent *event)>;

// One hooked window: its input, key and geometry events go through the filter first, and the
// widgets added to it later are handed to onChild so that they get hooked too. While hooked the
// window tracks the mouse (hover cursors) and has the given focus policy: controls take none, so a
// click focuses the container (which takes click focus), as it does when a control never sees the button.
class TJvDesignMessageHook : public QObject {
    Q_OBJECT
public:
    using TChildNotify = std::function<void(QWidget *child, bool added)>;
    TJvDesignMessageHook(QWidget *window, TJvDesignMessage filter, TChildNotify onChild,
                         Qt::FocusPolicy designFocus);
    ~TJvDesignMessageHook() override;
    QWidget *Window() const { return FWindow; }
    // Restores the window and stops filtering; the hook itself goes with deleteLater (it may be
    // inside its own eventFilter when designing stops).
    void Unhook();
    // The window is dying: nothing to restore.
    void Forget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyDesignState();
    QPointer<QWidget> FWindow;
    TJvDesignMessage FFilter;
    TChildNotify FOnChild;
    Qt::FocusPolicy FDesignFocus;
    bool FApplied = false;
    bool FHadMouseTracking = false;
    bool FHadCursor = false;
    QCursor FCursor;
    Qt::FocusPolicy FFocusPolicy = Qt::NoFocus;
};

// The hooks of one messenger, one per window; a hook leaves the list when its window dies.
class TJvDesignMessageHookList : public QObject {
    Q_OBJECT
public:
    explicit TJvDesignMessageHookList(TJvDesignMessage filter, TJvDesignMessageHook::TChildNotify onChild);
    ~TJvDesignMessageHookList() override;
    void Hook(QWidget *window);
    void Unhook(QWidget *window);
    bool IsHooked(QWidget *window) const { return FHooks.contains(window); }
    int Count() const { return FHooks.size(); }
    void Clear();

private:
    TJvDesignMessage FFilter;
    TJvDesignMessageHook::TChildNotify FOnChild;
    QHash<QWidget *, TJvDesignMessageHook *> FHooks;
};

class TJvDesignCustomMessenger {
public:
    TJvDesignCustomMessenger();
    virtual ~TJvDesignCustomMessenger();
    QWidget *Container() const { return FContainer; }
    virtual void SetContainer(QWidget *container);
    TJvDesignMessage DesignMessage;
    virtual bool IsDesignMessage(QWidget *window, QEvent *event);
    virtual void Clear();
    // Starts or stops designing one control (and the widgets on it).
    virtual void DesignComponent(QObject *component, bool designing);
    // A widget was added to or removed from a hooked window (it may be dying when removed).
    virtual void ChildChanged(QWidget *child, bool added);

protected:
    QPointer<QWidget> FContainer;
};

// Hooks the container's controls, recursively, and every widget added to them while designing.
class TJvDesignWinControlHookMessenger : public TJvDesignCustomMessenger {
public:
    TJvDesignWinControlHookMessenger();
    ~TJvDesignWinControlHookMessenger() override;
    void SetContainer(QWidget *container) override;
    void Clear() override;
    void DesignComponent(QObject *component, bool designing) override;
    void ChildChanged(QWidget *child, bool added) override;
    bool IsHooked(QWidget *window) const { return FHooks.IsHooked(window); }

private:
    void DesignChildren(QWidget *parent, bool designing);
    TJvDesignMessageHookList FHooks;
};

// True for widgets the surface never hooks (its own rubber-band overlays, top-level popups).
bool IsDesignExcludedWidget(const QObject *object);
