/*
 * Maps each path key to its first library row in a single pass, then looks up each playlist path
 * in turn with the same pathKey() normalisation.
 */
#include "library/PlaylistTrackMap.h"

#include "model/TextCompare.h"

#include <QHash>

namespace quillmere {

QList<Track> orderedTracks(const QList<Track>& library, const QStringList& trackPaths)
{
    QList<Track> ordered;
    // An empty playlist returns at once without hashing the library.
    if (trackPaths.isEmpty())
        return ordered;
    QHash<QString, qsizetype> rowOfPath;
    rowOfPath.reserve(library.size());
    for (qsizetype row = 0; row < library.size(); ++row) {
        const std::optional<QUrl>& url = library[row].sourceURL();
        // Rows without a source URL have no path and cannot match.
        if (!url)
            continue;
        const QString path = pathKey(trackPath(*url));
        if (!rowOfPath.contains(path)) // the first row of a path keeps it
            rowOfPath.insert(path, row);
    }
    ordered.reserve(trackPaths.size());
    for (const QString& path : trackPaths) {
        const auto found = rowOfPath.constFind(pathKey(path));
        if (found != rowOfPath.cend())
            ordered.append(library[*found]);
    }
    return ordered;
}

} // namespace quillmere
