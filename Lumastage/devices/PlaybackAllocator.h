// The process-wide memory allocator settings that local playback relies on.
#pragma once

// Call it first thing in main(), before any thread exists: glibc gives every thread that allocates an arena
// of its own, and the settings hold only for what is allocated after them.
//
// Why: memory costs most the first time it is written to: every page is handed to the process then, which on
// a virtual machine takes about 10 us a page. A 1080p file's first pictures write some 40 MB that way (the
// decoder's zeroed picture pool and tables, the converted pictures), which held the first picture back. A
// local output's warm-up clip writes the same, but glibc gave its large blocks back to the system when they
// were freed and served the next player's threads from arenas of their own, so the first file wrote fresh
// pages all over again. With one arena, blocks of up to 32 MB (a 1080p picture in RGB is 8 MB) kept in it
// and freed memory handed back only beyond 128 MB, the first file reuses the pages that the warm-up wrote:
// its first picture shows in about 90 ms instead of about 390 ms.
//
// Cost: every thread allocates from the one arena, under its one lock (the status route under HTTP load and
// GO under HTTP polling showed no measurable change); the process keeps up to 128 MB of freed memory instead
// of giving it back; and blocks below 32 MB come from the heap, where a long-lived small block can keep a
// larger freed range around it from being given back.
void configureAllocatorForPlayback();
