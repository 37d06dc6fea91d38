/*
 * Runs the render thread's chain. Each render() pulls up to kBlockFrames graph frames from the
 * player, turns them into output frames through the mixer, and may fade a start in. With controls
 * it then runs the equalizer, track gain and volume over them and feeds the tap through a delay
 * line. Block offsets count output frames from the block's first frame, plus the mixer's
 * delayFrames() for what it still holds inside. configure() sizes every buffer and must come
 * before rendering; later passes never exceed maxOutputFrames() frames at a time.
 */
#include "audio/RenderGraph.h"

#include "audio/AudioTap.h"
#include "audio/RenderControls.h"

#include <algorithm>

namespace quillmere {

RenderGraph::RenderGraph(RenderControls& controls)
    : m_controls(controls)
{
}

void RenderGraph::configure(const AudioFormat& graphFormat, const AudioFormat& outputFormat)
{
    m_graphFormat = graphFormat;
    m_outputFormat = outputFormat;
    m_player.setFormat(graphFormat);
    m_mixer.prepare(graphFormat, outputFormat, kBlockFrames);
    m_chain.prepare(outputFormat);
    // m_input holds one block of graph frames; m_mixed, m_output and m_tapOutput hold one mixer
    // pass, the most any single step writes.
    m_input.assign(static_cast<std::size_t>(kBlockFrames) * graphFormat.channelCount, 0.0f);
    m_mixed.assign(static_cast<std::size_t>(m_mixer.maxOutputFrames()) * outputFormat.channelCount, 0.0f);
    m_output.assign(m_mixed.size(), 0.0f);
    m_tapOutput.assign(m_output.size(), 0.0f);
    // Re-allocates the delay line for the new channel count, keeping its length in frames.
    setTapDelay(m_tapDelayFrames);
    // A false return means no new settings are waiting, and the ones taken last stay in use.
    m_controls.takeEqualizer(&m_equalizerSettings);
    m_chain.equalizer().setSettings(m_equalizerSettings);
    const TrackGainCell& cell = m_chain.trackGainCell();
    // Starts the chain at the gains that apply now: the current file's cell if one is set, else
    // the controls' track gain.
    m_chain.resetGains(cell ? cell->load(std::memory_order_relaxed) : m_controls.trackGain(), m_controls.volume());
    m_playerStarted = false;
    m_segmentInMixer = false;
}

void RenderGraph::setTapDelay(int frames)
{
    m_tapDelayFrames = std::max(0, frames);
    // Negative delays clamp to zero; the line holds frames × channels samples, with at least one
    // sample per frame even before a format is known.
    m_tapDelayLine.assign(static_cast<std::size_t>(m_tapDelayFrames) * std::max(1, m_outputFormat.channelCount), 0.0f);
    m_tapDelayPosition = 0;
}

void RenderGraph::reset()
{
    m_chain.equalizer().reset();
    dropAudio();
}

void RenderGraph::dropAudio()
{
    m_mixer.reset();
    m_playerStarted = false;
    m_segmentInMixer = false;
    m_fadeInFrames = 0;
    // What was on its way to the listener is gone.
    std::fill(m_tapDelayLine.begin(), m_tapDelayLine.end(), 0.0f);
    m_tapDelayPosition = 0;
    // Bracketed by acquire and release so that setTap() can wait until this use ends; the release
    // runs even when no tap was set.
    if (AudioTap* tap = m_controls.acquireTap())
        tap->reset();
    m_controls.releaseTap();
}

void RenderGraph::restart(Restart how)
{
    // The mixer is kept only by a resume whose held resampler can be taken up. Any other restart
    // clears it, and the player's segment is then no longer inside it.
    if (how != Restart::resume || !m_mixer.resumeHeld()) {
        m_mixer.reset();
        m_segmentInMixer = false;
    }
    if (how == Restart::jump) {
        m_chain.equalizer().reset();
        m_playerStarted = false;
        m_fadeInFrames = 0;
    }
}

void RenderGraph::fadeInNextStart(int frames)
{
    m_fadeInFrames = std::max(0, frames);
    m_fadeInPosition = -1;
}

RenderGraph::Block RenderGraph::render(bool withControls)
{
    Block block;
    block.output = m_output.data();
    block.mixed = m_mixed.data();

    SegmentPlayer::Block played;
    for (;;) {
        played = m_player.render(m_input.data(), kBlockFrames);
        // Loops past segments that end with no frames left, so the block gets audio from the next
        // segment or silence.
        if (!(played.segmentEnded && played.frames == 0))
            break;
        // A segment with nothing left ends where the output stands now.
        if (block.endCount < kMaxEndsPerBlock)
            block.ends[block.endCount++] = { played.endedGeneration, m_mixer.delayFrames(), played.endedAtFrame };
        if (played.nextTrackGain && block.gainSwitchCount < static_cast<int>(block.gainSwitches.size()))
            block.gainSwitches[block.gainSwitchCount++] = { m_mixer.delayFrames(), played.nextTrackGain };
    }
    if (played.fromSegment && played.segmentStarted) {
        block.segmentStarted = true;
        // The segment's first frame comes out only after what the mixer still holds, delayFrames()
        // output frames in.
        block.segmentStartOffset = m_mixer.delayFrames();
        // Each file is heard at its own gain from its first frame, also one queued only after the file before
        // had ended.
        if (played.trackGain && block.gainSwitchCount < static_cast<int>(block.gainSwitches.size()))
            block.gainSwitches[block.gainSwitchCount++] = { block.segmentStartOffset, played.trackGain };
    }
    if (played.fromSegment && !m_playerStarted) {
        m_playerStarted = true;
        block.playerStarted = true;
        block.playerStartOffset = m_mixer.delayFrames();
    }
    // Silence after a segment: the resampler is kept as the segment left it, for a file joined there later.
    if (played.fromSegment)
        m_mixer.dropHeld();
    else if (m_segmentInMixer)
        block.mixerHeld = m_mixer.hold();
    m_segmentInMixer = played.fromSegment;

    // block.frames can differ from played.frames, since the mixer converts the rate and keeps some
    // frames back.
    block.frames = m_mixer.process(m_input.data(), played.frames, m_mixed.data());
    if (m_fadeInFrames > 0 && played.fromSegment)
        fadeIn(block);
    std::copy_n(m_mixed.data(), static_cast<std::size_t>(block.frames) * m_outputFormat.channelCount, m_output.data());
    if (withControls) {
        // Here the files' gains take over at once (the render thread places them frame for frame).
        for (int i = 0; i < block.gainSwitchCount; ++i)
            m_chain.setTrackGainCell(block.gainSwitches[i].cell);
        takeControls();
        applyControls(m_output.data(), block.frames);
    }

    if (played.segmentEnded && block.endCount < kMaxEndsPerBlock)
        block.ends[block.endCount++]
            = { played.endedGeneration, block.frames + m_mixer.delayFrames(), played.endedAtFrame };
    if (played.segmentEnded && played.nextTrackGain
        && block.gainSwitchCount < static_cast<int>(block.gainSwitches.size()))
        block.gainSwitches[block.gainSwitchCount++] = { block.frames + m_mixer.delayFrames(), played.nextTrackGain };

    if (withControls)
        feedTapPiece(m_output.data(), block.frames);
    return block;
}

void RenderGraph::fadeIn(const Block& block)
{
    // Into what the mixer gave, before the controls: the history keeps it, so a replay keeps the fade.
    if (m_fadeInPosition < 0 && !block.segmentStarted)
        return;
    // The first faded block starts at the segment's offset, and later blocks start at 0. For
    // example, offset 100, 480 frames and a 1000-frame fade fade 380 frames; the next blocks fade
    // 480 and then 140, reaching 1000.
    const auto from
        = static_cast<int>(m_fadeInPosition < 0 ? std::min<std::int64_t>(block.segmentStartOffset, block.frames) : 0);
    m_fadeInPosition = std::max(0, m_fadeInPosition);
    const int count = std::min(block.frames - from, m_fadeInFrames - m_fadeInPosition);
    const int channels = m_outputFormat.channelCount;
    GainStage::fade(m_mixed.data() + static_cast<std::size_t>(from) * channels, count, channels, m_fadeInPosition,
        m_fadeInFrames, true);
    m_fadeInPosition += count;
    // Once complete, the fade stays off until fadeInNextStart() sets another.
    if (m_fadeInPosition >= m_fadeInFrames)
        m_fadeInFrames = 0;
}

void RenderGraph::takeControls()
{
    // The settings taken last stay wanted: a chain restored to an earlier state takes them up again.
    m_controls.takeEqualizer(&m_equalizerSettings);
    m_chain.equalizer().setSettings(m_equalizerSettings);
    const TrackGainCell& cell = m_chain.trackGainCell();
    m_chain.trackGain().setTarget(cell ? cell->load(std::memory_order_relaxed) : m_controls.trackGain());
    m_chain.volume().setTarget(m_controls.volume());
}

void RenderGraph::switchTrackGain(TrackGainCell cell)
{
    m_chain.setTrackGainCell(std::move(cell));
    const TrackGainCell& now = m_chain.trackGainCell();
    m_chain.trackGain().setTarget(now ? now->load(std::memory_order_relaxed) : m_controls.trackGain());
}

void RenderGraph::applyControls(float* frames, int count)
{
    m_chain.process(frames, count);
}

void RenderGraph::beginReplay()
{
    m_controls.takeEqualizer(&m_equalizerSettings);
    m_chain.equalizer().setSettings(m_equalizerSettings);
    m_chain.equalizer().reset();
}

void RenderGraph::replay(const float* mixed, int frames, float* out, bool warmUp)
{
    const int channels = m_outputFormat.channelCount;
    for (int done = 0; done < frames;) {
        const int count = std::min(frames - done, m_mixer.maxOutputFrames());
        // In warm-up every chunk goes to the start of out, so scratch of maxOutputFrames() frames
        // is enough; otherwise each chunk lands in its place.
        float* piece = out + static_cast<std::size_t>(warmUp ? 0 : done) * channels;
        std::copy_n(
            mixed + static_cast<std::size_t>(done) * channels, static_cast<std::size_t>(count) * channels, piece);
        if (warmUp) {
            m_chain.equalizer().process(piece, count);
        } else {
            // Controls are taken per chunk, as render() takes them per block.
            takeControls();
            applyControls(piece, count);
        }
        done += count;
    }
}

void RenderGraph::feedTap(const float* output, int frames)
{
    for (int done = 0; done < frames;) {
        // Pieces are capped at maxOutputFrames() because m_tapOutput holds no more.
        const int count = std::min(frames - done, m_mixer.maxOutputFrames());
        feedTapPiece(output + static_cast<std::size_t>(done) * m_outputFormat.channelCount, count);
        done += count;
    }
}

void RenderGraph::feedTapPiece(const float* output, int frames)
{
    if (frames <= 0)
        return;
    const float* heard = output;
    if (m_tapDelayFrames > 0) {
        // The oldest frames of the delay line go out; the new ones take their place, a stretch at a time.
        const auto channels = static_cast<std::size_t>(m_outputFormat.channelCount);
        for (int done = 0; done < frames;) {
            // Copies up to the end of the ring, then wraps. For example, with a 300-frame delay at
            // position 200 and 480 new frames, the stretches are 100, 300 and 80, and each frame
            // comes out 300 frames late.
            const int count = std::min(frames - done, m_tapDelayFrames - m_tapDelayPosition);
            float* slot = m_tapDelayLine.data() + static_cast<std::size_t>(m_tapDelayPosition) * channels;
            const std::size_t offset = static_cast<std::size_t>(done) * channels;
            const std::size_t samples = static_cast<std::size_t>(count) * channels;
            std::copy_n(slot, samples, m_tapOutput.data() + offset);
            std::copy_n(output + offset, samples, slot);
            done += count;
            m_tapDelayPosition += count;
            if (m_tapDelayPosition == m_tapDelayFrames)
                m_tapDelayPosition = 0;
        }
        heard = m_tapOutput.data();
    }
    // Bracketed like dropAudio(), so a tap replaced through setTap() is out of use once the
    // release has run.
    if (AudioTap* tap = m_controls.acquireTap())
        tap->process(heard, frames, m_outputFormat.channelCount, m_outputFormat.sampleRate);
    m_controls.releaseTap();
}

} // namespace quillmere
