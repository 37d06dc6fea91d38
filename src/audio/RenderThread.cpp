#include "audio/RenderThread.h"

#include "audio/AudioSink.h"
#include "audio/GainStage.h"
#include "audio/SpscRing.h"
#include "audio/ThreadPriority.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace quillmere {
namespace {

// The equalizer's memory is settled on this much of the history before the audio it replays.
constexpr std::int64_t kReplayWarmUpMs = 100;
// A fade through controls without memory is played again this much beyond its length, for the listener going on
// meanwhile.
constexpr std::int64_t kFadeReplayMarginMs = 20;
// What a replay for a control change leaves, beyond its own time, for the listener going on meanwhile.
constexpr double kReplayMarginMs = 2;
// How many times audio played again is made anew where the listener outran it before it is handed over as it is.
constexpr int kHandOverAttempts = 3;

} // namespace

RenderThread::RenderThread(RenderControls& controls, SegmentEndListener segmentEnded, AudioSink& sink)
    : m_graph(controls)
    , m_segmentEnded(std::move(segmentEnded))
    , m_sink(sink)
{
    sem_init(&m_wake, 0, 0);
    m_thread = std::thread([this] { loop(); });
}

RenderThread::~RenderThread()
{
    m_quit.store(true);
    wake();
    m_thread.join();
    sem_destroy(&m_wake);
}

void RenderThread::run(const std::function<void()>& function)
{
    m_function = &function;
    const std::uint32_t ticket = m_posted.fetch_add(1, std::memory_order_acq_rel) + 1;
    wake();
    for (std::uint32_t done = m_done.load(std::memory_order_acquire); done != ticket;
         done = m_done.load(std::memory_order_acquire))
        m_done.wait(done, std::memory_order_acquire);
    m_function = nullptr;
}

void RenderThread::runPendingFunction()
{
    const std::uint32_t posted = m_posted.load(std::memory_order_acquire);
    if (posted == m_done.load(std::memory_order_relaxed))
        return;
    (*m_function)();
    m_done.store(posted, std::memory_order_release);
    m_done.notify_all();
}

void RenderThread::setRing(SpscRing* ring, int fillFrames, int historyFrames)
{
    m_ring = ring;
    m_fillFrames = fillFrames;
    m_wakeFill.store(fillFrames, std::memory_order_relaxed);
    const std::size_t samples
        = static_cast<std::size_t>(std::max(0, historyFrames)) * std::max(1, m_graph.outputFormat().channelCount);
    m_history.assign(samples, 0.0f);
    m_replayed.assign(samples, 0.0f);
    const std::size_t rewriteSamples = samples
        + static_cast<std::size_t>(m_graph.maxOutputFrames()) * std::max(1, m_graph.outputFormat().channelCount);
    m_rewritten.assign(historyFrames > 0 ? rewriteSamples : 0, 0.0f);
    m_rewrittenMixed.assign(m_rewritten.size(), 0.0f);
    // Each kept state is sized here, so that keeping one later copies without allocating.
    const std::size_t kept = historyFrames > 0 ? static_cast<std::size_t>(historyFrames / kKeptControlsFrames + 2) : 0;
    m_keptControls.resize(kept);
    for (ControlChain::State& state : m_keptControls)
        m_graph.saveControls(state);
    m_keptAt.assign(kept, -1);
    m_graph.saveControls(m_startControls);
    m_startControlsAt = -1;
    m_settling.assign(
        static_cast<std::size_t>(kKeptControlsFrames) * std::max(1, m_graph.outputFormat().channelCount), 0.0f);
    m_lastEnd.reset();
    m_heldAt.reset();
    m_historyCapacity = std::max(0, historyFrames);
    m_historyStart = m_historyEnd = ring ? ring->writePosition() : 0;
}

void RenderThread::remember(std::int64_t position, const float* mixed, int frames)
{
    if (m_historyCapacity == 0)
        return;
    // The ring was emptied (a stop, a new output): the history starts again with it, and so do the states kept.
    if (position != m_historyEnd) {
        m_historyStart = m_historyEnd = position;
        for (std::int64_t& at : m_keptAt) {
            if (at < position || at >= position + frames)
                at = -1;
        }
    }
    const int channels = m_graph.outputFormat().channelCount;
    for (int done = 0; done < frames;) {
        const auto index = static_cast<int>(m_historyEnd % m_historyCapacity);
        const int count = std::min(frames - done, m_historyCapacity - index);
        std::copy_n(mixed + static_cast<std::size_t>(done) * channels, static_cast<std::size_t>(count) * channels,
            m_history.data() + static_cast<std::size_t>(index) * channels);
        done += count;
        m_historyEnd += count;
    }
    m_historyStart = std::max(m_historyStart, m_historyEnd - m_historyCapacity);
}

