/*
 * Appends and copies under one mutex, so load callbacks on several threads can add URLs at once.
 */
#include "library/DroppedURLCollector.h"

#include <QMutexLocker>

namespace quillmere {

void DroppedURLCollector::append(const QUrl& url)
{
    const QMutexLocker locker(&m_lock);
    m_collected.append(url);
}

QList<QUrl> DroppedURLCollector::collected() const
{
    const QMutexLocker locker(&m_lock);
    return m_collected;
}

} // namespace quillmere
