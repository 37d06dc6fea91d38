#include "model/ArtworkPool.h"

#include <QMutexLocker>

namespace quillmere {
namespace {

// Covers are hashed by their size and three samples rather than every byte: a
// large cover is hashed per track read, and two covers that share the samples
// are still told apart by comparing them in full.
constexpr qsizetype kSampleBytes = 2048;

size_t contentHash(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    const size_t seed = static_cast<size_t>(bytes.size());
    if (view.size() <= 3 * kSampleBytes)
        return qHash(view, seed);
    size_t hash = qHash(view.first(kSampleBytes), seed);
    hash = qHash(view.sliced((view.size() - kSampleBytes) / 2, kSampleBytes), hash);
    return qHash(view.last(kSampleBytes), hash);
}

} // namespace

ArtworkPool& ArtworkPool::instance()
{
    static ArtworkPool pool;
    return pool;
}

ArtworkPool::Cover& ArtworkPool::coverLocked(size_t hash, const QByteArray& bytes)
{
    QList<Cover>& bucket = m_covers[hash];
    for (Cover& cover : bucket) {
        if (cover.bytes.isSharedWith(bytes) || cover.bytes == bytes)
            return cover;
    }
    if (++m_count >= m_pruneAt) {
        pruneLocked(); // may drop the bucket itself
        ++m_count;
        return m_covers[hash].emplace_back(Cover { bytes, Verdict::unknown });
    }
    return bucket.emplace_back(Cover { bytes, Verdict::unknown });
}

QByteArray ArtworkPool::intern(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return bytes;
    const size_t hash = contentHash(bytes);
    ArtworkPool& pool = instance();
    QMutexLocker lock(&pool.m_mutex);
    return pool.coverLocked(hash, bytes).bytes;
}

std::optional<QByteArray> ArtworkPool::internImage(const QByteArray& bytes, bool (*decodes)(const QByteArray&))
{
    if (bytes.isEmpty())
        return std::nullopt;
    const size_t hash = contentHash(bytes);
    ArtworkPool& pool = instance();
    QMutexLocker lock(&pool.m_mutex);
    Cover* cover = &pool.coverLocked(hash, bytes);
    QByteArray shared = cover->bytes;
    if (cover->verdict == Verdict::unknown) {
        // Checked without the lock; another thread may check the same cover meanwhile, to the same end.
        lock.unlock();
        const Verdict verdict = decodes(shared) ? Verdict::image : Verdict::notImage;
        lock.relock();
        pool.coverLocked(hash, shared).verdict = verdict;
        return verdict == Verdict::image ? std::optional<QByteArray>(shared) : std::nullopt;
    }
    return cover->verdict == Verdict::image ? std::optional<QByteArray>(shared) : std::nullopt;
}

qsizetype ArtworkPool::distinctCount()
{
    ArtworkPool& pool = instance();
    QMutexLocker lock(&pool.m_mutex);
    return pool.m_count;
}

void ArtworkPool::pruneLocked()
{
    // A buffer whose only reference is the pool's own belongs to no track any more.
    for (auto bucket = m_covers.begin(); bucket != m_covers.end();) {
        bucket->removeIf([](const Cover& cover) { return cover.bytes.isDetached(); });
        bucket = bucket->isEmpty() ? m_covers.erase(bucket) : std::next(bucket);
    }
    m_count = 0;
    for (const QList<Cover>& bucket : std::as_const(m_covers))
        m_count += bucket.size();
    // Growth-proportional pruning keeps the work per interned cover constant.
    m_pruneAt = std::max<qsizetype>(64, m_count * 2);
}

} // namespace quillmere
