#include "HeapPolicy.h"

#include <malloc.h>

void KeepFreedHeapForReuse()
{
    // glibc's default is 128 KB, raised only by chance (when a large block of its own mapping happens
    // to be freed early); a page's buffers then go back and forth between the heap and the system.
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
}
