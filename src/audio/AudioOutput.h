#pragma once

// The system's output devices: the PulseAudio sinks. A device's id is its sink
// index + 1, so that 0 keeps meaning "no device"; its name is the sink's
// description. Holds no state of its own; the queries go to the server over
// the shared connection.
//
// Thread: the queries run on the calling thread (the main thread, in the
// player) and wait for the server's answer. The observe functions may be
// called from any thread; their handlers always run on the main thread and are
// never removed.

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace quillmere {

class AudioOutput {
public:
    struct OutputDevice {
        quint32 id = 0;
        QString name;
        friend bool operator==(const OutputDevice&, const OutputDevice&) = default;
    };

    AudioOutput() = delete;

    // Every output device in the server's order; empty when the server cannot be asked.
    static QList<OutputDevice> outputDevices();
    // The name of the device with this id; none when there is no such device.
    static std::optional<QString> deviceName(quint32 deviceId);
    // The system default output device's name; none when there is none.
    static std::optional<QString> defaultOutputDeviceName();
    // The system default output device's id; 0 when there is none.
    static quint32 defaultOutputDeviceId();

    // The default output device changed.
    static void observeDefaultDeviceChanges(std::function<void()> handler);
    // Devices came or went.
    static void observeDeviceListChanges(std::function<void()> handler);

    static quint32 deviceIdForSinkIndex(std::uint32_t sinkIndex) { return sinkIndex + 1; }
    static std::optional<std::uint32_t> sinkIndexForDeviceId(quint32 deviceId);
};

inline size_t qHash(const AudioOutput::OutputDevice& device, size_t seed = 0)
{
    return qHashMulti(seed, device.id, device.name);
}

} // namespace quillmere