template <typename Piece>
void RenderThread::forEachHistoryPiece(std::int64_t first, std::int64_t last, Piece piece) const
{
    const int channels = m_graph.outputFormat().channelCount;
    // The history is a circle: a stretch of it may lie in two pieces.
    for (std::int64_t position = first; position < last;) {
        const auto index = static_cast<int>(position % m_historyCapacity);
        const auto count = static_cast<int>(std::min<std::int64_t>(last - position, m_historyCapacity - index));
        piece(m_history.data() + static_cast<std::size_t>(index) * channels, count,
            static_cast<std::size_t>(position - first) * channels);
        position += count;
    }
}

void RenderThread::replayHistory(std::int64_t first, std::int64_t last, float* out, bool warmUp)
{
    forEachHistoryPiece(first, last, [&](const float* history, int count, std::size_t offset) {
        m_graph.replay(history, count, warmUp ? m_replayed.data() : out + offset, warmUp);
    });
}

void RenderThread::copyHistory(std::int64_t first, std::int64_t last, float* out) const
{
    const auto channels = static_cast<std::size_t>(m_graph.outputFormat().channelCount);
    forEachHistoryPiece(first, last, [&](const float* history, int count, std::size_t offset) {
        std::copy_n(history, static_cast<std::size_t>(count) * channels, out + offset);
    });
}

std::optional<std::int64_t> RenderThread::replaceableQueued()
{
    if (!m_ring || m_halted || m_historyCapacity == 0 || m_historyEnd != m_ring->writePosition())
        return std::nullopt;
    const std::optional<std::int64_t> replaceable = m_sink.replaceableFrom();
    if (!replaceable)
        return std::nullopt;
    const std::int64_t from = std::max(*replaceable, m_historyStart);
    if (from >= m_historyEnd)
        return std::nullopt;
    return from;
}

void RenderThread::replayThroughControls(std::int64_t from, std::int64_t to)
{
    continueControlsAt(from);
    const auto channels = static_cast<std::size_t>(m_graph.outputFormat().channelCount);
    forEachHistoryPiece(from, to, [&](const float* history, int count, std::size_t offset) {
        controlsOver(from + static_cast<std::int64_t>(offset / channels), history, m_replayed.data() + offset, count);
    });
    m_replayedFrames.fetch_add(to - from, std::memory_order_relaxed);
}

void RenderThread::controlsOver(std::int64_t position, const float* mixed, float* out, int frames)
{
    const auto channels = static_cast<std::size_t>(m_graph.outputFormat().channelCount);
    for (int done = 0; done < frames;) {
        const std::int64_t at = position + done;
        const auto intoPiece = static_cast<int>(at % kKeptControlsFrames);
        const std::int64_t nextSwitch = takeGainSwitchAt(at);
        const std::int64_t untilNewControls = at < m_newControlsFrom ? m_newControlsFrom - at : frames - done;
        const auto count = static_cast<int>(std::min<std::int64_t>(
            { frames - done, kKeptControlsFrames - intoPiece, nextSwitch - at, untilNewControls }));
        if (at >= m_newControlsFrom)
            m_graph.takeControls();
        if (intoPiece == 0 && !m_keptControls.empty()) {
            const auto slot = static_cast<std::size_t>(at / kKeptControlsFrames) % m_keptControls.size();
            m_graph.saveControls(m_keptControls[slot]);
            m_keptAt[slot] = at;
        }
        const std::size_t offset = static_cast<std::size_t>(done) * channels;
        if (out != mixed)
            std::copy_n(mixed + offset, static_cast<std::size_t>(count) * channels, out + offset);
        m_graph.applyControls(out + offset, count);
        done += count;
    }
}

bool RenderThread::continueControlsAt(std::int64_t position)
{
    // From the latest state kept at or before the position (those after a change of course were forgotten), or
    // from where audio last went in, where that is later.
    const bool fromStart
        = m_startControlsAt >= m_historyStart && m_startControlsAt <= position && position <= m_historyEnd;
    std::optional<std::size_t> found;
    std::int64_t kept = position - position % kKeptControlsFrames;
    if (!m_keptControls.empty() && position <= m_historyEnd) {
        for (; kept >= m_historyStart && !(fromStart && kept < m_startControlsAt); kept -= kKeptControlsFrames) {
            const auto slot = static_cast<std::size_t>(kept / kKeptControlsFrames) % m_keptControls.size();
            if (m_keptAt[slot] == kept) {
                found = slot;
                break;
            }
        }
    }
    if (found) {
        m_graph.restoreControls(m_keptControls[*found]);
    } else if (fromStart) {
        kept = m_startControlsAt;
        m_graph.restoreControls(m_startControls);
    } else {
        settleControlsBefore(position);
        return false;
    }
    // The frames between the kept state and the position go through the controls as they went then.
    const auto channels = static_cast<std::size_t>(m_graph.outputFormat().channelCount);
    for (std::int64_t piece = kept; piece < position;) {
        const std::int64_t pieceEnd = std::min(position, piece + kKeptControlsFrames);
        copyHistory(piece, pieceEnd, m_settling.data());
        for (std::int64_t at = piece; at < pieceEnd;) {
            const std::int64_t next = std::min(pieceEnd, takeGainSwitchAt(at));
            m_graph.applyControls(
                m_settling.data() + static_cast<std::size_t>(at - piece) * channels, static_cast<int>(next - at));
            at = next;
        }
        piece = pieceEnd;
    }
    return true;
}

