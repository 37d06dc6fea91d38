/*
 * Each derived part of the index is made lazily: an accessor fills its mutable optional on first
 * call and returns that part from then on. paths() underlies rowsIn() and rowOfPath().
 * makeArtists() fills the artist list, the artist search texts and the counts together. albumIDs()
 * fills the plain and canonical ids together and remakes both when asked in another language.
 * withoutRows() hands the parts already made to the index of a smaller library, dropping the
 * removed rows and renumbering the duplicate groups.
 */
#include "library/LibraryIndex.h"

#include "library/AlbumBuilder.h"
#include "library/DuplicateGroups.h"
#include "library/LibraryWorkPool.h"
#include "model/OrderedBatch.h"
#include "model/TextCompare.h"

#include <QSet>

#include <algorithm>

namespace quillmere {
namespace {

// Folding the texts of tens of thousands of rows is spread over the cores, in pieces of this many rows.
constexpr qsizetype kSearchChunk = 4096;

} // namespace

LibraryIndex::LibraryIndex(QList<Track> tracks, quint64 revision)
    : m_tracks(std::move(tracks))
    , m_revision(revision)
{
}

LibraryIndex::LibraryIndex(QList<Track> tracks, quint64 revision, QStringList paths)
    : m_tracks(std::move(tracks))
    , m_revision(revision)
    , m_paths(std::move(paths))
{
    // rowsIn() and rowOfPath() read the given paths by row number, so there must be exactly one
    // per row.
    Q_ASSERT(m_paths->size() == m_tracks.size());
}

void LibraryIndex::prepare() const
{
    // Each of these calls makes its part only when it is missing, so prepare() on an index with
    // some parts already made redoes none of them.
    paths();
    makeArtists();
    duplicateGroups();
    searchTexts();
}

const QStringList& LibraryIndex::paths() const
{
    if (!m_paths) {
        QStringList paths;
        paths.reserve(m_tracks.size());
        for (const Track& track : m_tracks)
            paths.append(track.sourceURL() ? pathKey(trackPath(*track.sourceURL())) : QString());
        m_paths = std::move(paths);
    }
    return *m_paths;
}

QList<qsizetype> LibraryIndex::rowsIn(const PathSet& set) const
{
    QList<qsizetype> rows;
    // Returning here means an empty set never forces the paths part to be made.
    if (set.isEmpty())
        return rows;
    const QStringList& keys = paths();
    for (qsizetype row = 0; row < keys.size(); ++row) {
        if (!keys[row].isEmpty() && set.containsKey(keys[row]))
            rows.append(row);
    }
    return rows;
}

std::optional<qsizetype> LibraryIndex::rowOfPath(const QString& path) const
{
    if (!m_rowOfPath) {
        const QStringList& all = paths();
        QHash<QString, qsizetype> rows;
        rows.reserve(all.size());
        for (qsizetype row = 0; row < all.size(); ++row) {
            // With rows 3 and 7 sharing a key, the map holds 3, matching the "first row" promise
            // of rowOfPath().
            if (!all[row].isEmpty() && !rows.contains(all[row]))
                rows.insert(all[row], row); // the first row of a path keeps it
        }
        m_rowOfPath = std::move(rows);
    }
    // The argument is turned into a key here, so callers pass a plain path and it is compared with
    // the same form that paths() stores.
    const auto found = m_rowOfPath->constFind(pathKey(path));
    if (found == m_rowOfPath->cend())
        return std::nullopt;
    return *found;
}

const SearchTexts& LibraryIndex::searchTexts() const
{
    if (!m_searchTexts) {
        const QList<qsizetype> starts = chunkStarts(m_tracks.size(), kSearchChunk);
        const QList<SearchTexts> chunks = mapInOrder(libraryWorkPool(), starts, [this](qsizetype start) {
            // The last chunk is clamped: with 10000 rows, the chunk starting at 8192 ends at
            // 10000, not 12288.
            const qsizetype end = std::min(start + kSearchChunk, m_tracks.size());
            SearchTexts texts;
            texts.reserve(end - start, (end - start) * 24, (end - start) * 8);
            for (qsizetype row = start; row < end; ++row) {
                const Track& track = m_tracks[row];
                texts.append({ track.title, track.artist, track.album, track.genre, track.format });
            }
            return texts;
        });
        // The chunk sizes are summed first so the joined texts reserve their storage once before
        // the chunks are appended in the order mapInOrder returned them.
        SearchTexts texts;
        qsizetype characters = 0;
        qsizetype sharedCharacters = 0;
        for (const SearchTexts& chunk : chunks) {
            characters += chunk.characterCount();
            sharedCharacters += chunk.sharedCharacterCount();
        }
        texts.reserve(m_tracks.size(), characters, sharedCharacters);
        for (const SearchTexts& chunk : chunks)
            texts.append(chunk);
        m_searchTexts = std::move(texts);
    }
    return *m_searchTexts;
}

QHash<QString, LibraryIndex::ArtistTally> LibraryIndex::tallyArtists(
    const QList<Track>& tracks, const QSet<QString>* only)
{
    QHash<QString, ArtistTally> byArtist;
    for (const Track& track : tracks) {
        QString key = canonicalText(track.artist);
        // With `only` given, rows of other artists are skipped entirely, so no tally is made for
        // them.
        if (only && !only->contains(key))
            continue;
        ArtistTally& seen = byArtist[std::move(key)];
        // Rows whose artists share a canonical text form one tally, shown with the spelling of the
        // first such row in library order.
        if (seen.tracks++ == 0)
            seen.spelling = track.artist;
        seen.albums.insert(canonicalText(track.album));
    }
    return byArtist;
}

void LibraryIndex::makeArtists() const
{
    if (m_artists)
        return;
    QHash<QString, ArtistTally> byArtist = tallyArtists(m_tracks);
    QStringList canonical = byArtist.keys();
    // The keys are sorted by canonical text, so `artists` follows that order rather than the order
    // of the shown spellings. carryArtists() finds positions in this list by binary search and
    // depends on this order.
    std::sort(canonical.begin(), canonical.end(), codePointLess);
    QStringList artists;
    artists.reserve(canonical.size());
    SearchTexts texts;
    texts.reserve(canonical.size(), canonical.size() * 16);
    m_artistCounts.clear();
    m_artistCounts.reserve(canonical.size());
    for (const QString& key : std::as_const(canonical)) {
        const ArtistTally& seen = byArtist[key];
        artists.append(seen.spelling);
        texts.append({ seen.spelling });
        m_artistCounts.insert(key, { seen.albums.size(), seen.tracks });
    }
    m_artists = std::move(artists);
    m_artistSearchTexts = std::move(texts);
}

const QStringList& LibraryIndex::artists() const
{
    makeArtists();
    return *m_artists;
}

const SearchTexts& LibraryIndex::artistSearchTexts() const
{
    makeArtists();
    return *m_artistSearchTexts;
}

LibraryIndex::ArtistCounts LibraryIndex::artistCounts(const QString& artist) const
{
    makeArtists();
    // The argument is made canonical, so any spelling with the same canonical text finds the
    // counts. An artist with no rows gets the default zero counts from value().
    return m_artistCounts.value(canonicalText(artist));
}

const QStringList& LibraryIndex::albumIDs(ResolvedLanguage language) const
{
    // Only one language is cached: asking for another one rebuilds both id lists and replaces
    // those of the earlier language.
    if (!m_albumIDs || m_albumIDLanguage != language) {
        // Most rows of an album carry the same two texts: the id is made once per pair. The rows of one
        // album share one text of its id, whatever their pair, so that finding an album compares each once.
        QHash<std::pair<QString, QString>, std::pair<QString, QString>> idOfTexts;
        QHash<QString, std::pair<QString, QString>> shared;
        QStringList ids;
        QStringList canonical;
        ids.reserve(m_tracks.size());
        canonical.reserve(m_tracks.size());
        for (const Track& track : m_tracks) {
            std::pair<QString, QString> texts(track.album, track.artist);
            auto found = idOfTexts.constFind(texts);
            if (found == idOfTexts.cend()) {
                QString id = AlbumBuilder::groupKey(track.album, track.artist, language).id;
                auto same = shared.constFind(id);
                if (same == shared.cend()) {
                    QString canonicalID = canonicalText(id);
                    same = shared.insert(id, { id, std::move(canonicalID) });
                }
                // Every new pair that yields an id seen before stores the same shared pair of
                // texts, so rows of one album reuse one id text whatever their album and artist
                // spelling.
                found = idOfTexts.insert(std::move(texts), *same);
            }
            ids.append(found->first);
            canonical.append(found->second);
        }
        m_albumIDs = std::move(ids);
        m_canonicalAlbumIDs = std::move(canonical);
        m_albumIDLanguage = language;
    }
    return *m_albumIDs;
}

const QStringList& LibraryIndex::canonicalAlbumIDs(ResolvedLanguage language) const
{
    albumIDs(language);
    return *m_canonicalAlbumIDs;
}

const QList<QList<qsizetype>>& LibraryIndex::duplicateGroups() const
{
    if (!m_duplicateGroups)
        m_duplicateGroups = quillmere::duplicateGroups(m_tracks);
    return *m_duplicateGroups;
}

std::unique_ptr<LibraryIndex> LibraryIndex::withoutRows(
    QList<Track> kept, quint64 revision, const std::vector<bool>& removed) const
{
    auto after = std::make_unique<LibraryIndex>(std::move(kept), revision);
    // `removed` must hold one flag per row of this index, because its positions are read as old
    // row numbers below.
    Q_ASSERT(removed.size() == static_cast<std::size_t>(m_tracks.size()));
    const auto keptOf = [&](const QStringList& all) {
        QStringList left;
        left.reserve(after->m_tracks.size());
        for (qsizetype row = 0; row < all.size(); ++row) {
            if (!removed[static_cast<std::size_t>(row)])
                left.append(all[row]);
        }
        return left;
    };
    // Only parts already made are carried over. The row-of-path map and the artists are not, and
    // are rebuilt from `kept` on first read.
    if (m_paths)
        after->m_paths = keptOf(*m_paths);
    if (m_searchTexts)
        after->m_searchTexts = m_searchTexts->withoutRecords(removed);
    if (m_albumIDs) {
        after->m_albumIDs = keptOf(*m_albumIDs);
        after->m_canonicalAlbumIDs = keptOf(*m_canonicalAlbumIDs);
        after->m_albumIDLanguage = m_albumIDLanguage;
    }
    if (m_duplicateGroups) {
        // Each kept row's new number: its old one less the removed rows before it.
        std::vector<qsizetype> renumbered(removed.size(), -1);
        qsizetype next = 0;
        for (std::size_t row = 0; row < removed.size(); ++row) {
            if (!removed[row])
                renumbered[row] = next++;
        }
        QList<QList<qsizetype>> groups;
        for (const QList<qsizetype>& group : *m_duplicateGroups) {
            QList<qsizetype> left;
            for (const qsizetype row : group) {
                if (renumbered[static_cast<std::size_t>(row)] >= 0)
                    left.append(renumbered[static_cast<std::size_t>(row)]);
            }
            // A group left with one row is no longer a duplicate group and is dropped, as {1} in
            // the example above would be.
            if (left.size() >= 2)
                groups.append(std::move(left));
        }
        after->m_duplicateGroups = std::move(groups); // still in the order of their first rows
    }
    return after;
}

} // namespace quillmere
