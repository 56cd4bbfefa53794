/*
 * A process-wide table maps cursor numbers to cursors, given either ready or as a function that
 * makes one. ScreenCursor runs such a function on first lookup and keeps its result; an unknown
 * number gives the arrow.
 */
#include "ScreenCursors.h"

#include <QHash>
#include <utility>

namespace {
struct TScreenCursor {
    QCursor Cursor;
    std::function<QCursor()> Make;   // set until the cursor is first asked for
};

QHash<int, TScreenCursor> &Cursors()
{
    static QHash<int, TScreenCursor> cursors;
    return cursors;
}
} // namespace

void SetScreenCursor(int id, const QCursor &cursor)
{
    // Insert replaces any entry already under this number.
    Cursors().insert(id, {cursor, nullptr});
}

void SetScreenCursor(int id, std::function<QCursor()> make)
{
    Cursors().insert(id, {QCursor(), std::move(make)});
}

void RemoveScreenCursor(int id)
{
    Cursors().remove(id);
}

bool HasScreenCursor(int id)
{
    return Cursors().contains(id);
}

QCursor ScreenCursor(int id)
{
    const auto found = Cursors().find(id);
    if (found == Cursors().end())
        return QCursor(Qt::ArrowCursor);
    if (found->Make)
        found->Cursor = std::exchange(found->Make, nullptr)();
    return found->Cursor;
}