void RenderThread::settleControlsBefore(std::int64_t position)
{
    const std::int64_t warmFrom
        = std::max(m_historyStart, position - m_graph.outputFormat().sampleRate * kReplayWarmUpMs / 1000);
    m_graph.beginReplay();
    if (warmFrom < position)
        replayHistory(warmFrom, position, nullptr, true);
}

void RenderThread::addGainSwitch(std::int64_t position, TrackGainCell cell)
{
    // Those before what the history holds are no longer needed; should the list be full, the oldest goes.
    int first = 0;
    while (first < m_gainSwitchCount
        && (m_gainSwitches[first].position < m_historyStart - kKeptControlsFrames
            || m_gainSwitchCount - first >= static_cast<int>(m_gainSwitches.size())))
        ++first;
    std::move(m_gainSwitches.begin() + first, m_gainSwitches.begin() + m_gainSwitchCount, m_gainSwitches.begin());
    m_gainSwitchCount -= first;
    dropGainSwitchesFrom(position);
    m_gainSwitches[m_gainSwitchCount++] = { position, std::move(cell) };
}

void RenderThread::addGainSwitches(std::int64_t blockStart, const RenderGraph::Block& block)
{
    for (int i = 0; i < block.gainSwitchCount; ++i)
        addGainSwitch(blockStart + block.gainSwitches[i].offset, block.gainSwitches[i].cell);
}

void RenderThread::dropGainSwitchesFrom(std::int64_t position)
{
    while (m_gainSwitchCount > 0 && m_gainSwitches[m_gainSwitchCount - 1].position >= position)
        m_gainSwitches[--m_gainSwitchCount].cell.reset();
}

std::int64_t RenderThread::takeGainSwitchAt(std::int64_t position)
{
    for (int i = 0; i < m_gainSwitchCount; ++i) {
        if (m_gainSwitches[i].position == position)
            m_graph.switchTrackGain(m_gainSwitches[i].cell);
        else if (m_gainSwitches[i].position > position)
            return m_gainSwitches[i].position;
    }
    return std::numeric_limits<std::int64_t>::max();
}

void RenderThread::forgetKeptControlsAfter(std::int64_t position)
{
    for (std::int64_t& at : m_keptAt) {
        if (at > position)
            at = -1;
    }
    if (m_startControlsAt > position)
        m_startControlsAt = -1;
}

void RenderThread::keepStartControls(std::int64_t position)
{
    if (m_keptControls.empty())
        return;
    m_graph.saveControls(m_startControls);
    m_startControlsAt = position;
}

std::optional<RenderThread::Replayed> RenderThread::replayReplaceable(std::int64_t frames)
{
    const std::optional<std::int64_t> from = replaceableQueued();
    if (!from)
        return std::nullopt;
    const std::int64_t to = *from + std::min(frames, m_historyEnd - *from);
    replayThroughControls(*from, to);
    // The listener (and the device) went on while it was replayed: it goes in where it still can. The replay
    // from earlier goes on into those frames as a replay from there would.
    const std::optional<std::int64_t> now = m_sink.replaceableFrom();
    if (!now)
        return std::nullopt;
    const std::int64_t start = std::max(*from, *now);
    if (start >= to)
        return std::nullopt;
    return Replayed { *from, start, to };
}

