#include "audio/PulseOutputDevices.h"

#include <utility>

namespace quillmere {
namespace {

// Calls the handlers of the list through a weak reference: AudioOutput never
// forgets a handler, but the object that installed it may be gone.
template <typename Handlers>
std::function<void()> relay(
    const std::shared_ptr<Handlers>& handlers, std::vector<std::function<void()>> Handlers::*list)
{
    return [weak = std::weak_ptr<Handlers>(handlers), list] {
        const std::shared_ptr<Handlers> alive = weak.lock();
        if (!alive)
            return;
        // A copy, since a handler may add another one.
        const std::vector<std::function<void()>> calls = (*alive).*list;
        for (const auto& call : calls)
            call();
    };
}

} // namespace

PulseOutputDevices::PulseOutputDevices()
    : m_handlers(std::make_shared<Handlers>())
{
}

PulseOutputDevices::~PulseOutputDevices() = default;

QList<OutputDevices::OutputDevice> PulseOutputDevices::devices() const
{
    return AudioOutput::outputDevices();
}

std::optional<QString> PulseOutputDevices::deviceName(quint32 deviceId) const
{
    return AudioOutput::deviceName(deviceId);
}

std::optional<QString> PulseOutputDevices::defaultDeviceName() const
{
    return AudioOutput::defaultOutputDeviceName();
}

quint32 PulseOutputDevices::defaultDeviceId() const
{
    return AudioOutput::defaultOutputDeviceId();
}

void PulseOutputDevices::observeDefaultDeviceChanges(std::function<void()> handler)
{
    m_handlers->defaultChanged.push_back(std::move(handler));
    if (!std::exchange(m_observingDefault, true))
        AudioOutput::observeDefaultDeviceChanges(relay(m_handlers, &Handlers::defaultChanged));
}

void PulseOutputDevices::observeDeviceListChanges(std::function<void()> handler)
{
    m_handlers->listChanged.push_back(std::move(handler));
    if (!std::exchange(m_observingList, true))
        AudioOutput::observeDeviceListChanges(relay(m_handlers, &Handlers::listChanged));
}

} // namespace quillmere
