#include "platform/TaskRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace quillmere {
namespace {

TEST(TaskRunnerTest, RunsTasksOffTheMainThreadAtLowPriorityAndWaitsForThemWhenDestroyed)
{
    std::atomic<int> done { 0 };
    std::atomic<bool> onMainThread { false };
    std::atomic<bool> lowPriority { true };
    {
        ThreadPoolTaskRunner runner;
        for (int i = 0; i < 5; ++i) {
            runner.start([&] {
                onMainThread = onMainThread || QThread::currentThread() == QCoreApplication::instance()->thread();
                lowPriority = lowPriority && QThread::currentThread()->priority() == QThread::LowPriority;
                QThread::msleep(20);
                ++done;
            });
        }
    } // waits for every task
    EXPECT_EQ(done.load(), 5);
    EXPECT_FALSE(onMainThread.load());
    EXPECT_TRUE(lowPriority.load());
}

} // namespace
} // namespace quillmere
