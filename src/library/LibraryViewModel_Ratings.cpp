// Loved tracks, ratings and play counts, kept in tables keyed by track path,
// and the library rows the loved set picks out (the loved list and its count).
// Each table is written whole after every assignment; the write is deferred to
// the defaults writer thread, so with tens of thousands of entries a change
// costs the main thread only the change itself (see PathTable).

#include "library/LibraryViewModel.h"

#include "library/PathTableSource.h"
#include "model/TextCompare.h"
#include "platform/Defaults.h"

#include <algorithm>

namespace quillmere {

void LibraryViewModel::setLovedPaths(PathSet paths)
{
    assignLovedPaths(std::move(paths), std::nullopt);
}

void LibraryViewModel::assignLovedPaths(PathSet paths, std::optional<QList<qsizetype>> rows)
{
    m_lovedPaths = std::move(paths);
    ++m_lovedRevision;
    // In place before the change is announced: the views read them at once.
    if (rows)
        m_lovedRows = LovedRows { m_tracksRevision, m_lovedRevision, std::move(*rows) };
    m_defaults.set(DefaultsKeys::lovedPaths, PathSetSource::deferred(m_lovedPaths));
    Q_EMIT lovedPathsChanged();
}

const QList<qsizetype>& LibraryViewModel::lovedRows() const
{
    if (!m_lovedRows || m_lovedRows->tracksRevision != m_tracksRevision
        || m_lovedRows->lovedRevision != m_lovedRevision) {
        QList<qsizetype> rows
            = m_lovedPaths.isEmpty() ? QList<qsizetype>() : LibraryRemoval::lovedRowsOf(libraryIndex().paths(), m_lovedPaths);
        m_lovedRows = LovedRows { m_tracksRevision, m_lovedRevision, std::move(rows) };
    }
    return m_lovedRows->rows;
}

QList<qsizetype> LibraryViewModel::rowsOfPath(const QString& keyOfPath) const
{
    QList<qsizetype> rows;
    if (keyOfPath.isEmpty())
        return rows;
    const QStringList& paths = libraryIndex().paths();
    for (qsizetype row = 0; row < paths.size(); ++row) {
        if (paths[row] == keyOfPath)
            rows.append(row);
    }
    return rows;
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
    const bool nowLoved = !loved.remove(*path);
    if (nowLoved)
        loved.insert(*path);
    // The loved rows found before follow by the rows of this one file.
    std::optional<QList<qsizetype>> rows;
    if (m_lovedRows && m_lovedRows->tracksRevision == m_tracksRevision
        && m_lovedRows->lovedRevision == m_lovedRevision) {
        rows = std::move(m_lovedRows->rows);
        for (const qsizetype row : rowsOfPath(pathKey(*path))) {
            const auto at = std::lower_bound(rows->begin(), rows->end(), row);
            const bool listed = at != rows->end() && *at == row;
            if (nowLoved && !listed)
                rows->insert(at, row);
            else if (!nowLoved && listed)
                rows->erase(at);
        }
    }
    assignLovedPaths(std::move(loved), std::move(rows));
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
