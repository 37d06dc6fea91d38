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

#include <QFuture>
#include <QThreadPool>

namespace quillmere {
namespace {

// Making a row draws a random id and reads the file's size: for a library of
// tens of thousands, spread over the cores.
constexpr qsizetype kRowChunk = 1024;

QString composedPath(const QUrl& url)
{
    return canonicalText(trackPath(url));
}

// Each item's composed track path, in item order.
QStringList composedPaths(const QList<QueueItem>& items)
{
    QList<qsizetype> chunkStarts;
    for (qsizetype start = 0; start < items.size(); start += kRowChunk)
        chunkStarts.append(start);
    const QList<QStringList> chunks = mapInOrder(libraryWorkPool(), chunkStarts, [&](qsizetype start) {
        QStringList paths;
        const qsizetype end = std::min(start + kRowChunk, items.size());
        paths.reserve(end - start);
        for (qsizetype k = start; k < end; ++k)
            paths.append(composedPath(*items[k].sourceURL()));
        return paths;
    });
    QStringList paths;
    paths.reserve(items.size());
    for (const QStringList& chunk : chunks)
        paths.append(chunk);
    return paths;
}

// The cache's items with an item of fall-backs for every file it dropped, and
// their sizes alike. The cache keeps file order and leaves no gaps, so one
// pass pairs them.
void addUnserved(const QList<QUrl>& files, QList<QueueItem>& served, QList<qint64>& sizes, ResolvedLanguage language)
{
    if (served.size() == files.size())
        return;
    QList<QueueItem> all;
    QList<qint64> allSizes;
    all.reserve(files.size());
    allSizes.reserve(files.size());
    qsizetype next = 0;
    for (const QUrl& file : files) {
        if (next < served.size() && composedPath(*served[next].sourceURL()) == composedPath(file)) {
            allSizes.append(sizes[next]);
            all.append(std::move(served[next++]));
        } else {
            allSizes.append(LibraryImporter::kUnknownSize);
            all.append(TrackMetadataLoader::queueItem(file, language));
        }
    }
    served = std::move(all);
    sizes = std::move(allSizes);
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

void LibraryImporter::walk(QList<QUrl> roots, std::function<void(QList<QUrl>)> walked)
{
    runInBackground(
        this, [roots = std::move(roots)] { return TrackMetadataLoader::audioFileURLs(roots); }, std::move(walked));
}

void LibraryImporter::read(std::function<QList<QUrl>()> fileList, ResolvedLanguage language, bool keepUnserved,
    QList<Track> library, quint64 libraryRevision, std::function<void(Batch)> done)
{
    m_done->store(0);
    auto work = [fileList = std::move(fileList), language, keepUnserved, library = std::move(library), libraryRevision,
                    counter = m_done, total = m_total]() mutable {
        // The cache's index is decoded while the file list is made.
        QFuture<MetadataCache::Index> index = MetadataCache::loadIndexAsync();
        const QList<QUrl> files = fileList();
        total->store(files.size());
        Batch batch;
        batch.language = language;
        batch.libraryRevision = libraryRevision;
        batch.items = MetadataCache::queueItems(
            index.result(), files, language, [counter](qsizetype done) { *counter += done; }, &batch.itemSizes);
        index = {};
        if (keepUnserved)
            addUnserved(files, batch.items, batch.itemSizes, language);
        batch.itemPaths = composedPaths(batch.items);

        QSet<QString> libraryPaths = pathsOf(library);
        const QList<Track> rows = rowsFor(batch.items, batch.itemPaths, libraryPaths, language, batch.itemSizes);
        batch.rowsAdded = rows.size();
        library.append(rows);
        batch.albums = AlbumBuilder::buildAlbums(library, language);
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
    QSet<QString>& libraryPaths, ResolvedLanguage language, const QList<qint64>& itemSizes)
{
    QList<qsizetype> fresh;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i].sourceURL() || libraryPaths.contains(itemPaths[i]))
            continue;
        libraryPaths.insert(itemPaths[i]);
        fresh.append(i);
    }
    QList<qsizetype> chunkStarts;
    for (qsizetype start = 0; start < fresh.size(); start += kRowChunk)
        chunkStarts.append(start);
    const QList<QList<Track>> chunks = mapInOrder(libraryWorkPool(), chunkStarts, [&](qsizetype start) {
        QList<Track> rows;
        IdSource ids;
        const qsizetype end = std::min(start + kRowChunk, fresh.size());
        rows.reserve(end - start);
        for (qsizetype k = start; k < end; ++k) {
            const qsizetype item = fresh[k];
            rows.append(rowFromItem(
                items[item], language, ids.next(), item < itemSizes.size() ? itemSizes[item] : kUnknownSize));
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
            paths.insert(composedPath(*track.sourceURL()));
    }
    return paths;
}

QSet<QString> LibraryImporter::pathsOf(const QList<QueueItem>& items)
{
    QSet<QString> paths;
    paths.reserve(items.size());
    for (const QueueItem& item : items) {
        if (item.sourceURL())
            paths.insert(composedPath(*item.sourceURL()));
    }
    return paths;
}

} // namespace quillmere
