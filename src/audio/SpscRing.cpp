/*
 * Implements the ring with two 64-bit frame counters that only grow, masked by a power-of-two
 * capacity to find a slot. Their difference is the number of frames held, so the ring can be
 * filled completely and no slot is given up to tell full from empty. Each side copies its frames
 * first, then stores its own counter with release; it loads the other side's counter with acquire,
 * so frames are never read before they are written. A copy that crosses the end of the storage is
 * split into two memcpy calls.
 */
#include "audio/SpscRing.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quillmere {

SpscRing::SpscRing(int capacityFrames, int channelCount)
    : m_channels(std::max(1, channelCount))
    , m_mask(std::bit_ceil(static_cast<std::uint64_t>(std::max(2, capacityFrames))) - 1)
{
    m_samples = std::make_unique<float[]>((m_mask + 1) * m_channels);
}

int SpscRing::writableFrames() const
{
    const std::uint64_t used = m_write.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire);
    // Unsigned subtraction stays correct across counter wrap-around, and write() never lets used
    // exceed the capacity.
    return static_cast<int>(m_mask + 1 - used);
}

int SpscRing::readableFrames() const
{
    return static_cast<int>(m_write.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed));
}

int SpscRing::write(const float* interleaved, int frames)
{
    const std::uint64_t write = m_write.load(std::memory_order_relaxed);
    const int count = std::min(frames, writableFrames());
    if (count <= 0)
        return 0;
    const std::uint64_t start = write & m_mask;
    // Example: with capacity 8, write position 14 gives start 6; writing 5 frames copies 2 into
    // slots 6 and 7, then the other 3 into slots 0 to 2.
    const std::uint64_t first = std::min<std::uint64_t>(count, m_mask + 1 - start);
    std::memcpy(m_samples.get() + start * m_channels, interleaved, first * m_channels * sizeof(float));
    if (first < static_cast<std::uint64_t>(count))
        std::memcpy(m_samples.get(), interleaved + first * m_channels, (count - first) * m_channels * sizeof(float));
    m_write.store(write + count, std::memory_order_release);
    return count;
}

int SpscRing::read(float* interleaved, int frames)
{
    const std::uint64_t read = m_read.load(std::memory_order_relaxed);
    const int count = std::min(frames, readableFrames());
    if (count <= 0)
        return 0;
    const std::uint64_t start = read & m_mask;
    const std::uint64_t first = std::min<std::uint64_t>(count, m_mask + 1 - start);
    std::memcpy(interleaved, m_samples.get() + start * m_channels, first * m_channels * sizeof(float));
    if (first < static_cast<std::uint64_t>(count))
        std::memcpy(interleaved + first * m_channels, m_samples.get(), (count - first) * m_channels * sizeof(float));
    m_read.store(read + count, std::memory_order_release);
    return count;
}

void SpscRing::rewindWrite(std::int64_t position)
{
    const auto target = static_cast<std::uint64_t>(position);
    if (target >= m_read.load(std::memory_order_acquire) && target <= m_write.load(std::memory_order_relaxed))
        m_write.store(target, std::memory_order_release);
}

void SpscRing::reset()
{
    // Sequentially consistent stores rather than a fence, which ThreadSanitizer cannot follow.
    m_write.store(0);
    m_read.store(0);
}

} // namespace quillmere
