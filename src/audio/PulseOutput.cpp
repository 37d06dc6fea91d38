// The stream itself: opening and connecting it, writing the ring's frames and
// the pre-roll to it, corking and flushing it, and what its state, suspend
// and underflow callbacks make of the server's news. The timing, the retiring
// streams and the routing are in the PulseOutput_*.cpp files beside this one.

#include "audio/PulseOutput.h"

#include "audio/SpscRing.h"
#include "audio/ThreadPriority.h"
#include "platform/Logging.h"
#include "platform/PulseConnection.h"
#include "platform/PulseError.h"
#include "platform/PulseSinks.h"

#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace quillmere {
namespace {

constexpr int kOutputChannels = 2;
// Underflows are logged at most this often; the line says how many there were since the last one.
constexpr std::int64_t kUnderflowLogIntervalMs = 10000;

void unrefOperation(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

// Runs once on the PulseAudio thread, which hands the output's audio to the server.
void raisePulseThread(pa_mainloop_api* api, pa_defer_event* event, void*)
{
    api->defer_free(event);
    raiseThreadPriority();
}

} // namespace

PulseOutput::PulseOutput(PulseConnection& connection)
    : m_connection(connection)
{
    m_eventListener = m_connection.addEventListener(
        [this](pa_subscription_event_type_t type, std::uint32_t index) { onServerEvent(type, index); });
}

PulseOutput::~PulseOutput()
{
    m_connection.removeListener(m_eventListener);
    PulseConnection::Locker locker(m_connection);
    closeLocked();
    for (const Retiring& retiring : std::exchange(m_retiring, {}))
        closeRetired(retiring, true);
}

bool PulseOutput::isReadyLocked() const
{
    return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

bool PulseOutput::isOpen() const
{
    PulseConnection::Locker locker(m_connection);
    return isReadyLocked();
}

QString PulseOutput::sinkName() const
{
    PulseConnection::Locker locker(m_connection);
    return isReadyLocked() ? m_sinkName : QString();
}

AudioFormat PulseOutput::format()
{
    {
        PulseConnection::Locker locker(m_connection);
        if (isReadyLocked())
            return m_format;
    }
    // Not playing yet: the rate of the sink it will play on is the one the stream will take.
    const auto sink = targetSink();
    return sink ? AudioFormat { sink->sampleRate, kOutputChannels } : AudioFormat {};
}

EngineStatus PulseOutput::open()
{
    QString error;
    if (!m_connection.ensureReady(&error))
        return EngineStatus::failure(error);
    {
        PulseConnection::Locker locker(m_connection);
        if (isReadyLocked())
            return EngineStatus::success();
    }
    const auto sink = targetSink();
    if (!sink)
        return EngineStatus::failure(QStringLiteral("There is no sound output device."));
    PulseConnection::Locker locker(m_connection);
    closeLocked();
    return connectLocked(*sink, m_pinnedSink.has_value());
}

EngineStatus PulseOutput::connectLocked(const PulseSinkInfo& sink, bool pinned)
{
    if (!m_connection.isReadyLocked())
        return EngineStatus::failure(m_connection.lastErrorTextLocked());

    pa_sample_spec spec { PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(sink.sampleRate), kOutputChannels };
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "quillmere");
    m_stream = pa_stream_new_with_proplist(m_connection.context(), "Playback", &spec, &map, properties);
    pa_proplist_free(properties);
    if (!m_stream)
        return EngineStatus::failure(m_connection.lastErrorTextLocked());
    m_format = { sink.sampleRate, kOutputChannels };

    pa_stream_set_state_callback(m_stream, onStreamState, this);
    pa_stream_set_write_callback(m_stream, onWriteRequest, this);
    pa_stream_set_suspended_callback(m_stream, onSuspended, this);
    pa_stream_set_moved_callback(m_stream, onStreamMoved, this);
    pa_stream_set_underflow_callback(m_stream, onUnderflow, this);
    const auto bytesFor = [&spec](int ms) {
        return static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(ms) * PA_USEC_PER_MSEC, &spec));
    };
    // Adjusted latency: the server splits the latency asked for into the device buffer (half of what is
    // left after two requests) and the queue in front of it (the rest).
    pa_buffer_attr attributes {};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = bytesFor(kQueueMs + kDeviceMs);
    // Playing starts (and starts again after running dry) as soon as two device buffers' worth is there.
    attributes.prebuf = bytesFor(2 * kDeviceMs);
    attributes.minreq = bytesFor(kRequestMs);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    // The timing is asked for by a timer of our own (PulseOutput_Timing.cpp), not interpolated by libpulse.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    m_running = false;
    startAfreshLocked();
    m_followsDefault = !pinned;
    m_sinkIndex = sink.index;
    m_sinkName = sink.name;
    m_moves.clear();
    m_moveUntold = false;
    // The sink reads as far ahead as the latency its clients ask for, this stream among them; one that keeps a
    // fixed latency, as far as that.
    std::int64_t deviceUsec = std::int64_t { kDeviceMs } * 1000;
    if (!sink.dynamicLatency && sink.configuredLatencyUsec > 0)
        deviceUsec = sink.configuredLatencyUsec;
    else if (sink.configuredLatencyUsec > 0)
        deviceUsec = std::min(deviceUsec, sink.configuredLatencyUsec);
    m_lead.resetDevice(deviceUsec);
    const QByteArray device = sink.name.toUtf8();
    if (pa_stream_connect_playback(m_stream, device.constData(), &attributes, flags, nullptr, nullptr) < 0) {
        const QString text = m_connection.lastErrorTextLocked();
        closeLocked();
        return EngineStatus::failure(text);
    }
    pa_stream* stream = m_stream;
    const bool settled = m_connection.waitUntil([stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!isReadyLocked()) {
        const QString text = settled ? m_connection.lastErrorTextLocked() : pulseErrorText(PA_ERR_TIMEOUT);
        closeLocked();
        return EngineStatus::failure(text);
    }
    m_reportFaults = true;
    askTimingLocked();
    askDefaultLocked();
    if (!m_pulseThreadRaised) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_connection.mainloop());
        api->defer_new(api, raisePulseThread, nullptr);
        m_pulseThreadRaised = true;
    }
    qCDebug(lcAudio, "playing on %s at %d Hz%s", pa_stream_get_device_name(m_stream), m_format.sampleRate,
        pinned ? " (chosen)" : "");
    return EngineStatus::success();
}

