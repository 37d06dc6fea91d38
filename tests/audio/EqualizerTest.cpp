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

// The largest change between neighbouring samples of either channel.
float largestStep(const std::vector<float>& samples, std::size_t fromFrame = 1)
{
    float largest = 0;
    for (std::size_t i = std::max<std::size_t>(fromFrame, 1); i < samples.size() / 2; ++i) {
        for (int channel = 0; channel < 2; ++channel)
            largest = std::max(largest, std::fabs(samples[2 * i + channel] - samples[2 * (i - 1) + channel]));
    }
    return largest;
}

EqualizerSettings lowBoost()
{
    // The lowest three bands at their top and the preamp at its bottom: a 100 Hz tone's level moves most.
    EqualizerSettings settings;
    settings.enabled = true;
    settings.gainsDb[0] = settings.gainsDb[1] = settings.gainsDb[2] = 12;
    settings.preampDb = -12;
    return settings;
}

EqualizerSettings lowCut()
{
    EqualizerSettings settings;
    settings.enabled = true;
    settings.gainsDb.fill(-12);
    settings.preampDb = 12;
    return settings;
}

EqualizerSettings bassBoost()
{
    EqualizerSettings settings;
    settings.enabled = true;
    settings.gainsDb = { 6, 5, 4, 2, 0, 0, 0, 0, 0, 0 };
    return settings;
}

// Settings changed while a tone plays take over without a step: the new filters settle unheard and fade in
// over the old ones, and a change that arrives during another waits for it.
TEST(EqualizerTest, NewSettingsTakeOverWithoutAStep)
{
    const int rate = 48000;
    const EqualizerSettings off;
    struct Case {
        const char* name;
        std::vector<EqualizerSettings> settings; // the first from the start, the others one after the other
        int framesBetween;
    };
    const Case cases[] = {
        { "off to the low boost", { off, lowBoost() }, 4800 },
        { "the low boost to off", { lowBoost(), off }, 4800 },
        { "the low boost to the low cut", { lowBoost(), lowCut() }, 4800 },
        { "bass boost to the low boost", { bassBoost(), lowBoost() }, 4800 },
        { "changes during a change", { off, lowBoost(), lowCut(), bassBoost(), off }, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 100 Hz: the boosted bands ring longest there.
        const int frames = rate;
        const std::vector<float> input = stereoSine(100, rate, frames);
        // The tone's own largest step through each of the settings, settled.
        float ownStep = 0;
        for (const EqualizerSettings& settings : c.settings) {
            Equalizer reference;
            reference.prepare({ rate, 2 });
            reference.setSettings(settings);
            std::vector<float> output = input;
            reference.process(output.data(), frames);
            ownStep = std::max(ownStep, largestStep(output, frames / 2));
        }
        Equalizer equalizer;
        equalizer.prepare({ rate, 2 });
        equalizer.setSettings(c.settings.front());
        std::vector<float> output = input;
        // In uneven pieces, the settings changing between two of them.
        int done = 0;
        std::size_t next = 1;
        int changeAt = rate / 4;
        while (done < frames) {
            if (next < c.settings.size() && done >= changeAt) {
                equalizer.setSettings(c.settings[next++]);
                changeAt = done + c.framesBetween;
            }
            const int count = std::min(frames - done, 97 + done % 211);
            equalizer.process(output.data() + static_cast<std::size_t>(done) * 2, count);
            done += count;
        }
        EXPECT_EQ(equalizer.settings(), c.settings.back());
        EXPECT_FALSE(equalizer.isChanging());
        // Past the first filters' settling, at the start.
        EXPECT_LT(largestStep(output, rate / 8), 1.25f * ownStep);
    }
}

// A saved state, restored into another equalizer, filters on to the same samples, also in the middle of a
// change with another one waiting.
TEST(EqualizerTest, ARestoredStateFiltersOnToTheSameSamples)
{
    const int rate = 44100;
    std::vector<float> noise(static_cast<std::size_t>(rate) * 2);
    unsigned seed = 7;
    for (float& sample : noise) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<float>(seed >> 8) / static_cast<float>(1 << 24) - 0.5f;
    }
    Equalizer equalizer;
    equalizer.prepare({ rate, 2 });
    equalizer.setSettings(bassBoost());
    std::vector<float> output = noise;
    equalizer.process(output.data(), 10000);
    equalizer.setSettings(lowBoost());
    equalizer.process(output.data() + 20000, 700);
    equalizer.setSettings(lowCut());
    ASSERT_TRUE(equalizer.isChanging());
    const Equalizer::State saved = equalizer.state();
    std::vector<float> expected(noise.begin() + 21400, noise.end());
    equalizer.process(expected.data(), static_cast<int>(expected.size() / 2));

    Equalizer restored;
    restored.prepare({ rate, 2 });
    restored.restore(saved);
    EXPECT_EQ(restored.settings(), lowCut());
    std::vector<float> again(noise.begin() + 21400, noise.end());
    restored.process(again.data(), static_cast<int>(again.size() / 2));
    EXPECT_EQ(again, expected);
}

} // namespace
} // namespace quillmere
