/*
 * Keeps decoded covers and their scaled squares in two memory-bounded QCaches, plus a
 * count-bounded set of keys that gave no image. Each request turns its source into a key (a
 * content hash for bytes; path, modification time and size for a file), then looks for the square
 * at that side, then for a source already decoded large enough, and only then decodes. square()
 * does all of this on the calling thread; lookup() queues the work in one of two deques, and
 * startJobs() keeps at most kWorkers jobs running, whose results come back through a queued call
 * on the notifier to land(), which stores them and starts the next job.
 */
#include "theme/CoverCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

int costOf(const QImage& image)
{
    // Cost in KiB, at least 1 so that a tiny image still counts against the limit; the capacities
    // are given in KiB by kib().
    return int(std::max<qint64>(1, image.sizeInBytes() / 1024));
}

int kib(qint64 bytes)
{
    return int(std::max<qint64>(1, bytes / 1024));
}

// Failed keys are inserted at the default cost of 1, so this bounds their count.
constexpr int kFailedLimit = 4096;

} // namespace

CoverCache::CoverCache()
    : CoverCache(Limits {})
{
}

CoverCache::CoverCache(const Limits& limits)
    : m_limits(limits)
    , m_sources(kib(limits.sourceBytes))
    , m_squares(kib(limits.squareBytes))
    , m_failed(kFailedLimit)
    , m_notifier(std::make_unique<CoverDecodeNotifier>())
{
    // The pool's thread count matches the cap startJobs() keeps on m_running.
    m_pool.setMaxThreadCount(kWorkers);
    m_pool.setObjectName(QStringLiteral("CoverCache"));
}

// The workers are done before the notifier goes, which drops the landings still queued.
CoverCache::~CoverCache()
{
    // clear() removes tasks not yet started, so only decodes already running are waited for.
    m_pool.clear();
    m_pool.waitForDone();
}

CoverCache& CoverCache::shared()
{
    static CoverCache instance;
    return instance;
}

QString CoverCache::bytesKey(const QByteArray& bytes)
{
    // Remember hashes only of buffers we can hold: holding one keeps its
    // address from being reused for other bytes while the hash is kept.
    const bool holdable = QByteArray(bytes).data_ptr().d_ptr() != nullptr;
    if (holdable) {
        // An entry at this address counts only while its held buffer still shares data with
        // `bytes`; otherwise the entry is dropped and the bytes are hashed anew.
        const auto found = m_hashIndex.find(bytes.constData());
        if (found != m_hashIndex.end()) {
            if ((*found)->buffer.isSharedWith(bytes)) {
                // Moving the hit to the front keeps m_hashed ordered by last use for the eviction
                // below.
                m_hashed.splice(m_hashed.begin(), m_hashed, *found);
                return m_hashed.front().key;
            }
            m_hashedBytes -= (*found)->buffer.size();
            m_hashed.erase(*found);
            m_hashIndex.erase(found);
        }
    }

    const QString key = QStringLiteral("bytes:")
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_160).toHex())
        + QLatin1Char('|') + QString::number(bytes.size());
    // Bytes with no data block behind them are hashed at every call and not remembered.
    if (!holdable)
        return key;

    m_hashed.push_front(HashedBuffer { bytes, key });
    m_hashIndex.insert(bytes.constData(), m_hashed.begin());
    m_hashedBytes += bytes.size();
    // Evicts the least recently used entries until under the limit, but keeps the newest even if
    // it alone exceeds it: with a 32 MiB limit, a single 40 MiB buffer stays.
    while (m_hashedBytes > m_limits.hashedBufferBytes && m_hashed.size() > 1) {
        const HashedBuffer& oldest = m_hashed.back();
        m_hashedBytes -= oldest.buffer.size();
        m_hashIndex.remove(oldest.buffer.constData());
        m_hashed.pop_back();
    }
    return key;
}

QString CoverCache::fileKey(const QUrl& file)
{
    // Remote URLs and paths that are not regular files give an empty key, which callers treat as
    // no file.
    if (!file.isLocalFile())
        return {};
    const QFileInfo info(file.toLocalFile());
    if (!info.isFile())
        return {};
    return QStringLiteral("file:") + info.absoluteFilePath() + QLatin1Char('|')
        + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') + QString::number(info.size());
}

QImage CoverCache::square(
    const std::optional<QByteArray>& bytes, const std::optional<QUrl>& file, int side, QString* resolvedKey)
{
    // Cleared first so that a null result leaves the key empty.
    if (resolvedKey)
        resolvedKey->clear();
    if (side <= 0)
        return {};
    if (bytes && !bytes->isEmpty()) {
        const QString key = bytesKey(*bytes);
        if (!m_failed.contains(key)) {
            QImage image = squareFrom(key, &*bytes, QString(), side);
            if (!image.isNull()) {
                if (resolvedKey)
                    *resolvedKey = key;
                return image;
            }
        }
    }
    if (file) {
        const QString key = fileKey(*file);
        if (!key.isEmpty() && !m_failed.contains(key)) {
            QImage image = squareFrom(key, nullptr, file->toLocalFile(), side);
            if (!image.isNull()) {
                if (resolvedKey)
                    *resolvedKey = key;
                return image;
            }
        }
    }
    return {};
}

