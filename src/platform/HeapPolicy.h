#pragma once

// The process keeps up to a megabyte of freed memory at the top of its heap instead of handing it
// back to the system at once. Every printed page frees and takes again some hundreds of kilobytes
// (Qt's PDF compression state and page buffers); handed back each time, the next page pays for them
// again in page faults, which cost a waybill page about a fifth of its time. Called once, first
// thing in main, before any other thread starts.
void KeepFreedHeapForReuse();
