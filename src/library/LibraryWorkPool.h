#pragma once

// The threads that spread the library's large steps (making rows, building
// albums, turning stored paths into URLs) over the cores. Its own pool, so
// that a step running on the work pool (WorkPool.h) never waits for work queued behind
// itself; nothing running on this pool may hand work to it and wait.

#include <QThreadPool>

namespace quillmere {

inline QThreadPool& libraryWorkPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("LibraryWork"));
        return made;
    }();
    return *pool;
}

} // namespace quillmere
