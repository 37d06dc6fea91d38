#pragma once

// The mixer in front of the output: converts the graph's format (the file's
// rate and channels) to the output's, resampling with libswresample at high
// quality. Mono is spread to every output channel at full level; other
// layouts are downmixed by libswresample's rules. When both formats agree the
// audio passes through bit for bit.
//
// A resampler holds the end of what it was given until more follows. Where a
// file ends with nothing behind it, hold() sets the resampler aside exactly as
// it stands and lets a copy rebuilt from the last input play that end out into
// silence; a file joined there later goes on with the resampler set aside
// (resumeHeld()), so that it follows as if it had been queued in time.
//
// Thread: the render thread only.

#include "audio/AudioFormat.h"

#include <cstdint>
#include <vector>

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
    // Forgets audio held inside the resampler, and the one set aside.
    void reset();

    // The most frames process() returns for one block.
    int maxOutputFrames() const { return m_maxOutputFrames; }

    // Converts frames of input into out (room for maxOutputFrames()); returns the frames written.
    int process(const float* input, int frames, float* out);

    // Output frames still held inside the resampler, not yet returned.
    std::int64_t delayFrames() const;

    // Sets the resampler aside as it stands after the input so far; what it still held comes from its
    // copy, to within a rounding error, followed by whatever is given next. False (and nothing changes)
    // where nothing is held back (the formats agree), a resampler is set aside already, or the copy cannot
    // be made. Allocates.
    bool hold();
    // Goes on with the resampler set aside, from the output frame where hold() left it; false without one.
    bool resumeHeld();
    // Forgets the resampler set aside: the copy goes on as the resampler.
    void dropHeld();
    bool isHolding() const { return m_held != nullptr; }

private:
    bool init(SwrContext** resampler);
    void rememberInput(const float* input, int frames);
    int convert(SwrContext* resampler, const float* input, int frames, float* out, int room);

    AudioFormat m_input;
    AudioFormat m_output;
    int m_maxInputFrames = 0;
    int m_maxOutputFrames = 0;
    bool m_passThrough = true;
    bool m_failed = false;
    SwrContext* m_resampler = nullptr;

    // Input and output frames of the resampler's stream since reset(): its output frame k stands at its
    // input frame k × input rate / output rate, so a copy started at an input frame that is a whole number
    // of periods in (input rate / their greatest common divisor) lines up with it exactly.
    std::int64_t m_inputFrames = 0;
    std::int64_t m_outputFrames = 0;
    int m_period = 1;
    std::vector<float> m_history; // the last input frames, at (frame % capacity) × channels
    int m_historyFrames = 0;

    SwrContext* m_held = nullptr;
    std::int64_t m_heldInputFrames = 0;
    std::int64_t m_heldOutputFrames = 0;
    // The copy's output that lies before where the held resampler stopped is dropped; what it gave beyond
    // that while it was built waits here for the next process().
    std::int64_t m_skipFrames = 0;
    std::vector<float> m_pending;
    int m_pendingFrames = 0;
    std::vector<float> m_scratch;
};

} // namespace quillmere
