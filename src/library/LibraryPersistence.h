#pragma once

// What keeps the library across launches, apart from the per-track tables:
//   - the library's track paths under "Quillmere.ImportedAudioPaths", unique
//     and in plain text order, which the next launch restores;
//   - the bookmarks of the files and folders the user granted (the roots of
//     every import) under "Quillmere.SecurityBookmarks", and the roots whose
//     access this run has started;
//   - the metadata cache, rewritten from the whole library in the background.
//
// Thread: main thread for every member. Sorting 50,000 paths is left to the
// defaults writer thread (the stored value is a snapshot of the library that
// the writer turns into the path list); the cache is encoded and written by
// the cache's own background saver.

#include "library/GuardedReport.h"
#include "model/Models.h"
#include "platform/DefaultsValue.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class Defaults;

class LibraryPersistence {
public:
    // Clears in the background what cache saves killed in an earlier run left
    // behind (MetadataCache::removeStaleTemporaries), before any cache save of this run.
    explicit LibraryPersistence(Defaults& defaults);
    // Waits until the cache saves asked for so far are written. A save left
    // running would go on while the program ends, into the cache's state that
    // the exit has already torn down.
    ~LibraryPersistence();

    // The stored track paths as they are stored: when this is no list, or an
    // empty one, there is nothing to restore.
    DefaultsValue storedImportedPaths() const;
    // The stored track paths as file URLs, in stored order. A value that is
    // not a list counts as none. Within a list, what cannot be a track path
    // (not a text, not an absolute path) and repeats of a path are left out,
    // and logged; every other path is kept, whether its file is there or not.
    // Any thread: 50,000 paths are turned into URLs off the main thread.
    static QList<QUrl> audioURLs(const DefaultsValue& stored);

    // Stores the paths of the rows that have a file: unique by their bytes
    // (pathKey), ascending in code-point order. With the rows' path keys
    // (LibraryIndex::paths()) the stored list shares their texts, so the
    // store keeps no second copy of the library's paths.
    void storeImportedPaths(const QList<Track>& library, std::optional<QStringList> composedPaths = std::nullopt);

    // The cache's records for the rows that have a file, in library order:
    // each row's metadata with the modification date it was read at.
    static QList<QueueItem> cacheSnapshot(const QList<Track>& library);
    // Hands a copy of the library to the cache's background save and returns
    // at once; the snapshot is made and saved off the main thread, in the order asked.
    // `written`, when given, runs on the saver's thread once the snapshot was saved
    // (see MetadataCache::saveInBackground).
    static void saveMetadataCache(const QList<Track>& library, std::function<void(bool written)> written = {});
    // The same, with the outcome reported: `finished` runs on `target`'s thread
    // (the main thread), unless this object is gone by then.
    void saveMetadataCache(const QList<Track>& library, QObject* target, std::function<void(bool written)> finished);
    // Waits until every save asked for so far is written (tests, the benchmark); false on timeout.
    static bool waitForCacheSaves(int timeoutMs = -1);

    // Starts access to the roots not yet accessed in this run and appends
    // their bookmarks to the stored list (a value that is not a list of blobs
    // is replaced). A root given twice is stored once.
    void persistBookmarks(const QList<QUrl>& roots);
    // Resolves the stored bookmarks at launch, starts access to their roots,
    // drops the ones that do not resolve and writes the list back.
    void restoreBookmarkAccess();
    // The roots whose access this run has started, in order.
    const QList<QUrl>& securityScopedURLs() const { return m_securityScopedURLs; }

    // The sorted unique track paths of the rows (what storeImportedPaths() stores).
    static QStringList sortedTrackPaths(const QList<Track>& library);
    static QStringList sortedTrackPaths(const QList<Track>& library, const QStringList& composedPaths);

private:
    // The stored blobs; none when the value is absent, not a list, or holds anything but blobs.
    std::optional<QList<QByteArray>> storedBookmarks() const;

    Defaults& m_defaults;
    // Where the cache's saver reports its saves; closed when this object goes.
    std::shared_ptr<GuardedReport> m_cacheReport;
    QList<QUrl> m_securityScopedURLs;
};

} // namespace quillmere
