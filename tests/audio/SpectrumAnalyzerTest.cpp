/*
 * Drives SpectrumAnalyzer through processIfDue with made-up buffers and a clock moved by hand, and
 * checks the band layout, band power against a direct double-precision transform, how the
 * reference level moves, how bands and peaks decay to rest, the limit of 30 results a second, the
 * rejection of unusable buffers, and which samples get analysed. FakeClock supplies the analyzer's
 * clock, and feed advances it before each call so the rate limit never holds a result back. Each
 * test builds its own analyzer and clock, so no state carries from one test to the next.
 */
#include "audio/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace quillmere {
namespace {

using Output = SpectrumAnalyzer::Output;
// Length of the analysis frame, 2048 going by the last test: a buffer of exactly this many frames
// fills it, and a shorter one acts as if zeros came before it.
constexpr int kFft = SpectrumAnalyzer::kFftSize;

// A clock the test moves by hand; starts well away from zero.
struct FakeClock {
    double now = 1000.0;
    // The lambda captures this, so the FakeClock must outlive the analyzer it was given to, and
    // moving the clock afterwards must go through this same object.
    SpectrumAnalyzer::Clock function()
    {
        return [this] { return now; };
    }
};

// The phase restarts at zero on every call, so repeated calls give identical buffers; each frame
// writes the same value to every channel, and the rms of the tone is amplitude divided by the
// square root of 2.
std::vector<float> sine(double frequency, double amplitude, int frames, int sampleRate, int channels = 1)
{
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const float value
            = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate));
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i) * channels + c] = value;
    }
    return samples;
}

// Feeds one buffer per 1/30 s plus a little, so every call gives a result unless the analyzer is at rest.
std::optional<Output> feed(
    SpectrumAnalyzer& analyzer, FakeClock& clock, const std::vector<float>& samples, int sampleRate, int channels = 1)
{
    // 0.034 s is more than 1/30 s (about 0.0333 s), so the limit on results is always open by the
    // time of the call.
    clock.now += 0.034;
    // Counts frames, not samples: 8192 stereo samples make 4096 frames.
    return analyzer.processIfDue(samples.data(), static_cast<int>(samples.size()) / channels, channels, sampleRate);
}

int loudestBand(const SpectrumBands& bands)
{
    // std::max_element returns the first of equal maxima, so on a tie the lowest band index wins.
    return static_cast<int>(std::max_element(bands.begin(), bands.end()) - bands.begin());
}

TEST(SpectrumAnalyzerTest, LaysBandsOutLogarithmicallyUpToSixteenKilohertz)
{
    struct Case {
        double rate;
        int band;
        int low;
        int high;
    };
    // The top band ends just under 16 kHz at each rate: 682 × 48000 / 2048 ≈ 15984 Hz, and 743 ×
    // 44100 / 2048 ≈ 15999 Hz; at 96000 Hz the bins are twice as wide, so the same band spans half
    // as many of them.
    const Case cases[] = {
        { 44100, 0, 1, 1 },
        { 44100, 47, 651, 743 },
        { 48000, 0, 1, 1 },
        { 48000, 47, 598, 682 },
        { 22050, 0, 2, 3 },
        { 22050, 47, 904, 1023 },
        { 96000, 47, 299, 341 },
    };
    for (const Case& c : cases) {
        const SpectrumAnalyzer::BandLayout layout = SpectrumAnalyzer::bandLayout(c.rate);
        EXPECT_EQ(layout[c.band].low, c.low) << c.rate << " Hz band " << c.band;
        EXPECT_EQ(layout[c.band].high, c.high) << c.rate << " Hz band " << c.band;
        // For every band: its low bin never falls below the previous band's, its range is never
        // empty, and its high bin stays inside the spectrum.
        for (int i = 1; i < kSpectrumBandCount; ++i) {
            EXPECT_GE(layout[i].low, layout[i - 1].low) << c.rate << " Hz band " << i;
            EXPECT_GE(layout[i].high, layout[i].low) << c.rate << " Hz band " << i;
            EXPECT_LE(layout[i].high, SpectrumAnalyzer::kBinCount - 1) << c.rate << " Hz band " << i;
        }
    }
}

