// Timing: the requests for the stream's timing and their answers, the
// position the listener has heard, and from it and the lead (OutputLead) the
// ring frame from which a replacement goes in.

#include "audio/PulseOutput.h"

#include "platform/PulseConnection.h"

#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <utility>

namespace quillmere {
namespace {

// How long the server may take to say how far it has played.
constexpr int kConfirmTimeoutMs = 500;
// A timing request unanswered this long is taken for lost, and asked again.
constexpr pa_usec_t kTimingLostUsec = 2 * PA_USEC_PER_SEC;

} // namespace

std::optional<std::int64_t> PulseOutput::playedFrames()
{
    PulseConnection::Locker locker(m_connection);
    if (!isReadyLocked())
        return m_stream ? m_lastPlayed : std::nullopt;
    return playedFramesLocked();
}

std::optional<std::int64_t> PulseOutput::confirmedPlayedFrames()
{
    PulseConnection::Locker locker(m_connection);
    if (!isReadyLocked())
        return m_stream ? m_lastPlayed : std::nullopt;
    // Between the server's reports the position is carried on by the clock, which runs ahead of a sink that
    // a busy machine holds back: asked anew.
    if (!m_connection.waitForOperation(pa_stream_update_timing_info(m_stream, nullptr, nullptr), kConfirmTimeoutMs))
        return std::nullopt;
    return playedFramesLocked();
}

std::optional<std::int64_t> PulseOutput::playedFramesLocked()
{
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(m_stream, &latency, &negative) < 0)
        return std::nullopt;
    const auto latencyFrames = static_cast<std::int64_t>(latency * m_format.sampleRate / PA_USEC_PER_SEC);
    const std::int64_t played = negative ? m_written : m_written - latencyFrames;
    m_lastPlayed = std::clamp<std::int64_t>(played, 0, m_written);
    return m_lastPlayed;
}

std::optional<std::int64_t> PulseOutput::replaceableFrom()
{
    PulseConnection::Locker locker(m_connection);
    if (!isReadyLocked() || !m_running)
        return std::nullopt;
    const std::optional<std::int64_t> played = playedFramesLocked();
    if (!played)
        return std::nullopt;
    // The interpolated position lags behind a stream that has just set in (until the server's reports show it
    // playing); the last report of our own, carried on as if the listener had heard on all the while since it
    // was asked for, never does.
    std::int64_t listener = *played;
    if (m_report) {
        const auto since = static_cast<std::int64_t>(pa_rtclock_now() - m_report->askedAt);
        listener = std::max(listener, m_report->played + since * m_format.sampleRate / 1'000'000);
    }
    return listener + m_lead.leadUsec() * m_format.sampleRate / 1'000'000;
}

std::int64_t PulseOutput::leadUsec() const
{
    PulseConnection::Locker locker(m_connection);
    return m_lead.leadUsec();
}

void PulseOutput::askTimingLocked(bool now)
{
    if (!isReadyLocked())
        return;
    const pa_usec_t time = pa_rtclock_now();
    if (m_timingPendingSince != 0 && time - m_timingPendingSince < kTimingLostUsec)
        return;
    if (!now && time - m_timingLastSentAt < static_cast<pa_usec_t>(kTimingIntervalMs) * PA_USEC_PER_MSEC)
        return;
    pa_operation* operation = pa_stream_update_timing_info(m_stream, onTimingInfo, this);
    if (!operation)
        return;
    if (m_timingRequest)
        pa_operation_unref(m_timingRequest);
    m_timingRequest = operation;
    m_timingPendingSince = m_timingLastSentAt = time;
}

void PulseOutput::onTimingInfo(pa_stream* stream, int success, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    if (pa_operation* answered = std::exchange(output->m_timingRequest, nullptr))
        pa_operation_unref(answered);
    if (stream != output->m_stream || output->m_timingPendingSince == 0)
        return;
    const pa_usec_t askedAt = std::exchange(output->m_timingPendingSince, 0);
    if (!success)
        return;
    output->m_lead.noteRoundTrip(static_cast<std::int64_t>(pa_rtclock_now() - askedAt));
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (!timing)
        return;
    output->m_lead.noteDeviceLatency(static_cast<std::int64_t>(timing->sink_usec));
    // Where the listener was when the server answered (at the latest as asked): the ring frame the server
    // reads next, less what its sink holds ahead of the listener.
    if (timing->write_index_corrupt || timing->read_index_corrupt)
        return;
    const auto frameBytes = static_cast<std::int64_t>(sizeof(float)) * output->m_format.channelCount;
    const std::int64_t queued = (timing->write_index - timing->read_index) / frameBytes;
    const auto device = static_cast<std::int64_t>(timing->sink_usec) * output->m_format.sampleRate / 1'000'000;
    output->m_report = Report { output->m_written - queued - device, askedAt };
}

} // namespace quillmere
