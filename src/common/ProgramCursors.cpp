#include "ProgramCursors.h"

#include "CommonResources.h"
#include "ScreenCursors.h"

void RegisterProgramCursors()
{
    // Shown only while a drag copies: its picture waits for the first drag.
    SetScreenCursor(crDragCopy, [] { return QCursor(CommonPicture(QStringLiteral("cursors/drag_copy.png")), 0, 0); });
}

void UnregisterProgramCursors()
{
    RemoveScreenCursor(crDragCopy);
}
