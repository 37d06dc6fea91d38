#include "library/LibraryRemoval.h"

#include "library/AlbumBuilder.h"
#include "library/LibraryWorkPool.h"
#include "model/TextCompare.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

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

LibraryRemoval LibraryRemoval::make(Source source)
{
    LibraryRemoval removal;
    const QSet<QString>& removing = source.removing;

    // The queue and the tables are thinned out beside the library, on the library's work pool.
    QFuture<void> queue = QtConcurrent::run(&libraryWorkPool(), [&] {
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
    const QList<Track>& tracks = before.tracks();
    const QStringList& rowPaths = before.paths();
    QList<Track> kept;
    kept.reserve(tracks.size());
    std::vector<bool> removed(static_cast<std::size_t>(tracks.size()), false);
    for (qsizetype row = 0; row < tracks.size(); ++row) {
        if (rowPaths[row].isEmpty() || !removing.contains(rowPaths[row]))
            kept.append(tracks[row]);
        else
            removed[static_cast<std::size_t>(row)] = true;
    }
    if (kept.size() != tracks.size()) {
        // What the index knew carries over; the rest is made here, so the views read it at once.
        removal.index = before.withoutRows(kept, source.tracksRevision + 1, removed);
        removal.index->prepare();
        removal.index->albumIDs(source.language);
        removal.library = std::move(kept);
    }
    const LibraryIndex& after = removal.index ? *removal.index : before;
    removal.albums = AlbumBuilder::buildAlbums(after.tracks(), source.language);
    removal.duplicateGroupCount = static_cast<int>(after.duplicateGroups().size());

    tables.waitForFinished();
    removal.lovedRows = after.rowsIn(removal.loved);
    queue.waitForFinished();
    removal.source = std::move(source);
    return removal;
}

} // namespace quillmere
