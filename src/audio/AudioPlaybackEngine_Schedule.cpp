// Segment scheduling, the ends of scheduled audio and the player's clock.

#include "audio/AudioDecoder.h"
#include "audio/AudioPlaybackEngine.h"
#include "audio/AudioSink.h"
#include "audio/RenderThread.h"

#include <algorithm>

namespace quillmere {
namespace {

// Bounds for re-checking whether a segment's end has been heard.
constexpr int kEndCheckMinMs = 4;
constexpr int kEndCheckMaxMs = 500;
constexpr int kEndCheckUnknownMs = 20;

} // namespace

void AudioPlaybackEngine::stopPlayer(std::uint64_t generation)
{
    // The render thread stays halted until resumeRendering(), so nothing of the
    // old schedule (nor silence) slips into the emptied ring.
    m_render->run([this, generation] {
        m_render->halt();
        m_render->graph().player().clear();
        m_render->graph().reset();
        m_render->beginGeneration(generation);
    });
    m_output->flush();
    m_endMarks.clear();
    m_endMarkTimer.stop();
}

void AudioPlaybackEngine::resumeRendering()
{
    m_render->run([this] { m_render->resume(); });
}

EngineStatus AudioPlaybackEngine::scheduleSegment(double fromSeconds, bool andPlay)
{
    if (!m_file)
        return EngineStatus::success();
    const std::uint64_t generation = ++m_scheduleGeneration;
    const double rate = m_file->format().sampleRate;
    const double seconds = fromSeconds > 0 ? fromSeconds : 0.0;
    const std::int64_t length = m_file->frameLength();
    const auto startFrame = static_cast<std::int64_t>(std::min(seconds * rate, static_cast<double>(length)));
    const std::int64_t remaining = length - startFrame;

    stopPlayer(generation);
    m_chainPriorSeconds = 0;
    m_segmentStartFrame = startFrame;
    m_lastValidElapsed = static_cast<double>(startFrame) / rate;

    if (remaining < 1) {
        m_isPlaying = false;
        resumeRendering();
        if (andPlay) {
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (m_scheduleGeneration == generation && onTrackEnd)
                        onTrackEnd();
                },
                Qt::QueuedConnection);
        }
        return EngineStatus::success();
    }

    EngineStatus status = EngineStatus::success();
    if (andPlay)
        status = openOutput();
    const bool play = andPlay && status.ok();
    ScheduledSegment segment { m_file, startFrame, generation };
    m_render->run([&] {
        m_render->graph().player().append(std::move(segment));
        m_render->graph().player().setPlaying(play);
        m_render->resume();
    });
    if (play) {
        startOutput();
        m_isPlaying = true;
    }
    return status;
}

void AudioPlaybackEngine::onSegmentEnded(std::uint64_t generation, std::int64_t ringPosition)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, ringPosition] {
            addEndMark({ generation, ringPosition });
        },
        Qt::QueuedConnection);
}

void AudioPlaybackEngine::addEndMark(const EndMark& mark)
{
    if (mark.generation != m_scheduleGeneration)
        return;
    m_endMarks.push_back(mark);
    checkEndMarks();
}

void AudioPlaybackEngine::checkEndMarks()
{
    if (m_endMarks.empty())
        return;
    const std::optional<std::int64_t> played = m_output->playedFrames();
    while (!m_endMarks.empty() && played && *played >= m_endMarks.front().ringPosition) {
        const std::uint64_t generation = m_endMarks.front().generation;
        m_endMarks.erase(m_endMarks.begin());
        // Delivered like any completion: later, and only if no newer schedule came first.
        QMetaObject::invokeMethod(
            this, [this, generation] { completeSegment(generation); }, Qt::QueuedConnection);
    }
    if (m_endMarks.empty() || !m_output->hasClock() || !m_engineRunning || m_outputSuspended)
        return;
    int waitMs = kEndCheckUnknownMs;
    if (played && m_outputFormat.sampleRate > 0) {
        const std::int64_t frames = m_endMarks.front().ringPosition - *played;
        waitMs = static_cast<int>(frames * 1000 / m_outputFormat.sampleRate) + 1;
    }
    m_endMarkTimer.start(std::clamp(waitMs, kEndCheckMinMs, kEndCheckMaxMs));
}

void AudioPlaybackEngine::completeSegment(std::uint64_t generation)
{
    if (generation != m_scheduleGeneration)
        return;
    m_isPlaying = false;
    if (m_engineRunning)
        m_idleTimer.start();
    if (onTrackEnd)
        onTrackEnd();
}

double AudioPlaybackEngine::elapsedSeconds()
{
    if (!m_file)
        return 0.0;
    const double rate = m_file->format().sampleRate;
    const double base = static_cast<double>(m_segmentStartFrame) / rate;
    const std::optional<std::int64_t> start = m_render->playerStartFrame(m_scheduleGeneration);
    const std::optional<std::int64_t> played = start ? m_output->playedFrames() : std::nullopt;
    if (!start || !played || m_outputFormat.sampleRate <= 0)
        return m_lastValidElapsed > 0 ? m_lastValidElapsed : base;

    const double playerSeconds
        = static_cast<double>(std::max<std::int64_t>(0, *played - *start)) / m_outputFormat.sampleRate;
    double elapsed = base + playerSeconds - m_chainPriorSeconds;
    if (elapsed <= 0)
        elapsed = 0;
    elapsed = std::min(elapsed, duration());
    m_lastValidElapsed = elapsed;
    return elapsed;
}

bool AudioPlaybackEngine::prescheduleNextIfCompatible(const QUrl&)
{
    // Every file is started on its own when the previous one has ended.
    return false;
}

std::optional<QUrl> AudioPlaybackEngine::adoptPrescheduledTrack()
{
    return std::nullopt;
}

void AudioPlaybackEngine::invalidatePreschedule()
{
    // Nothing is ever pending (see prescheduleNextIfCompatible).
}

EngineStatus AudioPlaybackEngine::setOutputDevice(quint32)
{
    return EngineStatus::failure(QStringLiteral("Choosing the sound output device is not possible yet."));
}

} // namespace quillmere
