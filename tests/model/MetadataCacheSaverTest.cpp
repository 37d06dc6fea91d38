/*
 * Checks that MetadataCacheSaver runs its write function on one snapshot at a time. Of the
 * snapshots submitted while a write runs, only the newest is written afterwards.
 */
#include "model/MetadataCacheSaver.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillmere {
namespace {

TEST(MetadataCacheSaverTest, DropsSnapshotsOvertakenWhileWaitingAndRunsOneAtATime)
{
    QMutex mutex;
    QList<QString> written;
    int running = 0;
    int mostRunning = 0;
    // These semaphores hold the first write inside the function, so the next two submissions
    // arrive while it is running.
    QSemaphore firstStarted;
    QSemaphore releaseFirst;
    MetadataCacheSaver saver([&](const QList<QueueItem>& snapshot) {
        {
            QMutexLocker lock(&mutex);
            mostRunning = std::max(mostRunning, ++running);
            written.append(snapshot.front().title);
        }
        if (snapshot.front().title == QLatin1String("first")) {
            firstStarted.release();
            releaseFirst.acquire();
        }
        QMutexLocker lock(&mutex);
        --running;
        return true;
    });
    auto snapshot = [](const char* title) {
        QueueItem item;
        item.title = QLatin1String(title);
        return QList<QueueItem> { item };
    };
    saver.submit(snapshot("first"));
    ASSERT_TRUE(firstStarted.tryAcquire(1, 10000));
    saver.submit(snapshot("second"));
    saver.submit(snapshot("third"));
    // While the first write is held, the saver is not idle, so a short wait times out.
    EXPECT_FALSE(saver.waitUntilIdle(50));
    releaseFirst.release();
    ASSERT_TRUE(saver.waitUntilIdle(10000));
    // The second snapshot was overtaken by the third before it could start, so it is never
    // written.
    EXPECT_EQ(written, (QList<QString> { "first", "third" }));
    EXPECT_EQ(mostRunning, 1);
}

} // namespace
} // namespace quillmere
