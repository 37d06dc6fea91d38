#pragma once

// What an engine offers that can open a file without holding up the main
// thread. The real engine does; a caller that holds an engine which does not
// (a test's fake) loads it at once through PlaybackEngine::load() instead.
//
// Thread: main thread, the call and its report.

#include "audio/EngineStatus.h"

#include <QUrl>

#include <functional>

namespace quillmere {

class BackgroundLoading {
public:
    // What PlaybackEngine::load() does, without waiting for the file: unloads at
    // once, opens the file elsewhere and calls `loaded` on the main thread with
    // what load() would have returned. A later load, loadInBackground() or
    // unload() drops a load still opening: its `loaded` never runs.
    virtual void loadInBackground(const QUrl& url, std::function<void(EngineStatus)> loaded) = 0;

protected:
    ~BackgroundLoading() = default;
};

} // namespace quillmere
