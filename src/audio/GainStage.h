#pragma once

// A plain gain on interleaved frames. A new gain is reached with a linear ramp
// of a fixed number of frames, however the audio comes in pieces, so that
// moving the volume never clicks; at unity the samples are left exactly as
// they are. fade() brings audio in from silence or
// takes it out to silence over a few milliseconds, for the same reason.
//
// Thread: the render thread only (the target arrives through RenderControls).

namespace quillmere {

class GainStage {
public:
    // Multiplies interleaved frames by a smooth (raised-cosine) rise from silence to full level that takes
    // length frames, the first of them being frame position of the rise; falling, by the same fall from
    // full level to silence. Frames past its end are left (rising) or silenced (falling).
    static void fade(float* interleaved, int frames, int channels, int position, int length, bool rising);

    // Jumps to the gain without a ramp (a fresh start).
    void reset(float gain);
    // The length of the ramps that start from now on (at least 1).
    void setRampFrames(int frames);
    // Starts a ramp from the gain reached so far to this one, unless it is the target already.
    void setTarget(float gain);
    float gain() const { return m_state.current; }
    float target() const { return m_state.target; }

    void process(float* interleaved, int frames, int channels);

    struct State {
        float current = 1.0f; // the gain of the last frame processed
        float from = 1.0f; // where the ramp started
        float target = 1.0f;
        int position = 0; // frames of the ramp done
    };
    const State& state() const { return m_state; }
    void restore(const State& state) { m_state = state; }

private:
    State m_state;
    int m_rampFrames = 512;
};

} // namespace quillmere
