#pragma once
// The test process's own fdatasync, fsync, rename, renameat, renameat2, unlink and unlinkat: each
// forwards to the C library and, while a recorder is set, records the call once it succeeded, so a
// power-cut test sees what reached the file system, not what the program says it did. A data sync
// of a directory is a SyncFolder. Paths are absolute, read from /proc/self/fd for a descriptor.
#include "FileReplace.h"

#include <functional>

using TSystemCallRecorder = std::function<void(const TFileOperation &operation)>;
// Null stops the recording. Once it returns, no call of the previous recorder is under way.
void SetSystemCallRecorder(TSystemCallRecorder recorder);
// True when the calls of this process, its libraries' included, reach the definitions here.
bool SystemCallsInterposed();
