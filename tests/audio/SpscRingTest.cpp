/*
 * Checks SpscRing, a single-producer single-consumer ring of interleaved float frames. write and
 * read move as many frames as fit or as are there, and return that count. writePosition and
 * readPosition count all frames since the last reset, across wraps. rewindWrite moves the write
 * side back over frames not yet read. The last test runs a producer thread against a consumer
 * thread.
 */
#include "audio/SpscRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quillmere {
namespace {

TEST(SpscRingTest, KeepsOrderAcrossTheWrapAndCountsPositions)
{
    SpscRing ring(100, 2); // rounded up to 128 frames
    EXPECT_EQ(ring.capacityFrames(), 128);
    std::vector<float> in(2 * 90);
    std::vector<float> out(2 * 90);
    float next = 0;
    float expected = 0;
    // Each round writes 90 frames, then 38 more to fill the 128, and reads all of them back; ten
    // rounds wrap the ring many times and advance both positions by 1280.
    for (int round = 0; round < 10; ++round) {
        for (float& sample : in)
            sample = next++;
        ASSERT_EQ(ring.write(in.data(), 90), 90);
        EXPECT_EQ(ring.writableFrames(), 128 - 90);
        for (float& sample : in)
            sample = next++;
        EXPECT_EQ(ring.write(in.data(), 90), 128 - 90); // only what fits
        // The second write took 38 of its 90 frames, so 2 x 52 = 104 sample values go back, and
        // the next round continues the sequence with no gap.
        next -= 2 * (90 - (128 - 90)); // the rest was not taken
        ASSERT_EQ(ring.read(out.data(), 90), 90);
        // 180 values are 90 frames of two channels.
        for (int i = 0; i < 180; ++i)
            ASSERT_EQ(out[i], expected++);
        ASSERT_EQ(ring.read(out.data(), 90), 128 - 90);
        for (int i = 0; i < 2 * (128 - 90); ++i)
            ASSERT_EQ(out[i], expected++);
        EXPECT_EQ(ring.readableFrames(), 0);
    }
    EXPECT_EQ(ring.writePosition(), 10 * 128);
    EXPECT_EQ(ring.readPosition(), 10 * 128);
    ring.reset();
    EXPECT_EQ(ring.writePosition(), 0);
    EXPECT_EQ(ring.readableFrames(), 0);
}

TEST(SpscRingTest, RewindingTheWriteSideReplacesOnlyWhatWasNotRead)
{
    SpscRing ring(16, 1);
    const std::vector<float> first { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    ring.write(first.data(), 10);
    std::vector<float> out(10);
    ring.read(out.data(), 4);
    ring.rewindWrite(2); // before the read position: refused
    EXPECT_EQ(ring.writePosition(), 10);
    ring.rewindWrite(12); // past the write position: refused
    EXPECT_EQ(ring.writePosition(), 10);
    // Rewinding to 6 drops the frames holding 7 to 10 and keeps 5 and 6 still unread; the three
    // new frames follow them, and the read position ends at 4 + 5 = 9.
    ring.rewindWrite(6);
    EXPECT_EQ(ring.readableFrames(), 2);
    const std::vector<float> second { 70, 80, 90 };
    ring.write(second.data(), 3);
    ASSERT_EQ(ring.read(out.data(), 10), 5);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 5), (std::vector<float> { 5, 6, 70, 80, 90 }));
    EXPECT_EQ(ring.readPosition(), 9);
}

TEST(SpscRingTest, TwoThreadsPassEveryFrameOnce)
{
    SpscRing ring(256, 1);
    constexpr int kFrames = 200000;
    std::thread producer([&ring] {
        std::vector<float> block(37);
        int next = 0;
        while (next < kFrames) {
            // Blocks of 37 and 53 frames never line up with each other or with the 256-frame
            // capacity. next moves only by what was written, so the rest of a partial write is
            // offered again.
            const int count = std::min<int>(37, kFrames - next);
            for (int i = 0; i < count; ++i)
                block[i] = static_cast<float>(next + i);
            const int written = ring.write(block.data(), count);
            next += written;
            if (written == 0)
                std::this_thread::yield();
        }
    });
    std::vector<float> block(53);
    int expected = 0;
    bool inOrder = true;
    while (expected < kFrames) {
        const int got = ring.read(block.data(), 53);
        for (int i = 0; i < got; ++i)
            inOrder = inOrder && block[i] == static_cast<float>(expected + i);
        expected += got;
        if (got == 0)
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.readPosition(), kFrames);
}

} // namespace
} // namespace quillmere
