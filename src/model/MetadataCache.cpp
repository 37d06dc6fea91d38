// Where the cache lives, reading its index, and serving queue items from it.

#include "model/MetadataCache.h"

#include "model/ArtworkFileLedger.h"
#include "model/ArtworkPool.h"
#include "model/IdSource.h"
#include "model/OrderedBatch.h"
#include "model/TrackMetadataLoader.h"
#include "platform/FileStatus.h"
#include "platform/Logging.h"
#include "platform/StoredFile.h"
#include "platform/WorkPool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quillmere::MetadataCache {
namespace {

const QString kFolderName = QStringLiteral("Quillmere");
const QString kIndexName = QStringLiteral("library-cache.json");
const QString kArtworkFolderName = QStringLiteral("Artwork");

constexpr qsizetype kLookupChunk = 128;

// What a lookup reads back at most. The index of the largest library is a few
// tens of megabytes; no cover is larger than what the media reader may
// allocate for one. A larger file was not written by a save.
constexpr qint64 kMaxIndexBytes = 1024LL * 1024 * 1024;
constexpr qint64 kMaxArtworkBytes = 256LL * 1024 * 1024;

// Serving hits is one stat per file and one artwork read per covered file;
// spread over the cores, a large library comes back several times faster.
// Its own pool, so that a lookup running on the work pool never waits for
// work queued behind itself.
QThreadPool& lookupPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("MetadataCache"));
        return made;
    }();
    return *pool;
}

struct Lookup {
    std::optional<QueueItem> item; // a hit
    bool miss = false; // to be read by the loader
    qint64 size = -1; // the file's size; -1 when nothing readable is there
    QString path; // of a hit: the record's path, the text its URL was made from
};

// Reads the artwork files of one lookup. The save hard-links the files of
// equal covers to one file on disk, so an album's tracks share one inode: a
// file already read in this lookup is recognised by its identity and not read
// again. (Files are only ever replaced, never changed in place, so equal
// identities mean equal bytes.) A file whose bytes are no whole image (cut
// short, overwritten) gives nothing, as a file that cannot be read does.
class ArtworkReader {
public:
    explicit ArtworkReader(QString folder)
        : m_folder(std::move(folder))
    {
    }

    std::optional<QByteArray> read(const QString& trackPath)
    {
        const QByteArray digest = artworkDigest(trackPath);
        const QString path = m_folder + u'/' + QString::fromLatin1(digest.toHex());
        const std::optional<ArtworkFileLedger::Identity> seen = ArtworkFileLedger::identify(path);
        if (!seen)
            return std::nullopt;
        {
            QMutexLocker lock(&m_mutex);
            if (m_damaged.contains(*seen))
                return std::nullopt;
            const auto found = m_read.constFind(*seen);
            if (found != m_read.cend()) {
                ArtworkFileLedger::shared().remember(digest, *seen, *found);
                return *found;
            }
        }
        StoredFile::Reader file;
        if (!file.open(path, kMaxArtworkBytes))
            return std::nullopt;
        const std::optional<ArtworkFileLedger::Identity> opened = ArtworkFileLedger::identify(file.descriptor());
        const std::optional<QByteArray> read = file.readAll();
        if (!read)
            return std::nullopt;
        // Judged as the reading of a track judges a cover, once per distinct cover.
        std::optional<QByteArray> bytes = ArtworkPool::internImage(*read, &TrackMetadataLoader::isImageData);
        if (!bytes) {
            qCWarning(
                lcModel, "metadata cache: %s holds no whole image; its track is read again", qUtf8Printable(path));
            if (opened) {
                QMutexLocker lock(&m_mutex);
                m_damaged.insert(*opened);
            }
            return std::nullopt;
        }
        if (opened && opened->size == bytes->size()) {
            ArtworkFileLedger::shared().remember(digest, *opened, *bytes);
            QMutexLocker lock(&m_mutex);
            m_read.insert(*opened, *bytes);
        }
        return bytes;
    }

private:
    const QString m_folder;
    QMutex m_mutex;
    QHash<ArtworkFileLedger::Identity, QByteArray> m_read;
    QSet<ArtworkFileLedger::Identity> m_damaged;
};

