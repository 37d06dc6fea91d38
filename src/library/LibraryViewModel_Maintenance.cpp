// Maintenance: duplicate groups, the count behind the maintenance badge, and
// the sheet's clean-up of duplicates. (Downloading cloud files lives with the
// availability; removing missing files is a plain removal.)

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"

#include <algorithm>
#include <utility>

namespace quillmere {

QList<QList<Track>> LibraryViewModel::duplicateTrackGroups() const
{
    // Grouped once per change of the library (LibraryIndex); here only the rows are picked.
    const LibraryIndex& index = libraryIndex();
    QList<QList<Track>> groups;
    groups.reserve(index.duplicateGroups().size());
    for (const QList<qsizetype>& rows : index.duplicateGroups()) {
        QList<Track> group;
        group.reserve(rows.size());
        for (const qsizetype row : rows)
            group.append(m_tracks[row]);
        groups.append(std::move(group));
    }
    return groups;
}

int LibraryViewModel::maintenanceActionCount() const
{
    return static_cast<int>(m_unavailablePaths.size() + m_cloudPendingPaths.size()) + m_duplicateGroupCount;
}

QList<Track> LibraryViewModel::missingTracks() const
{
    // The rows' paths as the library's index keeps them: worked out once per change of the library.
    const QStringList& paths = libraryIndex().paths();
    QList<Track> missing;
    for (qsizetype row = 0; row < m_tracks.size(); ++row) {
        const QString& path = paths[row];
        if (path.isEmpty() && !m_tracks[row].sourceURL())
            missing.append(m_tracks[row]);
        else if (!m_unavailablePaths.isEmpty() && m_unavailablePaths.contains(path)
            && !m_cloudPendingPaths.contains(path))
            missing.append(m_tracks[row]);
    }
    return missing;
}

void LibraryViewModel::removeDuplicateTracks()
{
    QSet<QString> removing;
    for (QList<Track> group : duplicateTrackGroups()) {
        // The copies a removal still being made takes count as gone already: kept, they would go with it.
        if (!m_pendingRemoval.isEmpty()) {
            group.removeIf(
                [&](const Track& track) { return m_pendingRemoval.contains(pathKey(trackPath(*track.sourceURL()))); });
            if (group.size() < 2)
                continue;
        }
        // The first playable copy, else the first still in the cloud, else the first.
        const Track* keep = &std::as_const(group).first();
        for (const TrackAvailabilityState wanted :
            { TrackAvailabilityState::available, TrackAvailabilityState::cloudPending }) {
            const auto found = std::find_if(
                group.cbegin(), group.cend(), [&](const Track& track) { return availabilityState(track) == wanted; });
            if (found != group.cend()) {
                keep = &*found;
                break;
            }
        }
        // Removal goes by path: a copy filed under the kept track's own path (two rows for one file) stays.
        const QString keptPath = keep->sourceURL() ? trackPath(*keep->sourceURL()) : QString();
        for (const Track& track : std::as_const(group)) {
            if (track.id() == keep->id() || !track.sourceURL())
                continue;
            const QString path = trackPath(*track.sourceURL());
            if (!pathEquals(path, keptPath))
                removing.insert(path);
        }
    }
    removeTracks(removing);
}

} // namespace quillmere
