// Removing tracks from the library: every list and table that knows a file by
// its track path lets it go, the player stops when the current entry went,
// and albums and stored data follow, all in one main-thread turn. Files on
// disk are never touched.
//
// Each stored table (loved, ratings, play counts, loudness, playlists) is
// changed as a whole and stored once per removal, however many tracks go.

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"

namespace quillmere {
namespace {

template <typename Table> Table withoutPaths(Table table, const QSet<QString>& paths)
{
    for (const QString& path : paths)
        table.remove(path);
    return table;
}

QSet<QString> withoutCanonical(const QSet<QString>& set, const QSet<QString>& canonicalPaths, bool& changed)
{
    QSet<QString> kept;
    changed = false;
    for (const QString& path : set) {
        if (canonicalPaths.contains(pathKey(path)))
            changed = true;
        else
            kept.insert(path);
    }
    return kept;
}

} // namespace

void LibraryViewModel::removeTracks(const QSet<QString>& paths)
{
    if (paths.isEmpty())
        return;
    QSet<QString> removing;
    removing.reserve(paths.size());
    for (const QString& path : paths)
        removing.insert(pathKey(path));

    // Queue entries by id, noting whether the current one goes; entries without a file never match.
    QSet<QUuid> entries;
    bool currentGoes = false;
    for (qsizetype index = 0; index < m_queue.size(); ++index) {
        if (!m_queue.at(index).sourceURL() || !removing.contains(pathKey(m_queue.pathAt(index))))
            continue;
        entries.insert(m_queue.at(index).id());
        currentGoes = currentGoes || m_queue.currentIndex() == index;
    }
    if (!entries.isEmpty()) {
        m_queue.removeIf([&](const QueueItem& entry) { return entries.contains(entry.id()); });
        Q_EMIT playlistChanged();
    }

    const LibraryIndex& before = libraryIndex();
    const QStringList& rowPaths = before.paths();
    QList<Track> kept;
    kept.reserve(m_tracks.size());
    std::vector<bool> removed(static_cast<std::size_t>(m_tracks.size()), false);
    for (qsizetype row = 0; row < m_tracks.size(); ++row) {
        // Read through the const list: the index shares it, and a writable read would copy it whole.
        if (rowPaths[row].isEmpty() || !removing.contains(rowPaths[row]))
            kept.append(std::as_const(m_tracks)[row]);
        else
            removed[static_cast<std::size_t>(row)] = true;
    }
    if (kept.size() != m_tracks.size()) {
        // What the index knew carries over, so the recount below need not group the whole library again.
        std::unique_ptr<LibraryIndex> after = before.withoutRows(kept, m_tracksRevision + 1, removed);
        assignTracks(std::move(kept), std::move(after));
    }

    invalidateAvailabilityScan();
    bool changed = false;
    QSet<QString> unavailable = withoutCanonical(m_unavailablePaths, removing, changed);
    if (changed)
        setUnavailablePaths(std::move(unavailable));
    QSet<QString> cloudPending = withoutCanonical(m_cloudPendingPaths, removing, changed);
    if (changed)
        setCloudPendingPaths(std::move(cloudPending));

    // Playlists stay, also when they become empty.
    if (!m_playlists.isEmpty()) {
        QList<Playlist> playlists = m_playlists;
        for (Playlist& playlist : playlists)
            playlist.trackPaths.removeIf([&](const QString& path) { return removing.contains(pathKey(path)); });
        setPlaylists(std::move(playlists));
    }
    setLovedPaths(withoutPaths(m_lovedPaths, removing));
    setTrackRatings(withoutPaths(m_trackRatings, removing));
    setPlayCounts(withoutPaths(m_playCounts, removing));
    setTrackLoudness(withoutPaths(m_trackLoudness, removing));

    if (currentGoes)
        stopPlayer(false);
    rebuildImportedAlbums();
    persistImportedAudio();
    setDuplicateGroupCount(static_cast<int>(libraryIndex().duplicateGroups().size()));
    refreshGaplessPreschedule();
}

} // namespace quillmere