// The URL is made from the record's path (not taken from the caller's): the
// caller's URLs come from many threads at once, and keeping them would leave
// the library's long-lived data scattered over their heaps. None when the
// record had a cover that its artwork file no longer gives (missing, damaged,
// no regular file) and `needsCover` is set: the track is then read again, so
// that it gets its cover back and the next save writes the file anew.
std::optional<QueueItem> itemFromRecord(const CachedTrackMetadata& record, ArtworkReader& artworkReader,
    QHash<QString, QUrl>& coverURLs, IdSource& ids, bool needsCover)
{
    std::optional<QByteArray> artwork;
    if (record.hasEmbeddedArtwork) {
        artwork = artworkReader.read(record.path);
        if (!artwork && needsCover)
            return std::nullopt;
    }
    std::optional<QUrl> coverURL;
    if (record.coverURLPath) {
        // Every track of an album points at the same cover file; share the URL.
        auto found = coverURLs.find(*record.coverURLPath);
        if (found == coverURLs.end())
            found = coverURLs.insert(*record.coverURLPath, QUrl::fromLocalFile(*record.coverURLPath));
        coverURL = *found;
    }
    QueueItem item(ids.next(), record.title, record.artist, record.album, record.duration, record.quality, record.genre,
        record.year, record.sampleRate, record.bitDepth, std::move(artwork), std::move(coverURL),
        record.durationSeconds, QUrl::fromLocalFile(record.path), false);
    item.sourceModificationDate = record.modificationDate;
    return item;
}

} // namespace

QString cacheDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data.isEmpty() ? QDir::tempPath() : data).filePath(kFolderName);
}

QString indexFilePath()
{
    return QDir(cacheDirectory()).filePath(kIndexName);
}

QString artworkDirectory()
{
    return QDir(cacheDirectory()).filePath(kArtworkFolderName);
}

QByteArray artworkDigest(const QString& trackPath)
{
    return QCryptographicHash::hash(trackPath.toUtf8(), QCryptographicHash::Sha256);
}

QUrl artworkFileURL(const QString& trackPath)
{
    return QUrl::fromLocalFile(artworkDirectory() + u'/' + QString::fromLatin1(artworkDigest(trackPath).toHex()));
}

double modificationDate(const QString& path)
{
    return fileStatus(path).modificationDate;
}

const CachedTrackMetadata* Index::find(const QString& trackPath) const
{
    const auto found = positions.constFind(trackPath);
    return found == positions.cend() ? nullptr : &records[*found];
}

Index loadIndex()
{
    // Records stay in one list, found through a small table of positions,
    // rather than being copied into a table of records: a large index then
    // leaves little behind in the heap once a lookup is done with it.
    Index index;
    const QString path = indexFilePath();
    StoredFile::Reader::Failure failure = StoredFile::Reader::Failure::none;
    const std::optional<QByteArray> json = StoredFile::read(path, kMaxIndexBytes, &failure);
    if (!json) {
        // Whatever stands there (a pipe, a device, a huge file) counts as no
        // cache: every file is read again and the next save replaces it.
        if (failure != StoredFile::Reader::Failure::missing)
            qCWarning(lcModel, "metadata cache: %s cannot be read; reading every file again", qUtf8Printable(path));
        return index;
    }
    std::optional<QList<CachedTrackMetadata>> records = CachedTrackMetadata::decodeList(*json);
    if (!records) {
        // One bad record discards the whole index; the next save rewrites it.
        qCWarning(lcModel, "metadata cache: %s cannot be decoded; reading every file again", qUtf8Printable(path));
        return index;
    }
    index.records = std::move(*records);
    index.positions.reserve(index.records.size());
    for (qsizetype i = 0; i < index.records.size(); ++i) {
        if (!index.positions.contains(index.records[i].path)) // the first record of a repeated path counts
            index.positions.insert(index.records[i].path, i);
    }
    return index;
}