void RenderThread::replaceQueued()
{
    // The whole queue, played again once. The listener goes on while it is, so it goes in a little later than
    // where it starts: up to where they will be by then (twice as far as the last replay's speed says, and a
    // little more), it goes through the controls as they stood, joining what they hear to the sample, and
    // through the controls as they are now from there on, each ramp starting there. Should they have gone on
    // beyond that after all, their ramps would go in halfway, and should this thread have been held back before
    // it handed the replay over, it would go in where the sink read on meanwhile: either way it is played
    // again, the new controls starting beyond where they are now.
    const std::optional<std::int64_t> from = replaceableQueued();
    if (!from)
        return;
    const std::int64_t frames = m_historyEnd - *from;
    const int rate = m_graph.outputFormat().sampleRate;
    const int channels = m_graph.outputFormat().channelCount;
    auto margin = static_cast<std::int64_t>(
        (2.0 * static_cast<double>(frames) * m_replayNsPerFrame * 1e-9 + kReplayMarginMs / 1000.0) * rate);
    std::optional<Replayed> replayed;
    const auto replayedFrom = [&] { return m_replayed.data() + (replayed->start - replayed->from) * channels; };
    for (int attempt = 0; attempt < kHandOverAttempts; ++attempt) {
        m_newControlsFrom = std::min(m_historyEnd, *from + margin);
        const auto started = std::chrono::steady_clock::now();
        replayed = replayReplaceable(m_historyEnd);
        const auto took = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count();
        if (frames > 0)
            m_replayNsPerFrame = std::max(50.0, took / static_cast<double>(frames));
        if (!replayed)
            break;
        const bool inTime = replayed->start <= m_newControlsFrom || m_newControlsFrom == m_historyEnd;
        if (inTime
            && m_sink.replaceInTime(
                replayed->start, replayedFrom(), static_cast<int>(m_historyEnd - replayed->start))) {
            m_newControlsFrom = std::numeric_limits<std::int64_t>::min();
            return;
        }
        if (attempt + 1 == kHandOverAttempts)
            break;
        // The states this replay kept from the new controls on are its own.
        forgetKeptControlsAfter(m_newControlsFrom - 1);
        const std::optional<std::int64_t> now = m_sink.replaceableFrom();
        const std::int64_t reached = now ? std::max(replayed->start, *now) : replayed->start;
        margin = 2 * (reached - *from) + static_cast<std::int64_t>(kReplayMarginMs * rate / 1000);
    }
    m_newControlsFrom = std::numeric_limits<std::int64_t>::min();
    // Outrun every time: handed over as it is.
    if (replayed)
        m_sink.replace(replayed->start, replayedFrom(), static_cast<int>(m_historyEnd - replayed->start));
}

std::optional<std::int64_t> RenderThread::fadeOutWithoutMemory(int frames)
{
    // The controls make of each frame what they make of it alone: the fade is the same before them or after, and
    // silence stays silence. Only the fade is played again (silence follows it), and a little beyond it, for the
    // listener going on while it is: quick, so that the listener has not reached it by the time it is handed
    // over. Should they have gone on further than that, or this thread have been held back before it handed
    // the fade over, it is played again from where they are.
    const std::int64_t margin = m_graph.outputFormat().sampleRate * kFadeReplayMarginMs / 1000;
    const int channels = m_graph.outputFormat().channelCount;
    std::optional<Replayed> replayed;
    std::int64_t start = 0;
    std::int64_t fadeEnd = 0;
    float* fading = nullptr;
    bool handed = false;
    for (int attempt = 0; attempt < kHandOverAttempts && !handed; ++attempt) {
        replayed = replayReplaceable(frames + margin);
        if (!replayed)
            break;
        if (replayed->start + frames > replayed->to && replayed->to != m_historyEnd && attempt + 1 < kHandOverAttempts)
            continue;
        start = replayed->start;
        fading = m_replayed.data() + static_cast<std::ptrdiff_t>(start - replayed->from) * channels;
        // (Only what was replayed fades: on a machine that held this thread back again and again, a shorter
        // fade.)
        fadeEnd = std::min(start + frames, replayed->to);
        const auto fadeFrames = static_cast<int>(fadeEnd - start);
        GainStage::fade(fading, fadeFrames, channels, 0, frames, false);
        std::fill(fading + static_cast<std::ptrdiff_t>(fadeFrames) * channels,
            fading + static_cast<std::ptrdiff_t>(m_historyEnd - start) * channels, 0.0f);
        handed = m_sink.replaceInTime(start, fading, static_cast<int>(m_historyEnd - start));
    }
    if (!replayed)
        return fadeOutAtWriteHead(frames);
    // Outrun every time: handed over as it is.
    if (!handed)
        m_sink.replace(start, fading, static_cast<int>(m_historyEnd - start));
    // Into the history as well, so that a replay for a control change keeps the fade.
    for (std::int64_t position = start; position < m_historyEnd;) {
        const auto index = static_cast<int>(position % m_historyCapacity);
        const auto count = static_cast<int>(std::min<std::int64_t>(m_historyEnd - position, m_historyCapacity - index));
        GainStage::fade(m_history.data() + static_cast<std::size_t>(index) * channels, count, channels,
            static_cast<int>(position - start), frames, false);
        position += count;
    }
    // What the controls kept from here on was for the audio before it faded.
    forgetKeptControlsAfter(start);
    m_quietFrom = fadeEnd;
    return fadeEnd;
}