QString CoverCache::squareKeyOf(const QString& key, int side)
{
    // Example: a key ending "|1234" asked at side 128 becomes "...|1234#128".
    return key + QLatin1Char('#') + QString::number(side);
}

std::optional<CoverCache::Source> CoverCache::usableSource(const QString& key, int side)
{
    const Source* cached = m_sources.object(key);
    if (!cached || cached->image.isNull())
        return std::nullopt;
    // A reduced source smaller than the side would have to be enlarged, so it is decoded again
    // larger; a source decoded at full size serves any side, since decoding again would give
    // nothing larger.
    if (cached->reduced && std::min(cached->image.width(), cached->image.height()) < side)
        return std::nullopt;
    return *cached;
}

QImage CoverCache::squareFrom(const QString& key, const QByteArray* bytes, const QString& filePath, int side)
{
    const QString squareKey = squareKeyOf(key, side);
    if (const QImage* cached = m_squares.object(squareKey))
        return *cached;

    std::optional<Source> source = usableSource(key, side);
    if (!source) {
        ++m_decodeCount;
        source = decode(bytes, filePath, side);
        // decode() returns a null image on failure, so the key is marked failed and not tried
        // again until clear() or eviction from m_failed.
        if (source->image.isNull()) {
            m_failed.insert(key, new bool(true));
            return {};
        }
        m_sources.insert(key, new Source(*source), costOf(source->image));
    }
    QImage result = cropToSquare(source->image, side);
    m_squares.insert(squareKey, new QImage(result), costOf(result));
    return result;
}

QImage CoverCache::cropToSquare(const QImage& image, int side)
{
    const int shortSide = std::min(image.width(), image.height());
    // Centre crop: a 400 × 300 image is cut to 300 × 300 from x = 50, y = 0, then scaled to side ×
    // side.
    const QRect crop((image.width() - shortSide) / 2, (image.height() - shortSide) / 2, shortSide, shortSide);
    QImage result = image.copy(crop).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (result.format() != QImage::Format_ARGB32_Premultiplied)
        result = result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return result;
}

