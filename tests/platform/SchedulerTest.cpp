// The application's timers, and the hand-driven scheduler every view-model
// test stands on.

#include "platform/Scheduler.h"
#include "support/ManualScheduler.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quillmere {
namespace {

using std::chrono::milliseconds;

// These are real Qt timers. The test waits on the event loop for one single-shot firing and at
// least three repeats of a 5 ms timer.
TEST(SchedulerTest, QtTimersFireFromTheEventLoopUntilStoppedOrDestroyed)
{
    QtScheduler scheduler;
    int once = 0;
    int repeated = 0;
    const auto singleShot = scheduler.makeTimer(TimerKind::singleShot, [&] { ++once; });
    auto repeating = scheduler.makeTimer(TimerKind::repeating, [&] { ++repeated; });
    EXPECT_FALSE(singleShot->isActive());

    const milliseconds started = scheduler.now();
    singleShot->start(milliseconds(5));
    repeating->start(milliseconds(5));
    EXPECT_TRUE(singleShot->isActive());
    ASSERT_TRUE(test::waitUntil([&] { return once == 1 && repeated >= 3; }));
    // The 10 ms lower bound is less than the 15 ms that three 5 ms repeats take. It only checks
    // that now() moves forward in milliseconds.
    EXPECT_GE(scheduler.now() - started, milliseconds(10)) << "a monotonic clock in milliseconds";
    EXPECT_FALSE(singleShot->isActive());
    EXPECT_EQ(once, 1);

    repeating->stop();
    const int stoppedAt = repeated;
    // The timer is restarted and then destroyed while pending. The count must stay at stoppedAt
    // while the single shot fires a second time, which shows destruction alone cancels it.
    repeating->start(milliseconds(5));
    repeating.reset(); // destroying stops it too
    singleShot->start(milliseconds(5));
    ASSERT_TRUE(test::waitUntil([&] { return once == 2; }));
    EXPECT_EQ(repeated, stoppedAt);
}

TEST(SchedulerTest, ManualTimersFireInDueOrderAsTheClockIsAdvanced)
{
    test::ManualScheduler scheduler;
    QStringList fired;
    const auto tick = scheduler.makeTimer(
        TimerKind::repeating, [&] { fired << QStringLiteral("tick@%1").arg(scheduler.now().count()); });
    const auto late = scheduler.makeTimer(
        TimerKind::singleShot, [&] { fired << QStringLiteral("late@%1").arg(scheduler.now().count()); });
    const auto sameTime = scheduler.makeTimer(
        TimerKind::singleShot, [&] { fired << QStringLiteral("same@%1").arg(scheduler.now().count()); });

    tick->start(milliseconds(250));
    late->start(milliseconds(600));
    sameTime->start(milliseconds(500));
    EXPECT_EQ(scheduler.untilNextTimeout(), milliseconds(250));
    // One advance of 1000 ms fires everything due along the way. Each callback sees now() at its
    // own due time, so the 250 ms tick logs 250, 500, 750 and 1000.
    scheduler.advance(milliseconds(1000));
    EXPECT_EQ(fired, (QStringList { "tick@250", "tick@500", "same@500", "late@600", "tick@750", "tick@1000" }))
        << "timers due at the same time fire in the order they were started";
    EXPECT_EQ(scheduler.now(), milliseconds(1000));
    // Only the repeating tick is still active; both single shots have already fired.
    EXPECT_EQ(scheduler.activeTimerCount(), 1);
    tick->stop();
    EXPECT_EQ(scheduler.untilNextTimeout(), std::nullopt);
}

TEST(SchedulerTest, ManualTimerCallbacksMayRestartStopOrDestroyTimers)
{
    test::ManualScheduler scheduler;
    int restarts = 0;
    std::unique_ptr<Timer> other = scheduler.makeTimer(TimerKind::singleShot, [] { FAIL() << "was destroyed"; });
    std::unique_ptr<Timer> restarting;
    restarting = scheduler.makeTimer(TimerKind::singleShot, [&] {
        if (++restarts < 3)
            restarting->start(milliseconds(100)); // counts from the moment it fired
        other.reset();
    });
    restarting->start(milliseconds(100));
    // other is due at 250, but the first firing at 100 destroys it, so its failing callback must
    // never run.
    other->start(milliseconds(250));

    // The timer fires at 100 and at 200, restarting each time from the moment it fired. At 299 ms
    // that makes two firings. The third, at 300, raises restarts to 3 and does not restart.
    scheduler.advance(milliseconds(299));
    EXPECT_EQ(restarts, 2);
    scheduler.advance(milliseconds(1));
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(scheduler.activeTimerCount(), 0);

    std::unique_ptr<Timer> selfDestroying;
    // A repeating timer that destroys itself in its own callback must not be fired again later in
    // the same advance.
    selfDestroying = scheduler.makeTimer(TimerKind::repeating, [&] { selfDestroying.reset(); });
    selfDestroying->start(milliseconds(10));
    scheduler.advance(milliseconds(100));
    EXPECT_EQ(selfDestroying, nullptr);
}

} // namespace
} // namespace quillmere
