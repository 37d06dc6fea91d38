/*
 * Backs the Scheduler interface with QTimer-based timers and the steady clock, counted in
 * milliseconds from the clock's own origin.
 */
#include "platform/Scheduler.h"

#include <QTimer>

namespace quillmere {
namespace {

class QtTimer final : public Timer {
public:
    QtTimer(TimerKind kind, std::function<void()> onTimeout)
    {
        m_timer.setSingleShot(kind == TimerKind::singleShot);
        // The timer is the connection's context object, so destroying the QtTimer also disconnects
        // the callback and nothing fires afterwards.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [callback = std::move(onTimeout)] { callback(); });
    }

    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<Timer> QtScheduler::makeTimer(TimerKind kind, std::function<void()> onTimeout)
{
    return std::make_unique<QtTimer>(kind, std::move(onTimeout));
}

std::chrono::milliseconds QtScheduler::now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace quillmere
