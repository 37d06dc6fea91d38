#include "library/OutputDeviceFollower.h"

#include "audio/OutputDevices.h"
#include "audio/PlaybackEngine.h"

namespace quillmere {

OutputDeviceFollower::OutputDeviceFollower(OutputDevices& devices, PlaybackEngine& engine)
    : m_devices(devices)
    , m_engine(engine)
{
}

EngineStatus OutputDeviceFollower::pin(const OutputDevice& device)
{
    EngineStatus status = m_engine.setOutputDevice(device.id);
    m_pinActive = status.ok();
    if (status.ok()) {
        m_engineSwitched = true;
        m_pinnedID = device.id;
    }
    return status;
}

void OutputDeviceFollower::notePinned(const OutputDevice& device)
{
    m_pinActive = true;
    m_engineSwitched = true;
    m_pinnedID = device.id;
}

void OutputDeviceFollower::moveToSystemDefault()
{
    if (!m_engineSwitched)
        return;
    // Not the default device's id, which would tie the engine to that device: 0 follows the default as it
    // changes, and leaves the engine where it is if it plays on the default already.
    if (m_devices.defaultDeviceId() != 0)
        (void)m_engine.setOutputDevice(0);
}

std::optional<AudioOutput::OutputDevice> OutputDeviceFollower::find(
    const QList<OutputDevice>& devices, const QString& name)
{
    for (const OutputDevice& device : devices) {
        if (device.name == name)
            return device;
    }
    return std::nullopt;
}

} // namespace quillmere
