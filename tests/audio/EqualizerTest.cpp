#include "audio/Equalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace quillmere {
namespace {

std::vector<float> stereoSine(double frequency, int rate, int frames, double amplitude = 0.25)
{
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
    return samples;
}

// Level of one channel over the second half, where the filters have settled.
double levelDb(const std::vector<float>& samples, int channel)
{
    const std::size_t frames = samples.size() / 2;
    double sum = 0;
    for (std::size_t i = frames / 2; i < frames; ++i)
        sum += double(samples[2 * i + channel]) * samples[2 * i + channel];
    return 10 * std::log10(sum / (frames - frames / 2));
}

TEST(EqualizerTest, EachBandLiftsItsCentreByItsGain)
{
    for (const int rate : { 44100, 48000 }) {
        for (int band = 0; band < kEqualizerBandCount; ++band) {
            const double centre = kEqualizerCentreFrequencies[band];
            // Enough whole seconds for the 31.5 Hz band to settle.
            const int frames = rate * (band < 2 ? 2 : 1) / 2;
            const std::vector<float> input = stereoSine(centre, rate, frames);
            for (const double gain : { 12.0, -12.0, 6.0 }) {
                Equalizer equalizer;
                equalizer.prepare({ rate, 2 });
                EqualizerSettings settings;
                settings.enabled = true;
                settings.gainsDb[band] = gain;
                equalizer.setSettings(settings);
                std::vector<float> output = input;
                equalizer.process(output.data(), frames);
                for (int channel = 0; channel < 2; ++channel)
                    EXPECT_NEAR(levelDb(output, channel) - levelDb(input, channel), gain, 0.5)
                        << "band " << band << " at " << rate << " Hz, " << gain << " dB";
            }
        }
    }
}

TEST(EqualizerTest, BypassAndFlatSettingsLeaveTheAudioUntouched)
{
    const std::vector<float> input = stereoSine(1000, 48000, 4800);
    EqualizerSettings disabled;
    disabled.enabled = false;
    disabled.gainsDb.fill(12);
    disabled.preampDb = -12;
    EqualizerSettings flat;
    flat.enabled = true;
    for (const EqualizerSettings& settings : { disabled, flat }) {
        Equalizer equalizer;
        equalizer.prepare({ 48000, 2 });
        equalizer.setSettings(settings);
        std::vector<float> output = input;
        equalizer.process(output.data(), 4800);
        EXPECT_EQ(output, input);
    }
}

TEST(EqualizerTest, PreampScalesEverything)
{
    const std::vector<float> input = stereoSine(440, 48000, 4800);
    Equalizer equalizer;
    equalizer.prepare({ 48000, 2 });
    EqualizerSettings settings;
    settings.enabled = true;
    settings.preampDb = -6;
    equalizer.setSettings(settings);
    std::vector<float> output = input;
    equalizer.process(output.data(), 4800);
    EXPECT_NEAR(levelDb(output, 0) - levelDb(input, 0), -6.0, 1e-4);
}

TEST(EqualizerTest, BandsTooCloseToNyquistAreLeftOutAndStayStable)
{
    // At 22.05 kHz the 16 kHz band lies above 0.45 × the rate; the 8 kHz band does not.
    Equalizer equalizer;
    equalizer.prepare({ 22050, 1 });
    EqualizerSettings settings;
    settings.enabled = true;
    settings.gainsDb.fill(12);
    equalizer.setSettings(settings);
    EXPECT_FALSE(equalizer.isBandActive(9));
    EXPECT_TRUE(equalizer.isBandActive(8));

    std::vector<float> noise(22050);
    unsigned seed = 1;
    for (float& sample : noise) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<float>(seed >> 8) / static_cast<float>(1 << 24) - 0.5f;
    }
    equalizer.process(noise.data(), static_cast<int>(noise.size()));
    for (float sample : noise)
        ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) < 100.0f);
}

TEST(EqualizerTest, ChangingSettingsKeepsTheFilterRunning)
{
    // Moving a slider mid-stream must not restart the filters (that would click).
    const int rate = 48000;
    const std::vector<float> input = stereoSine(1000, rate, rate / 2);
    Equalizer equalizer;
    equalizer.prepare({ rate, 2 });
    EqualizerSettings settings;
    settings.enabled = true;
    settings.gainsDb[5] = 6;
    equalizer.setSettings(settings);
    std::vector<float> output = input;
    equalizer.process(output.data(), rate / 4);
    settings.gainsDb[5] = 7;
    equalizer.setSettings(settings);
    equalizer.process(output.data() + rate / 2, rate / 4);
    float largestStep = 0;
    for (int i = 1; i < rate / 2; ++i)
        largestStep = std::max(largestStep, std::fabs(output[2 * i] - output[2 * (i - 1)]));
    // A 1 kHz sine of this level moves at most 2π·1000/48000·0.25·10^(7/20) ≈ 0.073 per sample.
    EXPECT_LT(largestStep, 0.09f);
}

} // namespace
} // namespace quillmere
