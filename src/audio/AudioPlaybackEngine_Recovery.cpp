// Switching the output device and carrying on after the output failed
// underneath (the configuration changed): both re-schedule the current file
// from where it was heard, with the play state it had.

#include "audio/AudioPlaybackEngine.h"

#include "audio/AudioDecoder.h"
#include "audio/AudioSink.h"
#include "audio/RenderThread.h"
#include "platform/Logging.h"

#include <algorithm>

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
    // A device that is not there is refused before anything changes: playback goes on where it was.
    if (EngineStatus usable = m_output->checkDevice(deviceId); !usable) {
        qCWarning(lcAudio, "switching to device %u failed: %s", deviceId, qUtf8Printable(usable.errorMessage()));
        return usable;
    }
    // Already there (following the default, on the default): nothing to switch, nothing to rebuild.
    if (m_output->selectInPlace(deviceId))
        return EngineStatus::success();
    const bool wasPlaying = m_isPlaying;
    const HandOver handOver = letGoOfOutput();
    haltPlayer(++m_scheduleGeneration);
    stopEngine();
    clearPending();
    m_endedAtFrame.reset();
    m_chainPriorSeconds = 0;
    m_isPlaying = false;
    m_recoveryTimer.stop();

    const EngineStatus switched = m_output->selectDevice(deviceId);
    m_probedOutputRate = 0; // a closed output may now open on a sink of another rate
    // A new connection starts empty: what the ring holds is the old one's.
    m_output->setRunning(false);
    m_output->flush();
    adoptOutputFormat();
    resumeRendering();
    if (!switched)
        qCWarning(lcAudio, "switching to device %u failed: %s", deviceId, qUtf8Printable(switched.errorMessage()));
    // The output that plays now (the new one, or the old device connected anew) sets in as the old
    // connection's fade ends, not over it.
    if (m_outputFormat.isValid())
        m_output->delayNextStart(static_cast<int>(handOver.untilHeard * m_outputFormat.sampleRate));
    if (m_file) {
        const EngineStatus status = schedule(handOver.resumeAt, wasPlaying, true);
        // Playing, the listener reaches that position only as the old output's fade ends.
        if (wasPlaying)
            m_lastValidElapsed = std::max(0.0, handOver.resumeAt - handOver.untilHeard);
        if (!status)
            return switched ? status : switched;
    }
    if (!switched)
        return switched;
    if (onGraphRebuilt)
        onGraphRebuilt();
    return EngineStatus::success();
}

AudioPlaybackEngine::HandOver AudioPlaybackEngine::letGoOfOutput()
{
    // Where the listener is: the position to play on from. Playing, the old output takes the sound out where
    // the listener is and plays that fade out by itself, while the new one brings the sound in from the end
    // of the fade once the fade has been heard; paused, the old output plays out the pause's fade the same
    // way. Nothing waits for either. Otherwise the position is read once the output has been let go of, so
    // that nothing heard after the reading (however late this thread runs on a busy machine) is heard again.
    std::optional<double> resumeAt;
    std::optional<std::int64_t> fadeEnd;
    if (canRewriteQueue()) {
        fadeEnd = fadeOutQueued([&](std::int64_t end) {
            resumeAt = secondsAt(end);
            // Nothing after the silence either, however late the output is let go of.
            m_render->graph().player().setPlaying(false);
            m_render->graph().dropAudio();
        });
    } else if (m_windDownEnd) {
        fadeEnd = m_windDownEnd;
        resumeAt = m_pausedAt;
    }
    const double untilHeard = fadeEnd ? secondsUntilHeard(*fadeEnd) : 0.0;
    m_windDownEnd.reset();
    m_windDownTimer.stop();
    // With a fade, the old output keeps what it queued, to play out by itself: it is neither stopped nor
    // emptied. Without one, it stops where it is, and the position is read from there.
    if (!fadeEnd) {
        m_render->setOutputRunning(false);
        m_output->setRunning(false);
    }
    if (!resumeAt)
        resumeAt = m_pausedAt.value_or(elapsedSeconds());
    return { *resumeAt, untilHeard };
}

double AudioPlaybackEngine::secondsUntilHeard(std::int64_t ringFrame)
{
    const std::optional<std::int64_t> played = m_output->hasClock() ? m_output->playedFrames() : std::nullopt;
    if (!played || m_outputFormat.sampleRate <= 0)
        return 0.0;
    return static_cast<double>(std::max<std::int64_t>(0, ringFrame - *played)) / m_outputFormat.sampleRate;
}

void AudioPlaybackEngine::adoptMovedOutput()
{
    m_movePosted.store(false);
    // The output plays on where the server moved it: the player keeps to that device if someone chose it, and
    // goes back at once to the device chosen for it when the server only took it along to a new default.
    const std::optional<AudioSink::Move> move = m_output->adoptMove();
    if (!move)
        return;
    switch (move->kind) {
    case AudioSink::Move::Kind::chosen:
        if (onOutputMoved)
            onOutputMoved(move->device);
        return;
    case AudioSink::Move::Kind::awayFromChosen:
        if (const EngineStatus status = setOutputDevice(move->device); !status)
            qCWarning(lcAudio, "going back to the chosen device failed: %s", qUtf8Printable(status.errorMessage()));
        return;
    }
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
