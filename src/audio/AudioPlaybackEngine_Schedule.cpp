// Segment scheduling, the ends of scheduled audio and the player's clock.

#include "audio/AudioDecoder.h"
#include "audio/AudioPlaybackEngine.h"
#include "audio/AudioSink.h"
#include "audio/RenderThread.h"

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

// Bounds for re-checking whether a segment's end has been heard.
constexpr int kEndCheckMinMs = 4;
constexpr int kEndCheckMaxMs = 500;
constexpr int kEndCheckUnknownMs = 20;

} // namespace

void AudioPlaybackEngine::stopPlayer(std::uint64_t generation)
{
    // A stop's fade is heard to its end before the output is emptied.
    finishWindDown();
    haltPlayer(generation);
    m_output->flush();
}

void AudioPlaybackEngine::haltPlayer(std::uint64_t generation)
{
    // The render thread stays halted until resumeRendering(), so nothing of the
    // old schedule (nor silence) slips into the ring once it is emptied.
    m_render->run([this, generation] {
        m_render->halt();
        m_render->graph().player().clear();
        m_render->graph().reset();
        m_render->beginGeneration(generation);
    });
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
    return schedule(fromSeconds, andPlay, false);
}

EngineStatus AudioPlaybackEngine::schedule(double fromSeconds, bool andPlay, bool fadeIn, bool keepPending)
{
    if (!m_file)
        return EngineStatus::success();
    m_pausedAt.reset();
    const std::uint64_t generation = ++m_scheduleGeneration;
    const double rate = m_file->format().sampleRate;
    const double seconds = fromSeconds > 0 ? fromSeconds : 0.0;
    const std::int64_t length = m_file->frameLength();
    const std::int64_t startFrame = std::min(frameAt(seconds, rate), length);
    const std::int64_t remaining = length - startFrame;

    // The file queued behind, kept: it follows the segment again. Its decoder is the render thread's.
    const std::shared_ptr<AudioDecoder> next = keepPending && remaining >= 1 ? m_pendingNextFile : nullptr;
    const QUrl nextUrl = m_pendingNextUrl;
    const std::shared_ptr<std::atomic<float>> nextTrackGain = m_pendingTrackGainCell;
    // While playing, the new segment goes in over the audio already queued towards the listener.
    const bool jumped = andPlay && remaining >= 1 && jumpInQueue(generation, startFrame, fadeIn, next);
    if (!jumped)
        stopPlayer(generation);
    clearPending();
    if (next) {
        m_pendingNextFile = next;
        m_pendingNextUrl = nextUrl;
        m_pendingTrackGainCell = nextTrackGain;
    }
    m_endedAtFrame.reset();
    m_chainPriorSeconds = 0;
    m_segmentStartFrame = startFrame;
    m_lastValidElapsed = static_cast<double>(startFrame) / rate;
    if (jumped)
        return EngineStatus::success();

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
    ScheduledSegment segment { m_file, startFrame, generation, m_trackGainCell };
    m_render->run([&] {
        RenderGraph& graph = m_render->graph();
        graph.player().append(std::move(segment));
        if (next)
            graph.player().append({ next, 0, generation, m_pendingTrackGainCell });
        graph.player().setPlaying(play);
        // Played later from the middle of the file (a seek while paused), it rises from silence too.
        if (fadeIn || (!play && startFrame > 0))
            graph.fadeInNextStart(graph.outputFormat().sampleRate * kFadeMs / 1000);
        m_render->resume();
    });
    m_scheduled = true;
    if (play) {
        startOutput();
        m_isPlaying = true;
    }
    return status;
}

bool AudioPlaybackEngine::canRewriteQueue() const
{
    return m_isPlaying && m_engineRunning && !m_outputSuspended && m_output->replacesQueued();
}

bool AudioPlaybackEngine::jumpInQueue(
    std::uint64_t generation, std::int64_t startFrame, bool fadeIn, const std::shared_ptr<AudioDecoder>& next)
{
    // After a stop that still plays out its fade (a change of track), the file follows the fade.
    const std::optional<std::int64_t> afterFade = m_windDownEnd;
    if (!afterFade && !canRewriteQueue())
        return false;
    // The old segments' ends are stale from here on; so is what the old schedule queued. While playing (a
    // seek) the listener hears the old audio taken out over a fade, then the new segment rising from silence;
    // after a stop's fade, the new segment follows that fade.
    bool jumped = false;
    const int fadeFrames = this->fadeFrames();
    ScheduledSegment segment { m_file, startFrame, generation, m_trackGainCell };
    m_render->run([&] {
        if (!m_render->rewritableFrom())
            return;
        SegmentPlayer& player = m_render->graph().player();
        player.clear();
        player.append(std::move(segment));
        if (next)
            player.append({ next, 0, generation, m_pendingTrackGainCell });
        player.setPlaying(true);
        m_render->beginGeneration(generation);
        if (afterFade) {
            m_render->jump(*afterFade, fadeIn ? fadeFrames : 0);
            jumped = true;
        } else {
            jumped = m_render->seek(fadeFrames, fadeFrames);
        }
    });
    if (!jumped)
        return false;
    m_endMarks.clear();
    m_endMarkTimer.stop();
    if (afterFade) {
        m_scheduled = true;
        startOutput();
        m_isPlaying = true;
    }
    return true;
}

