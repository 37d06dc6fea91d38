#pragma once

// What the library needs to know about a path without opening it: whether
// something is there, whether it is a folder, its size and its modification
// date. One stat() call, following symbolic links. Thread: any.

#include <QString>

#include <cerrno>

namespace quillmere {

// Seconds from the Unix epoch to 1 January 2001 00:00:00 UTC, the reference
// date in which the metadata cache stores modification dates.
inline constexpr qint64 kReferenceDateUnixSeconds = 978307200;

struct FileStatus {
    bool exists = false;
    bool isDirectory = false;
    bool isRegularFile = false; // not a folder, pipe, socket or device
    qint64 size = -1; // bytes; -1 when unknown
    // Seconds since the reference date, with the file system's sub-second part;
    // 0 when the attributes cannot be read. The same file state always gives
    // the same value, bit for bit.
    double modificationDate = 0;
    // Why the attributes could not be read (an errno value), 0 when they were.
    // EACCES: a folder on the way may not be searched, so the file may well
    // exist; only ENOENT and ENOTDIR say it does not.
    int error = 0;
    bool accessDenied() const { return error == EACCES || error == EPERM; }
};

FileStatus fileStatus(const QString& path);

} // namespace quillmere
