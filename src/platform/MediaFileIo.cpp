/*
 * Builds FFmpeg AVIOContexts that read a file with pread through a duplicate of the caller's
 * descriptor, tracking their own offset. The FileSource behind each context lives in its opaque
 * pointer. limitFileIoReads() sets a byte allowance that readFileSource counts down, and
 * fileIoReachedLimit() tells whether reading stopped there. freeFileIo() releases the source, the
 * buffer and the context together.
 */
#include "platform/MediaFileIo.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

// FFmpeg reads an opened file through its descriptor, so that what it reads is
// the file that was checked, whatever its name means by then.
struct FileSource {
    int fd = -1;
    std::int64_t offset = 0;
    std::int64_t allowance = -1; // bytes it may still read; negative: no limit
    bool reachedLimit = false;
    ~FileSource()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int readFileSource(void* opaque, std::uint8_t* buffer, int size)
{
    auto* source = static_cast<FileSource*>(opaque);
    // With an allowance of 100, a 65536-byte request reads at most 100 bytes. The next call then
    // finds 0, sets reachedLimit and reports end of file.
    if (source->allowance >= 0) {
        if (source->allowance == 0) {
            source->reachedLimit = true;
            return AVERROR_EOF;
        }
        size = static_cast<int>(std::min<std::int64_t>(size, source->allowance));
    }
    ssize_t got;
    do {
        // pread reads at the source's own offset without moving the descriptor's file position; it
        // is retried when a signal interrupts it.
        got = ::pread(source->fd, buffer, static_cast<std::size_t>(size), source->offset);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return AVERROR(errno);
    // End of file is reported as AVERROR_EOF rather than 0.
    if (got == 0)
        return AVERROR_EOF;
    source->offset += got;
    if (source->allowance > 0)
        source->allowance -= got;
    return static_cast<int>(got);
}

std::int64_t seekFileSource(void* opaque, std::int64_t offset, int whence)
{
    auto* source = static_cast<FileSource*>(opaque);
    struct stat info { };
    // AVSEEK_FORCE is masked off, and AVSEEK_SIZE returns the file size without moving the offset.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return ::fstat(source->fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += source->offset;
        break;
    case SEEK_END:
        if (::fstat(source->fd, &info) != 0)
            return AVERROR(errno);
        offset += info.st_size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // Only negative targets are rejected; an offset past the end is kept and leads to end of file
    // on the next read.
    if (offset < 0)
        return AVERROR(EINVAL);
    source->offset = offset;
    return offset;
}

constexpr int kIoBufferBytes = 64 * 1024;

} // namespace

void freeFileIo(AVIOContext* io)
{
    if (!io)
        return;
    delete static_cast<FileSource*>(io->opaque);
    // The buffer is freed from io->buffer rather than the original pointer, because libavformat
    // may replace the buffer it was given.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

void limitFileIoReads(AVIOContext* io, std::int64_t bytes)
{
    auto* source = static_cast<FileSource*>(io->opaque);
    // Any negative byte count means no limit, and each call clears reachedLimit.
    source->allowance = bytes < 0 ? -1 : bytes;
    source->reachedLimit = false;
}

bool fileIoReachedLimit(const AVIOContext* io)
{
    return static_cast<const FileSource*>(io->opaque)->reachedLimit;
}

FileIo makeFileIo(int fd)
{
    auto source = std::make_unique<FileSource>();
    // F_DUPFD_CLOEXEC gives a close-on-exec duplicate, so the caller's descriptor stays its own.
    // On any failure below, the unique_ptr closes the duplicate.
    source->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (source->fd < 0 || !buffer) {
        av_free(buffer);
        return nullptr;
    }
    AVIOContext* io
        = avio_alloc_context(buffer, kIoBufferBytes, 0, source.get(), readFileSource, nullptr, seekFileSource);
    if (!io) {
        av_free(buffer);
        return nullptr;
    }
    // Ownership passes to the context's opaque pointer only after the context exists; freeFileIo
    // deletes it.
    source.release();
    return FileIo(io);
}

} // namespace quillmere
