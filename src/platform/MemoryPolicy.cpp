#include "MemoryPolicy.h"

#include <malloc.h>

void KeepFreedPageMemory()
{
    // Qt's PDF writer compresses every stream through two 16 MB buffers: the threshold stays above
    // them (at the allocator's own ceiling), or each stream would map and unmap 32 MB and fault its
    // pages in anew. Only what a page touches is resident.
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, KeptMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, KeptTrimThreshold);
        return true;
    }();
    (void)kept;
}
