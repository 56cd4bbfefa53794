#include "HeapPolicy.h"

#include <malloc.h>

void KeepFreedHeapForReuse()
{
    // glibc's defaults (128 KB for both) are raised only by chance, when a large mapped block happens
    // to be freed early; set, they stay as they are.
    mallopt(M_MMAP_THRESHOLD, HeapMapThreshold);
    mallopt(M_TRIM_THRESHOLD, HeapTrimThreshold);
}
