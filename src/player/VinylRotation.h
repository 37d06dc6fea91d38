#pragma once

// The turning of the full-screen player's disc: an angle that grows by 18
// degrees per second of playing time, advanced once per animation frame.
//
// Frame times come from a monotonic clock. Each step is clamped to
// 0...0.1 s, so the disc never jumps after a stall, a pause or the first
// frame, and a clock that stands still or steps back never turns it
// backwards. The first frame only records its time.
//
// Thread: main thread (plain value, no Qt).

#include <chrono>
#include <optional>

namespace quillmere {

class VinylRotation {
public:
    static constexpr double kDegreesPerSecond = 18.0;
    static constexpr double kMaxStepSeconds = 0.1;

    // Current rotation of the label, in degrees (clockwise on screen).
    double angle() const { return m_angle; }
    // The time of the previous frame; none before the first.
    std::optional<std::chrono::microseconds> lastTick() const { return m_lastTick; }

    // A new animation frame at `now`. Turns the disc only while playing and
    // only after a previous frame; always records `now`.
    void tick(std::chrono::microseconds now, bool isPlaying);

    // Back to angle 0 with no previous frame (a freshly opened player).
    void reset();

private:
    double m_angle = 0;
    std::optional<std::chrono::microseconds> m_lastTick;
};

} // namespace quillmere
