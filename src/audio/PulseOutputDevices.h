#pragma once

// The PulseAudio sinks as OutputDevices, over AudioOutput and its shared
// connection. The queries wait for the server's answer on the calling thread.
//
// Thread: main thread only. AudioOutput keeps its handlers for the whole run;
// this object's handlers stop being called once it is destroyed.

#include "audio/OutputDevices.h"

#include <memory>
#include <vector>

namespace quillmere {

class PulseOutputDevices final : public OutputDevices {
public:
    PulseOutputDevices();
    ~PulseOutputDevices() override;

    QList<OutputDevice> devices() const override;
    std::optional<QString> deviceName(quint32 deviceId) const override;
    std::optional<QString> defaultDeviceName() const override;
    quint32 defaultDeviceId() const override;

    void observeDefaultDeviceChanges(std::function<void()> handler) override;
    void observeDeviceListChanges(std::function<void()> handler) override;

private:
    struct Handlers {
        std::vector<std::function<void()>> defaultChanged;
        std::vector<std::function<void()>> listChanged;
    };

    // Reached by AudioOutput's handlers only while this object lives.
    std::shared_ptr<Handlers> m_handlers;
    bool m_observingDefault = false;
    bool m_observingList = false;
};

} // namespace quillmere
