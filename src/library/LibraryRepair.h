#pragma once

// A metadata repair merged into the library as the view model held it when the
// repair began: the rows with what was read from their files, their index
// (what the index knew brought up to date for the changed rows, the rest made),
// the albums, where the selected album's row goes, whether the focused artist
// keeps a row, and which queue entries take what was read. Made off the main
// thread; the main thread takes each part over when what it was made from has
// not changed since, and merges on its own otherwise (see
// LibraryViewModel_Repair.cpp). The merge rules live here, for both.
//
// Thread: made on any thread from the values it is given (copies that share
// their data); then handed to the main thread, which only reads and moves it.

#include "library/LibraryIndex.h"
#include "library/PlayQueue.h"
#include "model/Localization.h"
#include "model/Models.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillmere {

struct LibraryRepair {
    // What a repair is made from: the view model's lists when it began.
    struct Source {
        std::optional<LibraryIndex> index; // of the library at tracksRevision, a copy of its own
        quint64 tracksRevision = 0;
        ResolvedLanguage language = ResolvedLanguage::english;
        // The albums when they were built for the library at tracksRevision in the language; none otherwise.
        std::optional<QList<Album>> albums;
        quint64 albumsRevision = 0;
        PlayQueue::Snapshot queue;
        std::optional<QString> selectedAlbumID;
        std::optional<QString> focusedArtist;
    };
    // What was read: the items that merge, by track path key (itemsByPath()), and the size text of each
    // file read, by track path key.
    struct Read {
        QHash<QString, QueueItem> items;
        QHash<QString, QString> sizes;
    };

    // What the repair was made from, to tell whether it still holds.
    quint64 tracksRevision = 0;
    ResolvedLanguage language = ResolvedLanguage::english;
    quint64 albumsRevision = 0;
    quint64 queueRevision = 0;
    std::optional<QString> selectedAlbumID;
    std::optional<QString> focusedArtist;

    // The library with the items merged into its rows and its index (of tracksRevision + 1); none when no
    // row took anything.
    std::optional<QList<Track>> library;
    QList<qsizetype> changed; // the rows that took an item, in order
    std::unique_ptr<LibraryIndex> index;
    // The albums of the library after the merge, in the language.
    QList<Album> albums;
    // The file of the selected album's first row before the merge (none without one), and that row's album
    // id after it.
    std::optional<QString> selectionAnchor;
    std::optional<QString> selectionAfter;
    // Whether a row's artist is exactly the focused artist after the merge.
    bool focusedArtistKept = false;
    // The queue entries (at queueRevision) whose files were read, in order.
    QList<qsizetype> entries;

    static LibraryRepair make(Source source, const Read& read);

    // The items that merge: those with a length and a file; a later item for a path replaces an earlier one.
    static QHash<QString, QueueItem> itemsByPath(const QList<QueueItem>& items);
    // A library row takes the item; `size` is its file's size text (read from the file when none).
    static void mergeRow(Track& track, const QueueItem& item, const std::optional<QString>& size);
    // A queue entry takes the item; its id, file and flag stay.
    static void mergeEntry(QueueItem& entry, const QueueItem& item);
    // Merges the items into the rows whose paths (as LibraryIndex::paths() gives them) they name; returns
    // the rows changed, in order.
    static QList<qsizetype> mergeRows(QList<Track>& tracks, const QStringList& paths, const Read& read);
    // The album ids (canonical) that the changed rows had before (`ids`) and have now in `tracks`.
    static QSet<QString> touchedAlbumIDs(
        const QStringList& ids, const QList<Track>& tracks, const QList<qsizetype>& changed, ResolvedLanguage language);
    // The file of the first row of the album; none when no row has the album or that row has no file.
    static std::optional<QString> firstFileOfAlbum(
        const LibraryIndex& index, const QString& albumID, ResolvedLanguage language);
    // The album id of the first row with the file; none when no row has it.
    static std::optional<QString> albumOfFile(
        const LibraryIndex& index, const QString& path, ResolvedLanguage language);
};

} // namespace quillmere
