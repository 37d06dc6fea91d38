// Metadata repair: rows that came in without a duration (their file could not
// be read at import, say a cloud file not yet downloaded) are read again once
// their file can be read, and what the reading finds is merged into the
// library and the queue. Each applied availability scan starts a repair; each
// such file is read at most once per run, not counting the times it was still
// unreadable or in the cloud.
//
// Every file access (the cloud test, readability, reading, the file's size)
// happens off the main thread, and so does the merge (LibraryRepair): the
// library with the merged rows, its index, the albums, where the selection
// and the focused artist go and which queue entries change are made there
// from the lists as they were when the repair began. The main thread takes
// each part when what it was made from is still as it was; otherwise it
// merges on its own, the index, the albums and the duplicate groups following
// by the changed rows alone. Queue entries change where they stand, so
// repairing one row of a large library never copies the library or the queue
// on the main thread.
//
// A file whose audio ends before the length it states (a file cut short) is
// mended the same way when the player finds that end: its rows and entries,
// and with them the albums, the cache and the media controls, take the length
// it holds.

#include "library/LibraryViewModel.h"

#include "library/AlbumBuilder.h"
#include "library/BackgroundTask.h"
#include "library/LibraryRepair.h"
#include "model/TextCompare.h"
#include "model/TrackMetadataLoader.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quillmere {

void LibraryViewModel::healIncompleteMetadata()
{
    QList<QUrl> candidates;
    for (const Track& track : std::as_const(m_tracks)) {
        if (track.durationSeconds || !track.sourceURL())
            continue;
        const QString path = pathKey(trackPath(*track.sourceURL()));
        if (m_metadataHealAttempts.contains(path))
            continue;
        // Taken up now, before any file is touched, so that a repair started meanwhile leaves it alone.
        m_metadataHealAttempts.insert(path);
        candidates.append(*track.sourceURL());
    }
    if (candidates.isEmpty())
        return;
    const ResolvedLanguage language = resolvedLanguage();
    // The lists as they are now (copies that share their data), to merge what is read into off the main thread.
    LibraryRepair::Source source {
        .index = libraryIndex(),
        .tracksRevision = m_tracksRevision,
        .language = language,
        .albums = m_albumsBuiltFor == std::pair(m_tracksRevision, language) ? std::optional(m_albums) : std::nullopt,
        .albumsRevision = m_albumsRevision,
        .queue = m_queue.snapshot(),
        .selectedAlbumID = m_selectedAlbumID,
        .focusedArtist = m_focusedArtist,
    };
    m_tasks.start([viewModel = QPointer(this), candidates, language, probes = m_availability->sharedProbes(),
                      source = std::move(source)]() mutable {
        HealRead read;
        QList<QUrl> ready;
        for (const QUrl& url : candidates) {
            const QString path = trackPath(url);
            if (!quillmere::isCloudEvicted(*probes, path) && probes->isReadable(path)) {
                ready.append(url);
                read.sizes.insert(pathKey(path), TrackMetadataLoader::fileSizeString(url));
            } else {
                read.notReady.append(pathKey(path));
            }
        }
        // Straight from the files: the cache holds these rows as incomplete as they are.
        read.items = TrackMetadataLoader::queueItems(ready, language);

        // Merged here, into the lists as they were; what is not taken goes off the main thread.
        LibraryRepair::Read merging { LibraryRepair::itemsByPath(read.items), read.sizes };
        if (!merging.items.isEmpty())
            read.repair = std::make_shared<LibraryRepair>(LibraryRepair::make(std::exchange(source, {}), merging));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [viewModel, read = std::move(read)]() mutable {
                if (viewModel)
                    viewModel->finishHeal(std::move(read));
                else if (read.repair)
                    releaseInBackground(std::move(read.repair));
            },
            Qt::QueuedConnection);
    });
}

