/*
 * Tests mapInOrder, which runs a function over a list on a QThreadPool and returns the results in
 * input order. The first test makes the last input finish first; the second counts how many runs
 * are active at once. Together they show the results keep their order, no more runs are active
 * than the pool's thread limit, and a freed slot is filled at once rather than after the whole
 * batch. The eventually helper polls shared atomics under a deadline, so a failure ends the test
 * instead of hanging it.
 */
#include "model/OrderedBatch.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace quillmere {
namespace {

// Spins until the condition holds or a generous deadline passes.
bool eventually(const std::function<bool()>& condition)
{
    // Allows 10 s in all and polls every 200 µs.
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

TEST(OrderedBatchTest, KeepsInputOrderWhateverOrderRunsFinishIn)
{
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    QSemaphore thirdDone;
    // Input 2 releases two permits, one each for inputs 0 and 1, so they can only return after 2
    // has returned; this needs all three to run at the same time.
    const QList<int> results = mapInOrder(pool, QList<int> { 0, 1, 2 }, [&](int input) {
        if (input == 2)
            thirdDone.release(2);
        else
            thirdDone.acquire(); // the first two wait until the third has finished
        return input * 10;
    });
    EXPECT_EQ(results, (QList<int> { 0, 10, 20 }));
    EXPECT_TRUE(mapInOrder(pool, QList<int> {}, [](int input) { return input; }).isEmpty());
}

TEST(OrderedBatchTest, NeverRunsMoreThanThePoolAllowsAndSlidesTheWindow)
{
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    std::atomic<int> running { 0 };
    std::atomic<int> mostRunning { 0 };
    std::atomic<int> started { 0 };
    QSemaphore release[20];
    QList<int> inputs;
    for (int i = 0; i < 20; ++i)
        inputs.append(i);

    QList<int> results;
    // mapInOrder blocks until every run is done, so it runs on its own thread while this thread
    // decides when each run may finish.
    QThread* caller = QThread::create([&] {
        results = mapInOrder(pool, inputs, [&](int input) {
            const int now = ++running;
            int seen = mostRunning.load();
            // A compare-exchange loop raises mostRunning to the current count, which records the
            // highest number of runs active at once.
            while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) { }
            ++started;
            release[input].acquire();
            --running;
            return input;
        });
    });
    caller->start();

    ASSERT_TRUE(eventually([&] { return started.load() == 8; }));
    // Waits a little so that a ninth run, if one were wrongly started, would show up in the count.
    QThread::msleep(20);
    EXPECT_EQ(started.load(), 8); // the ninth waits for a free slot
    release[5].release(); // one of the first eight ends...
    EXPECT_TRUE(eventually([&] { return started.load() == 9; })); // ...and the ninth starts at once
    for (int i = 0; i < 20; ++i) {
        if (i != 5)
            release[i].release();
    }
    ASSERT_TRUE(caller->wait(10000));
    delete caller;
    EXPECT_EQ(results, inputs);
    // The peak must equal the thread limit exactly: reached, never passed.
    EXPECT_EQ(mostRunning.load(), 8);
}

} // namespace
} // namespace quillmere
