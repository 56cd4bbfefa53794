#include "ScreenCursors.h"

#include <QHash>

namespace {
QHash<int, QCursor> &Cursors()
{
    static QHash<int, QCursor> cursors;
    return cursors;
}
} // namespace

void SetScreenCursor(int id, const QCursor &cursor)
{
    Cursors().insert(id, cursor);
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
    return Cursors().value(id, QCursor(Qt::ArrowCursor));
}