TEST(SpectrumAnalyzerTest, BandPowerIsFourTimesTheSquaredTransformOfTheWindowedFrame)
{
    // A mixture of tones and noise, checked band by band against a direct transform in double precision.
    constexpr int rate = 44100;
    std::vector<float> frame(kFft);
    // A fixed seed makes the noise the same on every run; the top 24 bits, scaled to [-0.5, 0.5)
    // and multiplied by 0.02, keep it within ±0.01.
    unsigned state = 7;
    for (int n = 0; n < kFft; ++n) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / (1u << 24) - 0.5) * 0.02;
        frame[n] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * n / rate)
            + 0.2 * std::sin(2 * std::numbers::pi * 5000.0 * n / rate) + noise);
    }
    std::vector<double> power(kFft / 2);
    // Starts at bin 1, so the DC bin stays at zero in the expected powers.
    for (int k = 1; k < kFft / 2; ++k) {
        double re = 0;
        double im = 0;
        for (int n = 0; n < kFft; ++n) {
            // Hann window, applied sample by sample the way the analyzer is expected to apply it
            // before its transform.
            const double w = 0.5 * (1 - std::cos(2 * std::numbers::pi * n / kFft));
            const double angle = 2 * std::numbers::pi * k * n / kFft;
            re += w * frame[n] * std::cos(angle);
            im -= w * frame[n] * std::sin(angle);
        }
        power[k] = 4 * (re * re + im * im);
    }

    FakeClock clock;
    SpectrumAnalyzer analyzer(clock.function());
    ASSERT_TRUE(analyzer.isUsable());
    ASSERT_TRUE(feed(analyzer, clock, frame, rate));
    const SpectrumAnalyzer::BandLayout layout = SpectrumAnalyzer::bandLayout(rate);
    for (int i = 0; i < kSpectrumBandCount; ++i) {
        double sum = 0;
        for (int k = layout[i].low; k <= layout[i].high; ++k)
            sum += power[k];
        // The mean power over the band's bins, floored at 1e-12, which gives 10 × log10(1e-12) =
        // -120 dB, the same floor the silence test expects.
        const double expectedDb = 10 * std::log10(std::max(sum / (layout[i].high - layout[i].low + 1), 1e-12));
        EXPECT_NEAR(analyzer.bandDecibels()[i], expectedDb, 0.02) << "band " << i;
    }
}

TEST(SpectrumAnalyzerTest, SineAtABandsCentreLightsThatBand)
{
    struct Case {
        int rate;
        int band;
    };
    const Case cases[] = { { 44100, 47 }, { 44100, 30 }, { 44100, 12 }, { 48000, 40 }, { 48000, 20 }, { 22050, 47 } };
    for (const Case& c : cases) {
        const SpectrumAnalyzer::BandBins bins = SpectrumAnalyzer::bandLayout(c.rate)[c.band];
        // The midpoint of the band's bins turned into Hz: bin × rate / kFft.
        const double frequency = (bins.low + bins.high) / 2.0 * c.rate / kFft;
        const std::vector<float> tone = sine(frequency, 0.2, kFft, c.rate);
        FakeClock clock;
        SpectrumAnalyzer analyzer(clock.function());
        std::optional<Output> output;
        // Long enough for the reference to settle on the tone and the first all-bright result to decay.
        for (int i = 0; i < 60; ++i)
            output = feed(analyzer, clock, tone, c.rate);
        ASSERT_TRUE(output) << c.rate << " Hz band " << c.band;
        EXPECT_EQ(loudestBand(output->bands), c.band) << c.rate << " Hz, " << frequency << " Hz";
        // 0.92 is the height the loudest band settles at once the reference has caught up with the
        // tone.
        EXPECT_FLOAT_EQ(output->bands[c.band], 0.92f) << c.rate << " Hz band " << c.band;
        EXPECT_EQ(output->bands[0], 0.0f) << c.rate << " Hz band " << c.band;
        // Level is rms × 3.2: 0.2 / √2 ≈ 0.1414, times 3.2 gives about 0.4525.
        EXPECT_NEAR(output->level, 0.2 / std::sqrt(2.0) * 3.2, 0.01);
    }
}

