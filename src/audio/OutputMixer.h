#pragma once

// The mixer in front of the output: converts the graph's format (the file's
// rate and channels) to the output's, resampling with libswresample at high
// quality. Mono is spread to every output channel at full level; other
// layouts are downmixed by libswresample's rules. When both formats agree the
// audio passes through bit for bit.
//
// Thread: the render thread only.

#include "audio/AudioFormat.h"

#include <cstdint>

struct SwrContext;

namespace quillmere {

class OutputMixer {
public:
    OutputMixer() = default;
    ~OutputMixer();
    OutputMixer(const OutputMixer&) = delete;
    OutputMixer& operator=(const OutputMixer&) = delete;

    // Allocates for blocks of up to maxInputFrames. False when libswresample
    // refuses the conversion; process() then yields silence.
    bool prepare(const AudioFormat& input, const AudioFormat& output, int maxInputFrames);
    // Forgets audio held inside the resampler.
    void reset();

    // The most frames process() returns for one block.
    int maxOutputFrames() const { return m_maxOutputFrames; }

    // Converts frames of input into out (room for maxOutputFrames()); returns the frames written.
    int process(const float* input, int frames, float* out);

    // Output frames still held inside the resampler, not yet returned.
    std::int64_t delayFrames() const;

private:
    bool init();

    AudioFormat m_input;
    AudioFormat m_output;
    int m_maxInputFrames = 0;
    int m_maxOutputFrames = 0;
    bool m_passThrough = true;
    bool m_failed = false;
    SwrContext* m_resampler = nullptr;
};

} // namespace quillmere
