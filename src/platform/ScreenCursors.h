#pragma once
#include <QCursor>

// The program's table of numbered cursors (negative numbers are the program's own),
// filled at start and emptied at the end.
void SetScreenCursor(int id, const QCursor &cursor);
void RemoveScreenCursor(int id);
bool HasScreenCursor(int id);
// The registered cursor, or the arrow when the number is not registered.
QCursor ScreenCursor(int id);
