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
    // How long new settings run unheard on the audio before they are heard (their filters settle), and how long
    // they are then faded in over the old ones.
    static constexpr int kSettleMs = 30;
    static constexpr int kCrossfadeMs = 20;

    // Sizes the filter state for the format and clears it. Allocates.
    void prepare(const AudioFormat& format);
    // Takes new settings. Before any audio was filtered, and between two settings that both leave the audio
    // as it is, at once; otherwise the new filters settle on the audio unheard and then take over in a
    // crossfade, so that a change never steps. Settings that arrive during a change wait for its end (only
    // the latest of them).
    void setSettings(const EqualizerSettings& settings);
    // The settings asked for last.
    const EqualizerSettings& settings() const
    {
        return m_state.hasPending ? m_state.pending : m_state.current.settings;
    }
    // Forgets the filters' memory and any change under way: the latest settings hold at once.
    void reset();

    // Filters interleaved frames of the prepared format in place.
    void process(float* interleaved, int frames);

    // Whether the band is filtered at the prepared rate (0 dB bands and bands too close to Nyquist are not),
    // with the settings that are (or are becoming) heard.
    bool isBandActive(int band) const { return m_state.current.active[band]; }
    // Whether new settings are settling or fading in.
    bool isChanging() const { return m_state.changePosition >= 0; }

    struct Memory {
        double z1 = 0, z2 = 0;
    };
    struct Filters {
        EqualizerSettings settings;
        std::array<BiquadCoefficients, kEqualizerBandCount> coefficients {};
        std::array<bool, kEqualizerBandCount> active {};
        std::array<int, kEqualizerBandCount> activeBands {}; // indices of the active bands, in order
        int activeCount = 0;
        float preampGain = 1.0f;
        std::vector<Memory> memory; // [band * channels + channel]; zero for a band that does not filter

        // The audio passes as it is.
        bool passesThrough() const { return !settings.enabled || (activeCount == 0 && preampGain == 1.0f); }
    };
    // Everything that decides what the equalizer makes of the audio that follows; saved and restored exactly.
    // Copying one State over another of the same format does not allocate.
    struct State {
        Filters current; // the filters heard (during a change, the new ones)
        Filters previous; // during a change, the filters heard before it
        int changePosition = -1; // frames into the change; -1 without one
        bool hasPending = false;
        EqualizerSettings pending; // settings that wait for the change under way to end
        bool fresh = true; // no audio filtered since prepare() or reset()
    };
    const State& state() const { return m_state; }
    void restore(const State& state) { m_state = state; }

private:
    void updateCoefficients(Filters& filters) const;
    void startChange(const EqualizerSettings& settings);
    void run(Filters& filters, float* interleaved, int frames);
    static void runStereo(Filters& filters, float* interleaved, int frames);
    static void runChannel(Filters& filters, float* interleaved, int frames, int channels, int channel);

    AudioFormat m_format;
    int m_settleFrames = 0;
    int m_crossfadeFrames = 0;
    State m_state;
    std::vector<float> m_scratch; // the old filters' output during a change, a piece at a time
};

} // namespace quillmere
