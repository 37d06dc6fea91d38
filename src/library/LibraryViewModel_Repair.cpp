// Metadata repair: rows that came in without a duration (their file could not
// be read at import, say a cloud file not yet downloaded) are read again once
// their file can be read, and what the reading finds is merged into the
// library and the queue. Each applied availability scan starts a repair; each
// such file is read at most once per run, not counting the times it was still
// unreadable or in the cloud.

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"
#include "model/TrackMetadataLoader.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace quillmere {
namespace {

struct RepairRead {
    QStringList notReady; // paths (pathKey) of the files still unreadable or in the cloud
    QList<QueueItem> items; // one per ready file
};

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
    m_tasks.start([viewModel = QPointer(this), candidates, language, probes = m_availability->sharedProbes()] {
        RepairRead read;
        QList<QUrl> ready;
        for (const QUrl& url : candidates) {
            const QString path = trackPath(url);
            if (!quillmere::isCloudEvicted(*probes, path) && probes->isReadable(path))
                ready.append(url);
            else
                read.notReady.append(pathKey(path));
        }
        // Straight from the files: the cache holds these rows as incomplete as they are.
        read.items = TrackMetadataLoader::queueItems(ready, language);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [viewModel, read = std::move(read)] {
                if (viewModel)
                    viewModel->finishHeal(read.notReady, read.items);
            },
            Qt::QueuedConnection);
    });
}

void LibraryViewModel::finishHeal(const QStringList& notReady, const QList<QueueItem>& items)
{
    // Given back: a later repair, typically after the download, takes them up again.
    for (const QString& path : notReady)
        m_metadataHealAttempts.remove(path);
    if (!items.isEmpty())
        applyHealedMetadata(items);
}

void LibraryViewModel::applyHealedMetadata(const QList<QueueItem>& items)
{
    QHash<QString, QueueItem> byPath;
    for (const QueueItem& item : items) {
        if (item.durationSeconds && item.sourceURL())
            byPath.insert(pathKey(trackPath(*item.sourceURL())), item); // a later item replaces an earlier one
    }
    if (byPath.isEmpty())
        return;
    const ResolvedLanguage language = resolvedLanguage();

    // The row that holds the selected album, by its metadata before the merge.
    const std::optional<QString> selectionBefore = m_selectedAlbumID;
    std::optional<QString> anchor;
    if (selectionBefore) {
        for (const Track& track : std::as_const(m_tracks)) {
            if (textEquals(albumGroupKey(track.album, track.artist, language).id, *selectionBefore)) {
                if (track.sourceURL())
                    anchor = pathKey(trackPath(*track.sourceURL()));
                break;
            }
        }
    }

    // In place: rows and entries keep their order, count and ids.
    QList<Track> tracks = m_tracks;
    bool rowsChanged = false;
    for (Track& track : tracks) {
        if (!track.sourceURL())
            continue;
        const auto found = byPath.constFind(pathKey(trackPath(*track.sourceURL())));
        if (found == byPath.cend())
            continue;
        mergeCommon(track, *found);
        track.format = found->quality;
        track.size = TrackMetadataLoader::fileSizeString(*track.sourceURL());
        rowsChanged = true;
    }
    if (rowsChanged)
        setTracks(std::move(tracks));

    QList<QueueItem> queue = m_queue.entries();
    bool entriesChanged = false;
    for (qsizetype index = 0; index < queue.size(); ++index) {
        if (!queue[index].sourceURL())
            continue;
        const auto found = byPath.constFind(pathKey(m_queue.pathAt(index)));
        if (found == byPath.cend())
            continue;
        mergeCommon(queue[index], *found);
        queue[index].quality = found->quality;
        entriesChanged = true;
    }
    if (entriesChanged)
        setPlaylist(std::move(queue));

    rebuildImportedAlbums();
    persistMetadataCache();
    setDuplicateGroupCount(static_cast<int>(duplicateTrackGroups().size()));

    // The selection moves with the album that now holds its row.
    if (selectionBefore && !m_selectedAlbumID && anchor) {
        for (const Track& track : std::as_const(m_tracks)) {
            if (!track.sourceURL() || pathKey(trackPath(*track.sourceURL())) != *anchor)
                continue;
            const QString id = albumGroupKey(track.album, track.artist, language).id;
            if (albumWithID(id))
                setSelectedAlbumID(id);
            break;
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
    const auto repaired = byPath.constFind(pathKey(trackPath(*current->sourceURL())));
    if (repaired == byPath.cend())
        return;
    const QList<QColor> colors = albumColors(repaired->album, repaired->artist);
    updateAmbientColor(repaired->coverImageData, repaired->coverURL,
        colors.isEmpty() ? std::nullopt : std::optional<QColor>(colors.first()));
    updateNowPlayingInfo();
}

} // namespace quillmere
