#pragma once

// What the view model needs of the system's output devices: the list, the
// system default, names by id, and word when either changes. PulseOutputDevices
// is the real one; view-model tests hand in a fake they change at will.
//
// A device's id is the one PlaybackEngine::setOutputDevice() takes (see
// AudioOutput); 0 means "no device".
//
// Thread: main thread only, every member. Change handlers run on the main
// thread, later than the change itself (read the devices anew in them), for
// as long as this object lives.

#include "audio/AudioOutput.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quillmere {

class OutputDevices {
public:
    using OutputDevice = AudioOutput::OutputDevice;

    virtual ~OutputDevices() = default;

    // Every output device in the system's order; empty when the system cannot be asked.
    virtual QList<OutputDevice> devices() const = 0;
    // The name of the device with this id; none when there is no such device.
    virtual std::optional<QString> deviceName(quint32 deviceId) const = 0;
    // The system default device's name; none when there is none.
    virtual std::optional<QString> defaultDeviceName() const = 0;
    // The system default device's id; 0 when there is none.
    virtual quint32 defaultDeviceId() const = 0;

    // The system default changed.
    virtual void observeDefaultDeviceChanges(std::function<void()> handler) = 0;
    // Devices came or went.
    virtual void observeDeviceListChanges(std::function<void()> handler) = 0;
};

} // namespace quillmere
