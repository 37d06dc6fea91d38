#pragma once

// The live spectrum of the output: 48 logarithmically spaced band levels
// between 30 Hz and 16 kHz, scaled against a reference that follows the
// loudness of the music, with slowly falling peaks and an overall level.
// A result is produced at most 30 times a second, measured from the previous
// result. Once bands, peaks and level have all reached zero and the input
// stays silent, no further result is produced until sound returns, so an
// engine left running on silence keeps no spectrum view repainting.
//
// The transform is FFTW's 2048-point single-precision real transform. FFTW is
// unscaled; bin k of the magnitude list holds 4 x |X(k)|^2, X being the
// discrete Fourier transform of the Hann-windowed frame.
//
// Thread: construct and destroy on the main thread (FFTW's planner is not
// thread-safe; plan creation and destruction are serialized here). After
// construction processIfDue() and the state accessors run on one render
// thread only, one buffer at a time, without locks; they never allocate.

#include "audio/SpectrumModel.h"

#include <array>
#include <functional>
#include <optional>

struct fftwf_plan_s;

namespace quillmere {

class SpectrumAnalyzer {
public:
    static constexpr int kFftSize = 2048;
    static constexpr int kBinCount = kFftSize / 2;
    // Shortest time between two results, seconds.
    static constexpr double kMinimumInterval = 1.0 / 30.0;

    // Monotonic time in seconds; called on the render thread.
    using Clock = std::function<double()>;

    struct Output {
        SpectrumBands bands {}; // 0...0.92
        SpectrumBands peaks {}; // 0...0.92, never below the band
        float level = 0; // 0...1
    };

    // Magnitude bins low...high (inclusive) averaged into one band.
    struct BandBins {
        int low = 1;
        int high = 1;
    };
    using BandLayout = std::array<BandBins, kSpectrumBandCount>;
    static BandLayout bandLayout(double sampleRate);

    // Without a clock, std::chrono::steady_clock is used.
    explicit SpectrumAnalyzer(Clock clock = {});
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // False when the transform could not be set up; such an analyzer produces no results.
    bool isUsable() const { return m_plan != nullptr; }

    // interleaved: frameCount frames of channelCount float samples at sampleRate Hz.
    // Only channel 0 is analysed, its last 2048 samples (a shorter buffer is
    // zero-padded at the front). Returns a result when one is due.
    std::optional<Output> processIfDue(const float* interleaved, int frameCount, int channelCount, int sampleRate);

    // State of the last analysis, for inspection on the render thread.
    float referenceDb() const { return m_referenceDb; }
    const SpectrumBands& bandDecibels() const { return m_bandDb; }

private:
    void analyse(const float* interleaved, int frameCount, int channelCount, int sampleRate);
    void updateLevels(float rms);
    bool isAtRest() const;

    Clock m_clock;
    fftwf_plan_s* m_plan = nullptr;
    float* m_frame = nullptr; // kFftSize samples, windowed in place; FFTW-aligned
    float* m_spectrum = nullptr; // kBinCount + 1 complex values (interleaved re, im); FFTW-aligned
    std::array<float, kFftSize> m_window {};
    std::array<float, kBinCount> m_power {};

    int m_layoutRate = 0;
    BandLayout m_layout {};

    SpectrumBands m_bandDb {};
    SpectrumBands m_smoothed {};
    SpectrumBands m_peaks {};
    float m_level = 0;
    float m_referenceDb = -30.0f;
    double m_lastPublishTime = 0;
    bool m_hasPublished = false;
    // The last result was all zeros (the model starts that way too).
    bool m_restPublished = true;
};

} // namespace quillmere
