// Timing: the requests for the stream's timing and their answers, the
// position the listener has heard, and from it and the lead (OutputLead) the
// ring frame from which a replacement goes in.
//
// The position is our own: the last report of the server's (the ring frame it
// reads next, less what its sink holds ahead of the listener), carried on by
// the clock while the stream runs, and held while it is corked. As heard (the
// position shown, the ends of tracks), only while the server said the sink
// read the stream: a sink that does not (suspended, or still playing out what
// it read before) holds it. Until the first report after a start, the
// listener is taken to set in at the first frame of the pre-roll as it was
// written. Where a change of course goes in, it is carried on regardless:
// never behind the listener, since the server answered after it was asked and
// a stream cannot set in before its audio arrives. (libpulse's smoothed clock
// is not used: a sink that still plays out the long buffer it idled with,
// before it reads the stream at all, sends it far ahead of the listener, and
// it never goes back.)

#include "audio/PulseOutput.h"

#include "platform/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>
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
    // a busy machine holds back: asked anew (or the answer to the request under way waited for).
    askTimingLocked();
    pa_operation* request = m_timingRequest;
    if (!request)
        return std::nullopt;
    pa_operation_ref(request);
    if (!m_connection.waitForOperation(request, kConfirmTimeoutMs))
        return std::nullopt;
    return playedFramesLocked();
}

std::optional<std::int64_t> PulseOutput::listenerLocked(Listener estimate) const
{
    if (!m_report)
        return std::nullopt;
    std::int64_t listener = m_report->played;
    if (m_report->playing || estimate == Listener::atTheMost) {
        const std::uint64_t until = m_running ? pa_rtclock_now() : m_corkedAt;
        const auto since = static_cast<std::int64_t>(until) - static_cast<std::int64_t>(m_report->at)
            - static_cast<std::int64_t>(m_corkedFor);
        listener += std::max<std::int64_t>(0, since) * m_format.sampleRate / 1'000'000;
    }
    return std::min(listener, m_written);
}

std::optional<std::int64_t> PulseOutput::playedFramesLocked()
{
    const std::optional<std::int64_t> listener = listenerLocked(Listener::heard);
    if (!listener)
        return std::nullopt;
    m_lastPlayed = std::clamp<std::int64_t>(*listener, 0, m_written);
    return m_lastPlayed;
}

void PulseOutput::noteReportLocked(const Report& report)
{
    m_report = report;
    m_corkedFor = 0;
    if (!m_running)
        m_corkedAt = std::max(m_corkedAt, report.at);
}

void PulseOutput::noteStartLocked()
{
    noteReportLocked({ -m_preroll, -m_preroll, pa_rtclock_now(), false });
    m_lastRead.reset();
}

void PulseOutput::noteRunningLocked(bool running)
{
    if (running == m_running)
        return;
    const std::uint64_t now = pa_rtclock_now();
    if (!running)
        m_corkedAt = now;
    else if (m_report && now > m_corkedAt)
        m_corkedFor += now - m_corkedAt;
    // A corked sink reads nothing of the stream: its latency meanwhile says nothing of its reading.
    m_lastRead.reset();
}

std::optional<std::int64_t> PulseOutput::replaceableFrom()
{
    PulseConnection::Locker locker(m_connection);
    return replaceableFromLocked();
}

std::optional<std::int64_t> PulseOutput::replaceableFromLocked() const
{
    if (!isReadyLocked() || !m_running)
        return std::nullopt;
    const std::optional<std::int64_t> listener = listenerLocked(Listener::atTheMost);
    if (!listener)
        return std::nullopt;
    // Never before what the server has read already, and beyond the listener by as much as the sink may have
    // read ahead of them by the time a write arrives.
    return std::max(m_report->read, *listener + m_lead.leadUsec() * m_format.sampleRate / 1'000'000);
}

std::int64_t PulseOutput::leadUsec() const
{
    PulseConnection::Locker locker(m_connection);
    return m_lead.leadUsec();
}

void PulseOutput::askTimingLocked(bool afresh)
{
    if (!isReadyLocked())
        return;
    const pa_usec_t time = pa_rtclock_now();
    if (!afresh && m_timingPendingSince != 0 && time - m_timingPendingSince < kTimingLostUsec)
        return;
    pa_operation* operation = pa_stream_update_timing_info(m_stream, onTimingInfo, this);
    if (!operation)
        return;
    // A request taken for lost, or overtaken by a change of the stream, is cancelled: should its answer come
    // after all, it calls nothing.
    if (pa_operation* lost = std::exchange(m_timingRequest, operation)) {
        pa_operation_cancel(lost);
        pa_operation_unref(lost);
    }
    m_timingPendingSince = time;
    m_timingAskedInStart = m_start;
}

void PulseOutput::scheduleTimingLocked()
{
    // The timer lives with the stream's connection: a stream that stands, failed or was closed takes it along,
    // since the connection it was made on may be gone (the server went away) or replaced by the next one.
    if (!isReadyLocked() || !m_running) {
        dropTimingTimerLocked();
        return;
    }
    pa_context* context = pa_stream_get_context(m_stream);
    const pa_usec_t next = pa_rtclock_now() + static_cast<pa_usec_t>(kTimingIntervalMs) * PA_USEC_PER_MSEC;
    if (m_timingTimer)
        pa_context_rttime_restart(context, m_timingTimer, next);
    else
        m_timingTimer = pa_context_rttime_new(context, next, onTimingTimer, this);
}

void PulseOutput::dropTimingTimerLocked()
{
    // Freed on the mainloop, which outlives every connection made on it (also from the timer's own callback).
    if (pa_time_event* timer = std::exchange(m_timingTimer, nullptr)) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_connection.mainloop());
        api->time_free(timer);
    }
}

void PulseOutput::onTimingTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    output->askTimingLocked();
    output->scheduleTimingLocked();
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
    if (!timing || timing->write_index_corrupt || timing->read_index_corrupt
        || output->m_timingAskedInStart != output->m_start)
        return;
    // Where the listener was when the server answered (at the latest as asked): the ring frame the server
    // reads next, less what its sink holds ahead of the listener.
    const auto frameBytes = static_cast<std::int64_t>(sizeof(float)) * output->m_format.channelCount;
    const std::int64_t read = output->m_written - (timing->write_index - timing->read_index) / frameBytes;
    const auto device = static_cast<std::int64_t>(timing->sink_usec) * output->m_format.sampleRate / 1'000'000;
    // How far the sink reads ahead: told only by a sink that read on since the report before.
    if (output->m_running && output->m_lastRead && read > *output->m_lastRead)
        output->m_lead.noteDeviceLatency(static_cast<std::int64_t>(timing->sink_usec));
    output->m_lastRead = output->m_running ? std::optional<std::int64_t>(read) : std::nullopt;
    output->noteReportLocked({ read, read - device, askedAt, timing->playing != 0 });
}

} // namespace quillmere
