#pragma once

// A plain gain on interleaved frames. A new gain is reached over one block
// with a linear ramp, so that moving the volume never clicks; at unity the
// samples are left exactly as they are.
//
// Thread: the render thread only (the target arrives through RenderControls).

namespace quillmere {

class GainStage {
public:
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
