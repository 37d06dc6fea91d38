// Output-device selection: the device chosen by name (or none, for the system
// default), kept while it is present, left for the system default while it is
// gone and taken up again, under its new id, when it comes back; a device the
// desktop's sound settings moved the player to counts as chosen; the name of
// the device in use for the output menu's label.

#include "library/LibraryViewModel.h"

#include "audio/OutputDevices.h"
#include "library/OutputDeviceFollower.h"
#include "platform/Logging.h"

#include <QPointer>

namespace quillmere {

void LibraryViewModel::selectOutputDevice(const std::optional<AudioOutput::OutputDevice>& device)
{
    if (device) {
        setSelectedOutputDeviceName(device->name);
        applyOutputDevice(*device);
        return;
    }
    setSelectedOutputDeviceName(std::nullopt);
    m_outputFollower->unpin();
    m_outputFollower->moveToSystemDefault();
    refreshOutputDevice();
}

void LibraryViewModel::applyOutputDevice(const AudioOutput::OutputDevice& device)
{
    const EngineStatus status = m_outputFollower->pin(device);
    if (status.ok()) {
        setOutputDeviceName(device.name);
        return;
    }
    qCCritical(lcLibrary, "output device switch failed: %s", qUtf8Printable(status.errorMessage()));
    showStatus(L10n::text(L10nKey::deviceSwitchFailed, resolvedLanguage()), true);
    // The engine went back to where it played, in the state it had, on whatever output it keeps.
    Q_EMIT signalPathChanged();
    setPlaying(m_audio->isPlaying());
    if (!m_isPlaying)
        m_playback->stopProgressTimer();
    updateNowPlayingInfo();
    refreshOutputDevice();
}

void LibraryViewModel::refreshOutputDeviceList()
{
    setAvailableOutputDevices(m_outputDevices->devices());
    if (!m_selectedOutputDeviceName)
        return;
    if (const auto device = OutputDeviceFollower::find(m_availableOutputDevices, *m_selectedOutputDeviceName)) {
        // A device unplugged and plugged back between two reports has a new id: it is switched to again.
        if (!m_outputFollower->isPinActive() || !m_outputFollower->isPinnedTo(device->id))
            applyOutputDevice(*device);
        return;
    }
    if (m_outputFollower->isPinActive()) {
        m_outputFollower->unpin();
        m_outputFollower->moveToSystemDefault();
        refreshOutputDevice();
    }
}

void LibraryViewModel::refreshOutputDevice()
{
    setOutputDeviceName(
        m_outputDevices->defaultDeviceName().value_or(L10n::text(L10nKey::builtInOutput, resolvedLanguage())));
}

void LibraryViewModel::followDefaultOutputDevice()
{
    if (m_selectedOutputDeviceName && m_outputFollower->isPinActive())
        return; // the chosen device stays, whatever the default does
    // Nothing chosen, or the chosen device gone: the engine follows the default by itself (the sound server
    // takes its output along, or the engine switches), so that the music moves once; only the label is ours.
    refreshOutputDevice();
}

void LibraryViewModel::adoptMovedOutputDevice(quint32 deviceId)
{
    // The list may not have heard of a device that has just come.
    std::optional<AudioOutput::OutputDevice> device;
    for (const QList<AudioOutput::OutputDevice>& devices : { m_availableOutputDevices, m_outputDevices->devices() }) {
        for (const AudioOutput::OutputDevice& candidate : devices) {
            if (candidate.id == deviceId)
                device = candidate;
        }
        if (device)
            break;
    }
    if (!device)
        return;
    qCInfo(lcLibrary, "the sound settings moved playback to %s", qUtf8Printable(device->name));
    setSelectedOutputDeviceName(device->name);
    m_outputFollower->notePinned(*device);
    setOutputDeviceName(device->name);
}

void LibraryViewModel::startFollowingOutputDevices()
{
    const QPointer<LibraryViewModel> guarded(this);
    m_audio->onOutputMoved = [guarded](quint32 deviceId) {
        if (guarded)
            guarded->adoptMovedOutputDevice(deviceId);
    };
    refreshOutputDevice();
    refreshOutputDeviceList();
    const QPointer<LibraryViewModel> self(this);
    m_outputDevices->observeDefaultDeviceChanges([self] {
        if (self)
            self->followDefaultOutputDevice();
    });
    m_outputDevices->observeDeviceListChanges([self] {
        if (self)
            self->refreshOutputDeviceList();
    });
}

} // namespace quillmere
