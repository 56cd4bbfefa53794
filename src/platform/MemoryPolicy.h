#pragma once

// A template page with its text and photo takes a few hundred KB, and a printed page's compressed
// streams take Qt's 16 MB buffers, that the next page takes again. Left to itself the allocator maps blocks
// of that size apart and hands freed memory back to the system, so every page faults it in anew;
// from the first call on, the freed memory is kept for the process instead. Safe from any thread.
void KeepFreedPageMemory();

// The allocator settings KeepFreedPageMemory makes, in bytes.
inline constexpr int KeptMmapThreshold = 32 * 1024 * 1024;
inline constexpr int KeptTrimThreshold = 64 * 1024 * 1024;
