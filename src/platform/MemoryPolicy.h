#pragma once

// A template page with its text and photo, and a printed page with its compressed streams, each
// take a few hundred KB that the next page takes again. Left to itself the allocator maps blocks
// of that size apart and hands freed memory back to the system, so every page faults it in anew;
// from the first call on, the freed memory is kept for the process instead. Safe from any thread.
void KeepFreedPageMemory();
