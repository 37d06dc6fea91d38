// Streams of earlier devices: on a switch the old stream, where it plays, is
// let go of with what it has queued (the engine's fade) and closed once the
// server has played it all, or at once where it cannot play it out.

#include "audio/PulseOutput.h"

#include "audio/SpscRing.h"
#include "platform/PulseConnection.h"

#include <algorithm>

namespace quillmere {

void PulseOutput::retireLocked()
{
    pa_stream* stream = m_stream;
    const bool playing = stream && isReadyLocked() && m_running && m_written > 0;
    if (!playing) {
        closeLocked();
        return;
    }
    // What the ring still holds goes to the stream first: where the server's queue did not reach as far as the
    // engine's fade (a busy machine let it run low), the fade is there and not yet sent, and without it the
    // stream would end at full level wherever its queue ran out. The server takes it beyond what it asked for.
    if (m_ring && m_ring->readableFrames() > 0) {
        const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(m_format.channelCount);
        writeFromRing(static_cast<std::size_t>(m_ring->readableFrames()) * frameBytes);
    }
    // Detached from the ring and from this output's state: only the server's queue is left to it, the fade
    // and the silence after it.
    m_stream = nullptr;
    closeLocked();
    detachCallbacks(stream);
    pa_stream_set_state_callback(stream, onRetiredState, this);
    pa_operation* drain = pa_stream_drain(stream, onRetiredDrained, this);
    if (!drain) {
        closeStream(stream);
        return;
    }
    // However many switches follow each other, each stream plays its fade out to its end: none is cut short to
    // make room. Each goes once drained, within the queue's length of its last write.
    m_retiring.push_back({ stream, drain });
}

void PulseOutput::closeRetired(const Retiring& retiring, bool cancel)
{
    // The drain is answered only while it is not cancelled; from its own answer it needs no cancelling.
    if (cancel)
        pa_operation_cancel(retiring.drain);
    pa_operation_unref(retiring.drain);
    closeStream(retiring.stream);
}

void PulseOutput::forgetRetired(pa_stream* stream, bool drained)
{
    const auto found = std::find_if(
        m_retiring.begin(), m_retiring.end(), [stream](const Retiring& retiring) { return retiring.stream == stream; });
    if (found == m_retiring.end())
        return;
    const Retiring retiring = *found;
    m_retiring.erase(found);
    closeRetired(retiring, !drained);
}

void PulseOutput::onRetiredDrained(pa_stream* stream, int, void* self)
{
    static_cast<PulseOutput*>(self)->forgetRetired(stream, true);
}

void PulseOutput::onRetiredState(pa_stream* stream, void* self)
{
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        static_cast<PulseOutput*>(self)->forgetRetired(stream, false);
}

int PulseOutput::retiringStreamCount() const
{
    PulseConnection::Locker locker(m_connection);
    return static_cast<int>(m_retiring.size());
}

} // namespace quillmere
