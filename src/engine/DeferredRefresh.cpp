/*
 * Keeps refresh actions in one global list while ScopeDepth is above zero, at most one per owner
 * and kind, and runs them when the outermost scope closes or when FlushDeferred is called for that
 * owner. Each entry watches its owner through a QPointer, so work kept for a destroyed object is
 * dropped instead of run.
 */
#include "DeferredRefresh.h"

#include <QPointer>
#include <vector>

namespace {

// Owner is the plain address used for matching; Alive goes null once that object is destroyed.
struct TKeptRefresh {
    QObject *Owner;
    QPointer<QObject> Alive;
    TRefreshKind Kind;
    std::function<void()> Action;
};

int ScopeDepth = 0;
std::vector<TKeptRefresh> Kept;

// Runs the kept entries that match; entries asked for while running run at once.
template <class Match>
void RunKept(Match match)
{
    std::vector<TKeptRefresh> due;
    for (auto it = Kept.begin(); it != Kept.end();) {
        if (match(*it)) {
            due.push_back(std::move(*it));
            it = Kept.erase(it);
        } else {
            ++it;
        }
    }
    // Depth is zeroed while actions run, so work they ask for runs at once instead of being kept
    // again; it is restored even when an action throws.
    const int depth = ScopeDepth;
    ScopeDepth = 0;
    try {
        for (TKeptRefresh &entry : due)
            if (entry.Alive)
                entry.Action();
    } catch (...) {
        ScopeDepth = depth;
        throw;
    }
    ScopeDepth = depth;
}

} // namespace

TDeferredRefreshScope::TDeferredRefreshScope()
{
    ++ScopeDepth;
}

TDeferredRefreshScope::~TDeferredRefreshScope()
{
    // Inner scopes only count down; if an action throws on the outermost close, everything still
    // kept is dropped so the exception does not leave the destructor.
    if (--ScopeDepth > 0)
        return;
    try {
        RunKept([](const TKeptRefresh &) { return true; });
    } catch (...) {
        Kept.clear();
    }
}

void RunOrDefer(QObject *owner, TRefreshKind kind, std::function<void()> action)
{
    if (ScopeDepth == 0 || !owner) {
        action();
        return;
    }
    // The old entry is removed and the new one appended, so kept work runs in the order it was
    // last asked for.
    for (auto it = Kept.begin(); it != Kept.end(); ++it)
        if (it->Owner == owner && it->Kind == kind) {
            Kept.erase(it);
            break;
        }
    Kept.push_back({owner, owner, kind, std::move(action)});
}

void FlushDeferred(QObject *owner)
{
    RunKept([owner](const TKeptRefresh &entry) { return entry.Owner == owner; });
}
