/*
 * Scales interleaved float audio by a gain that moves in linear ramps. process() first steps
 * through any unfinished ramp one frame at a time, then multiplies the rest of the piece by the
 * settled gain, skipping that pass when it is exactly 1. The ramp's progress lives in State, so
 * one ramp can span any number of calls, and setTarget() restarts it from the gain last reached.
 * fade() keeps no state: its raised-cosine envelope is indexed by an absolute step that the caller
 * supplies.
 */
#include "audio/GainStage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmere {

void GainStage::fade(float* interleaved, int frames, int channels, int position, int length, bool rising)
{
    for (int frame = 0; frame < frames; ++frame) {
        const int step = position + frame;
        float* samples = interleaved + static_cast<std::ptrdiff_t>(frame) * channels;
        if (step >= length) {
            if (!rising)
                std::fill_n(samples, channels, 0.0f);
            continue;
        }
        // Half a step in: neither end of the ramp lands exactly on silence or on full level.
        const double rise = 0.5 - 0.5 * std::cos(std::numbers::pi * (step + 0.5) / length);
        const auto gain = static_cast<float>(rising ? rise : 1.0 - rise);
        for (int channel = 0; channel < channels; ++channel)
            samples[channel] *= gain;
    }
}

void GainStage::reset(float gain)
{
    // Position equals the ramp length, so process() treats the ramp as finished and goes straight
    // to the constant gain.
    m_state = State { gain, gain, gain, m_rampFrames };
}

void GainStage::setRampFrames(int frames)
{
    m_rampFrames = std::max(1, frames);
}

void GainStage::setTarget(float gain)
{
    if (gain == m_state.target)
        return;
    m_state.from = m_state.current;
    m_state.target = gain;
    m_state.position = 0;
}

void GainStage::process(float* interleaved, int frames, int channels)
{
    if (frames <= 0)
        return;
    int frame = 0;
    // Position counts frames of the whole ramp, not of this call: with 512 ramp frames and pieces
    // of 200, the ramp ends 112 frames into the third call.
    for (; frame < frames && m_state.position < m_rampFrames; ++frame) {
        ++m_state.position;
        const float gain = m_state.from
            + (m_state.target - m_state.from) * static_cast<float>(m_state.position) / static_cast<float>(m_rampFrames);
        for (int channel = 0; channel < channels; ++channel)
            interleaved[frame * channels + channel] *= gain;
        m_state.current = gain;
    }
    if (m_state.position >= m_rampFrames)
        m_state.current = m_state.target;
    if (frame == frames || m_state.current == 1.0f)
        return;
    const float gain = m_state.current;
    const int end = frames * channels;
    for (int i = frame * channels; i < end; ++i)
        interleaved[i] *= gain;
}

} // namespace quillmere