std::optional<std::int64_t> RenderThread::fadeOutQueued(int frames)
{
    if (!m_graph.controlsRemember())
        return fadeOutWithoutMemory(frames);
    const std::optional<std::int64_t> from = replaceableQueued();
    if (!from)
        return fadeOutAtWriteHead(frames);
    const int channels = m_graph.outputFormat().channelCount;
    const int rate = m_graph.outputFormat().sampleRate;
    // The fade is made in the history, before the controls, and the queue played again through them from where
    // the sink can replace it. The listener goes on meanwhile: the fade starts as far on as they went during
    // the last such replay (twice that, and a little more), and should they have gone on further this time (or
    // this thread have been held back before it handed the fade over), it starts again from the history as it
    // was, beyond where they are now.
    copyHistory(*from, m_historyEnd, m_rewrittenMixed.data());
    std::int64_t start = std::min(m_historyEnd, *from + m_handOverLeadFrames);
    std::optional<std::int64_t> now;
    bool handed = false;
    const auto replayedFrom = [&] { return m_replayed.data() + static_cast<std::ptrdiff_t>(start - *from) * channels; };
    for (int attempt = 0; attempt < kHandOverAttempts; ++attempt) {
        if (attempt > 0)
            restoreHistory(*from, m_rewrittenMixed.data());
        for (std::int64_t position = start; position < m_historyEnd;) {
            const auto index = static_cast<int>(position % m_historyCapacity);
            const auto count
                = static_cast<int>(std::min<std::int64_t>(m_historyEnd - position, m_historyCapacity - index));
            GainStage::fade(m_history.data() + static_cast<std::size_t>(index) * channels, count, channels,
                static_cast<int>(position - start), frames, false);
            position += count;
        }
        // What the controls kept from the fade on was for the audio before it.
        forgetKeptControlsAfter(start);
        const std::optional<std::int64_t> before = m_sink.replaceableFrom();
        replayThroughControls(*from, m_historyEnd);
        now = m_sink.replaceableFrom();
        if (!now || !before)
            break;
        const std::int64_t wentOn = *now - *before;
        m_handOverLeadFrames = wentOn > 0 ? 2 * wentOn + static_cast<std::int64_t>(kReplayMarginMs * rate / 1000) : 0;
        if (*now <= start) {
            if (start + frames > m_historyEnd
                || m_sink.replaceInTime(start, replayedFrom(), static_cast<int>(m_historyEnd - start))) {
                handed = start + frames <= m_historyEnd;
                break;
            }
            if (const std::optional<std::int64_t> later = m_sink.replaceableFrom())
                now = later;
        }
        if (attempt + 1 < kHandOverAttempts)
            start = std::min(m_historyEnd, *now + m_handOverLeadFrames);
    }
    if (!handed && (!now || *now > start || start + frames > m_historyEnd)) {
        // Nothing can be replaced any more, the listener keeps outrunning the replay, or the queue ends before
        // the fade would: what was queued stays, and so does what the controls made of it. The fade is made in
        // the audio rendered next.
        restoreHistory(*from, m_rewrittenMixed.data());
        forgetKeptControlsAfter(*from);
        replayThroughControls(*from, m_historyEnd);
        if (!now)
            return std::nullopt;
        return fadeOutAtWriteHead(frames);
    }
    // (Where the sink could not tell how far the listener went during the replay: handed over as it is.)
    if (!handed)
        m_sink.replace(start, replayedFrom(), static_cast<int>(m_historyEnd - start));
    const std::int64_t fadeEnd = start + frames;
    // Where what the controls ring on after the fade has died away.
    {
        constexpr float kQuiet = 1.0f / 131072;
        const std::size_t fadeEndAt = static_cast<std::size_t>(fadeEnd - *from) * channels;
        const std::size_t endAt = static_cast<std::size_t>(m_historyEnd - *from) * channels;
        const auto loud = std::find_if(m_replayed.rbegin() + static_cast<std::ptrdiff_t>(m_replayed.size() - endAt),
            m_replayed.rend() - static_cast<std::ptrdiff_t>(fadeEndAt),
            [](float sample) { return std::fabs(sample) > kQuiet; });
        const auto after = static_cast<std::size_t>(m_replayed.rend() - loud); // samples up to the last loud one
        m_quietFrom = *from + static_cast<std::int64_t>((std::max(after, fadeEndAt) + channels - 1) / channels);
    }
    return fadeEnd;
}

void RenderThread::restoreHistory(std::int64_t from, const float* mixed)
{
    const auto channels = static_cast<std::size_t>(m_graph.outputFormat().channelCount);
    for (std::int64_t position = from; position < m_historyEnd;) {
        const auto index = static_cast<int>(position % m_historyCapacity);
        const auto count = static_cast<int>(std::min<std::int64_t>(m_historyEnd - position, m_historyCapacity - index));
        std::copy_n(mixed + static_cast<std::size_t>(position - from) * channels,
            static_cast<std::size_t>(count) * channels, m_history.data() + static_cast<std::size_t>(index) * channels);
        position += count;
    }
}

