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
    // The same where a file may be pending already: that file stays queued while the new one opens, and the
    // new one then takes its place in one step, so that the current file's end never meets an empty queue.
    // Where the pending file already follows the current one's end in the output's queue, the new one goes in
    // at that end, or, where the output can no longer replace it there, from as early as it can. Where the
    // new file cannot take that place (it did not open, is no longer wanted, or the output cannot replace
    // what it queued), the pending file is dropped as PlaybackEngine::invalidatePreschedule() drops it, and
    // the new one is queued as by prescheduleNextInBackground(). A later request, an invalidation, a
    // schedule, an adoption, a load or an unload drops the request.
    virtual void replaceNextInBackground(
        const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued)
        = 0;

protected:
    ~BackgroundPrescheduling() = default;
};

} // namespace quillmere
