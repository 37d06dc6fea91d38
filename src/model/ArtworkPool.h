#pragma once

// Identical cover images share one buffer. Every album's tracks carry the same
// cover bytes; reading them file by file (or from the metadata cache) would
// otherwise keep one copy per track. intern() hands back the pool's copy of
// equal bytes, so a library holds each distinct cover once; what a reader of
// the bytes sees does not change.
//
// Thread: any. One mutex guards the table; hashing happens outside it. Covers
// that no one but the pool still holds are dropped as the table grows.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>

namespace quillmere {

class ArtworkPool {
public:
    // The shared copy of bytes equal to `bytes`, which becomes the shared copy
    // when there is none yet. Empty bytes are returned as they are.
    static QByteArray intern(const QByteArray& bytes);

    // How many distinct covers the pool holds right now (tests and benchmarks).
    static qsizetype distinctCount();

private:
    ArtworkPool() = default;
    static ArtworkPool& instance();
    void pruneLocked();

    QMutex m_mutex;
    QHash<size_t, QList<QByteArray>> m_covers; // content hash -> covers with that hash
    qsizetype m_count = 0;
    qsizetype m_pruneAt = 64;
};

} // namespace quillmere