void PulseOutput::detachCallbacks(pa_stream* stream)
{
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_suspended_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream, nullptr, nullptr);
}

void PulseOutput::closeStream(pa_stream* stream)
{
    // Closing cancels the stream's requests under way: none of their callbacks follows.
    detachCallbacks(stream);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void PulseOutput::closeLocked()
{
    dropTimingTimerLocked();
    m_reportFaults = false;
    m_timingPendingSince = 0;
    for (pa_operation** request : { &m_defaultRequest, &m_whereRequest, &m_movedToRequest }) {
        if (pa_operation* operation = std::exchange(*request, nullptr)) {
            pa_operation_cancel(operation);
            pa_operation_unref(operation);
        }
    }
    // A request under way would call back into this output: it never does once cancelled.
    if (pa_operation* timing = std::exchange(m_timingRequest, nullptr)) {
        pa_operation_cancel(timing);
        pa_operation_unref(timing);
    }
    if (m_stream)
        closeStream(std::exchange(m_stream, nullptr));
    startAfreshLocked();
    m_lastPlayed.reset();
}

void PulseOutput::startAfreshLocked()
{
    m_written = 0;
    m_preroll = 0;
    m_prerollDue = true;
    m_report.reset();
    m_lastRead.reset();
    ++m_start;
}

int PulseOutput::latencyFrames() const
{
    return m_format.sampleRate * (kQueueMs + kDeviceMs) / 1000;
}

void PulseOutput::attach(SpscRing* ring, std::function<void()> consumed)
{
    PulseConnection::Locker locker(m_connection);
    m_ring = ring;
    m_consumed = std::move(consumed);
}

void PulseOutput::setRunning(bool running)
{
    PulseConnection::Locker locker(m_connection);
    noteRunningLocked(running);
    m_running = running;
    if (isReadyLocked())
        unrefOperation(pa_stream_cork(m_stream, running ? 0 : 1, nullptr, nullptr));
    if (running)
        askTimingLocked(true);
    scheduleTimingLocked();
}

void PulseOutput::flush()
{
    PulseConnection::Locker locker(m_connection);
    if (m_ring)
        m_ring->reset();
    startAfreshLocked();
    m_lastPlayed.reset();
    m_starved.store(true);
    if (isReadyLocked()) {
        unrefOperation(pa_stream_flush(m_stream, nullptr, nullptr));
        // Where the flush left the server's buffer (until it says, the underflow callback cannot tell a
        // dropout from the flush).
        askTimingLocked(true);
    }
}

void PulseOutput::producerWrote()
{
    if (!m_starved.exchange(false))
        return;
    PulseConnection::Locker locker(m_connection);
    if (!isReadyLocked())
        return;
    const size_t writable = pa_stream_writable_size(m_stream);
    if (writable > 0 && writable != static_cast<size_t>(-1))
        writeFromRing(writable);
}

void PulseOutput::delayNextStart(int frames)
{
    PulseConnection::Locker locker(m_connection);
    m_startDelayFrames = std::max(0, frames);
}

void PulseOutput::replace(std::int64_t from, const float* frames, int count)
{
    PulseConnection::Locker locker(m_connection);
    replaceLocked(from, frames, count);
}

bool PulseOutput::replaceInTime(std::int64_t from, const float* frames, int count)
{
    PulseConnection::Locker locker(m_connection);
    const std::optional<std::int64_t> replaceable = replaceableFromLocked();
    const std::int64_t slack = OutputLead::kTransitSlackUsec * m_format.sampleRate / 1'000'000;
    if (!replaceable || from < *replaceable - slack)
        return false;
    replaceLocked(from, frames, count);
    return true;
}

void PulseOutput::replaceLocked(std::int64_t from, const float* frames, int count)
{
    if (!isReadyLocked() || !m_ring || count <= 0)
        return;
    // What already went to the server is written over in its queue; the rest replaces the ring's frames.
    const std::int64_t sent = std::clamp<std::int64_t>(m_written - from, 0, count);
    if (sent > 0)
        writeLocked(frames, sent, -sent);
    const int channels = m_format.channelCount;
    m_ring->rewindWrite(from + sent);
    m_ring->write(frames + static_cast<std::size_t>(sent) * channels, count - static_cast<int>(sent));
}

std::int64_t PulseOutput::writeLocked(const float* frames, std::int64_t count, std::int64_t offsetFrames)
{
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(m_format.channelCount);
    auto offset = static_cast<std::int64_t>(frameBytes) * offsetFrames;
    std::int64_t written = 0;
    // PulseAudio hands out at most 64 KiB per begin_write.
    while (count > 0) {
        void* data = nullptr;
        size_t size = static_cast<size_t>(count) * frameBytes;
        if (pa_stream_begin_write(m_stream, &data, &size) < 0 || !data)
            break;
        const auto piece = static_cast<std::int64_t>(std::min(static_cast<size_t>(count), size / frameBytes));
        if (piece == 0) {
            pa_stream_cancel_write(m_stream);
            break;
        }
        const size_t bytes = static_cast<size_t>(piece) * frameBytes;
        if (frames) {
            std::memcpy(data, frames, bytes);
            frames += static_cast<std::size_t>(piece) * m_format.channelCount;
        } else {
            std::memset(data, 0, bytes);
        }
        pa_stream_write(m_stream, data, bytes, nullptr, offset, PA_SEEK_RELATIVE);
        offset = 0;
        written += piece;
        count -= piece;
    }
    return written;
}

void PulseOutput::onWriteRequest(pa_stream*, size_t bytes, void* self)
{
    static_cast<PulseOutput*>(self)->writeFromRing(bytes);
}

void PulseOutput::writeFromRing(size_t bytes)
{
    if (!m_ring || !m_stream)
        return;
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(m_format.channelCount);
    size_t wanted = bytes / frameBytes;
    bool consumed = false;
    if (m_prerollDue && m_ring->readableFrames() > 0)
        writePrerollLocked();
    // PulseAudio hands out at most 64 KiB per begin_write: keep going until the request is met.
    while (wanted > 0) {
        const int available = m_ring->readableFrames();
        if (available <= 0) {
            m_starved.store(true);
            break;
        }
        size_t frames = std::min(wanted, static_cast<size_t>(available));
        void* data = nullptr;
        size_t size = frames * frameBytes;
        if (pa_stream_begin_write(m_stream, &data, &size) < 0 || !data)
            break;
        frames = std::min(frames, size / frameBytes);
        if (frames == 0) {
            pa_stream_cancel_write(m_stream);
            break;
        }
        m_ring->read(static_cast<float*>(data), static_cast<int>(frames));
        pa_stream_write(m_stream, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
        m_written += static_cast<std::int64_t>(frames);
        wanted -= frames;
        consumed = true;
    }
    if (consumed && m_consumed)
        m_consumed();
    (void)playedFramesLocked();
}

void PulseOutput::writePrerollLocked()
{
    m_prerollDue = false;
    const std::int64_t deviceFrames
        = (m_lead.deviceUsec() + std::int64_t { kPrerollSlackMs } * 1000) * m_format.sampleRate / 1'000'000;
    const std::int64_t frames = std::max<std::int64_t>(deviceFrames, m_startDelayFrames);
    m_startDelayFrames = 0;
    m_preroll = writeLocked(nullptr, frames, 0);
    noteStartLocked();
}

void PulseOutput::onStreamState(pa_stream* stream, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED) {
        qCWarning(
            lcAudio, "the playback stream failed: %s", pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
        // A failure while connecting is the connecting side's to report.
        if (output->m_reportFaults) {
            output->m_reportFaults = false;
            if (output->onFault)
                output->onFault();
        }
    }
    output->m_connection.signal();
}

void PulseOutput::onSuspended(pa_stream* stream, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    // A sink rests when nothing plays; only a suspension under running audio takes the device away.
    if (pa_stream_is_suspended(stream) == 1 && output->m_running && output->m_reportFaults) {
        qCInfo(lcAudio, "the sink %s was suspended while playing", pa_stream_get_device_name(stream));
        if (output->onFault)
            output->onFault();
    }
}

void PulseOutput::onUnderflow(pa_stream* stream, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    // A flushed stream runs dry where the flush left it, before the new audio arrives: no dropout. A real
    // one happens after some of the audio written since the flush was played. The flush point is the
    // write index less what was written since; it is unknown only in the moments right after a flush.
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    const std::int64_t underflowAt = pa_stream_get_underflow_index(stream);
    if (!timing || timing->write_index_corrupt || underflowAt < 0)
        return;
    const auto frameBytes = static_cast<std::int64_t>(sizeof(float)) * output->m_format.channelCount;
    if (underflowAt <= timing->write_index - (output->m_written + output->m_preroll) * frameBytes)
        return;
    const int count = output->m_underflows.fetch_add(1, std::memory_order_relaxed) + 1;
    const std::int64_t nowMs = static_cast<std::int64_t>(pa_rtclock_now() / PA_USEC_PER_MSEC);
    if (output->m_underflowLoggedAtMs >= 0 && nowMs - output->m_underflowLoggedAtMs < kUnderflowLogIntervalMs)
        return;
    qCWarning(lcAudio, "the sound server ran out of audio: %d dropout(s) since the last report, %d in all",
        count - output->m_underflowsLogged, count);
    output->m_underflowLoggedAtMs = nowMs;
    output->m_underflowsLogged = count;
}

} // namespace quillmere
