#pragma once

// The drag-copy cursor of the program's cursor table.
constexpr int crDragCopy = -23;

// Registers the program's own cursors at start; UnregisterProgramCursors removes them at the end.
void RegisterProgramCursors();
void UnregisterProgramCursors();
