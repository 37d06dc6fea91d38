#pragma once

// Timers and a monotonic clock behind one small interface, so that the objects
// that wait (the status line's clearing, the progress tick, the download poll)
// take them from whoever builds them: the application hands in a QtScheduler,
// tests a scheduler they advance by hand and never wait on the wall clock.
//
// Thread: main thread only. A timer fires on the thread that made it, from the
// event loop (QtScheduler) or from inside the call that advances the time.

#include <chrono>
#include <functional>
#include <memory>

namespace quillmere {

enum class TimerKind {
    singleShot, // fires once per start()
    repeating, // fires every interval until stopped
};

class Timer {
public:
    virtual ~Timer() = default;

    // Starts, or starts again from now: the first timeout comes one interval later.
    virtual void start(std::chrono::milliseconds interval) = 0;
    // Nothing fires after this until the next start().
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;

    // A stopped timer that calls onTimeout each time it fires. Destroying the
    // timer stops it; it must not outlive the scheduler.
    virtual std::unique_ptr<Timer> makeTimer(TimerKind kind, std::function<void()> onTimeout) = 0;
    // Monotonic time since an arbitrary origin.
    virtual std::chrono::milliseconds now() const = 0;
};

// Timers on QTimer and the steady clock: what the application runs on.
class QtScheduler final : public Scheduler {
public:
    std::unique_ptr<Timer> makeTimer(TimerKind kind, std::function<void()> onTimeout) override;
    std::chrono::milliseconds now() const override;
};

} // namespace quillmere
