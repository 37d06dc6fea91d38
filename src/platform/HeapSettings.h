#pragma once

// How the C library's allocator is set up for this program. Called first
// thing in main(), before anything is allocated in earnest.
//
// Blocks of kSeparateBlockBytes and more get a mapping of their own, which
// goes back to the system the moment the block is freed. glibc starts with
// that limit but raises it each time such a block is freed, up to 32 MiB.
// After that, the large temporary tables of a restore or an import (row
// chunks, hash tables, decoded cache pieces) are cut from the worker threads'
// heaps, between the library's small long-lived texts and URLs, and the pages
// they leave stay resident. With the limit kept, a restored library of 50,000
// tracks takes about a tenth less resident memory.
//
// Fixing that limit also fixes the free space a heap keeps at its top before
// giving it back, whose default of 128 KiB had a search keystroke fault its
// result lists in anew each time; kKeptTopBytes keeps 1 MiB. Every worker
// thread's heap may keep that much, so it stays small.
//
// Thread: main thread, before other threads start.

#include <cstddef>

namespace quillmere::HeapSettings {

inline constexpr std::size_t kSeparateBlockBytes = 128 * 1024;
inline constexpr std::size_t kKeptTopBytes = 1024 * 1024;

// Keeps both limits fixed. False when the allocator does not take the setting
// (another C library, or a sanitizer's allocator); the program runs on as it is.
bool apply();

} // namespace quillmere::HeapSettings
