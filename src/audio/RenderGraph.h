#pragma once

// The chain that turns scheduled segments into output: player → mixer (format
// conversion) → equalizer (with its preamp) → track gain → volume → the output
// tap, one block at a time. The tap gets the output delayed by what lies
// between rendering and hearing, so that it follows what is heard. Each block
// reports where segments ended and where the player's first frame lies, in
// frames from the block's start in the output.
//
// Everything behind the mixer works on output frames, one for one: what the
// mixer gave can be played again through the controls as they are now
// (replay()), so that audio already queued towards the listener can be
// replaced when a control changes.
//
// Thread: the render thread only; the settings come through RenderControls.

#include "audio/AudioFormat.h"
#include "audio/ControlChain.h"
#include "audio/OutputMixer.h"
#include "audio/SegmentPlayer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillmere {

class RenderControls;

class RenderGraph {
public:
    // Graph frames taken from the player per block.
    static constexpr int kBlockFrames = 512;
    static constexpr int kMaxEndsPerBlock = 4;

    explicit RenderGraph(RenderControls& controls);

    // Allocates for the formats and clears all state but the scheduled segments and how the next start
    // comes in (fadeInNextStart()).
    void configure(const AudioFormat& graphFormat, const AudioFormat& outputFormat);
    const AudioFormat& graphFormat() const { return m_graphFormat; }
    const AudioFormat& outputFormat() const { return m_outputFormat; }
    int maxOutputFrames() const { return m_mixer.maxOutputFrames(); }

    SegmentPlayer& player() { return m_player; }

    // Delays what the tap gets by this many output frames (allocates).
    void setTapDelay(int frames);

    // Forgets every filter's memory and the audio inside the resampler (after a stop).
    void reset();
    // The same, but the controls' memory: what they make of the audio before rings on into what follows
    // (silence after a fade) as it would in one stream.
    void dropAudio();
    // Before rendering anew over audio already rendered.
    enum class Restart {
        // A seek: forgets the equalizer's memory and the audio inside the resampler, and looks for the
        // player's start again.
        jump,
        // A file joined where the audio before it ended: the equalizer goes on as it was left (settled by
        // replay() on the audio before); the resampler starts afresh.
        join,
        // The same, with the resampler going on from where it was set aside (see mixerHeld()).
        resume,
    };
    void restart(Restart how);
    // The mixer set its resampler aside where the player's last segment ended (OutputMixer::hold()): a
    // restart that resumes goes on from the output frame where that was (Block::mixerHeld).
    bool mixerHeld() const { return m_mixer.isHolding(); }

    // The next segment to start rises from silence over this many output frames, instead of setting in at
    // full level (a file taken up again in its middle). The rise is in what the mixer gives, before the
    // controls, as every fade: the controls' memory always follows the audio heard.
    void fadeInNextStart(int frames);

    struct SegmentEnd {
        std::uint64_t generation = 0;
        std::int64_t offset = 0; // output frames after the block's first frame
        std::int64_t fileFrame = 0; // where the segment stopped, in its file's frames
    };
    // From offset output frames after the block's first frame on, the audio is that of the file with the cell's
    // track gain.
    struct GainSwitch {
        std::int64_t offset = 0;
        TrackGainCell cell;
    };
    struct Block {
        float* output = nullptr; // interleaved output frames (without controls: the mixed ones, to run through them)
        const float* mixed = nullptr; // the same frames as the mixer gave them, before the controls
        int frames = 0;
        std::array<SegmentEnd, kMaxEndsPerBlock> ends {};
        int endCount = 0;
        bool playerStarted = false; // the player's first frame since reset() lies in this block
        std::int64_t playerStartOffset = 0;
        bool segmentStarted = false; // a segment's first frame lies in this block
        std::int64_t segmentStartOffset = 0;
        bool mixerHeld = false; // the mixer set its resampler aside at this block's first frame
        std::array<GainSwitch, kMaxEndsPerBlock + 1> gainSwitches {};
        int gainSwitchCount = 0;
    };

    // Renders a block. Without controls the output is what the mixer gave, for the caller to run through
    // applyControls() and hand to feedTap() itself.
    Block render(bool withControls = true);

    // Takes the controls as they are now into the chain (they reach the audio smoothly from its next frame).
    void takeControls();
    // Equalizer, track gain and volume, in place on output frames, with the controls as the chain holds them.
    void applyControls(float* frames, int count);
    // The chain's state, to play on from later exactly as from here.
    void saveControls(ControlChain::State& into) const { m_chain.save(into); }
    void restoreControls(const ControlChain::State& state) { m_chain.restore(state); }
    // From now on the chain gives the audio the track gain of the cell.
    void switchTrackGain(TrackGainCell cell);
    // Whether what the controls make of a frame depends on the frames before it (the equalizer filters, or
    // is changing): otherwise silence stays silence through them.
    bool controlsRemember() const
    {
        return !m_chain.equalizer().state().current.passesThrough() || m_chain.equalizer().isChanging();
    }
    // Hands output frames to the tap, any number of them.
    void feedTap(const float* output, int frames);

    // Takes the controls as they are now and forgets the equalizer's memory, for a replay().
    void beginReplay();
    // Runs mixed frames (as render() gave them) through the controls into out. warmUp only settles the
    // equalizer's memory on frames before those to replace; out may then be scratch.
    void replay(const float* mixed, int frames, float* out, bool warmUp);

private:
    // Brings the next segment's start in from silence, within the block's mixed frames.
    void fadeIn(const Block& block);
    void feedTapPiece(const float* output, int frames);

    RenderControls& m_controls;
    AudioFormat m_graphFormat;
    AudioFormat m_outputFormat;
    SegmentPlayer m_player;
    ControlChain m_chain;
    EqualizerSettings m_equalizerSettings; // the latest the controls gave
    OutputMixer m_mixer;
    std::vector<float> m_input;
    std::vector<float> m_mixed;
    std::vector<float> m_output;
    std::vector<float> m_tapDelayLine; // output frames not yet handed to the tap
    int m_tapDelayFrames = 0;
    int m_tapDelayPosition = 0;
    std::vector<float> m_tapOutput;
    bool m_playerStarted = false;
    bool m_segmentInMixer = false; // the last block gave the mixer a segment's audio
    int m_fadeInFrames = 0; // of the next start (0: none)
    int m_fadeInPosition = -1; // frames of the fade-in done; -1 until the player starts
};

} // namespace quillmere
