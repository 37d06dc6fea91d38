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
    m_scheduled = false;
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
    clearPending();
    m_endedAtFrame.reset();
    m_chainPriorSeconds = 0;
    m_segmentStartFrame = startFrame;
    m_lastValidElapsed = static_cast<double>(startFrame) / rate;

    if (remaining < 1) {
        m_isPlaying = false;
        m_endedAtFrame = startFrame;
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
    m_scheduled = true;
    if (play) {
        startOutput();
        m_isPlaying = true;
    }
    return status;
}

void AudioPlaybackEngine::clearPending()
{
    m_pendingNextFile.reset();
    m_pendingNextUrl.clear();
}

std::optional<QUrl> AudioPlaybackEngine::pendingNextUrl() const
{
    return m_pendingNextFile ? std::optional<QUrl>(m_pendingNextUrl) : std::nullopt;
}

void AudioPlaybackEngine::onSegmentEnded(std::uint64_t generation, std::int64_t ringPosition, std::int64_t fileFrame)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, ringPosition, fileFrame] {
            addEndMark({ generation, ringPosition, fileFrame });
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
        const EndMark mark = m_endMarks.front();
        m_endMarks.erase(m_endMarks.begin());
        // Delivered like any completion: later, and only if no newer schedule came first.
        QMetaObject::invokeMethod(
            this, [this, mark] { completeSegment(mark.generation, mark.fileFrame); }, Qt::QueuedConnection);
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

void AudioPlaybackEngine::completeSegment(std::uint64_t generation, std::int64_t fileFrame)
{
    if (generation != m_scheduleGeneration)
        return;
    m_endedAtFrame = fileFrame;
    // With a file pending, the current one ended and the pending one already sounds.
    if (!m_pendingNextFile) {
        m_isPlaying = false;
        m_scheduled = false;
        if (m_engineRunning)
            m_idleTimer.start();
    }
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

bool AudioPlaybackEngine::prescheduleNextIfCompatible(const QUrl& url)
{
    if (!m_file || m_pendingNextFile || !url.isLocalFile())
        return false;
    auto next = std::make_shared<AudioDecoder>();
    if (!next->open(url.toLocalFile()).ok() || next->format() != m_file->format())
        return false;

    // Only behind audio still to come: behind nothing (a schedule at the end, or a segment the player
    // has already finished) the file would sound late or on a stopped player, and never follow gaplessly.
    bool queued = false;
    ScheduledSegment segment { next, 0, m_scheduleGeneration };
    m_render->run([&] {
        SegmentPlayer& player = m_render->graph().player();
        if (player.hasSegment()) {
            player.append(std::move(segment));
            queued = true;
        }
    });
    if (!queued)
        return false;
    m_pendingNextFile = std::move(next);
    m_pendingNextUrl = url;
    return true;
}

std::optional<QUrl> AudioPlaybackEngine::adoptPrescheduledTrack()
{
    if (!m_pendingNextFile)
        return std::nullopt;
    if (m_file) {
        // What the finished file really played: its decoded end where known, since an estimated length may be off.
        const std::int64_t end = m_endedAtFrame.value_or(m_file->frameLength());
        m_chainPriorSeconds
            += static_cast<double>(std::max<std::int64_t>(0, end - m_segmentStartFrame)) / m_file->format().sampleRate;
    }
    m_file = std::move(m_pendingNextFile);
    const QUrl url = m_pendingNextUrl;
    clearPending();
    m_endedAtFrame.reset();
    m_segmentStartFrame = 0;
    m_lastValidElapsed = 0;
    return url;
}

void AudioPlaybackEngine::invalidatePreschedule()
{
    if (!m_pendingNextFile)
        return;
    clearPending();
    (void)scheduleSegment(elapsedSeconds(), m_isPlaying);
}

} // namespace quillmere
