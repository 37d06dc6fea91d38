// Metadata repair: rows that came in without a duration (their file could not
// be read at import, say a cloud file not yet downloaded) are read again once
// their file can be read, and what the reading finds is merged into the
// library and the queue. Each applied availability scan starts a repair; each
// such file is read at most once per run, not counting the times it was still
// unreadable or in the cloud.
//
// Every file access (the cloud test, readability, reading, the file's size)
// happens off the main thread, and so does the copy of the library the merged
// rows go into: the main thread takes it whole when the library is still the
// one it was made from. Queue entries change where they stand; the library's
// index, the albums and the duplicate groups follow by the changed rows alone,
// so repairing one row of a large library costs the main thread a few passes
// over its paths, never a rebuild, nor a copy of the library or the queue.

#include "library/LibraryViewModel.h"

#include "library/AlbumBuilder.h"
#include "library/BackgroundTask.h"
#include "model/TextCompare.h"
#include "model/TrackMetadataLoader.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace quillmere {
namespace {

// The merge rules shared by library rows and queue entries.
template <typename Record> void mergeCommon(Record& record, const QueueItem& item)
{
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

// A library row takes the item; `size` is its file's size text, read where the file was read.
void mergeRow(Track& track, const QueueItem& item, const std::optional<QString>& size)
{
    mergeCommon(track, item);
    track.format = item.quality;
    track.size = size ? *size : TrackMetadataLoader::fileSizeString(*track.sourceURL());
}

// The items that merge, by the track path key of their files: those with a length; a later item for a
// path replaces an earlier one.
QHash<QString, QueueItem> itemsByPath(const QList<QueueItem>& items)
{
    QHash<QString, QueueItem> byPath;
    for (const QueueItem& item : items) {
        if (item.durationSeconds && item.sourceURL())
            byPath.insert(pathKey(trackPath(*item.sourceURL())), item);
    }
    return byPath;
}

std::optional<QString> sizeOf(const QHash<QString, QString>& sizes, const QString& path)
{
    const auto found = sizes.constFind(path);
    return found == sizes.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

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
    // The library as it is now (shared, not copied here), with its rows' paths when they are made.
    std::optional<QStringList> paths;
    if (m_libraryIndex && m_libraryIndex->revision() == m_tracksRevision)
        paths = m_libraryIndex->madePaths();
    m_tasks.start([viewModel = QPointer(this), candidates, language, probes = m_availability->sharedProbes(),
                      library = m_tracks, revision = m_tracksRevision, paths = std::move(paths)] {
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

        // The rows merged here, into a copy of the library made here.
        const QHash<QString, QueueItem> byPath = itemsByPath(read.items);
        if (!byPath.isEmpty()) {
            QList<Track> merged = library;
            for (qsizetype row = 0; row < merged.size(); ++row) {
                const std::optional<QUrl>& url = std::as_const(merged)[row].sourceURL();
                if (!url)
                    continue;
                const QString path = paths ? paths->at(row) : pathKey(trackPath(*url));
                const auto found = byPath.constFind(path);
                if (found == byPath.cend())
                    continue;
                mergeRow(merged[row], *found, sizeOf(read.sizes, path));
                read.changed.append(row);
            }
            if (!read.changed.isEmpty()) {
                read.library = std::move(merged);
                read.libraryRevision = revision;
            }
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [viewModel, read = std::move(read)]() mutable {
                if (viewModel)
                    viewModel->finishHeal(std::move(read));
                else if (read.library)
                    releaseInBackground(std::move(*read.library));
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
    // A library merged for a revision that has passed was not taken: it goes off the main thread.
    if (read.library)
        releaseInBackground(std::move(*read.library));
}

void LibraryViewModel::applyHealedMetadata(HealRead& read)
{
    const QHash<QString, QueueItem> byPath = itemsByPath(read.items);
    if (byPath.isEmpty())
        return;
    const ResolvedLanguage language = resolvedLanguage();

    // The row that holds the selected album, by its metadata before the merge.
    const std::optional<QString> selectionBefore = m_selectedAlbumID;
    std::optional<QString> anchor;
    if (selectionBefore) {
        const LibraryIndex& index = libraryIndex();
        const QStringList& ids = index.albumIDs(language);
        for (qsizetype row = 0; row < ids.size(); ++row) {
            if (textEquals(ids[row], *selectionBefore)) {
                if (!index.paths()[row].isEmpty())
                    anchor = index.paths()[row];
                break;
            }
        }
    }

    // In place: rows and entries keep their order, count and ids.
    const HealedRows merged = mergeHealedRows(byPath, read);
    bool entriesChanged = false;
    for (qsizetype index = 0; index < m_queue.size(); ++index) {
        if (!m_queue.at(index).sourceURL())
            continue;
        const auto found = byPath.constFind(pathKey(m_queue.pathAt(index)));
        if (found == byPath.cend())
            continue;
        m_queue.changeEntry(index, [&](QueueItem& entry) {
            mergeCommon(entry, *found);
            entry.quality = found->quality;
        });
        entriesChanged = true;
    }
    if (entriesChanged)
        Q_EMIT playlistChanged();

    if (merged.albumsFollow)
        applyAlbums(AlbumBuilder::rebuildAlbums(
            m_albums, m_tracks, libraryIndex().albumIDs(language), merged.touchedAlbumIDs, language));
    else
        rebuildImportedAlbums();
    persistMetadataCache();
    setDuplicateGroupCount(static_cast<int>(libraryIndex().duplicateGroups().size()));

    // The selection moves with the album that now holds its row.
    if (selectionBefore && !m_selectedAlbumID && anchor) {
        const LibraryIndex& index = libraryIndex();
        const auto row = std::find(index.paths().cbegin(), index.paths().cend(), *anchor);
        if (row != index.paths().cend()) {
            const QString id = index.albumIDs(language)[row - index.paths().cbegin()];
            if (albumWithID(id))
                setSelectedAlbumID(id);
        }
    }
    if (m_focusedArtist) {
        const bool stillThere = std::any_of(
            m_tracks.cbegin(), m_tracks.cend(), [&](const Track& track) { return track.artist == *m_focusedArtist; });
        if (!stillThere)
            setFocusedArtist(std::nullopt);
    }

    const std::optional<QueueItem> current = currentTrack();
    if (!current || !current->sourceURL())
        return;
    const QString currentPath = trackPath(*current->sourceURL());
    const auto repaired = byPath.constFind(pathKey(currentPath));
    if (repaired == byPath.cend())
        return;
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

LibraryViewModel::HealedRows LibraryViewModel::mergeHealedRows(const QHash<QString, QueueItem>& items, HealRead& read)
{
    const ResolvedLanguage language = resolvedLanguage();
    HealedRows merged;
    merged.albumsFollow = m_albumsBuiltFor == std::pair(m_tracksRevision, language);
    const LibraryIndex& before = libraryIndex();
    QList<Track> tracks;
    QList<qsizetype> changed;
    if (read.library && read.libraryRevision == m_tracksRevision) {
        tracks = *std::exchange(read.library, std::nullopt);
        changed = std::move(read.changed);
    } else {
        // The library changed while the files were read: merged here, into a copy made here.
        const QStringList& paths = before.paths();
        tracks = m_tracks;
        for (qsizetype row = 0; row < paths.size(); ++row) {
            const auto found = paths[row].isEmpty() ? items.cend() : items.constFind(paths[row]);
            if (found == items.cend())
                continue;
            mergeRow(tracks[row], *found, sizeOf(read.sizes, paths[row]));
            changed.append(row);
        }
    }
    if (changed.isEmpty())
        return merged;

    if (merged.albumsFollow) {
        const QStringList& ids = before.albumIDs(language);
        for (const qsizetype row : std::as_const(changed)) {
            const Track& track = std::as_const(tracks)[row];
            merged.touchedAlbumIDs.insert(canonicalText(ids[row]));
            merged.touchedAlbumIDs.insert(canonicalText(albumGroupKey(track.album, track.artist, language).id));
        }
    }
    std::unique_ptr<LibraryIndex> after = before.withRowsChanged(tracks, m_tracksRevision + 1, changed);
    // No file changed, so the loved rows found for the library as it was hold for it now.
    if (m_lovedRows && m_lovedRows->tracksRevision == m_tracksRevision)
        m_lovedRows->tracksRevision = m_tracksRevision + 1;
    assignTracks(std::move(tracks), std::move(after));
    return merged;
}

} // namespace quillmere
