/*
 * Plays the scheduled segments in order, one block per render() call, reading the front segment's
 * decoder until a short read ends it. m_started has the decoder positioned once per segment; an
 * ended block carries the generation, the decoded end frame and the next segment's gain. While
 * stopped or empty, silence fills the whole request.
 */
#include "audio/SegmentPlayer.h"

#include "audio/AudioDecoder.h"

#include <algorithm>

namespace quillmere {
namespace {

// Room for a pre-scheduled file behind the playing one, and then some.
constexpr std::size_t kSegmentCapacity = 4;

} // namespace

SegmentPlayer::SegmentPlayer()
{
    m_segments.reserve(kSegmentCapacity);
}

void SegmentPlayer::clear()
{
    m_segments.clear();
    m_started = false;
    m_playing = false;
    m_endedJustNow = false;
}

void SegmentPlayer::append(ScheduledSegment segment)
{
    m_segments.push_back(std::move(segment));
}

bool SegmentPlayer::dropLastQueued()
{
    // Only a segment behind the playing one is dropped; with one or none, nothing changes.
    if (m_segments.size() < 2)
        return false;
    m_segments.pop_back();
    return true;
}

SegmentPlayer::Block SegmentPlayer::render(float* out, int frames)
{
    Block block;
    if (m_playing && !m_segments.empty()) {
        ScheduledSegment& segment = m_segments.front();
        if (!m_started) {
            // Seeks only when the decoder is off its start frame or already at its end.
            if (segment.decoder->position() != segment.startFrame || segment.decoder->atEnd())
                segment.decoder->seek(segment.startFrame);
            m_started = true;
            block.segmentStarted = true;
        }
        const int got = segment.decoder->read(out, frames);
        block.frames = got;
        block.fromSegment = true;
        block.trackGain = segment.trackGain;
        // A short read ends the segment; the next one starts on the following render(), so no
        // block spans two.
        if (got < frames) {
            block.segmentEnded = true;
            block.endedGeneration = segment.generation;
            block.endedAtFrame = segment.decoder->position();
            m_segments.erase(m_segments.begin());
            m_started = false;
            if (!m_segments.empty())
                block.nextTrackGain = m_segments.front().trackGain;
        }
        m_endedJustNow = block.segmentEnded;
        // A segment that had nothing more ends with an empty block, so that the next one follows without a gap.
        return block;
    }
    // At least one channel, so an unset format still writes frames samples.
    std::fill_n(out, static_cast<std::size_t>(frames) * std::max(1, m_format.channelCount), 0.0f);
    block.frames = frames;
    m_endedJustNow = false;
    return block;
}

} // namespace quillmere