void AudioPlaybackEngine::clearPending()
{
    ++m_prescheduleRequest;
    m_pendingNextFile.reset();
    m_pendingTrackGainCell.reset();
    m_pendingNextUrl.clear();
    m_pendingOffsetSeconds = 0;
    m_pausedInNextAt.reset();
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
    // Until the player's first frame has been heard (the output may play out what came before it, such as a
    // pre-roll), the position stays where it was last known.
    const std::optional<std::int64_t> start = m_render->playerStartFrame(m_scheduleGeneration);
    const std::optional<std::int64_t> played = start ? m_output->playedFrames() : std::nullopt;
    const std::optional<double> heard = played && *played > *start ? secondsAt(*played) : std::nullopt;
    if (!heard) {
        const double base = static_cast<double>(m_segmentStartFrame) / m_file->format().sampleRate;
        return m_lastValidElapsed > 0 ? m_lastValidElapsed : base;
    }
    m_lastValidElapsed = *heard;
    return *heard;
}

std::optional<double> AudioPlaybackEngine::secondsAt(std::int64_t ringFrame) const
{
    const std::optional<double> seconds = chainSecondsAt(ringFrame);
    if (!seconds)
        return std::nullopt;
    return std::clamp(*seconds, 0.0, duration());
}

std::int64_t AudioPlaybackEngine::frameAt(double seconds, double sampleRate)
{
    // Far below a frame, far above the error of the seconds' arithmetic; and never past what a frame count holds.
    constexpr double kSlack = 1e-6;
    constexpr double kLimit = 1e15;
    return static_cast<std::int64_t>(std::clamp(std::floor(seconds * sampleRate + kSlack), 0.0, kLimit));
}

std::optional<double> AudioPlaybackEngine::chainSecondsAt(std::int64_t ringFrame) const
{
    const std::optional<std::int64_t> start = m_render->playerStartFrame(m_scheduleGeneration);
    if (!m_file || !start || m_outputFormat.sampleRate <= 0)
        return std::nullopt;
    const double base = static_cast<double>(m_segmentStartFrame) / m_file->format().sampleRate;
    const double playerSeconds
        = static_cast<double>(std::max<std::int64_t>(0, ringFrame - *start)) / m_outputFormat.sampleRate;
    return std::max(0.0, base + playerSeconds - m_chainPriorSeconds);
}

bool AudioPlaybackEngine::prescheduleNextIfCompatible(const QUrl& url)
{
    ++m_prescheduleRequest; // a request still opening gives way to this one
    if (!m_file || m_pendingNextFile || !url.isLocalFile())
        return false;
    auto next = std::make_shared<AudioDecoder>();
    if (!next->open(url.toLocalFile()).ok())
        return false;
    return queueNextFile(std::move(next), url);
}

bool AudioPlaybackEngine::queueNextFile(std::shared_ptr<AudioDecoder> next, const QUrl& url)
{
    if (!m_file || m_pendingNextFile || next->format() != m_file->format())
        return false;

    // Behind audio still to come; or, where the current file's end has already been rendered, joined at
    // that end over the audio queued after it, as long as the listener has not reached it. Behind nothing
    // (a schedule at the end, an end already heard) the file would sound late or on a stopped player, and
    // never follow gaplessly.
    reportFoundEnd(*next);
    bool queued = false;
    const bool canJoinLate = canRewriteQueue();
    const std::uint64_t generation = m_scheduleGeneration;
    std::shared_ptr<std::atomic<float>> cell = makeNextTrackGainCell();
    ScheduledSegment segment { next, 0, generation, cell };
    m_render->run([&] {
        SegmentPlayer& player = m_render->graph().player();
        if (player.hasSegment() || player.endedJustNow()) {
            player.append(std::move(segment));
            queued = true;
            return;
        }
        const std::optional<std::int64_t> seam = currentEndInQueue(generation);
        if (!canJoinLate || !seam)
            return;
        player.append(std::move(segment));
        m_render->join(*seam);
        ++m_lateJoins;
        queued = true;
    });
    if (!queued)
        return false;
    m_pendingNextFile = std::move(next);
    m_pendingNextUrl = url;
    m_pendingTrackGainCell = std::move(cell);
    return true;
}

bool AudioPlaybackEngine::replaceNextFile(const std::shared_ptr<AudioDecoder>& next, const QUrl& url)
{
    if (!m_file || !m_pendingNextFile || next->format() != m_file->format())
        return false;
    std::shared_ptr<std::atomic<float>> cell = makeNextTrackGainCell();
    const std::optional<std::int64_t> offset = swapPending(next, cell);
    if (!offset)
        return false;
    reportFoundEnd(*next);
    clearPending();
    m_pendingNextFile = next;
    m_pendingNextUrl = url;
    m_pendingTrackGainCell = std::move(cell);
    m_pendingOffsetSeconds = *offset > 0 ? static_cast<double>(*offset) / m_outputFormat.sampleRate : 0.0;
    return true;
}

