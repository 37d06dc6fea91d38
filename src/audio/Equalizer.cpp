#include "audio/Equalizer.h"

#include <cmath>
#include <numbers>

namespace quillmere {
namespace {

// Above this fraction of the sample rate a peaking band's coefficients are no longer stable.
constexpr double kHighestCentreFraction = 0.45;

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
    for (int band = 0; band < kEqualizerBandCount; ++band) {
        const double centre = kEqualizerCentreFrequencies[band];
        const double gain = m_settings.gainsDb[band];
        const bool usable = m_format.sampleRate > 0 && centre < kHighestCentreFraction * m_format.sampleRate;
        const bool wasActive = m_active[band];
        m_active[band] = usable && gain != 0.0;
        if (m_active[band])
            m_coefficients[band]
                = BiquadCoefficients::peaking(centre, m_format.sampleRate, gain, kEqualizerBandwidthOctaves);
        else if (wasActive && !m_state.empty()) {
            // A band that stops filtering starts from rest when it comes back.
            for (int channel = 0; channel < m_format.channelCount; ++channel)
                m_state[static_cast<std::size_t>(band) * m_format.channelCount + channel] = State {};
        }
    }
}

void Equalizer::process(float* interleaved, int frames)
{
    if (!m_settings.enabled || frames <= 0 || m_state.empty())
        return;
    const int channels = m_format.channelCount;
    for (int band = 0; band < kEqualizerBandCount; ++band) {
        if (!m_active[band])
            continue;
        const BiquadCoefficients c = m_coefficients[band];
        for (int channel = 0; channel < channels; ++channel) {
            State& state = m_state[static_cast<std::size_t>(band) * channels + channel];
            double z1 = state.z1;
            double z2 = state.z2;
            float* sample = interleaved + channel;
            for (int i = 0; i < frames; ++i, sample += channels) {
                // Transposed direct form II, in double precision: stable at 31.5 Hz and 96 kHz alike.
                const double x = *sample;
                const double y = c.b0 * x + z1;
                z1 = c.b1 * x - c.a1 * y + z2;
                z2 = c.b2 * x - c.a2 * y;
                *sample = static_cast<float>(y);
            }
            state.z1 = z1;
            state.z2 = z2;
        }
    }
    if (m_preampGain != 1.0f) {
        const int count = frames * channels;
        for (int i = 0; i < count; ++i)
            interleaved[i] *= m_preampGain;
    }
}

} // namespace quillmere
