#pragma once

// Output devices a test changes at will: devices come and go, the default
// moves, and the change handlers run when the test announces a change (the
// real ones run later than the change, so a test can change the devices and
// announce it at the moment it chooses). A switch to a device can be made to
// fail; FakePlaybackEngine asks these devices whether its switch succeeds.

#include "audio/OutputDevices.h"

#include <QHash>

#include <vector>

namespace quillmere::test {

class FakeOutputDevices final : public OutputDevices {
public:
    QList<OutputDevice> devices() const override { return m_devices; }
    std::optional<QString> deviceName(quint32 deviceId) const override
    {
        for (const OutputDevice& device : m_devices) {
            if (device.id == deviceId)
                return device.name;
        }
        return std::nullopt;
    }
    std::optional<QString> defaultDeviceName() const override { return deviceName(m_defaultId); }
    quint32 defaultDeviceId() const override { return deviceName(m_defaultId) ? m_defaultId : 0; }

    void observeDefaultDeviceChanges(std::function<void()> handler) override
    {
        m_defaultHandlers.push_back(std::move(handler));
    }
    void observeDeviceListChanges(std::function<void()> handler) override
    {
        m_listHandlers.push_back(std::move(handler));
    }

    // Plugs in a device with a new id (ids are never reused, as the sound
    // server numbers a device plugged in again anew). The first device becomes the default.
    OutputDevice addDevice(const QString& name)
    {
        const OutputDevice device { m_nextId++, name };
        m_devices.append(device);
        if (m_defaultId == 0)
            m_defaultId = device.id;
        return device;
    }
    // Unplugs a device; the default then has no device until setDefaultDevice().
    void removeDevice(quint32 deviceId)
    {
        m_devices.removeIf([deviceId](const OutputDevice& device) { return device.id == deviceId; });
    }
    void setDefaultDevice(quint32 deviceId) { m_defaultId = deviceId; }

    // Runs the handlers, as the system does some time after a change.
    void announceDefaultChange() { run(m_defaultHandlers); }
    void announceListChange() { run(m_listHandlers); }

    // Switching to this device fails with the message (an empty one clears it).
    void failSwitchesTo(quint32 deviceId, const QString& message)
    {
        if (message.isEmpty())
            m_switchFailures.remove(deviceId);
        else
            m_switchFailures.insert(deviceId, message);
    }
    // Why a switch to the device fails; none when it succeeds. 0 (the system default) always succeeds.
    std::optional<QString> switchFailure(quint32 deviceId) const
    {
        if (deviceId == 0)
            return std::nullopt;
        if (const auto failure = m_switchFailures.constFind(deviceId); failure != m_switchFailures.cend())
            return *failure;
        if (!deviceName(deviceId))
            return QStringLiteral("There is no sound output device.");
        return std::nullopt;
    }

    // The same system seen by a program started again: devices, default and failures, no handlers.
    void copySystemFrom(const FakeOutputDevices& other)
    {
        m_devices = other.m_devices;
        m_defaultId = other.m_defaultId;
        m_nextId = other.m_nextId;
        m_switchFailures = other.m_switchFailures;
    }

private:
    static void run(const std::vector<std::function<void()>>& handlers)
    {
        const std::vector<std::function<void()>> calls = handlers; // a handler may add another
        for (const auto& call : calls)
            call();
    }

    QList<OutputDevice> m_devices;
    quint32 m_defaultId = 0;
    quint32 m_nextId = 1;
    QHash<quint32, QString> m_switchFailures;
    std::vector<std::function<void()>> m_defaultHandlers;
    std::vector<std::function<void()>> m_listHandlers;
};

} // namespace quillmere::test
