// Loved tracks, ratings and play counts, kept in tables keyed by track path.
// Each table is written whole after every assignment; the write is deferred to
// the defaults writer thread, so with tens of thousands of entries a change
// costs the main thread only the change itself (see PathTable).

#include "library/LibraryViewModel.h"

#include "library/PathTableSource.h"
#include "platform/Defaults.h"

#include <algorithm>

namespace quillmere {

void LibraryViewModel::setLovedPaths(PathSet paths)
{
    m_lovedPaths = std::move(paths);
    ++m_lovedRevision;
    m_defaults.set(DefaultsKeys::lovedPaths, PathSetSource::deferred(m_lovedPaths));
    Q_EMIT lovedPathsChanged();
}

void LibraryViewModel::setTrackRatings(PathTable<qint64> ratings)
{
    m_trackRatings = std::move(ratings);
    m_defaults.set(DefaultsKeys::trackRatings, PathTableSource<qint64>::deferred(m_trackRatings));
    Q_EMIT trackRatingsChanged();
}

void LibraryViewModel::setPlayCounts(PathTable<qint64> counts)
{
    m_playCounts = std::move(counts);
    m_defaults.set(DefaultsKeys::playCounts, PathTableSource<qint64>::deferred(m_playCounts));
    Q_EMIT playCountsChanged();
}

void LibraryViewModel::setShowLovedOnly(bool lovedOnly)
{
    assign(m_showLovedOnly, lovedOnly, &LibraryViewModel::showLovedOnlyChanged);
}

void LibraryViewModel::toggleLoved(const std::optional<QString>& path)
{
    if (!path)
        return;
    PathSet loved = m_lovedPaths;
    if (!loved.remove(*path))
        loved.insert(*path);
    setLovedPaths(std::move(loved));
}

void LibraryViewModel::setRating(qint64 rating, const std::optional<QString>& path)
{
    if (!path)
        return;
    PathTable<qint64> ratings = m_trackRatings;
    if (rating < 1)
        ratings.remove(*path);
    else
        ratings.insert(*path, std::min<qint64>(rating, 5));
    setTrackRatings(std::move(ratings));
}

} // namespace quillmere
