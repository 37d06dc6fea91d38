#pragma once

// The on-disk metadata cache: what was read from every library file, with the
// file's modification date at that reading, so that the library is rebuilt at
// start without opening unchanged files.
//
// Folder: "Quillmere" in the user's data folder (~/.local/share/Quillmere),
// or in the temporary folder when there is none. It holds the index
// "library-cache.json" (a JSON array of CachedTrackMetadata records) and the
// folder "Artwork" with one file per track that had embedded artwork, named by
// the SHA-256 of the track path in lower-case hex, holding the bytes as read.
//
// No in-memory index: every lookup reads the index afresh and every save
// rewrites it whole. Thread: any; the lookups and the saves block and belong on
// worker threads. Saves are serialised (one at a time, across all callers);
// each file is replaced atomically, so a lookup sees the old or the new index
// whole.

#include "model/CachedTrackMetadata.h"
#include "model/Localization.h"
#include "model/Models.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace quillmere::MetadataCache {

QString cacheDirectory();
QString indexFilePath();
QString artworkDirectory();

// Cache folder / "Artwork" / SHA-256 of the UTF-8 track path in lower-case hex.
QUrl artworkFileURL(const QString& trackPath);

// The SHA-256 of the UTF-8 track path: the artwork file's name before hex encoding.
QByteArray artworkDigest(const QString& trackPath);

// The file's modification date in seconds since 1 January 2001 UTC; 0 when its
// attributes cannot be read.
double modificationDate(const QString& path);

// The index as read from "library-cache.json": its records in file order and,
// for each track path, the first record of that path.
struct Index {
    QList<CachedTrackMetadata> records;
    QHash<QString, qsizetype> positions;

    const CachedTrackMetadata* find(const QString& trackPath) const;
    qsizetype size() const { return positions.size(); }
};

// Empty when the file is missing, unreadable, anything but a regular file (a
// pipe, a device), far too large to be an index, or fails to decode anywhere.
// Never blocks on what stands in the file's place.
Index loadIndex();
// loadIndex() on the work pool (WorkPool.h), so that a caller can do other work meanwhile.
QFuture<Index> loadIndexAsync();

// At most one item per URL, in URL order. A URL whose file exists is served
// from its record when the stored date equals the file's date exactly, and
// read by TrackMetadataLoader::queueItems() otherwise, as is a file whose
// record had a cover that its artwork file no longer holds as a whole image
// (missing, cut short, no regular file): so it gets its cover back, and the
// next save writes that file anew. A URL whose file is gone is served from its
// record (without such a cover) when there is one and dropped when not. Every item
// has a fresh id and carries the date its metadata belongs to. Never fails.
// Blocks: call it from a worker thread. `progress`, when given, is called from
// worker threads with the number of URLs just dealt with (served, dropped or
// read), so that the counts add up to the number of URLs.
using Progress = std::function<void(qsizetype done)>;
QList<QueueItem> queueItems(const QList<QUrl>& urls, ResolvedLanguage language, const Progress& progress = {});
// The same from an index already loaded. `fileSizes`, when given, receives
// each item's file size as the lookup saw it, in item order: -1 when nothing
// readable was there (gone, or a folder). `recordPaths`, when given, receives
// in item order the path of the record each item was served from (the text
// its URL holds, so that a copy kept costs nothing); empty for an item read
// from its file.
QList<QueueItem> queueItems(const Index& index, const QList<QUrl>& urls, ResolvedLanguage language,
    const Progress& progress = {}, QList<qint64>* fileSizes = nullptr, QStringList* recordPaths = nullptr);

// queueItems() run on the work pool (WorkPool.h).
QFuture<QList<QueueItem>> queueItemsAsync(const QList<QUrl>& urls, ResolvedLanguage language);

// Rewrites the index from the items (those without a source URL skipped; for a
// repeated track path the later item wins) and writes an artwork file where
// one is missing or holds other bytes. Errors are logged; the previous files
// stay (StoredFile::write). A record whose artwork file could not be written
// (a cover that does not fit on the disk) is left out of the index, so that
// its track is read again next time rather than served without its cover; the
// save still counts as done. A folder in place of the index or of an artwork
// file is moved aside (StoredFile::moveAside) and the file written. False
// when the index could not be written (a full disk, a folder without write
// access). Blocks; waits for a save already running.
bool save(const QList<QueueItem>& items);

// Removes the temporary files that saves killed in an earlier run left beside
// the index and the artwork files (StoredFile::removeStaleTemporaries); waits
// for a save already running, and a save waits for it. Called once at start.
void removeStaleTemporaries();

// Hands a snapshot to the one background save worker and returns at once; any
// thread. A snapshot still waiting when a newer one arrives is dropped, so the
// newest snapshot is always the last one written. `written`, when given, runs
// on the worker once this snapshot was saved, with save()'s result; never for
// a snapshot that was dropped.
void saveInBackground(const QList<QueueItem>& items, std::function<void(bool written)> written = {});

// Waits until no background save is waiting or running (quit, tests); false
// when the timeout passed first. A negative timeout waits without limit.
bool waitForBackgroundSaves(int timeoutMs = -1);

} // namespace quillmere::MetadataCache
