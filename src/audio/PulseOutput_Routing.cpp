// Routing: which sink the stream goes to (the chosen one, or the server's
// default), switching to a chosen device, noticing that the default moved
// away from the stream that follows it, and taking up a move by the server.

#include "audio/PulseOutput.h"

#include "platform/Logging.h"
#include "platform/PulseConnection.h"
#include "platform/PulseError.h"
#include "platform/PulseSinks.h"

#include <pulse/rtclock.h>

#include <utility>

namespace quillmere {
namespace {

// The changes of the default kept to judge moves by: more than come within a move's time.
constexpr std::size_t kDefaultChangesKept = 8;

} // namespace

std::optional<PulseSinkInfo> PulseOutput::targetSink()
{
    if (m_pinnedSink) {
        if (auto sink = queryPulseSink(m_connection, *m_pinnedSink))
            return sink;
        // The chosen device is gone (unplugged, or its module unloaded): play on the default.
        qCInfo(lcAudio, "the sink %s is gone; following the default", qUtf8Printable(*m_pinnedSink));
        m_pinnedSink.reset();
    }
    const auto defaultSink = queryDefaultSinkName(m_connection);
    return defaultSink ? queryPulseSink(m_connection, *defaultSink) : std::nullopt;
}

EngineStatus PulseOutput::checkDevice(quint32 deviceId)
{
    QString error;
    if (!m_connection.ensureReady(&error))
        return EngineStatus::failure(error);
    if (deviceId != 0 && !queryPulseSink(m_connection, deviceId - 1))
        return EngineStatus::failure(pulseErrorText(PA_ERR_NOENTITY));
    return EngineStatus::success();
}

EngineStatus PulseOutput::selectDevice(quint32 deviceId)
{
    QString error;
    if (!m_connection.ensureReady(&error))
        return EngineStatus::failure(error);
    std::optional<PulseSinkInfo> sink;
    if (deviceId != 0) {
        sink = queryPulseSink(m_connection, deviceId - 1);
        if (!sink)
            return EngineStatus::failure(pulseErrorText(PA_ERR_NOENTITY));
    }
    const std::optional<QString> pin = sink ? std::optional<QString>(sink->name) : std::nullopt;
    if (!isOpen()) {
        // Nothing plays: the stream goes there when it opens.
        m_pinnedSink = pin;
        return EngineStatus::success();
    }

    const std::optional<QString> previousPin = m_pinnedSink;
    if (!sink) {
        const auto defaultSink = queryDefaultSinkName(m_connection);
        sink = defaultSink ? queryPulseSink(m_connection, *defaultSink) : std::nullopt;
    }
    if (beforeDeviceConnect)
        beforeDeviceConnect();
    EngineStatus status = EngineStatus::failure(QStringLiteral("There is no sound output device."));
    {
        PulseConnection::Locker locker(m_connection);
        retireLocked();
        if (sink)
            status = connectLocked(*sink, pin.has_value());
    }
    if (status) {
        m_pinnedSink = pin;
        return status;
    }

    qCWarning(lcAudio, "switching the output failed: %s", qUtf8Printable(status.errorMessage()));
    // Back to where it played; should that fail too, the next play says why.
    m_pinnedSink = previousPin;
    (void)open();
    return status;
}

void PulseOutput::onServerEvent(pa_subscription_event_type_t type, std::uint32_t index)
{
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // The default sink is the server's: any change of the server may have moved it.
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
        askDefaultLocked();
    // The stream itself changed: it may be on another sink (a server that says so only thus).
    if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT && isReadyLocked() && index == pa_stream_get_index(m_stream))
        askWhereLocked();
}

void PulseOutput::askDefaultLocked()
{
    pa_context* context = m_connection.context();
    if (!context || !m_connection.isReadyLocked())
        return;
    pa_operation* request = pa_context_get_server_info(context, onServerInfo, this);
    if (pa_operation* earlier = std::exchange(m_defaultRequest, request)) {
        pa_operation_cancel(earlier);
        pa_operation_unref(earlier);
    }
}

void PulseOutput::onServerInfo(pa_context*, const pa_server_info* info, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    if (pa_operation* answered = std::exchange(output->m_defaultRequest, nullptr))
        pa_operation_unref(answered);
    bool changed = false;
    if (info) {
        const QString name = info->default_sink_name ? QString::fromUtf8(info->default_sink_name) : QString();
        if (name != output->m_defaultSink) {
            std::vector<DefaultChange>& changes = output->m_defaultChanges;
            changes.push_back({ std::exchange(output->m_defaultSink, name), name, pa_rtclock_now() });
            if (changes.size() > kDefaultChangesKept)
                changes.erase(changes.begin());
            changed = true;
        }
    }
    // A move waiting for the default as the server has it since: this is it.
    output->tellMoveLocked();
    if (!changed || !output->isReadyLocked())
        return;
    // Following the default, the engine looks whether the stream is still on it; otherwise the server may have
    // taken the stream along to the new default all the same, and not every server says so by a move.
    if (output->m_followsDefault && output->onDefaultChanged)
        output->onDefaultChanged();
    else
        output->askWhereLocked();
}

void PulseOutput::askWhereLocked()
{
    pa_context* context = m_connection.context();
    if (!context || !isReadyLocked())
        return;
    pa_operation* request = pa_context_get_sink_input_info(context, pa_stream_get_index(m_stream), onInputInfo, this);
    if (pa_operation* earlier = std::exchange(m_whereRequest, request)) {
        pa_operation_cancel(earlier);
        pa_operation_unref(earlier);
    }
}

