// The program's background work runs on its own pool and leaves Qt's global
// pool free: the raster engine hands parts of a window's fills to that one and
// waits for them while it paints.

#include "library/BackgroundTask.h"

#include <QObject>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quillmere {
namespace {

// Holds its pool thread until let go, once it has said where it runs.
struct Latch {
    QSemaphore running;
    QSemaphore letGo;
    int globalActive = -1;

    void hold()
    {
        globalActive = QThreadPool::globalInstance()->activeThreadCount();
        running.release();
        letGo.acquire();
    }
};

struct HeldOnRelease {
    Latch* latch;
    ~HeldOnRelease() { latch->hold(); }
};

TEST(BackgroundTaskTest, WorkAndReleasesLeaveQtsGlobalPoolFree)
{
    QObject context;
    const struct {
        const char* name;
        std::function<void(Latch&)> start;
    } cases[] = {
        { "work handed back to an object",
            [&](Latch& latch) {
                runInBackground(
                    &context, [&latch] { return (latch.hold(), 1); }, [](int) {});
            } },
        { "a large value let go", [](Latch& latch) { releaseInBackground(std::make_unique<HeldOnRelease>(&latch)); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Latch latch;
        c.start(latch);
        ASSERT_TRUE(latch.running.tryAcquire(1, 10000));
        EXPECT_EQ(latch.globalActive, 0);
        EXPECT_GE(workPool().activeThreadCount(), 1);
        latch.letGo.release();
        workPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
    }
}

} // namespace
} // namespace quillmere
