#pragma once

// The settings the main thread hands to the render thread while audio plays:
// volume, track gain, equalizer and the output tap. Nothing here locks.
//
// Thread: the setters on the main thread; the render thread reads with the
// take/acquire functions. setTap() waits until the render thread no longer
// uses the tap it replaces, so the caller may delete that tap afterwards.

#include "audio/Equalizer.h"
#include "audio/TripleBuffer.h"

#include <atomic>

namespace quillmere {

class AudioTap;

class RenderControls {
public:
    // Main thread.
    void setVolume(float linear) { m_volume.store(linear, std::memory_order_relaxed); }
    void setTrackGain(float linear) { m_trackGain.store(linear, std::memory_order_relaxed); }
    void setEqualizer(const EqualizerSettings& settings) { m_equalizer.write(settings); }
    void setTap(AudioTap* tap);

    // Render thread.
    float volume() const { return m_volume.load(std::memory_order_relaxed); }
    float trackGain() const { return m_trackGain.load(std::memory_order_relaxed); }
    bool takeEqualizer(EqualizerSettings* settings) { return m_equalizer.read(settings); }
    // Marks the current tap as in use and returns it (may be null); pair with releaseTap().
    AudioTap* acquireTap();
    void releaseTap() { m_tapInUse.store(nullptr, std::memory_order_seq_cst); }

private:
    std::atomic<float> m_volume { 1.0f };
    std::atomic<float> m_trackGain { 1.0f };
    TripleBuffer<EqualizerSettings> m_equalizer;
    std::atomic<AudioTap*> m_tap { nullptr };
    std::atomic<AudioTap*> m_tapInUse { nullptr };
};

} // namespace quillmere
