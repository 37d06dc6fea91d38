#pragma once

// A report from a worker thread to an object on the main thread that may be
// gone by the time the worker ends. post() queues the call on the object while
// it is there; once its owner called close() (before the object goes), nothing
// more is queued, and a call queued before is dropped with the object.
//
// Thread: post() from any thread; close() on the object's thread. One mutex
// guards the target; it is held only while a call is queued.

#include <QObject>

#include <functional>
#include <mutex>

namespace quillmere {

class GuardedReport {
public:
    explicit GuardedReport(QObject* target)
        : m_target(target)
    {
    }

    void post(std::function<void()> call)
    {
        std::lock_guard lock(m_mutex);
        if (m_target)
            QMetaObject::invokeMethod(m_target, std::move(call), Qt::QueuedConnection);
    }

    void close()
    {
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }

private:
    std::mutex m_mutex;
    QObject* m_target;
};

} // namespace quillmere
