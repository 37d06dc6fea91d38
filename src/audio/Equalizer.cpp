#include "audio/Equalizer.h"

#include <cmath>
#include <numbers>

// Processors with fused multiply-add (x86-64-v3) get their own build of the
// filter loops. Not under ThreadSanitizer: the loader runs the function that
// picks a build before the sanitizer is set up, and its instrumentation
// crashes there.
#if defined(__SANITIZE_THREAD__)
#define QUILLMERE_FMA_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLMERE_FMA_CLONES
#endif
#endif
#ifndef QUILLMERE_FMA_CLONES
#define QUILLMERE_FMA_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif

namespace quillmere {
namespace {

// Above this fraction of the sample rate a peaking band's coefficients are no longer stable.
constexpr double kHighestCentreFraction = 0.45;

// Both channels of a stereo frame side by side, filtered with one instruction each.
using SamplePair = double __attribute__((vector_size(16)));

} // namespace

BiquadCoefficients BiquadCoefficients::peaking(
    double centreHz, double sampleRate, double gainDb, double bandwidthOctaves)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * centreHz / sampleRate;
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * bandwidthOctaves * w0 / sinW0);
    const double a0 = 1.0 + alpha / a;
    BiquadCoefficients c;
    c.b0 = (1.0 + alpha * a) / a0;
    c.b1 = (-2.0 * cosW0) / a0;
    c.b2 = (1.0 - alpha * a) / a0;
    c.a1 = (-2.0 * cosW0) / a0;
    c.a2 = (1.0 - alpha / a) / a0;
    return c;
}

void Equalizer::prepare(const AudioFormat& format)
{
    m_format = format;
    m_state.assign(static_cast<std::size_t>(kEqualizerBandCount) * std::max(1, format.channelCount), State {});
    updateCoefficients();
}

void Equalizer::setSettings(const EqualizerSettings& settings)
{
    m_settings = settings;
    updateCoefficients();
}

void Equalizer::reset()
{
    for (State& state : m_state)
        state = State {};
}

void Equalizer::updateCoefficients()
{
    m_preampGain = static_cast<float>(std::pow(10.0, m_settings.preampDb / 20.0));
    m_activeCount = 0;
    for (int band = 0; band < kEqualizerBandCount; ++band) {
        const double centre = kEqualizerCentreFrequencies[band];
        const double gain = m_settings.gainsDb[band];
        const bool usable = m_format.sampleRate > 0 && centre < kHighestCentreFraction * m_format.sampleRate;
        const bool wasActive = m_active[band];
        m_active[band] = usable && gain != 0.0;
        if (m_active[band]) {
            m_activeBands[m_activeCount++] = band;
            m_coefficients[band]
                = BiquadCoefficients::peaking(centre, m_format.sampleRate, gain, kEqualizerBandwidthOctaves);
        } else if (wasActive && !m_state.empty()) {
            // A band that stops filtering starts from rest when it comes back.
            for (int channel = 0; channel < m_format.channelCount; ++channel)
                m_state[static_cast<std::size_t>(band) * m_format.channelCount + channel] = State {};
        }
    }
}

// Each sample runs through all bands before the next one: the bands' recursions
// are independent of each other, so the processor overlaps them. Transposed
// direct form II in double precision stays stable at 31.5 Hz and 96 kHz alike.
// Both loops stand before process(), their caller: clang accepts several builds
// of a function only where it has not been used yet.
QUILLMERE_FMA_CLONES void Equalizer::processStereo(float* interleaved, int frames)
{
    const int count = m_activeCount;
    std::array<BiquadCoefficients, kEqualizerBandCount> c;
    std::array<SamplePair, kEqualizerBandCount> z1;
    std::array<SamplePair, kEqualizerBandCount> z2;
    for (int k = 0; k < count; ++k) {
        const int band = m_activeBands[k];
        c[k] = m_coefficients[band];
        const State& left = m_state[static_cast<std::size_t>(band) * 2];
        const State& right = m_state[static_cast<std::size_t>(band) * 2 + 1];
        z1[k] = SamplePair { left.z1, right.z1 };
        z2[k] = SamplePair { left.z2, right.z2 };
    }
    for (int i = 0; i < frames; ++i) {
        SamplePair x { interleaved[2 * i], interleaved[2 * i + 1] };
        for (int k = 0; k < count; ++k) {
            const SamplePair y = c[k].b0 * x + z1[k];
            z1[k] = c[k].b1 * x - c[k].a1 * y + z2[k];
            z2[k] = c[k].b2 * x - c[k].a2 * y;
            x = y;
        }
        interleaved[2 * i] = static_cast<float>(x[0]);
        interleaved[2 * i + 1] = static_cast<float>(x[1]);
    }
    for (int k = 0; k < count; ++k) {
        const int band = m_activeBands[k];
        m_state[static_cast<std::size_t>(band) * 2] = { z1[k][0], z2[k][0] };
        m_state[static_cast<std::size_t>(band) * 2 + 1] = { z1[k][1], z2[k][1] };
    }
}

QUILLMERE_FMA_CLONES void Equalizer::processChannel(float* interleaved, int frames, int channel)
{
    const int channels = m_format.channelCount;
    const int count = m_activeCount;
    std::array<BiquadCoefficients, kEqualizerBandCount> c;
    std::array<State, kEqualizerBandCount> state;
    for (int k = 0; k < count; ++k) {
        c[k] = m_coefficients[m_activeBands[k]];
        state[k] = m_state[static_cast<std::size_t>(m_activeBands[k]) * channels + channel];
    }
    float* sample = interleaved + channel;
    for (int i = 0; i < frames; ++i, sample += channels) {
        double x = *sample;
        for (int k = 0; k < count; ++k) {
            const double y = c[k].b0 * x + state[k].z1;
            state[k].z1 = c[k].b1 * x - c[k].a1 * y + state[k].z2;
            state[k].z2 = c[k].b2 * x - c[k].a2 * y;
            x = y;
        }
        *sample = static_cast<float>(x);
    }
    for (int k = 0; k < count; ++k)
        m_state[static_cast<std::size_t>(m_activeBands[k]) * channels + channel] = state[k];
}

void Equalizer::process(float* interleaved, int frames)
{
    if (!m_settings.enabled || frames <= 0 || m_state.empty())
        return;
    if (m_activeCount > 0) {
        if (m_format.channelCount == 2) {
            processStereo(interleaved, frames);
        } else {
            for (int channel = 0; channel < m_format.channelCount; ++channel)
                processChannel(interleaved, frames, channel);
        }
    }
    if (m_preampGain != 1.0f) {
        const int count = frames * m_format.channelCount;
        for (int i = 0; i < count; ++i)
            interleaved[i] *= m_preampGain;
    }
}

} // namespace quillmere
