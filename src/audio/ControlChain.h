#pragma once

// What the user's controls make of the audio, in this order: the equalizer
// (with its preamp), the track gain (Sound Check) and the volume. Every
// change reaches the audio smoothly (the equalizer settles and crossfades,
// the gains ramp), the same however the audio comes in pieces, so that the
// chain's state at a frame decides exactly what it makes of the frames that
// follow; a saved state played on from gives the same samples.
//
// Thread: the render thread only.

#include "audio/AudioFormat.h"
#include "audio/Equalizer.h"
#include "audio/GainStage.h"
#include "audio/SegmentPlayer.h"

namespace quillmere {

class ControlChain {
public:
    static constexpr int kTrackGainRampMs = 5;
    static constexpr int kVolumeRampMs = 10;

    // Sizes the equalizer for the format and clears its memory. Allocates.
    void prepare(const AudioFormat& format);
    // Both gains stand at these at once (a fresh start).
    void resetGains(float trackGain, float volume);

    Equalizer& equalizer() { return m_equalizer; }
    const Equalizer& equalizer() const { return m_equalizer; }
    GainStage& trackGain() { return m_trackGain; }
    GainStage& volume() { return m_volume; }
    // The track gain of the file whose audio the chain runs (none: the controls' own).
    const TrackGainCell& trackGainCell() const { return m_trackGainCell; }
    void setTrackGainCell(TrackGainCell cell) { m_trackGainCell = std::move(cell); }

    // Runs interleaved frames of the prepared format through the chain in place.
    void process(float* interleaved, int frames);

    struct State {
        Equalizer::State equalizer;
        GainStage::State trackGain;
        GainStage::State volume;
        TrackGainCell trackGainCell;
    };
    // Copies over a State saved before for the same format without allocating.
    void save(State& into) const;
    void restore(const State& state);

private:
    AudioFormat m_format;
    Equalizer m_equalizer;
    GainStage m_trackGain;
    GainStage m_volume;
    TrackGainCell m_trackGainCell;
};

} // namespace quillmere
