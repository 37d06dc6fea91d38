#include "library/LibraryImporter.h"

#include "library/AlbumBuilder.h"
#include "library/BackgroundTask.h"
#include "library/LibraryWorkPool.h"
#include "model/IdSource.h"
#include "model/MetadataCache.h"
#include "model/OrderedBatch.h"
#include "model/TextCompare.h"
#include "model/TrackMetadataLoader.h"
#include "platform/FileStatus.h"
#include "platform/WorkPool.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <tuple>

namespace quillmere {
namespace {

// Making a row draws a random id and reads the file's size: for a library of
// tens of thousands, spread over the cores.
constexpr qsizetype kRowChunk = 1024;

QString pathKeyOf(const QUrl& url)
{
    return pathKey(trackPath(url));
}

// Each item's track path as the queue keys it and as a key (pathKey), in item
// order: one text shared by both lists, and where
// `held` (in item order) has the same text, the lists share that one: it is
// the text the item's URL holds.
std::pair<QStringList, QStringList> itemPathLists(const QList<QueueItem>& items, const QStringList& held)
{
    const QList<qsizetype> starts = chunkStarts(items.size(), kRowChunk);
    const auto chunks = mapInOrder(libraryWorkPool(), starts, [&](qsizetype start) {
        std::pair<QStringList, QStringList> paths;
        const qsizetype end = std::min(start + kRowChunk, items.size());
        paths.first.reserve(end - start);
        paths.second.reserve(end - start);
        for (qsizetype k = start; k < end; ++k) {
            QString path = trackPath(*items[k].sourceURL());
            if (k < held.size() && held[k] == path)
                path = held[k];
            paths.second.append(pathKey(path));
            paths.first.append(std::move(path));
        }
        return paths;
    });
    std::pair<QStringList, QStringList> paths;
    paths.first.reserve(items.size());
    paths.second.reserve(items.size());
    for (const auto& chunk : chunks) {
        paths.first.append(chunk.first);
        paths.second.append(chunk.second);
    }
    return paths;
}

// Each row's path key, in row order; empty for a row without a file (as LibraryIndex::paths()).
QStringList rowPathList(const QList<Track>& tracks)
{
    const QList<qsizetype> starts = chunkStarts(tracks.size(), kRowChunk);
    const QList<QStringList> chunks = mapInOrder(libraryWorkPool(), starts, [&](qsizetype start) {
        QStringList paths;
        const qsizetype end = std::min(start + kRowChunk, tracks.size());
        paths.reserve(end - start);
        for (qsizetype k = start; k < end; ++k)
            paths.append(tracks[k].sourceURL() ? pathKeyOf(*tracks[k].sourceURL()) : QString());
        return paths;
    });
    QStringList paths;
    paths.reserve(tracks.size());
    for (const QStringList& chunk : chunks)
        paths.append(chunk);
    return paths;
}

// Makes the queue's copy the worker's own, with room for `room` more entries,
// works out its entries' track paths, and returns their keys.
QSet<QString> ownQueue(PlayQueue::Grown& queue, qsizetype room)
{
    QList<QueueItem> own;
    own.reserve(queue.entries.size() + room);
    own.append(queue.entries);
    queue.entries = std::move(own); // the queue's list is no longer shared: changing it copies nothing
    // The chunks' threads only read the entries.
    const QList<QueueItem>& entries = queue.entries;
    const QList<qsizetype> starts = chunkStarts(entries.size(), kRowChunk);
    const auto chunks = mapInOrder(libraryWorkPool(), starts, [&](qsizetype start) {
        std::pair<std::vector<std::optional<QString>>, QStringList> paths;
        const qsizetype end = std::min(start + kRowChunk, entries.size());
        paths.first.reserve(static_cast<std::size_t>(end - start));
        paths.second.reserve(end - start);
        for (qsizetype k = start; k < end; ++k) {
            const std::optional<QUrl>& url = entries[k].sourceURL();
            QString path = url ? trackPath(*url) : QString();
            if (!path.isEmpty())
                paths.second.append(pathKey(path));
            paths.first.emplace_back(std::move(path));
        }
        return paths;
    });
    QSet<QString> keys;
    keys.reserve(queue.entries.size() + room);
    queue.paths.reserve(static_cast<std::size_t>(queue.entries.size() + room));
    for (const auto& chunk : chunks) {
        queue.paths.insert(queue.paths.end(), chunk.first.begin(), chunk.first.end());
        for (const QString& path : chunk.second)
            keys.insert(path);
    }
    return keys;
}

// The files whose path keys are neither in `queued` nor met before in the list.
QList<QUrl> unqueuedFiles(const QList<QUrl>& files, const QSet<QString>& queued)
{
    QSet<QString> met;
    QList<QUrl> fresh;
    for (const QUrl& file : files) {
        const QString path = pathKeyOf(file);
        if (queued.contains(path) || met.contains(path))
            continue;
        met.insert(path);
        fresh.append(file);
    }
    return fresh;
}

// The cache's items with an item of fall-backs for every file it dropped, and
// their sizes alike. The cache keeps file order and leaves no gaps, so one
// pass pairs them.
void addUnserved(const QList<QUrl>& files, QList<QueueItem>& served, QList<qint64>& sizes, QStringList& paths,
    ResolvedLanguage language)
{
    if (served.size() == files.size())
        return;
    QList<QueueItem> all;
    QList<qint64> allSizes;
    QStringList allPaths;
    all.reserve(files.size());
    allSizes.reserve(files.size());
    allPaths.reserve(files.size());
    qsizetype next = 0;
    for (const QUrl& file : files) {
        if (next < served.size() && pathKeyOf(*served[next].sourceURL()) == pathKeyOf(file)) {
            allSizes.append(sizes[next]);
            allPaths.append(paths.value(next));
            all.append(std::move(served[next++]));
        } else {
            allSizes.append(LibraryImporter::kUnknownSize);
            allPaths.append(QString());
            all.append(TrackMetadataLoader::queueItem(file, language));
        }
    }
    served = std::move(all);
    sizes = std::move(allSizes);
    paths = std::move(allPaths);
}

} // namespace

LibraryImporter::LibraryImporter(QObject* parent)
    : QObject(parent)
    , m_done(std::make_shared<std::atomic<qsizetype>>(0))
    , m_total(std::make_shared<std::atomic<qsizetype>>(0))
{
}

LibraryImporter::~LibraryImporter() = default;

void LibraryImporter::enqueue(std::function<void()> job)
{
    m_jobs.push_back(std::move(job));
    if (!m_running)
        finishJob();
}

void LibraryImporter::finishJob()
{
    m_done->store(0);
    m_total->store(0);
    m_running = !m_jobs.empty();
    if (!m_running)
        return;
    const std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    job();
}

LibraryImporter::Progress LibraryImporter::progress() const
{
    return { m_done->load(), m_total->load() };
}

void LibraryImporter::walk(QList<QUrl> roots, std::function<void(Walked)> walked)
{
    runInBackground(
        this,
        [roots = std::move(roots)] {
            Walked result;
            result.files = TrackMetadataLoader::audioFileURLs(roots, &result.unnamed);
            return result;
        },
        std::move(walked));
}

void LibraryImporter::read(std::function<QList<QUrl>()> fileList, ResolvedLanguage language, bool keepUnserved,
    QList<Track> library, quint64 libraryRevision, std::optional<PlayQueue::Grown> queue, Loved loved,
    std::function<void(Batch)> done)
{
    m_done->store(0);
    auto work = [fileList = std::move(fileList), language, keepUnserved, library = std::move(library), libraryRevision,
                    queue = std::move(queue), loved = std::move(loved), counter = m_done, total = m_total]() mutable {
        // The cache's index is decoded while the file list is made.
        QFuture<MetadataCache::Index> index = MetadataCache::loadIndexAsync();
        QList<QUrl> files = fileList();
        Batch batch;
        batch.language = language;
        batch.libraryRevision = libraryRevision;
        QSet<QString> queued;
        if (queue) {
            queued = ownQueue(*queue, files.size());
            const qsizetype given = files.size();
            files = unqueuedFiles(files, queued);
            batch.skipped = given - files.size();
        }
        batch.filesRead = files.size();
        total->store(files.size());
        QStringList recordPaths;
        batch.items = MetadataCache::queueItems(
            index.result(), files, language, [counter](qsizetype done) { *counter += done; }, &batch.itemSizes,
            &recordPaths);
        index = {};
        if (keepUnserved)
            addUnserved(files, batch.items, batch.itemSizes, recordPaths, language);
        std::tie(batch.queuePaths, batch.itemPaths) = itemPathLists(batch.items, recordPaths);
        recordPaths = {};
        if (queue) {
            // The batch holds each path once; only the paths the queue held are left out.
            for (qsizetype i = 0; i < batch.items.size(); ++i) {
                if (!queued.contains(batch.itemPaths[i])) {
                    queue->entries.append(batch.items[i]);
                    queue->paths.emplace_back(batch.queuePaths[i]);
                }
            }
            queued = {};
            batch.queue = std::move(queue);
        }

        QStringList rowPaths = rowPathList(library);
        QSet<QString> libraryPaths(rowPaths.cbegin(), rowPaths.cend());
        libraryPaths.remove(QString());
        QList<qsizetype> rowItems;
        const QList<Track> rows
            = rowsFor(batch.items, batch.itemPaths, libraryPaths, language, batch.itemSizes, &rowItems);
        libraryPaths = {};
        batch.rowsAdded = rows.size();
        // A library made of this batch alone: its size is known from the lookups, without a count of its own.
        if (library.isEmpty() && rows.size() == batch.itemSizes.size() && !batch.itemSizes.contains(kUnknownSize)) {
            qint64 total = 0;
            for (const qint64 size : std::as_const(batch.itemSizes))
                total += std::max<qint64>(size, 0);
            batch.totalSize = total;
        }
        if (library.isEmpty())
            library = rows; // the restore: no copy of the rows
        else
            library.append(rows);
        if (batch.rowsAdded > 0) {
            rowPaths.reserve(library.size());
            for (const qsizetype item : std::as_const(rowItems))
                rowPaths.append(batch.itemPaths[item]);
            // The albums are built while the index groups the rows.
            QFuture<QList<Album>> albums = QtConcurrent::run(
                &workPool(), [&library, language] { return AlbumBuilder::buildAlbums(library, language); });
            batch.index = std::make_unique<LibraryIndex>(library, libraryRevision + 1, std::move(rowPaths));
            batch.index->prepare();
            batch.index->albumIDs(language); // what album playback and the album list read
            batch.lovedRows = batch.index->rowsIn(loved.paths);
            batch.lovedRevision = loved.revision;
            batch.albums = albums.takeResult();
        } else {
            batch.albums = AlbumBuilder::buildAlbums(library, language);
        }
        batch.library = std::move(library);
        return batch;
    };
    runInBackground(this, std::move(work), std::move(done));
}

Track LibraryImporter::rowFromItem(const QueueItem& item, ResolvedLanguage language, const QUuid& id, qint64 bytes)
{
    const QString genre = item.genre.isEmpty() ? L10n::text(L10nKey::localFile, language) : item.genre;
    if (bytes == kUnknownSize) {
        bytes = -1;
        if (item.sourceURL() && item.sourceURL()->isLocalFile()) {
            const FileStatus status = fileStatus(item.sourceURL()->toLocalFile());
            if (status.exists && !status.isDirectory)
                bytes = status.size;
        }
    }
    const QString size = bytes >= 0 ? TrackMetadataLoader::byteCountString(bytes) : QString();
    Track row(id, item.title, item.artist, item.album, genre, item.year, item.duration, item.quality, item.sampleRate,
        item.bitDepth, size, 0, 0, false, item.sourceURL(), item.coverImageData, item.coverURL, item.durationSeconds);
    row.sourceModificationDate = item.sourceModificationDate;
    return row;
}

QList<Track> LibraryImporter::rowsFor(const QList<QueueItem>& items, const QStringList& itemPaths,
    QSet<QString>& libraryPaths, ResolvedLanguage language, const QList<qint64>& itemSizes, QList<qsizetype>* rowItems)
{
    QList<qsizetype> picked;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i].sourceURL() || libraryPaths.contains(itemPaths[i]))
            continue;
        libraryPaths.insert(itemPaths[i]);
        picked.append(i);
    }
    // Constant: it is shared with *rowItems, and a write access on the chunks'
    // threads would detach it on each of them at once.
    const QList<qsizetype> fresh = std::move(picked);
    if (rowItems)
        *rowItems = fresh;
    const QList<qsizetype> starts = chunkStarts(fresh.size(), kRowChunk);
    const QList<QList<Track>> chunks = mapInOrder(libraryWorkPool(), starts, [&](qsizetype start) {
        QList<Track> rows;
        IdSource ids;
        // Size texts repeat ("4.2 MB"): rows with the same one share it.
        QSet<QString> sizeTexts;
        const qsizetype end = std::min(start + kRowChunk, fresh.size());
        rows.reserve(end - start);
        for (qsizetype k = start; k < end; ++k) {
            const qsizetype item = fresh[k];
            Track row = rowFromItem(
                items[item], language, ids.next(), item < itemSizes.size() ? itemSizes[item] : kUnknownSize);
            if (const auto known = sizeTexts.constFind(row.size); known != sizeTexts.cend())
                row.size = *known;
            else
                sizeTexts.insert(row.size);
            rows.append(std::move(row));
        }
        return rows;
    });
    QList<Track> rows;
    rows.reserve(fresh.size());
    for (const QList<Track>& chunk : chunks)
        rows.append(chunk);
    return rows;
}

QSet<QString> LibraryImporter::pathsOf(const QList<Track>& tracks)
{
    QSet<QString> paths;
    paths.reserve(tracks.size());
    for (const Track& track : tracks) {
        if (track.sourceURL())
            paths.insert(pathKeyOf(*track.sourceURL()));
    }
    return paths;
}

QSet<QString> LibraryImporter::pathsOf(const QList<QueueItem>& items)
{
    QSet<QString> paths;
    paths.reserve(items.size());
    for (const QueueItem& item : items) {
        if (item.sourceURL())
            paths.insert(pathKeyOf(*item.sourceURL()));
    }
    return paths;
}

} // namespace quillmere
