/*
 * While playing, advances the angle by the clamped gap between frames; the first tick, and the
 * first after reset(), only record the time.
 */
#include "player/VinylRotation.h"

#include <algorithm>

namespace quillmere {

void VinylRotation::tick(std::chrono::microseconds now, bool isPlaying)
{
    if (m_lastTick && isPlaying) {
        const double step = std::chrono::duration<double>(now - *m_lastTick).count();
        m_angle += std::clamp(step, 0.0, kMaxStepSeconds) * kDegreesPerSecond;
    }
    m_lastTick = now;
}

void VinylRotation::reset()
{
    m_angle = 0;
    m_lastTick.reset();
}

} // namespace quillmere