CoverCache::Source CoverCache::decode(const QByteArray* bytes, const QString& filePath, int side)
{
    QBuffer buffer;
    QImageReader reader;
    if (bytes) {
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else {
        reader.setFileName(filePath);
    }
    reader.setAutoTransform(true);

    // Decode no larger than the request needs (JPEG decodes much faster
    // reduced), in power-of-two steps so that nearby sizes share a source.
    Source result;
    const QSize full = reader.size();
    int wanted = kMinimumSourceSide;
    // The smallest power-of-two multiple of 256 that covers the side: side 300 gives 512, side 256
    // stays 256.
    while (wanted < side)
        wanted *= 2;
    // Example: a 2000 × 1500 image with wanted 512 scales by 512 / 1500 to 683 × 512 and is marked
    // reduced; an image whose short side is already at most `wanted` is read whole.
    if (full.isValid() && std::min(full.width(), full.height()) > wanted) {
        const qreal scale = qreal(wanted) / std::min(full.width(), full.height());
        reader.setScaledSize(QSize(
            std::max(1, int(std::lround(full.width() * scale))), std::max(1, int(std::lround(full.height() * scale)))));
        result.reduced = true;
    }
    result.image = reader.read();
    // A failed read returns a default Source whose image is null.
    if (result.image.isNull() || result.image.width() < 1 || result.image.height() < 1)
        return {};
    return result;
}

CoverCache::Lookup CoverCache::lookup(
    const std::optional<QByteArray>& bytes, const std::optional<QUrl>& file, int side, Request request)
{
    if (side <= 0)
        return {};
    // The bytes come first; the file only once they are known not to decode.
    if (bytes && !bytes->isEmpty()) {
        const QString key = bytesKey(*bytes);
        if (!m_failed.contains(key)) {
            Lookup found = lookupIn(key, &*bytes, QString(), side, request);
            // With visible or prefetch, lookupIn() always returns an image or a pending lookup, so
            // the file is reached only when the bytes' key is already in m_failed or when looking
            // only.
            if (!found.image.isNull() || found.pending || request == Request::lookOnly)
                return found;
        }
    }
    if (file) {
        const QString key = fileKey(*file);
        if (!key.isEmpty() && !m_failed.contains(key))
            return lookupIn(key, nullptr, file->toLocalFile(), side, request);
    }
    return {};
}

CoverCache::Lookup CoverCache::lookupIn(
    const QString& key, const QByteArray* bytes, const QString& filePath, int side, Request request)
{
    Lookup found;
    found.key = key;
    const QString squareKey = squareKeyOf(key, side);
    if (const QImage* cached = m_squares.object(squareKey)) {
        found.image = *cached;
        return found;
    }
    found.pending = true;
    // Already running: pending, and nothing new is queued.
    if (m_running.contains(squareKey))
        return found;
    const auto queued = [&](const Job& job) { return job.squareKey == squareKey; };
    const auto inView = std::find_if(m_visible.begin(), m_visible.end(), queued);
    if (inView != m_visible.end()) {
        // A visible ask moves its queued job to the front, so the cover asked for most recently
        // runs next.
        if (request == Request::visible)
            std::rotate(m_visible.begin(), inView, std::next(inView));
        return found;
    }
    const auto fetched = std::find_if(m_fetches.begin(), m_fetches.end(), queued);
    // A repeated prefetch or look leaves a queued fetch where it is; a visible ask takes it out to
    // queue it again as visible.
    if (fetched != m_fetches.end() && request != Request::visible)
        return found;
    if (fetched != m_fetches.end())
        m_fetches.erase(fetched);
    else if (request == Request::lookOnly)
        return { {}, key, false };

    Job job { key, squareKey, side, bytes ? *bytes : QByteArray(), filePath, {} };
    if (request == Request::visible) {
        m_visible.push_front(std::move(job));
        // Visible jobs are newest first and fetches oldest first, so each pop drops the oldest
        // ask; a dropped job leaves no trace, and a later lookup queues it again.
        if (m_visible.size() > std::size_t(kMaxQueued))
            m_visible.pop_back();
    } else {
        m_fetches.push_back(std::move(job));
        if (m_fetches.size() > std::size_t(kMaxQueued))
            m_fetches.pop_front();
    }
    startJobs();
    return found;
}

void CoverCache::startJobs()
{
    while (m_running.size() < kWorkers && (!m_visible.empty() || !m_fetches.empty())) {
        // Fetches start only once no visible job waits.
        std::deque<Job>& from = m_visible.empty() ? m_fetches : m_visible;
        Job job = std::move(from.front());
        from.pop_front();
        if (job.source.image.isNull()) // a decode that landed meanwhile may serve it
            job.source = usableSource(job.key, job.side).value_or(Source {});
        // Marked running before the task starts, so lookupIn() does not queue the same square
        // again.
        m_running.insert(job.squareKey);
        CoverDecodeNotifier* notifier = m_notifier.get();
        // Captured so land() can tell whether clear() ran while the job was out.
        const int generation = m_generation;
        m_pool.start([this, notifier, generation, job = std::move(job)] {
            Result result = work(job);
            QMetaObject::invokeMethod(
                notifier, [this, generation, job, result] { land(generation, job, result); }, Qt::QueuedConnection);
        });
    }
}

// On a worker: reads only what the job holds.
CoverCache::Result CoverCache::work(const Job& job)
{
    Result result;
    Source source = job.source;
    if (source.image.isNull()) {
        // Empty bytes mean the job came from a file.
        source = decode(job.bytes.isEmpty() ? nullptr : &job.bytes, job.filePath, job.side);
        if (source.image.isNull())
            return result;
        // Set only for a fresh decode, so land() does not insert again a source it took from the
        // cache.
        result.source = source;
    }
    result.square = cropToSquare(source.image, job.side);
    return result;
}

void CoverCache::land(int generation, const Job& job, const Result& result)
{
    m_running.remove(job.squareKey);
    if (generation == m_generation) {
        // Counts only jobs that decoded, as squareFrom() counts its own decodes.
        if (job.source.image.isNull())
            ++m_decodeCount;
        if (result.square.isNull()) {
            // A null square means the decode failed, so the key is marked failed.
            m_failed.insert(job.key, new bool(true));
        } else {
            if (!result.source.image.isNull())
                m_sources.insert(job.key, new Source(result.source), costOf(result.source.image));
            m_squares.insert(job.squareKey, new QImage(result.square), costOf(result.square));
        }
    }
    // Each landing frees a worker, so the next job starts; decoded() is emitted even for a stale
    // generation or a failure, so views repaint either way.
    startJobs();
    Q_EMIT m_notifier->decoded();
}

void CoverCache::clear()
{
    // m_running is left as it is, so jobs still running free their slots in land() even though
    // their results are dropped.
    ++m_generation;
    m_visible.clear();
    m_fetches.clear();
    m_sources.clear();
    m_squares.clear();
    m_failed.clear();
    m_hashIndex.clear();
    m_hashed.clear();
    m_hashedBytes = 0;
}

} // namespace quillmere
