#pragma once

// The player of the render graph: plays the segments scheduled on it one after
// the other, each from its start frame to the end of its file, and says where
// each one ended. Silence while it is stopped or has nothing left.
//
// Thread: the render thread only. A segment's decoder belongs to this thread
// from the moment it is scheduled until the player is cleared.

#include "audio/AudioFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillmere {

class AudioDecoder;

// A file's track gain (linear), shared by the main thread, which sets it, and each segment of the file.
using TrackGainCell = std::shared_ptr<const std::atomic<float>>;

struct ScheduledSegment {
    std::shared_ptr<AudioDecoder> decoder;
    std::int64_t startFrame = 0; // in the file's frames
    std::uint64_t generation = 0; // of the schedule that queued it
    TrackGainCell trackGain; // heard from the segment's first frame on; none keeps the gain that stands
};

class SegmentPlayer {
public:
    SegmentPlayer();

    void setFormat(const AudioFormat& format) { m_format = format; }

    // Drops every segment and stops.
    void clear();
    void append(ScheduledSegment segment);
    // Drops the last queued segment behind the playing one; false when there is none behind it.
    bool dropLastQueued();
    void setPlaying(bool playing) { m_playing = playing; }
    bool isPlaying() const { return m_playing; }
    bool hasSegment() const { return !m_segments.empty(); }
    std::size_t segmentCount() const { return m_segments.size(); }
    // The decoder of the segment that plays (or plays next); null without one.
    const AudioDecoder* frontDecoder() const { return m_segments.empty() ? nullptr : m_segments.front().decoder.get(); }
    TrackGainCell frontTrackGain() const { return m_segments.empty() ? nullptr : m_segments.front().trackGain; }
    // A segment ended with the last block and nothing was rendered since: one appended now follows it
    // without a gap.
    bool endedJustNow() const { return m_endedJustNow; }

    struct Block {
        int frames = 0; // frames written, of the requested count
        bool fromSegment = false; // they came from a segment (else silence)
        bool segmentStarted = false; // the first of them is the segment's first
        bool segmentEnded = false; // the current segment ended with this block's last frame
        std::uint64_t endedGeneration = 0;
        // File frame the ended segment stopped at: what was really decoded, which for a file
        // whose length was only estimated may differ from that estimate.
        std::int64_t endedAtFrame = 0;
        TrackGainCell trackGain; // of the segment the frames came from
        TrackGainCell nextTrackGain; // when one ended: of the segment that follows it, if any
    };

    // Writes up to frames frames into out. While playing a segment, a block
    // never spans two segments: it ends early (possibly empty) where the segment
    // ended. Otherwise silence fills the whole request.
    Block render(float* out, int frames);

private:
    AudioFormat m_format;
    std::vector<ScheduledSegment> m_segments; // first = playing
    bool m_started = false; // the first segment's decoder was positioned
    bool m_playing = false;
    bool m_endedJustNow = false;
};

} // namespace quillmere
