#pragma once
// While a template is read, every property write of a control would redo the same refresh work
// (its font pushed to each sub-widget, its sub-widgets laid out again). Inside a scope that work
// is kept, one entry per control and kind, and done once when the control's properties are all in.
#include <QObject>
#include <functional>

// Opens a scope; scopes nest, and closing the outermost does whatever work is still kept.
class TDeferredRefreshScope {
public:
    TDeferredRefreshScope();
    ~TDeferredRefreshScope();
    TDeferredRefreshScope(const TDeferredRefreshScope &) = delete;
    TDeferredRefreshScope &operator=(const TDeferredRefreshScope &) = delete;
};

// The kinds of refresh work; each is kept at most once per control.
enum class TRefreshKind { Font, Layout, Symbol };

// Runs action at once outside a scope; inside one, keeps it for owner (replacing a kept action of
// the same kind, which then runs in the place of this last request).
void RunOrDefer(QObject *owner, TRefreshKind kind, std::function<void()> action);
// Does the work kept for owner, in the order it was last asked for.
void FlushDeferred(QObject *owner);
