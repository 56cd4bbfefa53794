#include "ProgramCursors.h"

#include "CommonResources.h"
#include "ScreenCursors.h"

void RegisterProgramCursors()
{
    SetScreenCursor(crDragCopy, QCursor(CommonPicture(QStringLiteral("cursors/drag_copy.png")), 0, 0));
}

void UnregisterProgramCursors()
{
    RemoveScreenCursor(crDragCopy);
}
