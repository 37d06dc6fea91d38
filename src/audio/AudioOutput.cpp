#include "audio/AudioOutput.h"

#include "platform/Logging.h"
#include "platform/PulseConnection.h"
#include "platform/PulseSinks.h"

#include <pulse/introspect.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace quillmere {
namespace {

// Bounds of the wait between attempts to reach a server that went away.
constexpr int kReconnectFirstDelayMs = 250;
constexpr int kReconnectMaxDelayMs = 30000;

// Turns the server's sink and server events into the two main-thread
// notifications. The default sink's name is compared on the PulseAudio thread,
// because the server announces many changes that leave the default alone.
// When the server goes away, the devices are gone; the relay then tries to
// reach it again, waiting longer each time, and once it is back announces the
// devices and the default anew (a restarted server numbers its sinks afresh).
class DeviceEventRelay {
public:
    static DeviceEventRelay& instance()
    {
        // Never destroyed: the PulseAudio thread may still deliver an event while the process exits.
        static auto* relay = new DeviceEventRelay;
        return *relay;
    }

    void addDefaultHandler(std::function<void()> handler)
    {
        start();
        QMutexLocker locker(&m_mutex);
        m_defaultHandlers.push_back(std::move(handler));
    }

    void addListHandler(std::function<void()> handler)
    {
        start();
        QMutexLocker locker(&m_mutex);
        m_listHandlers.push_back(std::move(handler));
    }

private:
    void start()
    {
        std::call_once(m_started, [this] {
            PulseConnection& connection = PulseConnection::shared();
            connection.addEventListener([this](pa_subscription_event_type_t type, std::uint32_t) { onEvent(type); });
            connection.addFailureListener([this] { onConnectionLost(); });
            connection.addConnectedListener([this] { onConnected(); });
            const std::optional<QString> name = queryDefaultSinkName(connection);
            PulseConnection::Locker locker(connection);
            m_lastDefault = name.value_or(QString());
        });
    }

    // PulseAudio thread, lock held.
    void onConnectionLost()
    {
        if (m_lost.exchange(true))
            return;
        m_lastDefault.clear();
        post(&DeviceEventRelay::m_listHandlers);
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [this] { reconnectLater(kReconnectFirstDelayMs); }, Qt::QueuedConnection);
    }

    // The connecting thread, lock held.
    void onConnected()
    {
        if (!m_lost.exchange(false))
            return;
        post(&DeviceEventRelay::m_listHandlers);
        // The default is compared with the empty name it had while the server was away.
        if (pa_operation* operation
            = pa_context_get_server_info(PulseConnection::shared().context(), &DeviceEventRelay::onServerInfo, this))
            pa_operation_unref(operation);
    }

    // Main thread.
    void reconnectLater(int delayMs)
    {
        QTimer::singleShot(delayMs, QCoreApplication::instance(), [this, delayMs] {
            // Anyone may have connected in the meantime (a play, a device query): onConnected() then announced it.
            if (!m_lost.load() || PulseConnection::shared().ensureReady())
                return;
            reconnectLater(std::min(2 * delayMs, kReconnectMaxDelayMs));
        });
    }

    // PulseAudio thread, lock held.
    void onEvent(pa_subscription_event_type_t type)
    {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK
            && (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE))
            post(&DeviceEventRelay::m_listHandlers);
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER
            || (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_REMOVE)) {
            pa_context* context = PulseConnection::shared().context();
            if (pa_operation* operation = pa_context_get_server_info(context, &DeviceEventRelay::onServerInfo, this))
                pa_operation_unref(operation);
        }
    }

    // PulseAudio thread, lock held.
    static void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
    {
        auto* relay = static_cast<DeviceEventRelay*>(userdata);
        if (!info)
            return;
        const QString name = info->default_sink_name ? QString::fromUtf8(info->default_sink_name) : QString();
        if (name == relay->m_lastDefault)
            return;
        relay->m_lastDefault = name;
        relay->post(&DeviceEventRelay::m_defaultHandlers);
    }

    void post(std::vector<std::function<void()>> DeviceEventRelay::*handlers)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [this, handlers] {
                std::vector<std::function<void()>> copy;
                {
                    QMutexLocker locker(&m_mutex);
                    copy = this->*handlers;
                }
                for (const auto& handler : copy)
                    handler();
            },
            Qt::QueuedConnection);
    }

    std::once_flag m_started;
    QMutex m_mutex; // guards the handler lists, which any thread may extend
    std::vector<std::function<void()>> m_defaultHandlers;
    std::vector<std::function<void()>> m_listHandlers;
    QString m_lastDefault; // under the connection's lock
    std::atomic<bool> m_lost { false }; // the server went away and has not been reached since
};

} // namespace

std::optional<std::uint32_t> AudioOutput::sinkIndexForDeviceId(quint32 deviceId)
{
    if (deviceId == 0)
        return std::nullopt;
    return deviceId - 1;
}

QList<AudioOutput::OutputDevice> AudioOutput::outputDevices()
{
    QList<OutputDevice> devices;
    const auto sinks = queryPulseSinks(PulseConnection::shared());
    if (!sinks)
        return devices;
    for (const PulseSinkInfo& sink : *sinks) {
        if (!sink.description.isEmpty())
            devices.append({ deviceIdForSinkIndex(sink.index), sink.description });
    }
    return devices;
}

std::optional<QString> AudioOutput::deviceName(quint32 deviceId)
{
    const auto index = sinkIndexForDeviceId(deviceId);
    if (!index)
        return std::nullopt;
    const auto sink = queryPulseSink(PulseConnection::shared(), *index);
    if (!sink || sink->description.isEmpty())
        return std::nullopt;
    return sink->description;
}

std::optional<QString> AudioOutput::defaultOutputDeviceName()
{
    const auto name = queryDefaultSinkName(PulseConnection::shared());
    if (!name)
        return std::nullopt;
    const auto sink = queryPulseSink(PulseConnection::shared(), *name);
    if (!sink || sink->description.isEmpty())
        return std::nullopt;
    return sink->description;
}

quint32 AudioOutput::defaultOutputDeviceId()
{
    const auto name = queryDefaultSinkName(PulseConnection::shared());
    if (!name)
        return 0;
    const auto sink = queryPulseSink(PulseConnection::shared(), *name);
    return sink ? deviceIdForSinkIndex(sink->index) : 0;
}

void AudioOutput::observeDefaultDeviceChanges(std::function<void()> handler)
{
    DeviceEventRelay::instance().addDefaultHandler(std::move(handler));
}

void AudioOutput::observeDeviceListChanges(std::function<void()> handler)
{
    DeviceEventRelay::instance().addListHandler(std::move(handler));
}

} // namespace quillmere
