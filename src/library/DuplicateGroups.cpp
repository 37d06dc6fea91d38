#include "library/DuplicateGroups.h"

#include "model/TextCompare.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace quillmere {

size_t qHash(const DuplicateKey& key, size_t seed)
{
    return qHashMulti(seed, key.title, key.artist, key.seconds);
}

std::optional<DuplicateKey> duplicateKey(const Track& track)
{
    if (!track.sourceURL() || !track.durationSeconds)
        return std::nullopt;
    const double seconds = *track.durationSeconds;
    // The reader gives only finite positive lengths; anything else cannot be counted in whole seconds.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e15)
        return std::nullopt;
    return DuplicateKey {
        canonicalText(track.title.toLower()),
        canonicalText(track.artist.toLower()),
        static_cast<qint64>(std::trunc(seconds)),
    };
}

QList<QList<qsizetype>> duplicateGroups(const QList<Track>& tracks)
{
    // A key seen once maps to -(its row + 1); a key seen again to its group's index.
    QHash<DuplicateKey, qsizetype> seen;
    seen.reserve(tracks.size());
    QList<QList<qsizetype>> groups;
    for (qsizetype row = 0; row < tracks.size(); ++row) {
        std::optional<DuplicateKey> key = duplicateKey(tracks[row]);
        if (!key)
            continue;
        const auto found = seen.find(*key);
        if (found == seen.end()) {
            seen.insert(std::move(*key), -(row + 1));
        } else if (*found < 0) {
            groups.append(QList<qsizetype> { -*found - 1, row });
            *found = groups.size() - 1;
        } else {
            groups[*found].append(row);
        }
    }
    // Groups were made at their second row: put them in the order of their first.
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return groups;
}

} // namespace quillmere
