#pragma once

// Lasting references to the files and folders the user granted (the roots of
// an import), kept in the user defaults so that a later launch can reach them
// again. On this desktop every file the user can read is open to the program,
// so a reference is simply the root's absolute path in a small versioned blob:
// resolving it never depends on the volume being mounted, a reference is never
// stale, and access counts as granted wherever the path exists.
//
// Blob, version 1: the bytes "QMBK", the version byte 1, then the path's bytes
// as the file system names it (not re-encoded).
//
// Thread: any; no state.

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmere::Bookmark {

struct Resolved {
    QString path;
    bool stale = false; // the blob should be replaced by a fresh one of the path
};

// The blob of an absolute path; none for an empty or relative path.
std::optional<QByteArray> create(const QString& absolutePath);

// The path the blob names; none when the blob is not one of ours or is damaged.
std::optional<Resolved> resolve(const QByteArray& blob);

// Starts access to the path for the rest of the run: true where it exists.
bool startAccess(const QString& path);

} // namespace quillmere::Bookmark