void LibraryViewModel::finishHeal(HealRead read)
{
    // Given back: a later repair, typically after the download, takes them up again.
    for (const QString& path : std::as_const(read.notReady))
        m_metadataHealAttempts.remove(path);
    if (!read.items.isEmpty())
        applyHealedMetadata(read);
    // What the repair made and the main thread did not take goes off the main thread.
    if (read.repair)
        releaseInBackground(std::move(read.repair));
}

void LibraryViewModel::applyHealedMetadata(HealRead& read)
{
    const std::optional<QueueItem> repaired = mergeReadItems(read);
    if (!repaired)
        return;
    const QString currentPath = trackPath(*repaired->sourceURL());
    // The cover the media controls hold, or the one being written, was made from the old artwork: the next
    // update makes it anew. The old file stays known so that it goes once the new one is there.
    if (m_nowPlayingArtworkCache && m_nowPlayingArtworkCache->first == currentPath)
        m_nowPlayingArtworkCache->first.clear();
    if (m_nowPlayingArtworkWriting == currentPath)
        m_nowPlayingArtworkWriting.reset();
    const QList<QColor> colors = albumColors(repaired->album, repaired->artist);
    updateAmbientColor(repaired->coverImageData, repaired->coverURL,
        colors.isEmpty() ? std::nullopt : std::optional<QColor>(colors.first()));
    updateNowPlayingInfo();
}

void LibraryViewModel::adoptFoundLength(const QUrl& url, double seconds)
{
    // The texts of the file's first row (else of its first entry) with the length it holds; rows and
    // entries take it as they take a repair, so albums, duplicates and the cache follow.
    const QString key = pathKey(trackPath(url));
    std::optional<QueueItem> item;
    QHash<QString, QString> sizes;
    if (const QList<qsizetype> rows = rowsOfPath(key); !rows.isEmpty()) {
        const Track& row = m_tracks[rows.first()];
        item = QueueItem::fromTrack(row, row.id());
        item->sourceModificationDate = row.sourceModificationDate;
        sizes.insert(key, row.size);
    }
    for (qsizetype index = 0; !item && index < m_queue.size(); ++index) {
        if (m_queue.at(index).sourceURL() && pathKey(m_queue.pathAt(index)) == key)
            item = m_queue.at(index);
    }
    // Known already: the same file played again ends where it ended before.
    constexpr double kSameLengthSeconds = 1e-3;
    if (!item || (item->durationSeconds && std::abs(*item->durationSeconds - seconds) < kSameLengthSeconds))
        return;
    item->durationSeconds = seconds;
    item->duration = TrackMetadataLoader::formatDuration(seconds);
    HealRead read;
    read.items = { *item };
    read.sizes = std::move(sizes);
    if (mergeReadItems(read))
        updateNowPlayingInfo();
}

