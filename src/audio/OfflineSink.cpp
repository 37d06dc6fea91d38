/*
 * A test output that hands the render thread's ring contents to the caller on demand. renderInto()
 * reads from the ring until it has enough frames, the sink stops running, or the ring stays empty
 * for a second, and it counts what it pulls as played. For a replacing sink, replaceableFrom() and
 * catchUp() give the first replaceable frame as the ring's read position plus the device buffer
 * plus m_taken. m_taken is the frames the simulated device read on while the engine was held back.
 * replace() rewinds the ring's write position there and writes over the rest.
 */
#include "audio/OfflineSink.h"

#include "audio/SpscRing.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <utility>

namespace quillmere {
namespace {

constexpr int kStallTimeoutMs = 1000;

} // namespace

OfflineSink::OfflineSink(const AudioFormat& format, bool replacing, int deviceFrames)
    : m_format(format)
    , m_replacing(replacing)
    , m_deviceFrames(deviceFrames)
{
}

std::optional<std::int64_t> OfflineSink::replaceableFrom()
{
    // The test's thread pulls only between the engine's calls, none of which runs while it pulls.
    if (!m_replacing || !m_running || !m_ring)
        return std::nullopt;
    // Asking only arms the hold-back; catchUp(), on the replacement that follows, is what moves
    // the device on.
    m_heldBack = m_holdBack > 0;
    return m_ring->readPosition() + m_deviceFrames + m_taken;
}

std::int64_t OfflineSink::catchUp()
{
    if (std::exchange(m_heldBack, false)) {
        // Example: 600 frames readable, a 256-frame device buffer and a hold-back of 500 give
        // min(0 + 500, 344) = 344, because the device cannot read past what was queued.
        m_taken = std::min<std::int64_t>(
            m_taken + std::exchange(m_holdBack, 0), std::max(0, m_ring->readableFrames() - m_deviceFrames));
    }
    return m_ring->readPosition() + m_deviceFrames + m_taken;
}

void OfflineSink::replace(std::int64_t from, const float* frames, int count)
{
    if (!m_ring || count <= 0)
        return;
    // What the device read already stays as it was queued, as on a sound server.
    const auto late = static_cast<int>(std::clamp<std::int64_t>(catchUp() - from, 0, count));
    if (late == count)
        return;
    m_ring->rewindWrite(from + late);
    m_ring->write(frames + static_cast<std::ptrdiff_t>(late) * m_format.channelCount, count - late);
}

bool OfflineSink::replaceInTime(std::int64_t from, const float* frames, int count)
{
    // A start before the first replaceable frame is refused and nothing changes, whereas replace()
    // trims such a start.
    if (!m_ring || from < catchUp())
        return false;
    replace(from, frames, count);
    return true;
}

int OfflineSink::queuedFrames() const
{
    return m_ring ? m_ring->readableFrames() : 0;
}

EngineStatus OfflineSink::open()
{
    if (m_openFailures > 0) {
        --m_openFailures;
        return EngineStatus::failure(m_openFailure);
    }
    m_open = true;
    return EngineStatus::success();
}

EngineStatus OfflineSink::selectDevice(quint32 deviceId)
{
    if (!m_deviceFailure.isEmpty())
        return EngineStatus::failure(std::exchange(m_deviceFailure, QString()));
    m_device = deviceId;
    return EngineStatus::success();
}

void OfflineSink::raiseFault()
{
    m_open = false;
    m_running = false;
    if (onFault)
        onFault();
}

void OfflineSink::attach(SpscRing* ring, std::function<void()> consumed)
{
    m_ring = ring;
    m_consumed = std::move(consumed);
}

void OfflineSink::flush()
{
    if (m_ring)
        m_ring->reset();
    m_played = 0;
    m_taken = 0;
}

std::vector<float> OfflineSink::render(int frames)
{
    std::vector<float> out(static_cast<std::size_t>(frames) * m_format.channelCount);
    // The vector shrinks to the frames actually pulled, which is fewer when the sink stopped or
    // stalled.
    out.resize(static_cast<std::size_t>(renderInto(out.data(), frames)) * m_format.channelCount);
    return out;
}

int OfflineSink::renderInto(float* out, int frames)
{
    int done = 0;
    // The deadline restarts after every successful read, so only a full second with nothing new
    // ends the pull early.
    QDeadlineTimer stall(kStallTimeoutMs);
    while (m_running && m_ring && done < frames) {
        const int got = m_ring->read(out + static_cast<std::size_t>(done) * m_format.channelCount, frames - done);
        if (got > 0) {
            done += got;
            m_played += got;
            // Pulled frames use up the ones the device held on to first; m_taken never goes below
            // 0.
            m_taken = std::max<std::int64_t>(0, m_taken - got);
            stall.setRemainingTime(kStallTimeoutMs);
            if (m_consumed)
                m_consumed();
            continue;
        }
        if (stall.hasExpired())
            break;
        QThread::usleep(100);
    }
    if (done > 0 && onPlayed)
        onPlayed();
    return done;
}

} // namespace quillmere