TEST(SpectrumAnalyzerTest, ReferenceClimbsFastSinksSlowlyAndStopsAtMinus52)
{
    constexpr int rate = 48000;
    FakeClock clock;
    SpectrumAnalyzer analyzer(clock.function());
    // The reference starts at -30 dB before any input.
    EXPECT_FLOAT_EQ(analyzer.referenceDb(), -30.0f);
    auto loudest = [&] { return *std::max_element(analyzer.bandDecibels().begin(), analyzer.bandDecibels().end()); };

    // A full-scale sine after silence: its band at the top at once, the reference 35 % of the way up.
    const std::vector<float> loud = sine(1000, 1.0, kFft, rate);
    std::optional<Output> output = feed(analyzer, clock, loud, rate);
    ASSERT_TRUE(output);
    EXPECT_FLOAT_EQ(output->bands[loudestBand(analyzer.bandDecibels())], 0.92f);
    // The first result moves the reference 35 % of the way from -30 dB to the loudest band.
    EXPECT_NEAR(analyzer.referenceDb(), -30.0 + (loudest() + 30.0) * 0.35, 1e-3);
    float previous = analyzer.referenceDb();
    ASSERT_TRUE(feed(analyzer, clock, loud, rate));
    EXPECT_NEAR(analyzer.referenceDb(), previous + (loudest() - previous) * 0.35, 1e-3);

    // A quiet passage: 1.5 % of the gap per result.
    const std::vector<float> quiet = sine(1000, 0.001, kFft, rate);
    for (int i = 0; i < 3; ++i) {
        previous = analyzer.referenceDb();
        ASSERT_TRUE(feed(analyzer, clock, quiet, rate));
        EXPECT_LT(analyzer.referenceDb(), previous);
        EXPECT_NEAR(analyzer.referenceDb(), previous + (loudest() - previous) * 0.015, 1e-3);
    }

    // Silence: every band at the -120 dB floor, the reference never below -52.
    const std::vector<float> silence(kFft, 0.0f);
    // 600 results give the reference time to sink to its floor at the 1.5 % rate.
    for (int i = 0; i < 600; ++i)
        feed(analyzer, clock, silence, rate);
    EXPECT_FLOAT_EQ(loudest(), -120.0f);
    EXPECT_FLOAT_EQ(analyzer.referenceDb(), -52.0f);
}

