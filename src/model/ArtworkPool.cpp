#include "model/ArtworkPool.h"

#include <QMutexLocker>

namespace quillmere {

ArtworkPool& ArtworkPool::instance()
{
    static ArtworkPool pool;
    return pool;
}

QByteArray ArtworkPool::intern(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return bytes;
    const size_t hash = qHash(bytes, 0) ^ static_cast<size_t>(bytes.size());
    ArtworkPool& pool = instance();
    QMutexLocker lock(&pool.m_mutex);
    QList<QByteArray>& bucket = pool.m_covers[hash];
    for (const QByteArray& cover : bucket) {
        if (cover.isSharedWith(bytes) || cover == bytes)
            return cover;
    }
    bucket.append(bytes);
    if (++pool.m_count >= pool.m_pruneAt)
        pool.pruneLocked();
    return bytes;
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
        bucket->removeIf([](const QByteArray& cover) { return cover.isDetached(); });
        bucket = bucket->isEmpty() ? m_covers.erase(bucket) : std::next(bucket);
    }
    m_count = 0;
    for (const QList<QByteArray>& bucket : std::as_const(m_covers))
        m_count += bucket.size();
    // Growth-proportional pruning keeps the work per interned cover constant.
    m_pruneAt = std::max<qsizetype>(64, m_count * 2);
}

} // namespace quillmere
