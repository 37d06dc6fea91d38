#pragma once

// What an engine offers that can open the file to follow gaplessly without
// holding up the main thread. The real engine does; a caller that holds an
// engine which does not queues it at once through
// PlaybackEngine::prescheduleNextIfCompatible() instead.
//
// Thread: main thread, the call and its callbacks.

#include <QUrl>

#include <functional>

namespace quillmere {

class BackgroundPrescheduling {
public:
    // What PlaybackEngine::prescheduleNextIfCompatible() does, with the file
    // opened elsewhere. Once it is open, and only while the same file is loaded,
    // nothing is pending and nothing asked for since (another preschedule, an
    // invalidation, a schedule, a load or an unload drops the request),
    // `stillWanted` is asked whether the file is still the one to follow; when
    // it is, the file is queued as prescheduleNextIfCompatible() would, and
    // `queued` runs once it is. Neither runs for a request that was dropped.
    virtual void prescheduleNextInBackground(
        const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued)
        = 0;

protected:
    ~BackgroundPrescheduling() = default;
};

} // namespace quillmere