TEST(SpectrumAnalyzerTest, BandsFallFastPeaksSlowlyAndSilenceComesToRest)
{
    constexpr int rate = 44100;
    FakeClock clock;
    SpectrumAnalyzer analyzer(clock.function());
    std::optional<Output> last;
    for (int i = 0; i < 40; ++i)
        last = feed(analyzer, clock, sine(2000, 0.8, kFft, rate), rate);
    ASSERT_TRUE(last);
    const int band = loudestBand(last->bands);

    const std::vector<float> silence(kFft, 0.0f);
    int results = 0;
    // The loop ends when feed returns nothing, which happens only once the analyzer is at rest on
    // silence.
    while (std::optional<Output> output = feed(analyzer, clock, silence, rate)) {
        ++results;
        ASSERT_LT(results, 1000) << "silence never came to rest";
        EXPECT_EQ(output->level, 0.0f);
        for (int i = 0; i < kSpectrumBandCount; ++i) {
            // Bands drop by a factor of 0.82 per result and snap to zero below 1e-4.
            const float band = last->bands[i] * 0.82f;
            EXPECT_FLOAT_EQ(output->bands[i], band < 1e-4f ? 0.0f : band) << "band " << i;
            EXPECT_GE(output->peaks[i], output->bands[i]) << "band " << i;
            // Peaks decay more slowly, by 0.94, but never fall below the current band; starting
            // from 0.92 it takes about 150 results, roughly five seconds, to cross 1e-4.
            const float peak = std::max(last->peaks[i] * 0.94f, output->bands[i]);
            EXPECT_FLOAT_EQ(output->peaks[i], peak < 1e-4f ? 0.0f : peak) << "band " << i;
        }
        last = output;
    }
    // Peaks take about five seconds (at 30 results a second) to vanish; the last result shown is all zero.
    EXPECT_GT(results, 100);
    EXPECT_EQ(last->peaks[band], 0.0f);
    EXPECT_TRUE(std::all_of(last->bands.begin(), last->bands.end(), [](float v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(last->peaks.begin(), last->peaks.end(), [](float v) { return v == 0; }));

    // Nothing more while the silence lasts; sound brings results back at once.
    for (int i = 0; i < 300; ++i)
        EXPECT_FALSE(feed(analyzer, clock, silence, rate));
    // The first result after a silence comes at once, without waiting out a further delay.
    const std::optional<Output> back = feed(analyzer, clock, sine(2000, 0.8, kFft, rate), rate);
    ASSERT_TRUE(back);
    EXPECT_GT(back->bands[band], 0.0f);
    EXPECT_GT(back->level, 0.0f);
}

TEST(SpectrumAnalyzerTest, SilenceFromTheStartPublishesNothing)
{
    FakeClock clock;
    SpectrumAnalyzer analyzer(clock.function());
    const std::vector<float> silence(512, 0.0f);
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(feed(analyzer, clock, silence, 44100));
}

TEST(SpectrumAnalyzerTest, GivesAtMostThirtyResultsASecond)
{
    const std::vector<float> tone = sine(440, 0.5, 1024, 44100);
    FakeClock clock;
    SpectrumAnalyzer analyzer(clock.function());
    // The very first call gives a result, since no earlier result has started the limit.
    ASSERT_TRUE(analyzer.processIfDue(tone.data(), 1024, 1, 44100));
    clock.now += 0.020;
    EXPECT_FALSE(analyzer.processIfDue(tone.data(), 1024, 1, 44100)) << "20 ms after a result";
    clock.now += 0.014;
    EXPECT_TRUE(analyzer.processIfDue(tone.data(), 1024, 1, 44100)) << "34 ms after a result";

    // Buffers every 5 ms for ten seconds: the gate counts from the previous result.
    int results = 0;
    // 2000 calls 5 ms apart cover 10 s; a result needs at least 1/30 s, so one comes every seventh
    // call (35 ms), about 285 in all, inside the 280–300 bounds.
    for (int i = 0; i < 2000; ++i) {
        clock.now += 0.005;
        results += analyzer.processIfDue(tone.data(), 1024, 1, 44100) ? 1 : 0;
    }
    EXPECT_LE(results, 300);
    EXPECT_GE(results, 280);
}

TEST(SpectrumAnalyzerTest, SkipsUnusableBuffersWithoutSpendingTheGate)
{
    const std::vector<float> tone = sine(440, 0.5, 1024, 44100);
    FakeClock clock;
    SpectrumAnalyzer analyzer(clock.function());
    // A null buffer, zero frames, zero channels and a zero sample rate are each refused.
    EXPECT_FALSE(analyzer.processIfDue(nullptr, 1024, 1, 44100));
    EXPECT_FALSE(analyzer.processIfDue(tone.data(), 0, 1, 44100));
    EXPECT_FALSE(analyzer.processIfDue(tone.data(), 1024, 0, 44100));
    EXPECT_FALSE(analyzer.processIfDue(tone.data(), 1024, 1, 0));
    // Only 1 ms later a result still comes, which shows the refused calls did not start the limit.
    clock.now += 0.001;
    EXPECT_TRUE(analyzer.processIfDue(tone.data(), 1024, 1, 44100));
}

TEST(SpectrumAnalyzerTest, AnalysesTheLastFrameOfTheFirstChannelOnly)
{
    constexpr int rate = 44100;
    const std::vector<float> left = sine(700, 0.6, 4096, rate);
    auto analyse = [&](const std::vector<float>& samples, int channels) {
        FakeClock clock;
        SpectrumAnalyzer analyzer(clock.function());
        const std::optional<Output> output = feed(analyzer, clock, samples, rate, channels);
        EXPECT_TRUE(output);
        return output.value_or(Output {});
    };
    auto expectSame = [](const Output& a, const Output& b, const char* what) {
        EXPECT_EQ(a.bands, b.bands) << what;
        EXPECT_EQ(a.peaks, b.peaks) << what;
        EXPECT_EQ(a.level, b.level) << what;
    };

    // A short buffer is the same as zeros followed by it; rms is over all 2048 places.
    const std::vector<float> shortBuffer(left.end() - 512, left.end());
    std::vector<float> padded(kFft - 512, 0.0f);
    padded.insert(padded.end(), shortBuffer.begin(), shortBuffer.end());
    expectSame(analyse(shortBuffer, 1), analyse(padded, 1), "512 frames");
    std::vector<float> constant(512, 0.1f);
    // rms over 2048 places: 0.1 × √(512 / 2048) = 0.05, times 3.2 gives 0.16.
    EXPECT_NEAR(analyse(constant, 1).level, 0.1 * std::sqrt(512.0 / kFft) * 3.2, 1e-5);

    // A long buffer gives its final 2048 samples.
    expectSame(analyse(left, 1), analyse(std::vector<float>(left.end() - kFft, left.end()), 1), "4096 frames");

    // Stereo with anything on the right analyses like the left channel alone.
    std::vector<float> stereo(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        stereo[2 * i] = left[i];
        // A right channel stepping from -0.3 to 0.3 that has nothing to do with the left; the
        // results must not change because of it.
        stereo[2 * i + 1] = (i % 7) * 0.1f - 0.3f;
    }
    expectSame(analyse(stereo, 2), analyse(left, 1), "stereo");
}

} // namespace
} // namespace quillmere
