#include "PlaybackAllocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void configureAllocatorForPlayback()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}
