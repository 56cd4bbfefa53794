#pragma once
#include <QCursor>
#include <functional>

// The program's table of numbered cursors (negative numbers are the program's own),
// filled at start and emptied at the end.
void SetScreenCursor(int id, const QCursor &cursor);
// A cursor made when it is first asked for: its picture is read then, not at start.
void SetScreenCursor(int id, std::function<QCursor()> make);
void RemoveScreenCursor(int id);
bool HasScreenCursor(int id);
// The registered cursor, or the arrow when the number is not registered.
QCursor ScreenCursor(int id);
