#pragma once

// A scheduler whose clock moves only when a test advances it. Timers due
// within an advance fire in the order of their due times, each with the clock
// set to its due time, from inside advance(); a timer started or stopped by a
// callback counts from that moment. Header only, so benchmarks can use it too.
//
// Thread: the test's thread. Timers must not outlive the scheduler.

#include "platform/Scheduler.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere::test {

class ManualScheduler final : public Scheduler {
public:
    ~ManualScheduler() override = default;

    std::unique_ptr<Timer> makeTimer(TimerKind kind, std::function<void()> onTimeout) override
    {
        return std::make_unique<ManualTimer>(*this, kind, std::move(onTimeout));
    }

    std::chrono::milliseconds now() const override { return m_now; }

    // Moves the clock forward, firing every timeout that falls due on the way.
    void advance(std::chrono::milliseconds step)
    {
        const std::chrono::milliseconds target = m_now + step;
        while (ManualTimer* timer = nextDue(target)) {
            m_now = *timer->m_due;
            timer->fire();
        }
        m_now = target;
    }

    // Timers that will fire if the clock moves on far enough.
    int activeTimerCount() const
    {
        return static_cast<int>(std::count_if(m_timers.begin(), m_timers.end(), [](auto* t) { return t->isActive(); }));
    }

    // How long until the next timeout; none when no timer runs.
    std::optional<std::chrono::milliseconds> untilNextTimeout() const
    {
        std::optional<std::chrono::milliseconds> next;
        for (const ManualTimer* timer : m_timers) {
            if (timer->m_due && (!next || *timer->m_due < *next))
                next = *timer->m_due;
        }
        if (next)
            return *next - m_now;
        return std::nullopt;
    }

private:
    class ManualTimer final : public Timer {
    public:
        ManualTimer(ManualScheduler& scheduler, TimerKind kind, std::function<void()> onTimeout)
            : m_scheduler(scheduler)
            , m_kind(kind)
            , m_onTimeout(std::move(onTimeout))
            , m_order(scheduler.m_nextOrder++)
        {
            m_scheduler.m_timers.push_back(this);
        }
        ~ManualTimer() override { std::erase(m_scheduler.m_timers, this); }

        void start(std::chrono::milliseconds interval) override
        {
            m_interval = std::max(interval, std::chrono::milliseconds(0));
            m_due = m_scheduler.m_now + m_interval;
            m_order = m_scheduler.m_nextOrder++;
        }
        void stop() override { m_due.reset(); }
        bool isActive() const override { return m_due.has_value(); }

        void fire()
        {
            if (m_kind == TimerKind::repeating)
                // A zero interval would fire for ever within one advance.
                m_due = *m_due + std::max(m_interval, std::chrono::milliseconds(1));
            else
                m_due.reset();
            // A copy, since the callback may stop, restart or destroy this timer.
            const std::function<void()> callback = m_onTimeout;
            callback();
        }

        ManualScheduler& m_scheduler;
        TimerKind m_kind;
        std::function<void()> m_onTimeout;
        std::chrono::milliseconds m_interval { 0 };
        std::optional<std::chrono::milliseconds> m_due;
        std::uint64_t m_order; // ties fire in the order the timers were started
    };

    ManualTimer* nextDue(std::chrono::milliseconds limit) const
    {
        ManualTimer* next = nullptr;
        for (ManualTimer* timer : m_timers) {
            if (!timer->m_due || *timer->m_due > limit)
                continue;
            if (!next || *timer->m_due < *next->m_due
                || (*timer->m_due == *next->m_due && timer->m_order < next->m_order))
                next = timer;
        }
        return next;
    }

    std::chrono::milliseconds m_now { 0 };
    std::vector<ManualTimer*> m_timers;
    std::uint64_t m_nextOrder = 0;
};

} // namespace quillmere::test
