// The allocator settings that local playback relies on are in force in a process that made them first thing
// (this executable's main does, as the program's does).
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <thread>

namespace {

// The number of arenas that glibc has made so far, from its own report.
int arenaCount()
{
    char *report = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&report, &size);
    if (!stream)
        return -1;
    malloc_info(0, stream);
    std::fclose(stream);
    int count = 0;
    for (const char *at = report; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++count;
    std::free(report);
    return count;
}

} // namespace

TEST(PlaybackAllocatorTest, PicturesShareOneArenaAndKeepTheirMemory)
{
    // A thread that allocates is served from the one arena, not from one of its own.
    std::thread([] {
        void *block = std::malloc(4096);
        std::memset(block, 1, 4096);
        std::free(block);
    }).join();
    EXPECT_EQ(arenaCount(), 1);

    // A block of 16 MB (two 1080p pictures in RGB) comes from the heap, where glibc would have mapped it on
    // its own, and stays with the process once freed, where glibc would have handed it back.
    constexpr size_t blockSize = 16 * 1024 * 1024;
    const struct mallinfo2 before = mallinfo2();
    auto *block = static_cast<char *>(std::malloc(blockSize));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, blockSize);
    const struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(held.hblkhd, before.hblkhd) << "the block was mapped on its own";
    std::free(block);
    const struct mallinfo2 freed = mallinfo2();
    EXPECT_GE(freed.arena, held.arena) << "the freed block was handed back";
    EXPECT_GE(freed.fordblks, blockSize);
}
#endif
