#pragma once

// File probes over the real file system with additions for tests: files that
// read as unreadable (tests run as root, where permissions do not stop a
// read), a cloud drive that accepts the downloads of chosen files (the
// system's refuses every one), and counts of the download requests and
// existence checks.
//
// Thread: any, as the interface asks.

#include "platform/FileProbes.h"

#include <QMutex>
#include <QSet>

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

    // The cloud drive accepts a download request for this path.
    void acceptDownload(const QString& path)
    {
        const QMutexLocker lock(&m_mutex);
        m_downloadable.insert(path);
    }

    int downloadRequests() const { return m_downloadRequests.load(); }

    int existsCalls() const { return m_existsCalls.load(); }

    bool exists(const QString& path) const override
    {
        ++m_existsCalls;
        return m_system.exists(path);
    }
    bool isReadable(const QString& path) const override
    {
        {
            const QMutexLocker lock(&m_mutex);
            if (m_unreadable.contains(path))
                return false;
        }
        return m_system.isReadable(path);
    }
    std::optional<CloudStatus> cloudStatus(const QString& path) const override { return m_system.cloudStatus(path); }
    bool requestDownload(const QString& path) const override
    {
        ++m_downloadRequests;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_downloadable.contains(path))
                return true;
        }
        return m_system.requestDownload(path);
    }

private:
    SystemFileProbes m_system;
    mutable QMutex m_mutex;
    QSet<QString> m_unreadable;
    QSet<QString> m_downloadable;
    mutable std::atomic<int> m_downloadRequests = 0;
    mutable std::atomic<int> m_existsCalls = 0;
};

} // namespace quillmere::test
