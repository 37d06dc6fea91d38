// Transport, window, output-device and Sound Check settings: each assignment
// is stored, applied where it has an effect here, written to the defaults at
// once and announced.

#include "library/LibraryViewModel.h"

#include "library/PathTableSource.h"
#include "platform/Defaults.h"

namespace quillmere {

void LibraryViewModel::setVolume(double volume)
{
    m_volume = volume;
    m_audio->setVolume(volume); // the engine clamps; the setting keeps what was asked for
    m_defaults.set(DefaultsKeys::volume, DefaultsValue::number(volume));
    Q_EMIT volumeChanged();
}

void LibraryViewModel::setShuffleEnabled(bool enabled)
{
    m_isShuffleEnabled = enabled;
    m_defaults.set(DefaultsKeys::shuffleEnabled, DefaultsValue::boolean(enabled));
    Q_EMIT isShuffleEnabledChanged();
}

void LibraryViewModel::setRepeatMode(PlaybackRepeatMode mode)
{
    m_repeatMode = mode;
    m_defaults.set(DefaultsKeys::repeatMode, DefaultsValue::text(rawValue(mode)));
    Q_EMIT repeatModeChanged();
}

void LibraryViewModel::setShowNowPlayingPanel(bool show)
{
    m_showNowPlayingPanel = show;
    m_defaults.set(DefaultsKeys::showNowPlayingPanel, DefaultsValue::boolean(show));
    Q_EMIT showNowPlayingPanelChanged();
}

void LibraryViewModel::setShowRemainingTime(bool show)
{
    m_showRemainingTime = show;
    m_defaults.set(DefaultsKeys::showRemainingTime, DefaultsValue::boolean(show));
    Q_EMIT showRemainingTimeChanged();
}

void LibraryViewModel::setSelectedOutputDeviceName(const std::optional<QString>& name)
{
    m_selectedOutputDeviceName = name;
    if (name)
        m_defaults.set(DefaultsKeys::outputDeviceName, DefaultsValue::text(*name));
    else
        m_defaults.remove(DefaultsKeys::outputDeviceName);
    Q_EMIT selectedOutputDeviceNameChanged();
}

void LibraryViewModel::setSoundCheckEnabled(bool enabled)
{
    m_soundCheckEnabled = enabled;
    m_defaults.set(DefaultsKeys::soundCheckEnabled, DefaultsValue::boolean(enabled));
    applySoundCheckForCurrentTrack();
    if (enabled)
        scanLoudnessIfNeeded();
    else {
        ++m_loudnessRequest; // a list of files still being made is not scanned
        m_loudnessScanner->cancel(); // the file being measured runs to its end; its result is dropped
    }
    Q_EMIT soundCheckEnabledChanged();
}

void LibraryViewModel::setTrackLoudness(PathTable<QList<double>> table)
{
    m_trackLoudness = std::move(table);
    m_defaults.set(DefaultsKeys::trackLoudness, PathTableSource<QList<double>>::deferred(m_trackLoudness));
    Q_EMIT trackLoudnessChanged();
}

} // namespace quillmere
