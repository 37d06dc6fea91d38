#pragma once

// The user equalizer: ten parametric (RBJ peaking) bands, 1.1 octaves wide, at
// fixed centre frequencies, and a global gain (preamp); when disabled, bands
// and preamp are bypassed together and the audio passes untouched. A band
// whose centre lies at or above 0.45 × the sample rate would make an unstable
// filter and is left out at that rate.
//
// Thread: the render thread only (settings arrive through RenderControls).

#include "audio/AudioFormat.h"

#include <array>
#include <vector>

namespace quillmere {

inline constexpr int kEqualizerBandCount = 10;
inline constexpr std::array<double, kEqualizerBandCount> kEqualizerCentreFrequencies { 31.5, 63, 125, 250, 500, 1000,
    2000, 4000, 8000, 16000 };
inline constexpr double kEqualizerBandwidthOctaves = 1.1;

struct EqualizerSettings {
    bool enabled = false;
    std::array<double, kEqualizerBandCount> gainsDb {}; // each -12...+12
    double preampDb = 0; // -12...+12
    friend bool operator==(const EqualizerSettings&, const EqualizerSettings&) = default;
};

// One second-order section, normalised so that a0 = 1.
struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    // RBJ peaking filter: gainDb at the centre, bandwidth in octaves between the half-gain points.
    static BiquadCoefficients peaking(double centreHz, double sampleRate, double gainDb, double bandwidthOctaves);
};

class Equalizer {
public:
    // Sizes the filter state for the format and clears it. Allocates.
    void prepare(const AudioFormat& format);
    // Takes new settings; the filters keep their state, so a change does not click.
    void setSettings(const EqualizerSettings& settings);
    const EqualizerSettings& settings() const { return m_settings; }
    // Forgets the filters' memory (after a seek or a stop).
    void reset();

    // Filters interleaved frames of the prepared format in place.
    void process(float* interleaved, int frames);

    // Whether the band is filtered at the prepared rate (0 dB bands and bands too close to Nyquist are not).
    bool isBandActive(int band) const { return m_active[band]; }

private:
    void updateCoefficients();
    void processStereo(float* interleaved, int frames);
    void processChannel(float* interleaved, int frames, int channel);

    struct State {
        double z1 = 0, z2 = 0;
    };

    AudioFormat m_format;
    EqualizerSettings m_settings;
    std::array<BiquadCoefficients, kEqualizerBandCount> m_coefficients {};
    std::array<bool, kEqualizerBandCount> m_active {};
    std::array<int, kEqualizerBandCount> m_activeBands {}; // indices of the active bands, in order
    int m_activeCount = 0;
    float m_preampGain = 1.0f;
    std::vector<State> m_state; // [band * channels + channel]
};

} // namespace quillmere
