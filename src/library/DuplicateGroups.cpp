#include "library/DuplicateGroups.h"

#include "model/TextCompare.h"

#include <QHash>
#include <QSet>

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

QList<QList<qsizetype>> regroupDuplicates(
    const QList<QList<qsizetype>>& groups, const QList<Track>& tracks, const QList<qsizetype>& changed)
{
    const QSet<qsizetype> changedRows(changed.cbegin(), changed.cend());
    QSet<DuplicateKey> keys;
    QSet<qint64> seconds;
    for (const qsizetype row : changed) {
        if (std::optional<DuplicateKey> key = duplicateKey(tracks[row])) {
            seconds.insert(key->seconds);
            keys.insert(std::move(*key));
        }
    }

    // Every row that holds a key of a changed row, by key; only rows of the same whole seconds can.
    QHash<DuplicateKey, QList<qsizetype>> rowsOfKey;
    if (!keys.isEmpty()) {
        for (qsizetype row = 0; row < tracks.size(); ++row) {
            const std::optional<double>& length = tracks[row].durationSeconds;
            if (!length || !std::isfinite(*length) || std::abs(*length) > 1e15
                || !seconds.contains(static_cast<qint64>(std::trunc(*length))))
                continue;
            std::optional<DuplicateKey> key = duplicateKey(tracks[row]);
            if (key && keys.contains(*key))
                rowsOfKey[*key].append(row);
        }
    }

    // The changed rows leave the groups they were in; a group of one is no group.
    QList<QList<qsizetype>> regrouped;
    for (const QList<qsizetype>& group : groups) {
        QList<qsizetype> left = group;
        left.removeIf([&](qsizetype row) { return changedRows.contains(row); });
        if (left.size() >= 2)
            regrouped.append(std::move(left));
    }
    // The groups of the changed rows' keys are made whole again; what is left of their old selves goes.
    for (const QList<qsizetype>& rows : std::as_const(rowsOfKey)) {
        if (rows.size() < 2)
            continue;
        const QSet<qsizetype> members(rows.cbegin(), rows.cend());
        regrouped.removeIf([&](const QList<qsizetype>& group) { return members.contains(group.front()); });
        regrouped.append(rows);
    }
    std::sort(regrouped.begin(), regrouped.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return regrouped;
}

} // namespace quillmere