QFuture<Index> loadIndexAsync()
{
    return QtConcurrent::run(&workPool(), [] { return loadIndex(); });
}

QList<QueueItem> queueItems(const QList<QUrl>& urls, ResolvedLanguage language, const Progress& progress)
{
    return queueItems(loadIndex(), urls, language, progress);
}

QList<QueueItem> queueItems(const Index& index, const QList<QUrl>& urls, ResolvedLanguage language,
    const Progress& progress, QList<qint64>* fileSizes, QStringList* recordPaths)
{
    ArtworkReader artworkReader(artworkDirectory());

    const QList<qsizetype> starts = chunkStarts(urls.size(), kLookupChunk);
    QList<QList<Lookup>> chunks = mapInOrder(lookupPool(), starts, [&](qsizetype start) {
        QList<Lookup> lookups;
        QHash<QString, QUrl> coverURLs;
        IdSource ids;
        const qsizetype end = std::min(start + kLookupChunk, urls.size());
        lookups.reserve(end - start);
        for (qsizetype position = start; position < end; ++position) {
            const QString path = trackPath(urls[position]);
            const CachedTrackMetadata* record = index.find(path);
            const FileStatus status = fileStatus(path);
            Lookup lookup;
            if (status.exists && !status.isDirectory)
                lookup.size = status.size;
            if (!status.exists) {
                // A file that is gone keeps its cached metadata (without a cover that
                // cannot be read: there is nothing to read it from); the library
                // marks it unavailable.
                if (record)
                    lookup.item = itemFromRecord(*record, artworkReader, coverURLs, ids, false);
            } else if (record && record->modificationDate == status.modificationDate) {
                lookup.item = itemFromRecord(*record, artworkReader, coverURLs, ids, true);
                lookup.miss = !lookup.item;
            } else {
                lookup.miss = true;
            }
            if (lookup.item)
                lookup.path = record->path;
            lookups.append(std::move(lookup));
        }
        if (progress) {
            const auto misses = std::count_if(lookups.cbegin(), lookups.cend(), [](const Lookup& l) { return l.miss; });
            progress(lookups.size() - misses);
        }
        return lookups;
    });

    QList<QUrl> missURLs;
    for (qsizetype c = 0; c < chunks.size(); ++c) {
        for (qsizetype k = 0; k < chunks[c].size(); ++k) {
            if (chunks[c][k].miss)
                missURLs.append(urls[starts[c] + k]);
        }
    }
    QList<QueueItem> read = TrackMetadataLoader::queueItems(missURLs, language, [&progress] {
        if (progress)
            progress(1);
    });

    QList<QueueItem> items;
    items.reserve(urls.size());
    if (fileSizes) {
        fileSizes->clear();
        fileSizes->reserve(urls.size());
    }
    if (recordPaths) {
        recordPaths->clear();
        recordPaths->reserve(urls.size());
    }
    qsizetype nextRead = 0;
    for (QList<Lookup>& chunk : chunks) {
        for (Lookup& lookup : chunk) {
            if (lookup.item) {
                items.append(std::move(*lookup.item));
            } else if (lookup.miss && nextRead < read.size()) {
                items.append(std::move(read[nextRead++]));
            } else {
                continue;
            }
            if (fileSizes)
                fileSizes->append(lookup.size);
            if (recordPaths)
                recordPaths->append(std::move(lookup.path));
        }
    }
    qCDebug(lcModel, "metadata cache: %lld of %lld served from the cache",
        static_cast<long long>(items.size() - missURLs.size()), static_cast<long long>(urls.size()));
    return items;
}

QFuture<QList<QueueItem>> queueItemsAsync(const QList<QUrl>& urls, ResolvedLanguage language)
{
    return QtConcurrent::run(&workPool(), [urls, language] { return queueItems(urls, language); });
}

} // namespace quillmere::MetadataCache
