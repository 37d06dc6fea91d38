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
// tracks takes about a fifth less resident memory.
//
// Thread: main thread, before other threads start.

#include <cstddef>

namespace quillmere::HeapSettings {

inline constexpr std::size_t kSeparateBlockBytes = 128 * 1024;

// Keeps the limit fixed. False when the allocator does not take the setting
// (another C library, or a sanitizer's allocator); the program runs on as it is.
bool apply();

} // namespace quillmere::HeapSettings