std::optional<QueueItem> LibraryViewModel::mergeReadItems(HealRead& read)
{
    const LibraryRepair::Read merging { LibraryRepair::itemsByPath(read.items), read.sizes };
    const QHash<QString, QueueItem>& byPath = merging.items;
    if (byPath.isEmpty())
        return std::nullopt;
    const ResolvedLanguage language = resolvedLanguage();
    // The repair made elsewhere holds for the library as it is now (its parts that depend on more say so below).
    LibraryRepair* const made
        = read.repair && read.repair->tracksRevision == m_tracksRevision ? read.repair.get() : nullptr;
    const bool madeInLanguage = made && made->language == language;

    // The row that holds the selected album, by its metadata before the merge.
    const std::optional<QString> selectionBefore = m_selectedAlbumID;
    const bool selectionMade = madeInLanguage && made->selectedAlbumID == selectionBefore;
    std::optional<QString> anchor;
    if (selectionBefore) {
        anchor = selectionMade ? made->selectionAnchor
                               : LibraryRepair::firstFileOfAlbum(libraryIndex(), *selectionBefore, language);
    }

    // In place: rows and entries keep their order, count and ids.
    const HealedRows merged = mergeHealedRows(merging, made);
    bool entriesChanged = false;
    const auto changeEntry = [&](qsizetype index) {
        const auto found = byPath.constFind(pathKey(m_queue.pathAt(index)));
        if (found == byPath.cend())
            return;
        m_queue.changeEntry(index, [&](QueueItem& entry) { LibraryRepair::mergeEntry(entry, *found); });
        entriesChanged = true;
    };
    // The entries found where the files were read, while the queue is still the one they were found in.
    if (read.repair && read.repair->queueRevision == m_queue.revision()) {
        for (const qsizetype index : std::as_const(read.repair->entries))
            changeEntry(index);
    } else {
        for (qsizetype index = 0; index < m_queue.size(); ++index) {
            if (m_queue.at(index).sourceURL())
                changeEntry(index);
        }
    }
    if (entriesChanged)
        Q_EMIT playlistChanged();

    if (merged.albums)
        applyAlbums(std::move(*merged.albums));
    else if (merged.albumsFollow)
        applyAlbums(AlbumBuilder::rebuildAlbums(
            m_albums, m_tracks, libraryIndex().albumIDs(language), merged.touchedAlbumIDs, language));
    else
        rebuildImportedAlbums();
    persistMetadataCache();
    setDuplicateGroupCount(static_cast<int>(libraryIndex().duplicateGroups().size()));

    // The selection moves with the album that now holds its row.
    if (selectionBefore && !m_selectedAlbumID && anchor) {
        const std::optional<QString> id
            = selectionMade ? made->selectionAfter : LibraryRepair::albumOfFile(libraryIndex(), *anchor, language);
        if (id && albumWithID(*id))
            setSelectedAlbumID(*id);
    }
    if (m_focusedArtist) {
        const bool stillThere = made && made->focusedArtist == m_focusedArtist
            ? made->focusedArtistKept
            : std::any_of(m_tracks.cbegin(), m_tracks.cend(),
                [&](const Track& track) { return track.artist == *m_focusedArtist; });
        if (!stillThere)
            setFocusedArtist(std::nullopt);
    }

    const std::optional<QueueItem> current = currentTrack();
    if (!current || !current->sourceURL())
        return std::nullopt;
    const auto repaired = byPath.constFind(pathKey(trackPath(*current->sourceURL())));
    return repaired == byPath.cend() ? std::nullopt : std::optional(*repaired);
}

LibraryViewModel::HealedRows LibraryViewModel::mergeHealedRows(const LibraryRepair::Read& read, LibraryRepair* made)
{
    const ResolvedLanguage language = resolvedLanguage();
    HealedRows merged;
    merged.albumsFollow = m_albumsBuiltFor == std::pair(m_tracksRevision, language);
    if (made && made->language == language && made->albumsRevision == m_albumsRevision)
        merged.albums = std::move(made->albums);
    QList<Track> tracks;
    QList<qsizetype> changed;
    std::unique_ptr<LibraryIndex> after;
    if (made) {
        // Merged where the files were read, into the library as it still is.
        if (!made->library)
            return merged;
        tracks = *std::exchange(made->library, std::nullopt);
        changed = made->changed;
        after = std::move(made->index);
    } else {
        // The library changed while the files were read: merged here, into a copy made here.
        tracks = m_tracks;
        changed = LibraryRepair::mergeRows(tracks, libraryIndex().paths(), read);
        if (changed.isEmpty())
            return merged;
    }
    if (merged.albumsFollow && !merged.albums) {
        merged.touchedAlbumIDs
            = LibraryRepair::touchedAlbumIDs(libraryIndex().albumIDs(language), tracks, changed, language);
    }
    if (!after)
        after = libraryIndex().withRowsChanged(tracks, m_tracksRevision + 1, changed);
    // No file changed, so the loved rows found for the library as it was hold for it now.
    if (m_lovedRows && m_lovedRows->tracksRevision == m_tracksRevision)
        m_lovedRows->tracksRevision = m_tracksRevision + 1;
    assignTracks(std::move(tracks), std::move(after));
    return merged;
}

} // namespace quillmere
