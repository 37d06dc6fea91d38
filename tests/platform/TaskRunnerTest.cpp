/*
 * Checks that ThreadPoolTaskRunner runs tasks on threads other than the main one, at Qt low
 * priority, and at a nice value of kBackgroundNice or the main thread's value if that is higher.
 * It also checks that destroying the runner waits for every task, and that the main thread's own
 * nice value is left unchanged.
 */
#include "platform/TaskRunner.h"
#include "platform/BackgroundPriority.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillmere {
namespace {

int niceOfThisThread()
{
    // getpriority with PRIO_PROCESS and a thread id reads the nice value of that one thread on
    // Linux.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

TEST(TaskRunnerTest, RunsTasksOffTheMainThreadAtLowPriorityAndWaitsForThemWhenDestroyed)
{
    const int mainNice = niceOfThisThread();
    // Lowering a nice value needs privilege, so a task cannot go below the main thread's value.
    // The expected value is therefore the larger of the two.
    const int backgroundNice = std::max(kBackgroundNice, mainNice);
    std::atomic<int> done { 0 };
    std::atomic<bool> onMainThread { false };
    std::atomic<bool> lowPriority { true };
    std::atomic<int> ranAtOtherPriority { 0 };
    {
        ThreadPoolTaskRunner runner;
        for (int i = 0; i < 5; ++i) {
            runner.start([&] {
                onMainThread = onMainThread || QThread::currentThread() == QCoreApplication::instance()->thread();
                lowPriority = lowPriority && QThread::currentThread()->priority() == QThread::LowPriority;
                ranAtOtherPriority += niceOfThisThread() != backgroundNice ? 1 : 0;
                QThread::msleep(20);
                ++done;
            });
        }
    } // waits for every task
    EXPECT_EQ(done.load(), 5);
    EXPECT_FALSE(onMainThread.load());
    EXPECT_TRUE(lowPriority.load());
    // Every task ran below the main thread, which kept its own value.
    EXPECT_EQ(ranAtOtherPriority.load(), 0);
    EXPECT_EQ(niceOfThisThread(), mainNice);
}

} // namespace
} // namespace quillmere
