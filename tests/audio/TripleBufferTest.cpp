/*
 * Checks TripleBuffer, through which one thread writes whole values and another reads them. read
 * returns false when nothing was written since the last read; otherwise it copies out the newest
 * value, and older unread ones are dropped. The threaded test checks that reads are whole, only
 * grow and end on the last write.
 */
#include "audio/TripleBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace quillmere {
namespace {

// Large enough that a torn copy would show as a mix of two values.
struct Record {
    // Every write fills all 64 words with the same n, so a read mixing two writes shows differing
    // entries.
    std::array<std::uint64_t, 64> values {};
};

TEST(TripleBufferTest, ReadGivesTheNewestValueOnce)
{
    TripleBuffer<int> buffer;
    int value = -1;
    EXPECT_FALSE(buffer.read(&value)) << "nothing written yet";
    buffer.write(1);
    buffer.write(2);
    ASSERT_TRUE(buffer.read(&value));
    EXPECT_EQ(value, 2) << "the older value is replaced";
    EXPECT_FALSE(buffer.read(&value));
    buffer.write(3);
    ASSERT_TRUE(buffer.read(&value));
    EXPECT_EQ(value, 3);
}

TEST(TripleBufferTest, ReaderOnAnotherThreadSeesWholeRecordsInOrderAndTheLastOne)
{
    TripleBuffer<Record> buffer;
    constexpr std::uint64_t kCount = 100000;
    std::atomic<bool> writerDone { false };
    std::thread writer([&] {
        Record record;
        for (std::uint64_t n = 1; n <= kCount; ++n) {
            record.values.fill(n);
            buffer.write(record);
        }
        writerDone.store(true, std::memory_order_release);
    });

    Record record;
    std::uint64_t last = 0;
    bool whole = true;
    bool inOrder = true;
    for (;;) {
        // Loaded before the read: if the writer had finished by then, its last write came first,
        // so an empty read after that means the newest value was already taken.
        const bool done = writerDone.load(std::memory_order_acquire);
        if (buffer.read(&record)) {
            const std::uint64_t first = record.values.front();
            whole
                = whole && std::all_of(record.values.begin(), record.values.end(), [&](auto v) { return v == first; });
            // Strictly greater, so the same record read twice fails as well as an older one after
            // a newer one.
            inOrder = inOrder && first > last;
            last = first;
        } else if (done) {
            break; // nothing new after the writer finished: the last value was taken
        }
    }
    writer.join();
    EXPECT_TRUE(whole) << "a record was read while it was written";
    EXPECT_TRUE(inOrder) << "an older record came after a newer one";
    EXPECT_EQ(last, kCount) << "the newest record must reach the reader";
}

} // namespace
} // namespace quillmere
