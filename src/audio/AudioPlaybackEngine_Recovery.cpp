// Switching the output device and carrying on after the output failed
// underneath (the configuration changed): both re-schedule the current file
// from where it was heard, with the play state it had.

#include "audio/AudioPlaybackEngine.h"

#include "audio/AudioDecoder.h"
#include "audio/AudioSink.h"
#include "platform/Logging.h"

namespace quillmere {

void AudioPlaybackEngine::adoptOutputFormat()
{
    // A stream connected anew may run at another rate, and starts empty: the graph is set up for it again.
    if (!m_output->isOpen())
        return;
    m_outputFormat = m_output->format();
    configureGraph();
}

EngineStatus AudioPlaybackEngine::setOutputDevice(quint32 deviceId)
{
    // Where the listener is: the position to play on from. Playing, the old output takes the sound out
    // where the listener is and the new one brings it in from the end of that fade; otherwise it is read
    // once the output has stopped, so that nothing heard after the reading (however late this thread runs
    // on a busy machine) is heard again.
    const bool wasPlaying = m_isPlaying;
    const std::optional<double> fadedAt = fadeOutAndWait();
    stopOutput();
    const double resumeAt = fadedAt.value_or(elapsedSeconds());

    const std::uint64_t generation = ++m_scheduleGeneration;
    stopPlayer(generation);
    clearPending();
    m_endedAtFrame.reset();
    m_chainPriorSeconds = 0;
    stopOutput();
    resumeRendering();
    m_isPlaying = false;
    m_recoveryTimer.stop();

    const EngineStatus switched = m_output->selectDevice(deviceId);
    m_probedOutputRate = 0; // a closed output may now open on a sink of another rate
    adoptOutputFormat();
    if (!switched) {
        qCWarning(lcAudio, "switching to device %u failed: %s", deviceId, qUtf8Printable(switched.errorMessage()));
        if (m_file)
            (void)schedule(resumeAt, wasPlaying, true);
        return switched;
    }
    if (m_file) {
        if (EngineStatus status = schedule(resumeAt, wasPlaying, true); !status)
            return status;
    }
    if (onGraphRebuilt)
        onGraphRebuilt();
    return EngineStatus::success();
}

void AudioPlaybackEngine::followDefaultDevice()
{
    m_defaultChangePosted.store(false);
    if (!m_output->isAwayFromDefault())
        return;
    qCInfo(lcAudio, "the system default output changed; switching to it");
    (void)setOutputDevice(0);
}

void AudioPlaybackEngine::onOutputFault()
{
    // Several reports of one failure (the stream and its connection) make one change.
    if (m_faultPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { handleConfigurationChange(); }, Qt::QueuedConnection);
}

void AudioPlaybackEngine::handleConfigurationChange()
{
    m_faultPosted.store(false);
    m_recoveryTimer.stop();
    m_recoveryAttempt = 0;
    // The output stopped underneath: the engine counts as stopped until playing starts it again.
    stopOutput();
    if (!m_file)
        return;
    qCInfo(lcAudio, "the sound output changed underneath; playing on from %.3f s", m_lastValidElapsed);
    recoverPlayback();
}

void AudioPlaybackEngine::recoverPlayback()
{
    // The output that failed was cut off where it stood; the new one does not set in at full level.
    const EngineStatus status = schedule(elapsedSeconds(), m_isPlaying, true);
    if (status) {
        m_recoveryAttempt = 0;
        if (onGraphRebuilt)
            onGraphRebuilt();
        return;
    }
    if (m_recoveryAttempt < kRecoveryRetries) {
        // The segment waits on the stopped player; isPlaying still says what the listener expects.
        m_recoveryGeneration = m_scheduleGeneration;
        m_recoveryTimer.start(kRecoveryFirstDelayMs << m_recoveryAttempt);
        ++m_recoveryAttempt;
        return;
    }
    m_recoveryAttempt = 0;
    qCWarning(lcAudio, "playback interrupted: %s", qUtf8Printable(status.errorMessage()));
    m_isPlaying = false;
    if (onPlaybackInterrupted)
        onPlaybackInterrupted(status.errorMessage());
}

} // namespace quillmere
