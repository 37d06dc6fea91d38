/*
 * Keeps two rolling windows of 50 measurements in microseconds, one of device latency and one of
 * round trips, overwriting the oldest once full and storing negative values as 0. deviceUsec()
 * gives the larger of the configured latency and the largest device report that is still borne
 * out. transitUsec() scales the longest round trip and clamps it.
 */
#include "audio/OutputLead.h"

#include <algorithm>

namespace quillmere {

void OutputLead::Window::add(std::int64_t value)
{
    samples[static_cast<std::size_t>(next)] = std::max<std::int64_t>(0, value);
    next = (next + 1) % kWindow;
    count = std::min(count + 1, kWindow);
}

std::int64_t OutputLead::Window::max() const
{
    std::int64_t largest = 0;
    for (int at = 0; at < count; ++at)
        largest = std::max(largest, samples[static_cast<std::size_t>(at)]);
    return largest;
}

std::int64_t OutputLead::Window::borneOutMax() const
{
    // From the newest to the oldest: each holds while the ones after it are too few to tell, or while one
    // of them that holds bears it out.
    std::int64_t largest = 0;
    for (int later = 0; later < count; ++later) {
        const std::int64_t value = samples[static_cast<std::size_t>((next - 1 - later + kWindow) % kWindow)];
        // Example, newest first: ten reports of 4000 always count, so an older 20000 is then
        // dropped because 8000 < 20000. Had those ten been 12000, 24000 ≥ 20000 would keep it.
        if (later < kContradictingCount || 2 * largest >= value)
            largest = std::max(largest, value);
    }
    return largest;
}

void OutputLead::resetDevice(std::int64_t configuredUsec)
{
    m_configuredUsec = std::max<std::int64_t>(0, configuredUsec);
    m_device = {};
}

void OutputLead::noteDeviceLatency(std::int64_t usec)
{
    m_device.add(usec);
}

void OutputLead::noteRoundTrip(std::int64_t usec)
{
    m_roundTrips.add(usec);
}

std::int64_t OutputLead::deviceUsec() const
{
    return std::max(m_configuredUsec, m_device.borneOutMax());
}

std::int64_t OutputLead::transitUsec() const
{
    const std::int64_t measured
        = std::clamp(3 * m_roundTrips.max() + kTransitSlackUsec, kMinTransitUsec, kMaxTransitUsec);
    return m_roundTrips.count < kSettledCount ? std::max(measured, kDefaultTransitUsec) : measured;
}

} // namespace quillmere
