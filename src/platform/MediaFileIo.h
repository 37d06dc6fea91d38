#pragma once

// FFmpeg's reading of an opened file through its descriptor, so that what it
// reads is the file that was checked, whatever its name means by then. Each
// reader keeps its own duplicate of the descriptor and its own position.
//
// Thread: a reader belongs to the thread that uses its FFmpeg context.

#include <cstdint>
#include <memory>

struct AVIOContext;

namespace quillmere {

// Frees a reader made by makeFileIo() and closes its descriptor; null is allowed.
void freeFileIo(AVIOContext* io);

struct FileIoDeleter {
    void operator()(AVIOContext* io) const { freeFileIo(io); }
};
using FileIo = std::unique_ptr<AVIOContext, FileIoDeleter>;

// A seekable reader of the regular file open as `fd`; null when out of memory
// or descriptors.
FileIo makeFileIo(int fd);

// Lets a reader made by makeFileIo() read at most `bytes` more (a negative
// count: no limit); past that it reports the end of the file. Bounds what
// FFmpeg's stream analysis may read of a file that holds no audio it finds:
// left alone, it scans a file of zeros to its end in search of a frame.
void limitFileIoReads(AVIOContext* io, std::int64_t bytes);
// Whether the reader stopped at its limit since the limit was set.
bool fileIoReachedLimit(const AVIOContext* io);

} // namespace quillmere
