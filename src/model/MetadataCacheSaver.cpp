/*
 * Runs the single background writer. submit() replaces whatever snapshot is pending and starts a
 * pool task only when none is running. run() loops: it takes the pending snapshot under the mutex
 * and writes it outside the lock. Once nothing is pending it clears m_running and wakes
 * waitUntilIdle().
 */
#include "model/MetadataCacheSaver.h"

#include "platform/WorkPool.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThreadPool>

#include <utility>

namespace quillmere {

MetadataCacheSaver::MetadataCacheSaver(Writer writer)
    : m_writer(std::move(writer))
{
}

MetadataCacheSaver::~MetadataCacheSaver()
{
    waitUntilIdle();
}

void MetadataCacheSaver::submit(QList<QueueItem> snapshot, Written written)
{
    QMutexLocker lock(&m_mutex);
    // This overwrites an unwritten earlier snapshot, and with it that snapshot's callback, so that
    // callback is never called.
    m_pending = std::move(snapshot);
    m_pendingWritten = std::move(written);
    if (m_running)
        return; // the running worker takes it when it is done with the current one
    m_running = true;
    workPool().start([this] { run(); });
}

void MetadataCacheSaver::run()
{
    for (;;) {
        QList<QueueItem> snapshot;
        Written written;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_pending) {
                m_running = false;
                m_idle.wakeAll();
                return;
            }
            snapshot = std::move(*m_pending);
            m_pending.reset();
            written = std::exchange(m_pendingWritten, nullptr);
        }
        // The writer runs without the mutex held, so submit() can queue a newer snapshot
        // meanwhile; the loop picks it up on its next turn.
        const bool saved = m_writer(snapshot);
        if (written)
            written(saved);
    }
}

bool MetadataCacheSaver::waitUntilIdle(int timeoutMs)
{
    QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    QMutexLocker lock(&m_mutex);
    while (m_running) {
        if (!m_idle.wait(&m_mutex, deadline))
            return !m_running;
    }
    return true;
}

} // namespace quillmere