std::optional<std::int64_t> AudioPlaybackEngine::swapPending(
    const std::shared_ptr<AudioDecoder>& next, const std::shared_ptr<std::atomic<float>>& nextTrackGain)
{
    // Still queued behind the current file's audio, the pending file leaves the player's queue, the new one
    // (where given) taking its place. Where its audio already follows the current file's end, that is rendered
    // anew from that end, with the new file or without any; or, where a new file is given and the output holds
    // the start of the pending file already (the listener is about to hear the end, or heard it), that start
    // is taken out over a fade from as early as the output can replace, and the new file rises from silence
    // right after it.
    const AudioDecoder* pending = m_pendingNextFile.get();
    const bool canRewrite = canRewriteQueue();
    const std::uint64_t generation = m_scheduleGeneration;
    std::optional<std::int64_t> offset;
    m_render->run([&] {
        SegmentPlayer& player = m_render->graph().player();
        if (player.dropLastQueued()) {
            if (next)
                player.append({ next, 0, generation, nextTrackGain });
            offset = 0;
            return;
        }
        const std::optional<RenderThread::SegmentEndPoint> end = m_render->lastSegmentEnd();
        const std::optional<std::int64_t> rewritable = m_render->rewritableFrom();
        if (!canRewrite || !end || end->generation != generation || !rewritable || player.segmentCount() != 1
            || player.frontDecoder() != pending)
            return;
        // Where the listener is about to hear the start of the pending file, that start goes out over a fade
        // and the new file comes in after it, rising from silence. Without a new file, nothing is faded: the
        // caller starts the current file again from where it is heard.
        std::int64_t from = std::max(end->ringPosition, *rewritable);
        int fadeInFrames = 0;
        if (from > end->ringPosition) {
            if (!next)
                return;
            const std::optional<std::int64_t> silenceFrom = m_render->fadeOutQueued(fadeFrames());
            if (!silenceFrom)
                return;
            from = std::max(from, *silenceFrom);
            fadeInFrames = fadeFrames();
        }
        player.clear();
        if (next)
            player.append({ next, 0, generation, nextTrackGain });
        player.setPlaying(true);
        m_render->join(from, fadeInFrames);
        offset = from - end->ringPosition;
    });
    return offset;
}

std::optional<std::int64_t> AudioPlaybackEngine::currentEndInQueue(std::uint64_t generation)
{
    const std::optional<RenderThread::SegmentEndPoint> end = m_render->lastSegmentEnd();
    const std::optional<std::int64_t> rewritable = m_render->rewritableFrom();
    if (!end || end->generation != generation || !rewritable || end->ringPosition < *rewritable)
        return std::nullopt;
    return end->ringPosition;
}

std::optional<QUrl> AudioPlaybackEngine::adoptPrescheduledTrack()
{
    if (!m_pendingNextFile)
        return std::nullopt;
    const std::optional<double> pausedInNextAt = m_pausedInNextAt;
    if (m_file) {
        // What the finished file really played: its decoded end where known, since an estimated length may be off.
        const std::int64_t end = m_endedAtFrame.value_or(m_file->frameLength());
        m_chainPriorSeconds
            += static_cast<double>(std::max<std::int64_t>(0, end - m_segmentStartFrame)) / m_file->format().sampleRate;
    }
    m_chainPriorSeconds += m_pendingOffsetSeconds;
    m_file = std::move(m_pendingNextFile);
    // Its gain was heard from its first frame; Sound Check changes for it from now on go to that.
    m_trackGainCell = m_pendingTrackGainCell ? std::move(m_pendingTrackGainCell) : makeNextTrackGainCell();
    m_trackGainDb = 20.0 * std::log10(std::max(1e-9f, m_trackGainCell->load(std::memory_order_relaxed)));
    const QUrl url = m_pendingNextUrl;
    clearPending();
    m_endedAtFrame.reset();
    m_segmentStartFrame = 0;
    m_lastValidElapsed = 0;
    // Paused where the fade had run on into this file: the pause is in this file, from where the fade ended.
    if (pausedInNextAt && m_pausedAt) {
        m_chainPriorSeconds = 0;
        m_pausedAt = std::min(*pausedInNextAt, duration());
        m_segmentStartFrame = frameAt(*m_pausedAt, m_file->format().sampleRate);
        m_lastValidElapsed = *m_pausedAt;
    }
    return url;
}

void AudioPlaybackEngine::invalidatePreschedule()
{
    if (!m_pendingNextFile) {
        ++m_prescheduleRequest; // a file still opening is not queued either
        return;
    }
    // The current file plays on untouched: the pending one leaves the player's queue, or, where its
    // audio already follows the current file's end in the output's queue, that is rendered anew from
    // there without it. Only once the listener has reached it does the current file start again from
    // where it is heard.
    const bool dropped = swapPending(nullptr).has_value();
    clearPending();
    if (!dropped)
        (void)scheduleSegment(elapsedSeconds(), m_isPlaying);
}

} // namespace quillmere
