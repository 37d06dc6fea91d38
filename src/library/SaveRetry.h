#pragma once

// Tries a failed save again on its own until one succeeds: a second after the
// first failure, then after twice the delay before, up to a minute between
// tries. Until a save succeeds, what the store could not write is still only
// in memory, and a kill would lose it; waiting for the next change or the
// quit is not enough. The timer runs only while a save is failing.
//
// Thread: the thread of the scheduler (the main thread).

#include "platform/Scheduler.h"

#include <chrono>
#include <functional>
#include <memory>

namespace quillmere {

class SaveRetry {
public:
    static constexpr std::chrono::milliseconds kFirstDelay { 1000 };
    static constexpr std::chrono::milliseconds kLongestDelay { 60000 };

    // `save` starts a save; its outcome comes back through failed() or succeeded().
    SaveRetry(Scheduler& scheduler, std::function<void()> save);

    // A save failed: tries again after the next delay (a try already waiting keeps its time).
    void failed();
    // A save succeeded: nothing is tried any more, and the next failure starts from the first delay.
    void succeeded();
    // A save failed and none has succeeded since.
    bool isFailing() const { return m_failing; }

private:
    std::function<void()> m_save;
    std::unique_ptr<Timer> m_timer;
    std::chrono::milliseconds m_nextDelay = kFirstDelay;
    bool m_failing = false;
};

} // namespace quillmere
