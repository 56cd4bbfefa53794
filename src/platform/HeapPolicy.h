#pragma once

// The process keeps freed memory in its heap for what comes next instead of handing it back to the
// system at once: blocks under 4 MB come from the heap, and up to 8 MB free at its top stay there.
// Every printed page frees and takes again blocks of some hundreds of kilobytes (Qt's PDF
// compression state and page buffers, the history record and its statement's message); handed back
// each time, the next page pays for them again in page faults and, in a process with a print
// thread, in every processor's address cache being flushed. Called once, first thing in main,
// before any other thread starts.
void KeepFreedHeapForReuse();
// Its two thresholds, in bytes.
constexpr int HeapMapThreshold = 4 << 20;
constexpr int HeapTrimThreshold = 8 << 20;
