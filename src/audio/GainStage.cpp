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
    m_current = gain;
    m_target = gain;
}

void GainStage::process(float* interleaved, int frames, int channels)
{
    if (frames <= 0)
        return;
    if (m_current == m_target) {
        if (m_current == 1.0f)
            return;
        const int count = frames * channels;
        for (int i = 0; i < count; ++i)
            interleaved[i] *= m_current;
        return;
    }
    const float step = (m_target - m_current) / static_cast<float>(frames);
    float gain = m_current;
    for (int frame = 0; frame < frames; ++frame) {
        gain += step;
        for (int channel = 0; channel < channels; ++channel)
            interleaved[frame * channels + channel] *= gain;
    }
    m_current = m_target;
}

} // namespace quillmere
