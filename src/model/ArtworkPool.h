#pragma once

// Identical cover images share one buffer. Every album's tracks carry the same
// cover bytes; reading them file by file (or from the metadata cache) would
// otherwise keep one copy per track. intern() hands back the pool's copy of
// equal bytes, so a library holds each distinct cover once; what a reader of
// the bytes sees does not change. internImage() does the same for bytes that
// decode as an image and asks whether they do once per distinct cover.
//
// Thread: any. One mutex guards the table; hashing and checking an image
// happen outside it. Covers that no one
// but the pool still holds are dropped as the table grows.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>

#include <optional>

namespace quillmere {

class ArtworkPool {
public:
    // The shared copy of bytes equal to `bytes`, which becomes the shared copy
    // when there is none yet. Empty bytes are returned as they are.
    static QByteArray intern(const QByteArray& bytes);

    // The shared copy of `bytes` when they decode as an image, else nothing.
    // `decodes` is asked once per distinct cover the pool holds.
    static std::optional<QByteArray> internImage(const QByteArray& bytes, bool (*decodes)(const QByteArray&));

    // How many distinct covers the pool holds right now (tests and benchmarks).
    static qsizetype distinctCount();

private:
    enum class Verdict { unknown, image, notImage };
    struct Cover {
        QByteArray bytes;
        Verdict verdict = Verdict::unknown;
    };

    ArtworkPool() = default;
    static ArtworkPool& instance();
    // The pool's entry for bytes equal to `bytes` (added when new), under the lock.
    Cover& coverLocked(size_t hash, const QByteArray& bytes);
    void pruneLocked();

    QMutex m_mutex;
    QHash<size_t, QList<Cover>> m_covers; // content hash -> covers with that hash
    qsizetype m_count = 0;
    qsizetype m_pruneAt = 64;
};

} // namespace quillmere
