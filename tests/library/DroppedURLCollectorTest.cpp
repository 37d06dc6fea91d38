/*
 * Tests that DroppedURLCollector keeps every URL appended from several threads at once, with each
 * thread's own order intact, and that collected() returns URLs in append order rather than sorted.
 */
#include "library/DroppedURLCollector.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quillmere {
namespace {

TEST(DroppedURLCollectorTest, CollectsEveryAppendFromSeveralThreads)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    // Eight threads append 500 URLs each, 4000 in all; each path carries its thread number and
    // index so the check below can split them apart.
    auto collector = std::make_shared<DroppedURLCollector>();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([collector, t] {
            for (int i = 0; i < kPerThread; ++i)
                collector->append(QUrl::fromLocalFile(QStringLiteral("/drop/%1/%2.flac").arg(t).arg(i)));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const QList<QUrl> urls = collector->collected();
    ASSERT_EQ(urls.size(), kThreads * kPerThread);
    // Each thread's URLs arrive in the order it appended them.
    std::vector<int> next(kThreads, 0);
    for (const QUrl& url : urls) {
        // A path such as /drop/3/17.flac splits into "", "drop", "3" and "17.flac", so part 2 is
        // the thread and part 3 must be the next index not yet seen for it.
        const QStringList parts = url.path().split(QLatin1Char('/'));
        const int thread = parts.at(2).toInt();
        EXPECT_EQ(parts.at(3), QStringLiteral("%1.flac").arg(next[thread]));
        ++next[thread];
    }
}

TEST(DroppedURLCollectorTest, KeepsTheOrderInWhichLoadsFinished)
{
    DroppedURLCollector collector;
    collector.append(QUrl::fromLocalFile(QStringLiteral("/c.mp3")));
    collector.append(QUrl::fromLocalFile(QStringLiteral("/b.mp3")));
    collector.append(QUrl::fromLocalFile(QStringLiteral("/a.mp3")));
    // Appended as c, b, a, the URLs must come back as c, b, a, not sorted by name.
    EXPECT_EQ(collector.collected(),
        (QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/c.mp3")), QUrl::fromLocalFile(QStringLiteral("/b.mp3")),
            QUrl::fromLocalFile(QStringLiteral("/a.mp3")) }));
}

} // namespace
} // namespace quillmere