std::optional<std::int64_t> RenderThread::fadeOutAtWriteHead(int frames)
{
    // Only where the queue could be replaced if it reached far enough: an output that replaces what it queued,
    // running, with the history in step with the ring.
    if (!m_ring || m_halted || m_historyCapacity == 0 || m_historyEnd != m_ring->writePosition()
        || !m_sink.replaceableFrom() || m_ring->writableFrames() < m_graph.maxOutputFrames())
        return std::nullopt;
    const std::int64_t at = m_ring->writePosition();
    const RenderGraph::Block block = m_graph.render(false);
    if (block.playerStarted)
        playerStartedAt(at + block.playerStartOffset);
    const int channels = m_graph.outputFormat().channelCount;
    addGainSwitches(at, block);
    // Taken out to silence in what the mixer gave (the history keeps it), then through the controls.
    auto* mixed = const_cast<float*>(block.mixed);
    GainStage::fade(mixed, block.frames, channels, 0, frames, false);
    forgetKeptControlsAfter(at);
    controlsOver(at, mixed, block.output, block.frames);
    m_graph.feedTap(block.output, block.frames);
    m_ring->write(block.output, block.frames);
    remember(at, mixed, block.frames);
    m_sink.producerWrote();
    m_quietFrom = at + block.frames;
    return at + std::min(frames, block.frames);
}

std::optional<std::int64_t> RenderThread::rewritableFrom()
{
    if (!m_ring || m_halted || m_historyCapacity == 0 || m_historyEnd != m_ring->writePosition())
        return std::nullopt;
    const std::optional<std::int64_t> replaceable = m_sink.replaceableFrom();
    if (!replaceable)
        return std::nullopt;
    return std::min(*replaceable, m_historyEnd);
}

void RenderThread::jump(std::int64_t notBefore, int fadeInFrames)
{
    const std::int64_t end = m_ring->writePosition();
    m_graph.restart(RenderGraph::Restart::jump);
    if (fadeInFrames > 0)
        m_graph.fadeInNextStart(fadeInFrames);
    renderOver(std::min(std::max(rewritableFrom().value_or(end), notBefore), end), Over::asEarlyAsNow);
}

bool RenderThread::seek(int fadeOutFrames, int fadeInFrames)
{
    const std::optional<std::int64_t> from = replaceableQueued();
    if (!from)
        return false;
    m_graph.restart(RenderGraph::Restart::jump);
    if (fadeInFrames > 0)
        m_graph.fadeInNextStart(fadeInFrames);
    renderOver(*from, Over::afterAFadeOut, fadeOutFrames);
    return true;
}

void RenderThread::join(std::int64_t seam, int fadeInFrames)
{
    const std::int64_t end = m_ring->writePosition();
    std::int64_t from = std::clamp(seam, m_historyStart, end);
    // Where the mixer set its resampler aside at the end of the audio before the seam (a little before the
    // seam itself: the resampler still held that end), the file goes on from there, exactly as if it had
    // been queued in time.
    const std::optional<std::int64_t> replaceable = m_sink.replaceableFrom();
    const bool resume = fadeInFrames == 0 && m_heldAt && m_graph.mixerHeld() && *m_heldAt <= from
        && *m_heldAt >= m_historyStart && replaceable && *m_heldAt >= *replaceable;
    if (resume)
        from = *m_heldAt;
    m_graph.restart(resume ? RenderGraph::Restart::resume : RenderGraph::Restart::join);
    if (fadeInFrames > 0)
        m_graph.fadeInNextStart(fadeInFrames);
    // The file joined is heard at its own gain from its first frame.
    renderOver(from, Over::atFrom, 0, m_graph.player().frontTrackGain());
}

