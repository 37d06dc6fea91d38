#pragma once

// Gathers the file URLs of one drop. The loads of the dropped items finish on
// whatever threads deliver them, each appending its URL; once all have
// finished, the main thread reads the collected list. The URLs keep the order
// in which the loads finished, not that of the dropped items.
//
// Thread: append() from any thread, several at once; collected() from any
// thread. One mutex guards the list; nothing else is locked while it is held.
// Shared (std::shared_ptr) by the load callbacks and the final step.

#include <QList>
#include <QMutex>
#include <QUrl>

namespace quillmere {

class DroppedURLCollector {
public:
    void append(const QUrl& url);
    QList<QUrl> collected() const;

private:
    mutable QMutex m_lock;
    QList<QUrl> m_collected;
};

} // namespace quillmere
