#pragma once

// The threads for the program's own background work: reading tags and the
// caches, parsing the defaults, saving, building, letting go of large values.
// Not Qt's global pool: Qt's raster engine splits every large fill of a
// window's repaint over QThreadPool::globalInstance() and waits for the parts
// on the painting thread, so a fill queued behind the program's work would
// hold up the window for as long as that work runs.
//
// Thread: any. Waits for its tasks when the program exits, as Qt's global pool
// does.

#include <QThreadPool>

namespace quillmere {

inline QThreadPool& workPool()
{
    static QThreadPool pool;
    return pool;
}

} // namespace quillmere
