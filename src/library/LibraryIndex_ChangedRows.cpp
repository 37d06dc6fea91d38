// A library index brought up to date after the texts of a few rows changed
// (a metadata repair): the paths stay as they are, and the search texts, the
// album ids, the artists and the duplicate groups are worked out again for the
// changed rows alone, so a change of one row costs a pass over the library at
// most, never a new grouping of it.

#include "library/LibraryIndex.h"

#include "library/AlbumBuilder.h"
#include "library/DuplicateGroups.h"
#include "model/TextCompare.h"

#include <QSet>

#include <algorithm>

namespace quillmere {

std::unique_ptr<LibraryIndex> LibraryIndex::withRowsChanged(
    QList<Track> tracks, quint64 revision, const QList<qsizetype>& changed) const
{
    Q_ASSERT(tracks.size() == m_tracks.size());
    Q_ASSERT(std::is_sorted(changed.cbegin(), changed.cend()));
    auto after = std::make_unique<LibraryIndex>(std::move(tracks), revision);
    const QList<Track>& now = after->m_tracks;
    after->m_paths = m_paths;
    after->m_rowOfPath = m_rowOfPath;
    if (m_searchTexts) {
        QList<std::pair<qsizetype, QStringList>> records;
        records.reserve(changed.size());
        for (const qsizetype row : changed) {
            const Track& track = now[row];
            records.append({ row, { track.title, track.artist, track.album, track.genre, track.format } });
        }
        after->m_searchTexts = m_searchTexts->withRecordsReplaced(records);
    }
    if (m_albumIDs) {
        QStringList ids = *m_albumIDs;
        QStringList canonical = *m_canonicalAlbumIDs;
        for (const qsizetype row : changed) {
            ids[row] = AlbumBuilder::groupKey(now[row].album, now[row].artist, m_albumIDLanguage).id;
            canonical[row] = canonicalText(ids[row]);
        }
        after->m_albumIDs = std::move(ids);
        after->m_canonicalAlbumIDs = std::move(canonical);
        after->m_albumIDLanguage = m_albumIDLanguage;
    }
    if (m_duplicateGroups)
        after->m_duplicateGroups = regroupDuplicates(*m_duplicateGroups, now, changed);
    if (m_artists)
        after->carryArtists(*this, changed);
    return after;
}

void LibraryIndex::carryArtists(const LibraryIndex& before, const QList<qsizetype>& changed) const
{
    // The artists whose rows or albums may have changed: those of the changed rows, before and now.
    QSet<QString> touched;
    bool same = true;
    for (const qsizetype row : changed) {
        const Track& old = before.m_tracks[row];
        const Track& now = m_tracks[row];
        touched.insert(canonicalText(old.artist));
        touched.insert(canonicalText(now.artist));
        same = same && old.artist == now.artist && canonicalText(old.album) == canonicalText(now.album);
    }
    m_artists = before.m_artists;
    m_artistSearchTexts = before.m_artistSearchTexts;
    m_artistCounts = before.m_artistCounts;
    if (same)
        return;

    // Those artists counted again over the whole library, as makeArtists() counts them.
    const QHash<QString, ArtistTally> byArtist = tallyArtists(m_tracks, &touched);

    QStringList& artists = *m_artists;
    const auto positionOf = [&](const QString& key) {
        return std::partition_point(artists.begin(), artists.end(),
            [&](const QString& artist) { return codePointLess(canonicalText(artist), key); });
    };
    for (const QString& key : std::as_const(touched)) {
        m_artistCounts.remove(key);
        auto at = positionOf(key);
        if (at != artists.end() && canonicalText(*at) == key)
            at = artists.erase(at);
        const auto seen = byArtist.constFind(key);
        if (seen == byArtist.cend())
            continue; // no row has this artist any more
        artists.insert(at, seen->spelling);
        m_artistCounts.insert(key, { seen->albums.size(), seen->tracks });
    }
    SearchTexts texts;
    texts.reserve(artists.size(), artists.size() * 16);
    for (const QString& artist : std::as_const(artists))
        texts.append({ artist });
    m_artistSearchTexts = std::move(texts);
}

} // namespace quillmere
