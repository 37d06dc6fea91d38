#pragma once

// The slow half of bringing files into the library, run off the main thread.
// Imports and the start-up restore are jobs that run one at a time, in the
// order they were asked for, so each compares with the queue and the library
// as the jobs before it left them. A job's steps:
//   walk()  expands the chosen roots into audio files;
//   read()  leaves out the files already queued, reads the others' metadata
//           through the cache, and makes the queue with the new entries, the
//           library rows of the new files and the albums the library will have.
// Each step's result comes back on the main thread, and never once the
// importer is gone.
//
// Thread: main thread for every member. The steps run on the global thread
// pool on copies of what they need; the progress counters are atomics that the
// reading threads add to and the main thread reads.

#include "library/LibraryIndex.h"
#include "library/PlayQueue.h"
#include "model/Localization.h"
#include "model/Models.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class LibraryImporter : public QObject {
    Q_OBJECT

public:
    // What read() made of a list of files.
    struct Batch {
        QList<QueueItem> items; // in file order: one per file the cache served (or, to keep every file, one per file)
        QStringList itemPaths; // each item's track path as a key (pathKey)
        QStringList queuePaths; // each item's track path as the queue keys it (the same texts)
        QList<qint64>
            itemSizes; // each item's file size when it was looked up; -1 when none, kUnknownSize when not looked up
        QList<Track> library; // the library it was given, with a row added for each new path
        qsizetype rowsAdded = 0;
        QList<Album> albums; // the albums of `library`
        // The index of `library` with its paths, artists and duplicate groups made, for the
        // library's next revision (libraryRevision + 1); none when no row was added.
        std::unique_ptr<LibraryIndex> index;
        // The rows of `library` whose files are in the loved set given, found with the index; none when no row
        // was added. They go with that set only (lovedRevision).
        std::optional<QList<qsizetype>> lovedRows;
        quint64 lovedRevision = 0; // as given: the loved set may have changed since
        // The sizes of the files of `library` added up, when every row is new (a restore); else none.
        std::optional<qint64> totalSize;
        ResolvedLanguage language = ResolvedLanguage::english;
        quint64 libraryRevision = 0; // as given: the library may have changed since
        // With a queue given: that queue with an entry for each item whose path it
        // lacked, and the files left out before reading as already queued (or
        // met before in the list), and the files read.
        std::optional<PlayQueue::Grown> queue;
        qsizetype skipped = 0;
        qsizetype filesRead = 0;
    };

    struct Progress {
        qsizetype done = 0;
        qsizetype total = 0; // 0 while the roots are walked
    };

    explicit LibraryImporter(QObject* parent = nullptr);
    ~LibraryImporter() override;

    // Runs the job now when no other runs, else after the ones asked for before it.
    void enqueue(std::function<void()> job);
    // The running job is done; the next one starts.
    void finishJob();
    bool isBusy() const { return m_running; }

    // The audio files below the roots, and how many were left out because
    // their path is not valid UTF-8 (TrackMetadataLoader::audioFileURLs).
    struct Walked {
        QList<QUrl> files;
        qsizetype unnamed = 0;
    };
    void walk(QList<QUrl> roots, std::function<void(Walked)> walked);

    // The files' items through the metadata cache. With keepUnserved, a file the
    // cache cannot serve (gone, and not cached) still gets an item of fall-back
    // texts. Rows are made for the items whose path `library` lacks, once per
    // path, and the albums of the whole are built; `done` gets it all.
    // `files` runs on the worker first (turning stored paths into URLs is slow for a large library).
    // With `queue` (PlayQueue::grownCopy()), the files it holds are not read, and it is grown there.
    // The loved set (of revision `lovedRevision`) picks out the loved rows of the library made.
    struct Loved {
        PathSet paths;
        quint64 revision = 0;
    };
    void read(std::function<QList<QUrl>()> files, ResolvedLanguage language, bool keepUnserved, QList<Track> library,
        quint64 libraryRevision, std::optional<PlayQueue::Grown> queue, Loved loved, std::function<void(Batch)> done);

    // The reading of the running job.
    Progress progress() const;

    // A file size not known yet: rowFromItem() reads it.
    static constexpr qint64 kUnknownSize = -2;
    // A library row from a queue item: the id, the item's metadata and read
    // date, "Local File" (in `language`) for an empty genre, and the file's
    // size: `size` when known (-1: no file there), else read now.
    static Track rowFromItem(
        const QueueItem& item, ResolvedLanguage language, const QUuid& id, qint64 size = kUnknownSize);
    // Rows for the items whose path key is not in `libraryPaths`, which
    // gains each path given a row. Each new file's size is taken from
    // `itemSizes` (in item order) where it has one, else read. `rowItems`,
    // when given, gets the item index of each row.
    static QList<Track> rowsFor(const QList<QueueItem>& items, const QStringList& itemPaths,
        QSet<QString>& libraryPaths, ResolvedLanguage language, const QList<qint64>& itemSizes = {},
        QList<qsizetype>* rowItems = nullptr);
    // The path keys of the records that have a file.
    static QSet<QString> pathsOf(const QList<Track>& tracks);
    static QSet<QString> pathsOf(const QList<QueueItem>& items);

private:
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    std::shared_ptr<std::atomic<qsizetype>> m_done;
    std::shared_ptr<std::atomic<qsizetype>> m_total;
};

} // namespace quillmere
