// Removing tracks from the library: every list and table that knows a file by
// its track path lets it go, the player stops when the current entry went,
// and albums and stored data follow. Files on disk are never touched.
//
// The rows left, their index and albums, the queue's entries left and each
// table without the files are made off the main thread (LibraryRemoval) from
// the lists as they are when the removal begins; the main thread takes them
// over whole, in one turn, when none of those lists changed meanwhile, and has
// them made again from the lists as they are then otherwise. A removal asked
// for while one is being made joins it: both go in one change. An import
// that starts, or the application quitting, while a removal is being made
// applies it first, made on the main thread: the import then sees the library
// without the files, and what is stored at quit is too. Until it shows, the
// files that go count as gone already for what would otherwise act on them
// meanwhile: no step of the queue starts them (nor queues them to follow the
// current file), and the duplicate clean-up never keeps one of them.
//
// Each stored table (loved, ratings, play counts, loudness, playlists) is
// changed as a whole and stored once per removal, however many tracks go.

#include "library/LibraryViewModel.h"

#include "library/BackgroundTask.h"
#include "library/LibrarySizeCounter.h"
#include "model/TextCompare.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace quillmere {

void LibraryViewModel::removeTracks(const QSet<QString>& paths)
{
    if (paths.isEmpty())
        return;
    const auto followingID = [this]() -> std::optional<QUuid> {
        const std::optional<qsizetype> next = gaplessCandidate();
        return next ? std::optional(m_queue.at(*next).id()) : std::nullopt;
    };
    const std::optional<QUuid> following = followingID();
    for (const QString& path : paths)
        m_pendingRemoval.insert(pathKey(path));
    // A scan under way must not bring back what goes.
    invalidateAvailabilityScan();
    // The current file may end before the removal shows: a file that goes, queued (or being opened) to follow
    // it, makes way for the entry that follows now, in one step once that one's file is open, so that the
    // current file's end never finds nothing queued (however close it is).
    if (followingID() != following)
        replaceGaplessPreschedule();
    startRemoval();
}

bool LibraryViewModel::isRemovingTracks() const
{
    return !m_pendingRemoval.isEmpty();
}

LibraryRemoval::Source LibraryViewModel::removalSource() const
{
    return {
        .removing = m_pendingRemoval,
        .tracksRevision = m_tracksRevision,
        .index = libraryIndex(),
        .language = resolvedLanguage(),
        .queue = m_queue.snapshot(),
        .loved = m_lovedPaths,
        .ratings = m_trackRatings,
        .playCounts = m_playCounts,
        .loudness = m_trackLoudness,
        .playlists = m_playlists,
        .unavailable = m_unavailablePaths,
        .cloudPending = m_cloudPendingPaths,
    };
}

void LibraryViewModel::startRemoval()
{
    const quint64 generation = ++m_removalGeneration;
    m_tasks.start([viewModel = QPointer(this), generation, source = removalSource()]() mutable {
        auto removal = std::make_shared<LibraryRemoval>(LibraryRemoval::make(std::move(source)));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [viewModel, generation, removal = std::move(removal)]() mutable {
                if (viewModel)
                    viewModel->finishRemoval(generation, std::move(removal));
                else
                    releaseInBackground(std::move(removal));
            },
            Qt::QueuedConnection);
    });
}

void LibraryViewModel::finishRemoval(quint64 generation, std::shared_ptr<LibraryRemoval> removal)
{
    // A later removal took this one's paths along, or it was applied meanwhile.
    if (generation != m_removalGeneration) {
        releaseInBackground(std::move(removal));
        return;
    }
    // The rows and entries left are taken only as they were made for the library and queue as they are; the
    // tables that changed meanwhile are thinned out again below.
    const LibraryRemoval::Source& source = removal->source;
    if (source.tracksRevision == m_tracksRevision && source.queue.revision == m_queue.revision()
        && source.language == resolvedLanguage()) {
        m_pendingRemoval.clear();
        applyRemoval(*removal);
    } else {
        startRemoval(); // made again from the lists as they are now
    }
    releaseInBackground(std::move(removal));
}

void LibraryViewModel::settlePendingRemoval()
{
    if (m_pendingRemoval.isEmpty())
        return;
    ++m_removalGeneration; // what is being made for it is dropped
    auto removal = std::make_shared<LibraryRemoval>(LibraryRemoval::make(removalSource()));
    m_pendingRemoval.clear();
    applyRemoval(*removal);
    releaseInBackground(std::move(removal));
}

void LibraryViewModel::applyRemoval(LibraryRemoval& removal)
{
    bool currentGoes = false;
    if (removal.queue) {
        const std::optional<qsizetype> current = m_queue.currentIndex();
        currentGoes = current && removal.queue->positions[static_cast<std::size_t>(*current)] < 0;
        std::optional<QList<QueueItem>> replaced = m_queue.adoptRemaining(std::move(*removal.queue));
        Q_ASSERT(replaced);
        if (replaced)
            releaseInBackground(std::move(*replaced));
        Q_EMIT playlistChanged();
    }
    const LibraryRemoval::Source& source = removal.source;
    const bool lovedAsMade = source.loved == m_lovedPaths;
    if (removal.library) {
        // The total counted for the rows as they were (no count under way) less the files that go: what the
        // count that follows finds, unless a file changed on disk since the last count.
        if (!m_sizeCounter->isCounting())
            setTotalLibrarySize(std::max<qint64>(0, m_totalLibrarySize - removal.removedSize));
        // The loved rows found are also those of the loved set as it stands (its files that go have no row left),
        // so the views read them at once when the rows are announced.
        std::optional<QList<qsizetype>> lovedRows;
        if (lovedAsMade)
            lovedRows = removal.lovedRows;
        assignTracks(std::move(*removal.library), std::move(removal.index), std::move(lovedRows));
    }

    // Each table as made when it is still the one it was made from, else thinned out here.
    const QSet<QString>& removing = source.removing;
    const auto left = [&](auto& made, const auto& before, const auto& now) {
        return before == now ? std::move(made) : LibraryRemoval::without(now, removing);
    };
    invalidateAvailabilityScan();
    if (std::optional<QSet<QString>> unavailable = left(removal.unavailable, source.unavailable, m_unavailablePaths))
        setUnavailablePaths(std::move(*unavailable));
    if (std::optional<QSet<QString>> cloud = left(removal.cloudPending, source.cloudPending, m_cloudPendingPaths))
        setCloudPendingPaths(std::move(*cloud));

    // Playlists stay, also when they become empty.
    if (!m_playlists.isEmpty()) {
        setPlaylists(source.playlists.isSharedWith(m_playlists) ? std::move(removal.playlists)
                                                                 : LibraryRemoval::without(m_playlists, removing));
    }
    if (lovedAsMade)
        assignLovedPaths(std::move(removal.loved), std::move(removal.lovedRows));
    else
        setLovedPaths(LibraryRemoval::without(m_lovedPaths, removing));
    setTrackRatings(left(removal.ratings, source.ratings, m_trackRatings));
    setPlayCounts(left(removal.playCounts, source.playCounts, m_playCounts));
    setTrackLoudness(left(removal.loudness, source.loudness, m_trackLoudness));

    if (currentGoes)
        stopPlayer(false);
    applyAlbums(std::move(removal.albums));
    persistImportedAudio();
    setDuplicateGroupCount(removal.duplicateGroupCount);
    followGaplessPreschedule();
}

} // namespace quillmere
