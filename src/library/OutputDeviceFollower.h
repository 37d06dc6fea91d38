#pragma once

// Which output device the engine plays on, as far as no view shows it: whether
// the chosen device is applied now (the pin), and whether the engine has been
// switched to a chosen device at all in this run. Until it has, the engine is
// left on whatever output the sound server gives it; from then on, leaving a
// chosen device sets the engine to follow the system default explicitly. An
// engine that follows the default goes along with each new default by itself.
//
// Thread: main thread.

#include "audio/AudioOutput.h"
#include "audio/EngineStatus.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

class OutputDevices;
class PlaybackEngine;

class OutputDeviceFollower {
public:
    using OutputDevice = AudioOutput::OutputDevice;

    OutputDeviceFollower(OutputDevices& devices, PlaybackEngine& engine);

    // The chosen device is applied to the engine.
    bool isPinActive() const { return m_pinActive; }
    // The engine has been switched to a chosen device in this run; never cleared.
    bool hasSwitchedEngine() const { return m_engineSwitched; }
    // The device id the pin was made with.
    bool isPinnedTo(quint32 deviceId) const { return m_pinActive && m_pinnedID == deviceId; }

    // Switches the engine to the device: success pins it, a failure leaves it unpinned.
    EngineStatus pin(const OutputDevice& device);
    // The engine went to the device without a switch of ours (the sound server moved it there): pins it.
    void notePinned(const OutputDevice& device);
    // The chosen device went away or is no longer chosen.
    void unpin() { m_pinActive = false; }
    // Once the engine has been switched in this run, sets it to follow the system default device (when there
    // is one); a failure is dropped, as playback goes on where it was.
    void moveToSystemDefault();

    // The first device in the list with exactly this name.
    static std::optional<OutputDevice> find(const QList<OutputDevice>& devices, const QString& name);

private:
    OutputDevices& m_devices;
    PlaybackEngine& m_engine;
    bool m_pinActive = false;
    bool m_engineSwitched = false;
    quint32 m_pinnedID = 0;
};

} // namespace quillmere
