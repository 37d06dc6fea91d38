#pragma once

// File probes over the real file system with two additions for tests: files
// that read as unreadable (tests run as root, where permissions do not stop a
// read), and a gate that holds every readability check of a scan until the
// test opens it, so that a scan can be kept in flight.
//
// Thread: any, as the interface asks.

#include "platform/FileProbes.h"

#include <QMutex>
#include <QSet>
#include <QWaitCondition>

#include <atomic>

namespace quillmere::test {

class FakeFileProbes final : public FileProbes {
public:
    void setUnreadable(const QString& path, bool unreadable)
    {
        const QMutexLocker lock(&m_mutex);
        if (unreadable)
            m_unreadable.insert(path);
        else
            m_unreadable.remove(path);
    }

    // While closed, readability checks wait.
    void closeGate()
    {
        const QMutexLocker lock(&m_mutex);
        m_gateClosed = true;
    }
    void openGate()
    {
        const QMutexLocker lock(&m_mutex);
        m_gateClosed = false;
        m_gateOpened.wakeAll();
    }
    // Checks waiting at the closed gate.
    int waiting() const { return m_waiting.load(); }
    int downloadRequests() const { return m_downloadRequests.load(); }

    int existsCalls() const { return m_existsCalls.load(); }

    bool exists(const QString& path) const override
    {
        ++m_existsCalls;
        return m_system.exists(path);
    }
    bool isReadable(const QString& path) const override
    {
        QMutexLocker lock(&m_mutex);
        ++m_waiting;
        while (m_gateClosed)
            m_gateOpened.wait(&m_mutex);
        --m_waiting;
        return !m_unreadable.contains(path) && m_system.isReadable(path);
    }
    std::optional<CloudStatus> cloudStatus(const QString& path) const override { return m_system.cloudStatus(path); }
    bool requestDownload(const QString& path) const override
    {
        ++m_downloadRequests;
        return m_system.requestDownload(path);
    }

private:
    SystemFileProbes m_system;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_gateOpened;
    QSet<QString> m_unreadable;
    bool m_gateClosed = false;
    mutable std::atomic<int> m_waiting = 0;
    mutable std::atomic<int> m_downloadRequests = 0;
    mutable std::atomic<int> m_existsCalls = 0;
};

} // namespace quillmere::test