void RenderThread::renderOver(std::int64_t from, Over over, int fadeOutFrames, const TrackGainCell& cellAtFrom)
{
    const std::int64_t end = m_ring->writePosition();
    const auto channels = static_cast<std::size_t>(m_graph.outputFormat().channelCount);
    // Room ahead of the new audio for the fade of the old.
    const std::int64_t headroom = over == Over::afterAFadeOut ? fadeOutFrames : 0;
    // At least as far as the ring reaches, so that nothing of the old audio is left behind the new. Only the
    // mixer's output first: the controls go over it once it is known where it goes in.
    struct End {
        std::uint64_t generation;
        std::int64_t offset;
        std::int64_t fileFrame;
    };
    std::array<End, 2 * RenderGraph::kMaxEndsPerBlock> ends {};
    std::size_t endCount = 0;
    std::optional<std::int64_t> startOffset;
    std::optional<std::int64_t> heldOffset;
    std::array<RenderGraph::GainSwitch, 2 * RenderGraph::kMaxEndsPerBlock> switches {};
    std::size_t switchCount = 0;
    const auto capacity = static_cast<std::int64_t>(m_rewritten.size() / channels);
    std::int64_t count = 0;
    while (count < end - from && headroom + count + m_graph.maxOutputFrames() <= capacity) {
        const RenderGraph::Block block = m_graph.render(false);
        if (block.playerStarted)
            startOffset = count + block.playerStartOffset;
        if (block.mixerHeld)
            heldOffset = count;
        for (int i = 0; i < block.endCount && endCount < ends.size(); ++i)
            ends[endCount++] = { block.ends[i].generation, count + block.ends[i].offset, block.ends[i].fileFrame };
        for (int i = 0; i < block.gainSwitchCount && switchCount < switches.size(); ++i)
            switches[switchCount++] = { count + block.gainSwitches[i].offset, block.gainSwitches[i].cell };
        const auto samples = static_cast<std::size_t>(block.frames) * channels;
        std::copy_n(
            block.mixed, samples, m_rewrittenMixed.data() + static_cast<std::size_t>(headroom + count) * channels);
        count += block.frames;
    }
    const int outputChannels = m_graph.outputFormat().channelCount;
    const int rate = m_graph.outputFormat().sampleRate;
    // A jump or a seek goes in where the sink can replace once it is handed over, which moves on while this was
    // rendered and while the controls go over it: as far on as the listener went while that was done last time
    // (twice that, and a little more). Should they go on further this time, the controls go over it again from
    // there on: what goes in must join what they heard.
    const std::int64_t asked = from;
    const std::array<GainSwitch, 16> switchesBefore = m_gainSwitches;
    const int switchCountBefore = m_gainSwitchCount;
    std::int64_t fadeOut = 0;
    std::int64_t skipped = 0;
    std::int64_t newFrom = from;
    bool handedInTime = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::optional<std::int64_t> before;
        if (over != Over::atFrom) {
            before = m_sink.replaceableFrom();
            if (before)
                from = std::clamp(*before + m_handOverLeadFrames, asked, end);
        }
        if (attempt > 0) {
            m_gainSwitches = switchesBefore;
            m_gainSwitchCount = switchCountBefore;
        }
        fadeOut = 0;
        if (over == Over::afterAFadeOut) {
            fadeOut = std::clamp<std::int64_t>(m_historyEnd - from, 0, headroom);
            copyHistory(from, from + fadeOut,
                m_rewrittenMixed.data() + static_cast<std::size_t>(headroom - fadeOut) * channels);
        }
        // Where the handover begins in the rendered audio, and where the new audio sets in.
        skipped = headroom - fadeOut;
        newFrom = from + fadeOut;
        // The controls go on from where they stood for the audio before, as in one stream: the states kept for
        // the audio replaced describe it no longer. Every fade is made in what the mixer gave, which the history
        // keeps, so that the controls' memory always follows what is heard, and a replay gives it again to the
        // sample.
        forgetKeptControlsAfter(from);
        continueControlsAt(from);
        keepStartControls(from);
        // The files' places in the new audio (the old audio's, in its fade, stay).
        dropGainSwitchesFrom(newFrom);
        if (cellAtFrom)
            addGainSwitch(newFrom, cellAtFrom);
        for (std::size_t i = 0; i < switchCount; ++i)
            addGainSwitch(newFrom + switches[i].offset, switches[i].cell);
        const std::size_t at = static_cast<std::size_t>(skipped) * channels;
        if (fadeOut > 0) {
            // The queued audio taken out from there; the new audio rises from silence right after it (the
            // graph's rise), with whatever the controls still ring of the old.
            const auto fading = static_cast<int>(fadeOut);
            GainStage::fade(m_rewrittenMixed.data() + at, fading, outputChannels, 0, fading, false);
            controlsOver(from, m_rewrittenMixed.data() + at, m_rewritten.data() + at, fading);
        }
        const std::size_t newAt = static_cast<std::size_t>(skipped + fadeOut) * channels;
        controlsOver(newFrom, m_rewrittenMixed.data() + newAt, m_rewritten.data() + newAt, static_cast<int>(count));
        if (!before)
            break;
        const std::optional<std::int64_t> now = m_sink.replaceableFrom();
        if (!now)
            break;
        const std::int64_t wentOn = *now - *before;
        // (Each time again further ahead: a machine this busy may hold the thread back again.)
        m_handOverLeadFrames
            = wentOn > 0 ? (2 + attempt) * wentOn + static_cast<std::int64_t>(kReplayMarginMs * rate / 1000) : 0;
        if (from == end)
            break;
        // Handed over at once, unless this thread was held back since it asked and the sink read on past where it
        // goes in.
        if (*now <= from
            && m_sink.replaceInTime(from, m_rewritten.data() + static_cast<std::size_t>(skipped) * channels,
                static_cast<int>(fadeOut + count))) {
            handedInTime = true;
            break;
        }
        // Again from the states kept before this attempt's: those after where it went in are its own.
        forgetKeptControlsAfter(from - 1);
    }
    const auto handed = static_cast<int>(fadeOut + count);
    const std::size_t at = static_cast<std::size_t>(skipped) * channels;
    m_graph.feedTap(m_rewritten.data() + at, handed);

    if (from < m_historyStart)
        m_historyStart = from;
    m_historyEnd = from;
    remember(from, m_rewrittenMixed.data() + at, handed);
    if (!handedInTime)
        m_sink.replace(from, m_rewritten.data() + at, handed);
    if (startOffset)
        playerStartedAt(newFrom + *startOffset);
    if (heldOffset)
        m_heldAt = newFrom + *heldOffset;
    for (std::size_t i = 0; i < endCount; ++i)
        segmentEnded(ends[i].generation, newFrom + ends[i].offset, ends[i].fileFrame);
    m_sink.producerWrote();
}

