#pragma once

// A lock-free ring of interleaved float frames between exactly one producer
// and one consumer. Its positions count every frame written or read since the
// last reset(), so they double as a timeline of the rendered output.
//
// Thread: write() and writableFrames() on the producer's thread (the render
// thread); read() and readableFrames() on the consumer's (the PulseAudio
// callback, or the offline sink). Neither side locks, allocates or waits.
// reset() only while neither side runs.

#include <atomic>
#include <cstdint>
#include <memory>

namespace quillmere {

class SpscRing {
public:
    // capacityFrames is rounded up to a power of two.
    SpscRing(int capacityFrames, int channelCount);

    int channelCount() const { return m_channels; }
    int capacityFrames() const { return static_cast<int>(m_mask + 1); }

    int writableFrames() const;
    int readableFrames() const;

    // Copy up to frames frames; return how many were copied.
    int write(const float* interleaved, int frames);
    int read(float* interleaved, int frames);

    // Frames written / read since the last reset.
    std::int64_t writePosition() const { return static_cast<std::int64_t>(m_write.load(std::memory_order_acquire)); }
    std::int64_t readPosition() const { return static_cast<std::int64_t>(m_read.load(std::memory_order_acquire)); }

    void reset();

    // Producer side, while the consumer is known not to read (its owner holds it off): forgets the
    // frames written from position on (between the read and the write position), to write them anew.
    void rewindWrite(std::int64_t position);

private:
    std::unique_ptr<float[]> m_samples;
    int m_channels;
    std::uint64_t m_mask; // capacity in frames - 1
    // Each on its own cache line, so the two sides do not slow each other down.
    alignas(64) std::atomic<std::uint64_t> m_write { 0 };
    alignas(64) std::atomic<std::uint64_t> m_read { 0 };
};

} // namespace quillmere
