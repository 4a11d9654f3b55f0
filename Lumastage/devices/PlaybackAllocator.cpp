#include "PlaybackAllocator.h"

// Any C library header says which C library this is (it defines __GLIBC__ on glibc): without one, the test
// below would leave out the settings on every system.
#include <cstdlib>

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
