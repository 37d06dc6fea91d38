#pragma once

// A plain gain on interleaved frames. A new gain is reached over one block
// with a linear ramp, so that moving the volume never clicks; at unity the
// samples are left exactly as they are. fade() brings audio in from silence or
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
    void setTarget(float gain) { m_target = gain; }
    float gain() const { return m_current; }

    void process(float* interleaved, int frames, int channels);

private:
    float m_current = 1.0f;
    float m_target = 1.0f;
};

} // namespace quillmere
