#include "library/LibraryRemoval.h"

#include "library/AlbumBuilder.h"
#include "library/LibrarySizeCounter.h"
#include "library/LibraryWorkPool.h"
#include "model/OrderedBatch.h"
#include "model/TextCompare.h"
#include "platform/WorkPool.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace quillmere {

std::optional<QSet<QString>> LibraryRemoval::without(const QSet<QString>& set, const QSet<QString>& removing)
{
    QSet<QString> kept;
    bool changed = false;
    for (const QString& path : set) {
        if (removing.contains(pathKey(path)))
            changed = true;
        else
            kept.insert(path);
    }
    return changed ? std::optional(std::move(kept)) : std::nullopt;
}

QList<Playlist> LibraryRemoval::without(QList<Playlist> playlists, const QSet<QString>& removing)
{
    for (Playlist& playlist : playlists)
        playlist.trackPaths.removeIf([&](const QString& path) { return removing.contains(pathKey(path)); });
    return playlists;
}

namespace {

// Rows per piece of work when a pass over the library is spread over the work pool.
constexpr qsizetype kRowChunk = 4096;

struct KeptRows {
    std::optional<QList<Track>> rows; // none when no row goes
    std::vector<bool> removed; // per row of the library before
    qint64 removedSize = 0; // of the files of the rows that go
};

// The rows that stay, in order. Which rows go (and the sizes of their files) is found chunk by chunk on the
// library's work pool; the rows that stay are copied over it too.
KeptRows keptRows(const LibraryIndex& before, const QSet<QString>& removing)
{
    const QList<Track>& tracks = before.tracks();
    const QStringList& rowPaths = before.paths();
    const QList<qsizetype> starts = chunkStarts(tracks.size(), kRowChunk);
    struct Gone {
        QList<qsizetype> rows;
        qint64 size = 0;
    };
    const QList<Gone> gone = mapInOrder(libraryWorkPool(), starts, [&](qsizetype start) {
        Gone chunk;
        const qsizetype end = std::min(start + kRowChunk, tracks.size());
        for (qsizetype row = start; row < end; ++row) {
            if (!rowPaths[row].isEmpty() && removing.contains(rowPaths[row])) {
                chunk.rows.append(row);
                chunk.size += LibrarySizeCounter::fileSize(tracks[row]);
            }
        }
        return chunk;
    });

    KeptRows kept;
    kept.removed.assign(static_cast<std::size_t>(tracks.size()), false);
    bool anyGone = false;
    for (const Gone& chunk : gone) {
        kept.removedSize += chunk.size;
        for (const qsizetype row : chunk.rows)
            kept.removed[static_cast<std::size_t>(row)] = true;
        anyGone = anyGone || !chunk.rows.isEmpty();
    }
    if (anyGone)
        kept.rows = keptInOrder(libraryWorkPool(), tracks, kept.removed, kRowChunk);
    return kept;
}

} // namespace

LibraryRemoval LibraryRemoval::make(Source source)
{
    LibraryRemoval removal;
    const QSet<QString>& removing = source.removing;

    // The queue and the tables are thinned out beside the library: the tables on the library's work pool, the
    // queue from the program's work pool, as it spreads its passes over the library's pool and waits for them.
    QFuture<void> queue = QtConcurrent::run(&workPool(), [&] {
        // Entries go by their files; entries without a file never match.
        PlayQueue::Remaining entries = PlayQueue::remaining(
            source.queue, [&](const QString& path) { return removing.contains(pathKey(path)); });
        if (entries.removed > 0)
            removal.queue = std::move(entries);
    });
    QFuture<void> tables = QtConcurrent::run(&libraryWorkPool(), [&] {
        removal.loved = without(source.loved, removing);
        removal.ratings = without(source.ratings, removing);
        removal.playCounts = without(source.playCounts, removing);
        removal.loudness = without(source.loudness, removing);
        removal.playlists = without(source.playlists, removing);
        removal.unavailable = without(source.unavailable, removing);
        removal.cloudPending = without(source.cloudPending, removing);
    });

    const LibraryIndex& before = *source.index;
    KeptRows kept = keptRows(before, removing);
    if (kept.rows) {
        // What the index knew carries over (beside the albums); the rest is made here, so the views read it at
        // once.
        QFuture<std::unique_ptr<LibraryIndex>> index = QtConcurrent::run(&libraryWorkPool(),
            [&] { return before.withoutRows(*kept.rows, source.tracksRevision + 1, kept.removed); });
        removal.albums = AlbumBuilder::buildAlbums(*kept.rows, source.language);
        removal.index = index.takeResult();
        removal.index->prepare();
        removal.index->albumIDs(source.language);
        removal.library = std::move(kept.rows);
        removal.removedSize = kept.removedSize;
    } else {
        removal.albums = AlbumBuilder::buildAlbums(before.tracks(), source.language);
    }
    const LibraryIndex& after = removal.index ? *removal.index : before;
    removal.duplicateGroupCount = static_cast<int>(after.duplicateGroups().size());

    tables.waitForFinished();
    removal.lovedRows = after.rowsIn(removal.loved);
    queue.waitForFinished();
    removal.source = std::move(source);
    return removal;
}

} // namespace quillmere
