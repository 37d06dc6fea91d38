#include "audio/GainStage.h"

namespace quillmere {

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
