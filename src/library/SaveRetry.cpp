/*
 * Schedules retries of a failed save on one single-shot timer, and each retry it starts doubles
 * the next delay.
 */
#include "library/SaveRetry.h"

#include <algorithm>

namespace quillmere {

SaveRetry::SaveRetry(Scheduler& scheduler, std::function<void()> save)
    : m_save(std::move(save))
    , m_timer(scheduler.makeTimer(TimerKind::singleShot, [this] { m_save(); }))
{
}

void SaveRetry::failed()
{
    m_failing = true;
    if (m_timer->isActive())
        return;
    m_timer->start(m_nextDelay);
    // The delays run 1, 2, 4, 8, 16, 32, then 60 seconds.
    m_nextDelay = std::min(m_nextDelay * 2, kLongestDelay);
}

void SaveRetry::succeeded()
{
    m_failing = false;
    m_timer->stop();
    m_nextDelay = kFirstDelay;
}

} // namespace quillmere
