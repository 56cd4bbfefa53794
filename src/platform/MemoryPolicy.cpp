#include "MemoryPolicy.h"

#include <malloc.h>

void KeepFreedPageMemory()
{
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
        return true;
    }();
    (void)kept;
}
