/*
 * One thread, started by the constructor, sleeps on m_wake until there is a snapshot to write,
 * values to free, or a stop request. Freeing always comes first. A snapshot is taken out under the
 * lock, then written and reported with the lock released, and m_idle wakes waiters once no newer
 * snapshot is queued. The destructor sets m_stopping and joins. The loop returns only when nothing
 * is pending.
 */
#include "platform/DefaultsWriter.h"

#include "platform/Logging.h"

namespace quillmere {

DefaultsWriter::DefaultsWriter(QString path, std::function<void(bool written)> written)
    : m_path(std::move(path))
    , m_written(std::move(written))
    , m_thread([this] { run(); })
{
}

DefaultsWriter::~DefaultsWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void DefaultsWriter::submit(DefaultsFile::Contents snapshot)
{
    {
        std::lock_guard lock(m_mutex);
        // A snapshot not yet taken by the thread is overwritten here.
        m_pending = std::move(snapshot);
    }
    m_wake.notify_one();
}

void DefaultsWriter::release(DefaultsValue value)
{
    {
        std::lock_guard lock(m_mutex);
        m_garbage.push_back(std::move(value));
    }
    m_wake.notify_one();
}

void DefaultsWriter::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_pending && !m_busy; });
}

int DefaultsWriter::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writeCount;
}

void DefaultsWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || !m_garbage.empty() || m_stopping; });
        if (!m_garbage.empty()) {
            std::vector<DefaultsValue> garbage;
            garbage.swap(m_garbage);
            lock.unlock();
            garbage.clear();
            lock.lock();
            // Looping back frees values that arrived meanwhile before anything is written, and
            // before a stop can end the thread.
            continue;
        }
        if (!m_pending)
            return; // stopping with nothing left to write
        DefaultsFile::Contents snapshot = std::move(*m_pending);
        m_pending.reset();
        m_busy = true;
        lock.unlock();

        QString error;
        const bool saved = DefaultsFile::save(m_path, snapshot, &error);
        if (!saved)
            qCWarning(lcPlatform, "defaults: cannot write %s: %s", qPrintable(m_path), qPrintable(error));
        snapshot.clear(); // release the shared values before reporting idle
        if (m_written)
            m_written(saved);

        lock.lock();
        m_busy = false;
        ++m_writeCount;
        // If a newer snapshot arrived during the write, waiters keep sleeping until it too is
        // written.
        if (!m_pending)
            m_idle.notify_all();
    }
}

} // namespace quillmere
