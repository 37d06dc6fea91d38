#pragma once

// Reading and writing the file behind the user defaults: one JSON object from
// key to value (DefaultsValue gives the form of each value).
//
// Thread: any; the functions keep no state. Two writers of the same path must
// not run at once (the store keeps one writer thread per file).

#include "platform/DefaultsValue.h"

#include <QHash>
#include <QString>

namespace quillmere::DefaultsFile {

using Contents = QHash<QString, DefaultsValue>;

struct LoadResult {
    Contents values;
    // Set when a file was present but unreadable: it was moved to this path and nothing was loaded from it.
    QString quarantinedPath;
    QString errorText;
};

// Reads the file. A missing file gives nothing; a file that cannot be read or
// parsed as a JSON object, anything but a regular file in its place (a pipe,
// a device, a folder) and a file far too large to be ours is renamed beside
// itself (".unreadable-<time>") so that it is never overwritten, and the load
// starts empty. Never blocks on what stands in the file's place.
LoadResult load(const QString& path);

// Compact JSON of the whole contents, keys in sorted order.
QByteArray serialize(const Contents& values);

// Writes atomically (StoredFile::write): readers see the old file or the new
// one, never a part, and a write that fails leaves the old file as it was.
// Creates the folder. Returns false with a message when the write failed.
bool save(const QString& path, const Contents& values, QString* errorText = nullptr);

} // namespace quillmere::DefaultsFile
