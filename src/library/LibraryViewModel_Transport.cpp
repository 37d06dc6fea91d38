// The transport controls every player surface shares: the position display
// and its progress tick, seeking and the seek bar's drag, the duration label,
// repeat, shuffle and the volume steps.
//
// The tick runs four times a second while playing and announces the position
// only (progress and elapsed time), never the queue or the library.

#include "library/LibraryViewModel.h"

#include "model/TrackMetadataLoader.h"

#include <algorithm>

namespace quillmere {

void LibraryViewModel::tickProgress()
{
    if (m_playback->isScrubbing || !m_audio->hasLoadedFile())
        return;
    const double elapsed = m_audio->elapsedSeconds();
    const double duration = m_audio->duration();
    m_playback->elapsedSeconds = elapsed;
    setElapsedTime(TrackMetadataLoader::formatDuration(elapsed));
    if (duration > 0)
        setProgress(std::clamp(elapsed / duration, 0.0, 1.0));
}

void LibraryViewModel::seek(double toProgress)
{
    setProgress(toProgress);
    if (!m_audio->hasLoadedFile())
        return;
    const double duration = m_audio->duration();
    if (duration <= 0)
        return;
    const double target = toProgress * duration;
    if (const std::optional<PlaybackFailure> failure = m_playback->seek(target)) {
        handlePlaybackFailure(*failure);
        return;
    }
    m_playback->elapsedSeconds = target;
    setElapsedTime(TrackMetadataLoader::formatDuration(target));
    updateNowPlayingInfo();
    if (m_nowPlaying)
        m_nowPlaying->seeked(target);
    attemptGaplessPreschedule();
}

void LibraryViewModel::scrub(double toProgress)
{
    setProgress(toProgress);
    const QueueItem* current = m_queue.current();
    if (current && current->durationSeconds)
        setElapsedTime(TrackMetadataLoader::formatDuration(toProgress * *current->durationSeconds));
}

void LibraryViewModel::setScrubbing(bool scrubbing)
{
    if (scrubbing) {
        m_playback->isScrubbing = true;
        return;
    }
    if (!m_playback->isScrubbing)
        return;
    m_playback->isScrubbing = false;
    seek(m_progress);
}

QString LibraryViewModel::durationDisplay() const
{
    const QueueItem* entry = m_queue.current();
    if (!entry && !m_queue.isEmpty())
        entry = &m_queue.at(0);
    if (!entry)
        return QStringLiteral("--:--");
    if (m_showRemainingTime && entry->durationSeconds) {
        const double remaining = std::max(0.0, *entry->durationSeconds - m_playback->elapsedSeconds);
        return QLatin1Char('-') + TrackMetadataLoader::formatDuration(remaining);
    }
    return entry->duration;
}

void LibraryViewModel::advanceRepeatMode()
{
    switch (m_repeatMode) {
    case PlaybackRepeatMode::off:
        setRepeatMode(PlaybackRepeatMode::all);
        break;
    case PlaybackRepeatMode::all:
        setRepeatMode(PlaybackRepeatMode::one);
        break;
    case PlaybackRepeatMode::one:
        setRepeatMode(PlaybackRepeatMode::off);
        break;
    }
    refreshGaplessPreschedule();
}

void LibraryViewModel::toggleShuffle()
{
    setShuffleEnabled(!m_isShuffleEnabled);
    m_queue.clearPlayed();
    refreshGaplessPreschedule();
}

void LibraryViewModel::stepVolume(double delta)
{
    setVolume(std::clamp(m_volume + delta, 0.0, 1.0));
}

} // namespace quillmere