void PulseOutput::onInputInfo(pa_context* context, const pa_sink_input_info* info, int last, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    if (last) {
        if (pa_operation* answered = std::exchange(output->m_whereRequest, nullptr))
            pa_operation_unref(answered);
        return;
    }
    if (!info || !output->isReadyLocked() || info->index != pa_stream_get_index(output->m_stream)
        || info->sink == output->m_sinkIndex)
        return;
    // Its name, to go by. An earlier request is of no more use; closing cancels this one.
    pa_operation* request = pa_context_get_sink_info_by_index(context, info->sink, onMovedToSinkInfo, self);
    if (pa_operation* earlier = std::exchange(output->m_movedToRequest, request)) {
        pa_operation_cancel(earlier);
        pa_operation_unref(earlier);
    }
}

void PulseOutput::onMovedToSinkInfo(pa_context*, const pa_sink_info* info, int last, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    if (last) {
        if (pa_operation* answered = std::exchange(output->m_movedToRequest, nullptr))
            pa_operation_unref(answered);
        return;
    }
    if (!info || !info->name || !output->isReadyLocked())
        return;
    output->noteMoveLocked(info->index, QString::fromUtf8(info->name));
}

void PulseOutput::onStreamMoved(pa_stream* stream, void* self)
{
    const char* name = pa_stream_get_device_name(stream);
    static_cast<PulseOutput*>(self)->noteMoveLocked(
        pa_stream_get_device_index(stream), name ? QString::fromUtf8(name) : QString());
}

void PulseOutput::noteMoveLocked(std::uint32_t sinkIndex, const QString& sinkName)
{
    if (sinkIndex == m_sinkIndex)
        return;
    qCInfo(lcAudio, "the sound server moved the playback stream to %s", qUtf8Printable(sinkName));
    // Timed here, as the news arrives: whenever the main thread takes it up, the move is judged the same.
    m_moves.push_back({ m_sinkName, sinkName, pa_rtclock_now() });
    m_sinkIndex = sinkIndex;
    m_sinkName = sinkName;
    // Another sink reads ahead as far as its own latency: known again once it has told.
    m_lead.resetDevice(std::int64_t { kDeviceMs } * 1000);
    m_lastRead.reset();
    askTimingLocked(true);
    // Whether the server took the stream along to a new default shows by where its default is now: the
    // answer to a question asked after the move tells, and the move is told with it.
    m_moveUntold = true;
    askDefaultLocked();
    if (!m_defaultRequest)
        tellMoveLocked();
}

void PulseOutput::tellMoveLocked()
{
    if (std::exchange(m_moveUntold, false) && onMoved)
        onMoved();
}

bool PulseOutput::isAwayFromDefault()
{
    {
        PulseConnection::Locker locker(m_connection);
        if (!m_followsDefault || !isReadyLocked())
            return false;
    }
    const std::optional<QString> defaultSink = queryDefaultSinkName(m_connection);
    return defaultSink && !defaultSink->isEmpty() && *defaultSink != sinkName();
}

bool PulseOutput::selectInPlace(quint32 deviceId)
{
    if (deviceId != 0)
        return false;
    const std::optional<QString> defaultSink = queryDefaultSinkName(m_connection);
    {
        PulseConnection::Locker locker(m_connection);
        if (!isReadyLocked() || !defaultSink || defaultSink->isEmpty() || *defaultSink != m_sinkName)
            return false;
        m_followsDefault = true;
    }
    m_pinnedSink.reset();
    qCInfo(lcAudio, "playing on %s, following the default", qUtf8Printable(*defaultSink));
    return true;
}

std::optional<AudioSink::Move> PulseOutput::adoptMove()
{
    std::vector<StreamMove> moves;
    std::vector<DefaultChange> changes;
    QString to;
    std::uint32_t index = PA_INVALID_INDEX;
    {
        PulseConnection::Locker locker(m_connection);
        // A move not told yet is judged once it is (onMoved follows).
        if (!isReadyLocked() || m_moveUntold)
            return std::nullopt;
        moves = std::exchange(m_moves, {});
        changes = m_defaultChanges;
        to = m_sinkName;
        index = m_sinkIndex;
    }
    if (moves.empty() || to.isEmpty() || to == moves.front().from || index == PA_INVALID_INDEX)
        return std::nullopt;
    // Off a sink that went away, the server rescued the stream onto its default. From the old default onto the
    // new one as the default changed, the server took the stream along (as PulseAudio and PipeWire do with a
    // stream on the default that nobody routed elsewhere): no choice of anybody's. Otherwise someone chose the
    // new sink for the player, in the desktop's sound settings.
    const QString& from = moves.front().from;
    const bool gone = !queryPulseSink(m_connection, from).has_value();
    const bool takenAlong
        = movedWithTheDefault(moves, changes) && queryDefaultSinkName(m_connection) == std::optional<QString>(to);
    if (takenAlong && m_pinnedSink && !gone) {
        if (const auto chosen = queryPulseSink(m_connection, *m_pinnedSink)) {
            qCInfo(lcAudio, "the server took the playback stream along to the new default %s; back to %s",
                qUtf8Printable(to), qUtf8Printable(*m_pinnedSink));
            return Move { Move::Kind::awayFromChosen, chosen->index + 1 };
        }
    }
    const bool chosen = !gone && !takenAlong;
    m_pinnedSink = chosen ? std::optional<QString>(to) : std::nullopt;
    {
        PulseConnection::Locker locker(m_connection);
        m_followsDefault = !chosen;
    }
    if (!chosen) {
        qCInfo(lcAudio, "playing on %s, following the default", qUtf8Printable(to));
        return std::nullopt;
    }
    return Move { Move::Kind::chosen, index + 1 };
}

} // namespace quillmere
