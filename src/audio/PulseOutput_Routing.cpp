// Routing: which sink the stream goes to (the chosen one, or the server's
// default), switching to a chosen device, noticing that the default moved
// away from the stream that follows it, and taking up a move by the server.

#include "audio/PulseOutput.h"

#include "platform/Logging.h"
#include "platform/PulseConnection.h"
#include "platform/PulseError.h"
#include "platform/PulseSinks.h"

#include <utility>

namespace quillmere {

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

void PulseOutput::onServerEvent(pa_subscription_event_type_t type)
{
    // The default sink is the server's: any change of the server may have moved it. Whether it really did is
    // asked on the main thread.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER)
        return;
    if (m_followsDefault && isReadyLocked() && onDefaultChanged)
        onDefaultChanged();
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

void PulseOutput::onStreamMoved(pa_stream* stream, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    const char* name = pa_stream_get_device_name(stream);
    qCInfo(lcAudio, "the sound server moved the playback stream to %s", name ? name : "?");
    // Another sink reads ahead as far as its own latency: known again once it has told.
    output->m_lead.resetDevice(std::int64_t { kDeviceMs } * 1000);
    if (!output->m_movedFrom)
        output->m_movedFrom = output->m_sinkName;
    output->m_sinkName = name ? QString::fromUtf8(name) : QString();
    output->askTimingLocked(true);
    if (output->onMoved)
        output->onMoved();
}

std::optional<quint32> PulseOutput::adoptMove()
{
    QString from;
    QString to;
    bool followed = false;
    std::uint32_t index = PA_INVALID_INDEX;
    {
        PulseConnection::Locker locker(m_connection);
        if (!m_movedFrom || !isReadyLocked())
            return std::nullopt;
        from = *std::exchange(m_movedFrom, std::nullopt);
        to = m_sinkName;
        followed = m_followsDefault;
        index = pa_stream_get_device_index(m_stream);
    }
    if (to.isEmpty() || to == from || index == PA_INVALID_INDEX)
        return std::nullopt;
    // Off a sink that went away, the server rescued the stream onto its default; following the default, onto
    // a new default, the server followed the default for the player (PulseAudio moves every stream nobody
    // routed elsewhere when the default changes). Either way the output follows the default from now on.
    // Otherwise someone chose the new sink for the player.
    const bool gone = !queryPulseSink(m_connection, from).has_value();
    const bool defaultFollowed = followed && queryDefaultSinkName(m_connection) == std::optional<QString>(to);
    const bool chosen = !gone && !defaultFollowed;
    m_pinnedSink = chosen ? std::optional<QString>(to) : std::nullopt;
    {
        PulseConnection::Locker locker(m_connection);
        m_followsDefault = !chosen;
    }
    if (!chosen) {
        qCInfo(lcAudio, "playing on %s, following the default", qUtf8Printable(to));
        return std::nullopt;
    }
    return index + 1;
}

} // namespace quillmere
