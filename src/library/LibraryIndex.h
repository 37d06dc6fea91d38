#pragma once

// What the browser, the sidebar and the maintenance sheet derive from the
// library, worked out once per change of the library and then read as often
// as the views like: each row's track path, the rows' folded search texts,
// the distinct artists in plain text order with their album and track counts,
// each row's album id and the duplicate groups. Each part is made the first
// time it is asked for, so a change of the library costs nothing until
// something reads it.
//
// An index can also be made off the main thread with its parts filled in
// (prepare()) and then handed to the main thread, which only reads it.
//
// Thread: the thread that holds it (the parts are filled in on first read,
// without locks); the view model's index lives on the main thread. Folding the
// search texts is spread over the library's work pool (LibraryWorkPool.h)
// while the holder waits, so it is never done on a thread of that pool.

#include "library/PathTable.h"
#include "library/SearchFilter.h"
#include "model/Localization.h"
#include "model/Models.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

class LibraryIndex {
public:
    struct ArtistCounts {
        qsizetype albums = 0; // distinct album texts, case-sensitive
        qsizetype tracks = 0;
    };

    LibraryIndex(QList<Track> tracks, quint64 revision);
    // With each row's track path as a key (pathKey) already known (as paths() gives them).
    LibraryIndex(QList<Track> tracks, quint64 revision, QStringList paths);

    // Makes the parts that a new library is read for at once: the paths, the
    // artists, the duplicate groups and the folded search texts (the first
    // search after a change then folds nothing).
    void prepare() const;

    // The revision of the library this index was made from.
    quint64 revision() const { return m_revision; }
    const QList<Track>& tracks() const { return m_tracks; }

    // Each row's track path as a key (pathKey); empty for a row without a file.
    const QStringList& paths() const;
    // The same, when they are made already; none otherwise (nothing is made).
    std::optional<QStringList> madePaths() const { return m_paths; }
    // The rows whose file's path is in the set, in library order.
    QList<qsizetype> rowsIn(const PathSet& set) const;
    // The first row whose file has the path; none when no row has it.
    std::optional<qsizetype> rowOfPath(const QString& path) const;
    // Title, artist, album, genre and format of every row.
    const SearchTexts& searchTexts() const;
    // The same, when they are folded already; none otherwise (nothing is folded).
    const SearchTexts* madeSearchTexts() const { return m_searchTexts ? &*m_searchTexts : nullptr; }
    // The distinct artist texts of all rows (also rows without a file), in plain text order.
    const QStringList& artists() const;
    const SearchTexts& artistSearchTexts() const;
    // Counts of the rows whose artist is exactly this text; zero for an artist no row has.
    ArtistCounts artistCounts(const QString& artist) const;
    // Each row's album id (AlbumBuilder::groupKey) in the language.
    const QStringList& albumIDs(ResolvedLanguage language) const;
    // The same ids in canonical form (canonicalText), made with them: an album is found by comparing texts alone.
    const QStringList& canonicalAlbumIDs(ResolvedLanguage language) const;
    // Rows grouped by the duplicate key, groups of two or more.
    const QList<QList<qsizetype>>& duplicateGroups() const;

    // The index of the library left when the flagged rows are taken out, `kept` being the other rows in
    // order. What this index already knows of the paths, search texts, album ids and duplicate groups
    // carries over (a removal takes rows out of groups, it never makes new duplicates); the rest is made
    // on first read.
    std::unique_ptr<LibraryIndex> withoutRows(
        QList<Track> kept, quint64 revision, const std::vector<bool>& removed) const;

    // The index of the library after the texts of some rows changed, the rows and their files staying where they
    // are (`changed` in ascending order). What this index already knows carries over, brought up to date for the
    // changed rows alone (LibraryIndex_ChangedRows.cpp); the rest is made on first read.
    std::unique_ptr<LibraryIndex> withRowsChanged(
        QList<Track> tracks, quint64 revision, const QList<qsizetype>& changed) const;

private:
    // Per artist (by canonical text): its spelling met first, its track count and its distinct albums.
    struct ArtistTally {
        QString spelling;
        qsizetype tracks = 0;
        QSet<QString> albums; // canonical album texts
    };
    // The tallies of the rows' artists; only of these artists (canonical texts) when given.
    static QHash<QString, ArtistTally> tallyArtists(const QList<Track>& tracks, const QSet<QString>* only = nullptr);
    void makeArtists() const;
    // The artists part of withRowsChanged().
    void carryArtists(const LibraryIndex& before, const QList<qsizetype>& changed) const;

    QList<Track> m_tracks;
    quint64 m_revision = 0;
    mutable std::optional<QStringList> m_paths;
    mutable std::optional<QHash<QString, qsizetype>> m_rowOfPath;
    mutable std::optional<SearchTexts> m_searchTexts;
    mutable std::optional<QStringList> m_artists;
    mutable std::optional<SearchTexts> m_artistSearchTexts;
    mutable QHash<QString, ArtistCounts> m_artistCounts; // by canonical artist text
    mutable std::optional<QStringList> m_albumIDs;
    mutable std::optional<QStringList> m_canonicalAlbumIDs; // made, carried and changed with m_albumIDs
    mutable ResolvedLanguage m_albumIDLanguage = ResolvedLanguage::english;
    mutable std::optional<QList<QList<qsizetype>>> m_duplicateGroups;
};

} // namespace quillmere
