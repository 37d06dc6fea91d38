#pragma once

// How the C library's allocator is set up for this program. Called first
// thing in main(), before anything is allocated in earnest.
//
// glibc moves two limits while a program runs: a block of at least the
// mapping limit gets a mapping of its own, and a heap gives the free space at
// its top back to the system once that exceeds the trim limit. Each time a
// mapped block is freed, glibc raises the mapping limit to that block's size
// and the trim limit to twice it, up to 32 and 64 MiB. After a restore or an
// import has freed its large tables (row chunks, hash tables, decoded cache
// pieces), every worker thread's heap could so keep tens of megabytes free at
// its top, all of it resident: about a fifth of a restored 50,000-track
// library's memory.
//
// Setting either limit fixes both. The trim limit is kept at kKeptTopBytes:
// enough that a search keystroke's result lists are not given back and
// faulted in anew each time. The mapping limit is kept at glibc's own top,
// kSeparateBlockBytes: a low one has every large table mapped and faulted in
// afresh, which cost the restore more time than it saved memory.
//
// Thread: main thread, before other threads start.

#include <cstddef>

namespace quillmere::HeapSettings {

inline constexpr std::size_t kSeparateBlockBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kKeptTopBytes = 1024 * 1024;

// Keeps both limits fixed. False when the allocator does not take the setting
// (another C library, or a sanitizer's allocator); the program runs on as it is.
bool apply();

} // namespace quillmere::HeapSettings
