#pragma once

// The one worker that writes metadata-cache snapshots in the background. The
// caller hands over a snapshot and returns at once; the worker writes the
// newest snapshot it holds, and a snapshot that waited while a newer one
// arrived is dropped unwritten.
//
// Thread: submit() from any thread (typically the main thread, fire and
// forget). The worker runs on the work pool (WorkPool.h), one run at a time; one
// mutex guards the pending snapshot and the running flag.

#include "model/Models.h"

#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <functional>
#include <optional>

namespace quillmere {

class MetadataCacheSaver {
public:
    // Writes a snapshot; returns whether it was written.
    using Writer = std::function<bool(const QList<QueueItem>&)>;
    using Written = std::function<void(bool written)>;

    explicit MetadataCacheSaver(Writer writer);
    ~MetadataCacheSaver(); // waits for the worker
    MetadataCacheSaver(const MetadataCacheSaver&) = delete;
    MetadataCacheSaver& operator=(const MetadataCacheSaver&) = delete;

    // `written` runs on the worker after this snapshot was written; not at all when a newer one replaced it first.
    void submit(QList<QueueItem> snapshot, Written written = {});

    // False when the timeout passed before the worker was idle; negative waits without limit.
    bool waitUntilIdle(int timeoutMs = -1);

private:
    void run();

    Writer m_writer;
    QMutex m_mutex;
    QWaitCondition m_idle;
    std::optional<QList<QueueItem>> m_pending;
    Written m_pendingWritten;
    bool m_running = false;
};

} // namespace quillmere
