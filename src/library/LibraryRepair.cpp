/*
 * Merges freshly read metadata into library rows and play-queue entries, then rebuilds what
 * depends on them. itemsByPath() keys the read items by path; make() finds the queue entries those
 * items cover, merges the matching library rows into a copy of the tracks, and builds a new index
 * only when a row changed. Albums are rebuilt either for the touched album ids only or in full.
 * The selected album is carried over through a file it contains, since its id can change with the
 * merge.
 */
#include "library/LibraryRepair.h"

#include "library/AlbumBuilder.h"
#include "model/TextCompare.h"
#include "model/TrackMetadataLoader.h"

#include <algorithm>

namespace quillmere {
namespace {

// The merge rules shared by library rows and queue entries.
template <typename Record> void mergeCommon(Record& record, const QueueItem& item)
{
    // Title, artist and album are always overwritten, even with empty text. Genre, year and cover
    // are only replaced when the item has a value, so an older value survives a read that lacks
    // one.
    record.title = item.title;
    record.artist = item.artist;
    record.album = item.album;
    if (!item.genre.isEmpty())
        record.genre = item.genre;
    if (item.year >= 1)
        record.year = item.year;
    record.duration = item.duration;
    record.sampleRate = item.sampleRate;
    record.bitDepth = item.bitDepth;
    if (item.coverImageData)
        record.coverImageData = item.coverImageData;
    if (item.coverURL)
        record.coverURL = item.coverURL;
    record.durationSeconds = item.durationSeconds;
    record.sourceModificationDate = item.sourceModificationDate;
}

// The snapshot's entries whose files the items name, in order.
QList<qsizetype> entriesTaking(const PlayQueue::Snapshot& queue, const QHash<QString, QueueItem>& items)
{
    QList<qsizetype> entries;
    for (qsizetype index = 0; index < queue.entries.size(); ++index) {
        const std::optional<QUrl>& url = queue.entries[index].sourceURL();
        if (!url)
            continue;
        const std::size_t slot = static_cast<std::size_t>(index);
        // When the snapshot has no cached path for this entry, or the list is shorter, the key is
        // derived from the URL instead.
        const bool known = slot < queue.paths.size() && queue.paths[slot];
        if (items.contains(pathKey(known ? *queue.paths[slot] : trackPath(*url))))
            entries.append(index);
    }
    return entries;
}

} // namespace

QHash<QString, QueueItem> LibraryRepair::itemsByPath(const QList<QueueItem>& items)
{
    QHash<QString, QueueItem> byPath;
    for (const QueueItem& item : items) {
        // Items without a duration or a file are not used. A later item with the same key replaces
        // an earlier one.
        if (item.durationSeconds && item.sourceURL())
            byPath.insert(pathKey(trackPath(*item.sourceURL())), item);
    }
    return byPath;
}

void LibraryRepair::mergeRow(Track& track, const QueueItem& item, const std::optional<QString>& size)
{
    mergeCommon(track, item);
    track.format = item.quality;
    // Without a size from the read, the size string is read from the file here; this requires the
    // row to have a source URL.
    track.size = size ? *size : TrackMetadataLoader::fileSizeString(*track.sourceURL());
}

void LibraryRepair::mergeEntry(QueueItem& entry, const QueueItem& item)
{
    mergeCommon(entry, item);
    entry.quality = item.quality;
}

QList<qsizetype> LibraryRepair::mergeRows(QList<Track>& tracks, const QStringList& paths, const Read& read)
{
    Q_ASSERT(paths.size() == tracks.size());
    QList<qsizetype> changed;
    for (qsizetype row = 0; row < paths.size(); ++row) {
        // A row without a file has an empty key and never matches.
        const auto found = paths[row].isEmpty() ? read.items.cend() : read.items.constFind(paths[row]);
        if (found == read.items.cend())
            continue;
        const auto size = read.sizes.constFind(paths[row]);
        mergeRow(tracks[row], *found, size == read.sizes.cend() ? std::nullopt : std::optional(*size));
        changed.append(row);
    }
    return changed;
}

QSet<QString> LibraryRepair::touchedAlbumIDs(
    const QStringList& ids, const QList<Track>& tracks, const QList<qsizetype>& changed, ResolvedLanguage language)
{
    QSet<QString> touched;
    for (const qsizetype row : changed) {
        const Track& track = tracks[row];
        // Both the row's old album id and its new one count as touched, so the album it leaves and
        // the album it joins are both rebuilt.
        touched.insert(canonicalText(ids[row]));
        touched.insert(canonicalText(AlbumBuilder::groupKey(track.album, track.artist, language).id));
    }
    return touched;
}

std::optional<QString> LibraryRepair::firstFileOfAlbum(
    const LibraryIndex& index, const QString& albumID, ResolvedLanguage language)
{
    const QStringList& ids = index.albumIDs(language);
    // The first row in index order defines the album's anchor file; an anchor row without a file
    // gives none.
    for (qsizetype row = 0; row < ids.size(); ++row) {
        if (textEquals(ids[row], albumID))
            return index.paths()[row].isEmpty() ? std::nullopt : std::optional(index.paths()[row]);
    }
    return std::nullopt;
}

std::optional<QString> LibraryRepair::albumOfFile(
    const LibraryIndex& index, const QString& path, ResolvedLanguage language)
{
    const QStringList& paths = index.paths();
    // This is an exact text match, which is enough because the anchor itself was taken from
    // index.paths().
    const auto row = std::find(paths.cbegin(), paths.cend(), path);
    if (row == paths.cend())
        return std::nullopt;
    return index.albumIDs(language)[row - paths.cbegin()];
}

LibraryRepair LibraryRepair::make(Source source, const Read& read)
{
    LibraryRepair repair;
    repair.tracksRevision = source.tracksRevision;
    repair.language = source.language;
    repair.albumsRevision = source.albumsRevision;
    repair.queueRevision = source.queue.revision;
    repair.selectedAlbumID = source.selectedAlbumID;
    repair.focusedArtist = source.focusedArtist;
    const ResolvedLanguage language = source.language;

    repair.entries = entriesTaking(source.queue, read.items);
    // Let go here: the queue changes an entry in place only while no one else holds its entries.
    source.queue = {};

    const LibraryIndex& before = *source.index;
    // The anchor is taken from the index before the merge, because the album id may differ
    // afterwards.
    if (source.selectedAlbumID)
        repair.selectionAnchor = firstFileOfAlbum(before, *source.selectedAlbumID, language);
    QList<Track> tracks = before.tracks();
    repair.changed = mergeRows(tracks, before.paths(), read);
    const QList<qsizetype>& changed = repair.changed;
    QSet<QString> touched;
    // When no row changed, index and library stay unset and `after` below is the old index.
    if (!changed.isEmpty()) {
        if (source.albums)
            touched = touchedAlbumIDs(before.albumIDs(language), tracks, changed, language);
        // Made whole here, so the views read it at once.
        repair.index = before.withRowsChanged(tracks, source.tracksRevision + 1, changed);
        repair.index->prepare();
        repair.index->albumIDs(language);
        repair.library = std::move(tracks);
    }
    const LibraryIndex& after = repair.index ? *repair.index : before;
    // Given earlier albums, only the touched ids are rebuilt; without them all albums are built
    // from scratch.
    repair.albums = source.albums
        ? AlbumBuilder::rebuildAlbums(*source.albums, after.tracks(), after.albumIDs(language), touched, language)
        : AlbumBuilder::buildAlbums(after.tracks(), language);
    if (repair.selectionAnchor)
        repair.selectionAfter = albumOfFile(after, *repair.selectionAnchor, language);
    if (source.focusedArtist) {
        // The artist is kept only if some row still has exactly that text after the merge.
        repair.focusedArtistKept = std::any_of(after.tracks().cbegin(), after.tracks().cend(),
            [&](const Track& track) { return track.artist == *source.focusedArtist; });
    }
    return repair;
}

} // namespace quillmere