void RenderThread::beginGeneration(std::uint64_t generation)
{
    m_generation = generation;
    m_startGeneration.store(0, std::memory_order_release);
}

void RenderThread::setOutputRunning(bool running)
{
    m_outputRunning.store(running, std::memory_order_release);
    wake();
}

void RenderThread::wake()
{
    sem_post(&m_wake);
}

void RenderThread::setRefillSteps(int fineFrames, int coarseFrames)
{
    m_fineStep.store(std::max(0, fineFrames), std::memory_order_relaxed);
    m_coarseStep.store(std::max(0, coarseFrames), std::memory_order_relaxed);
}

void RenderThread::outputConsumed(int readableFrames)
{
    const bool fine = !m_fineRefill || m_fineRefill->load(std::memory_order_relaxed);
    const int step = (fine ? m_fineStep : m_coarseStep).load(std::memory_order_relaxed);
    // A quarter step of slack: the ring is filled up to a block past its fill, and the takes vary in size.
    if (readableFrames <= m_wakeFill.load(std::memory_order_relaxed) - step + step / 4)
        wake();
}

std::optional<std::int64_t> RenderThread::playerStartFrame(std::uint64_t generation) const
{
    const std::uint64_t before = m_startGeneration.load(std::memory_order_acquire);
    const std::int64_t frame = m_startFrame.load(std::memory_order_acquire);
    const std::uint64_t after = m_startGeneration.load(std::memory_order_acquire);
    if (before != after || before != generation || generation == 0)
        return std::nullopt;
    return frame;
}

double RenderThread::cpuSeconds() const
{
    clockid_t clock {};
    timespec time {};
    if (pthread_getcpuclockid(const_cast<std::thread&>(m_thread).native_handle(), &clock) != 0
        || clock_gettime(clock, &time) != 0)
        return 0.0;
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

void RenderThread::loop()
{
    pthread_setname_np(pthread_self(), "quillmere-rend");
    // Its work per wake is bounded: it may outrank the programs that merely compute.
    raiseThreadPriority();
#if defined(__SSE__)
    // Filter memories decaying towards zero must not fall into slow denormal arithmetic.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    for (;;) {
        runPendingFunction();
        if (m_quit.load(std::memory_order_acquire))
            return;
        const bool canProduce = !m_halted && m_ring && m_outputRunning.load(std::memory_order_acquire)
            && m_ring->readableFrames() < m_fillFrames && m_ring->writableFrames() >= m_graph.maxOutputFrames();
        if (canProduce) {
            renderBlock();
            continue;
        }
        while (sem_wait(&m_wake) != 0 && errno == EINTR) { }
    }
}

void RenderThread::renderBlock()
{
    const std::int64_t before = m_ring->writePosition();
    const RenderGraph::Block block = m_graph.render(false);
    addGainSwitches(before, block);
    // The history begins again here (a new ring, or one emptied): so do the controls' states.
    if (before != m_historyEnd)
        keepStartControls(before);
    controlsOver(before, block.mixed, block.output, block.frames);
    m_graph.feedTap(block.output, block.frames);
    if (block.playerStarted)
        playerStartedAt(before + block.playerStartOffset);
    if (block.mixerHeld)
        m_heldAt = before;
    m_ring->write(block.output, block.frames);
    remember(before, block.mixed, block.frames);
    for (int i = 0; i < block.endCount; ++i)
        segmentEnded(block.ends[i].generation, before + block.ends[i].offset, block.ends[i].fileFrame);
    m_sink.producerWrote();
}

void RenderThread::playerStartedAt(std::int64_t ringPosition)
{
    m_startGeneration.store(0, std::memory_order_release);
    m_startFrame.store(ringPosition, std::memory_order_release);
    m_startGeneration.store(m_generation, std::memory_order_release);
}

void RenderThread::segmentEnded(std::uint64_t generation, std::int64_t ringPosition, std::int64_t fileFrame)
{
    m_lastEnd = SegmentEndPoint { generation, ringPosition };
    m_segmentEnded(generation, ringPosition, fileFrame);
}

} // namespace quillmere
