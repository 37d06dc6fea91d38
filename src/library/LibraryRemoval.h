#pragma once

// A removal of tracks from the library, worked out from the view model's lists
// as they were when it began: the rows left with their index (what the index
// knew carried over, the rest made), the albums, the loved rows, the queue's
// entries left, and each stored table without the files that go. Made off the
// main thread; the main thread takes it over whole when nothing it was made
// from has changed since (see LibraryViewModel_Removal.cpp).
//
// Thread: made on any thread but those of the library's work pool, over which
// it spreads its passes (LibraryWorkPool.h), from the values it is given
// (copies that share their data); then handed to the main thread, which only
// reads and moves it.

#include "library/LibraryIndex.h"
#include "library/PathTable.h"
#include "library/PlayQueue.h"
#include "model/Localization.h"
#include "model/Models.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace quillmere {

struct LibraryRemoval {
    // What a removal is made from.
    struct Source {
        QSet<QString> removing; // track path keys
        quint64 tracksRevision = 0;
        std::optional<LibraryIndex> index; // of the library at tracksRevision, a copy of its own
        ResolvedLanguage language = ResolvedLanguage::english;
        PlayQueue::Snapshot queue;
        PathSet loved;
        PathTable<qint64> ratings;
        PathTable<qint64> playCounts;
        PathTable<QList<double>> loudness;
        QList<Playlist> playlists;
        QSet<QString> unavailable;
        QSet<QString> cloudPending;
    };

    Source source;
    // The rows left and their index (of tracksRevision + 1); none when no row goes.
    std::optional<QList<Track>> library;
    std::unique_ptr<LibraryIndex> index;
    QList<Album> albums; // of the rows left, in the language
    QList<qsizetype> lovedRows; // the rows left whose files stay loved
    int duplicateGroupCount = 0; // of the rows left
    qint64 removedSize = 0; // of the files of the rows that go, as LibrarySizeCounter counts them
    std::optional<PlayQueue::Remaining> queue; // none when no entry goes
    PathSet loved;
    PathTable<qint64> ratings;
    PathTable<qint64> playCounts;
    PathTable<QList<double>> loudness;
    QList<Playlist> playlists; // every playlist stays, also when it becomes empty
    std::optional<QSet<QString>> unavailable; // none when no path of it goes
    std::optional<QSet<QString>> cloudPending;

    static LibraryRemoval make(Source source);

    // The table, set or playlists without the files `removing` names (track path keys); a set is none when
    // nothing of it goes.
    template <typename Table> static Table without(Table table, const QSet<QString>& removing)
    {
        for (const QString& path : removing)
            table.remove(path);
        return table;
    }
    static std::optional<QSet<QString>> without(const QSet<QString>& set, const QSet<QString>& removing);
    static QList<Playlist> without(QList<Playlist> playlists, const QSet<QString>& removing);
};

} // namespace quillmere
