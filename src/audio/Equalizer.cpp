#include "audio/Equalizer.h"

#include <algorithm>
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

namespace {

// Frames of a change filtered at a time (the old filters' output waits in a scratch buffer of this size).
constexpr int kChangePieceFrames = 256;

} // namespace

void Equalizer::prepare(const AudioFormat& format)
{
    m_format = format;
    const std::size_t memory = static_cast<std::size_t>(kEqualizerBandCount) * std::max(1, format.channelCount);
    const EqualizerSettings settings = this->settings();
    m_state = State {};
    m_state.current.settings = settings;
    m_state.current.memory.assign(memory, Memory {});
    m_state.previous.memory.assign(memory, Memory {});
    m_settleFrames = std::max(0, format.sampleRate) * kSettleMs / 1000;
    m_crossfadeFrames = std::max(1, std::max(0, format.sampleRate) * kCrossfadeMs / 1000);
    m_scratch.assign(static_cast<std::size_t>(kChangePieceFrames) * std::max(1, format.channelCount), 0.0f);
    updateCoefficients(m_state.current);
}

void Equalizer::setSettings(const EqualizerSettings& settings)
{
    if (settings == this->settings())
        return;
    if (isChanging()) {
        m_state.pending = settings;
        m_state.hasPending = true;
        return;
    }
    Filters& current = m_state.current;
    EqualizerSettings next = settings;
    const bool bothPassThrough = current.passesThrough() && [&] {
        Filters probe;
        probe.settings = next;
        updateCoefficients(probe);
        return probe.passesThrough();
    }();
    if (m_state.fresh || bothPassThrough || m_state.current.memory.empty()) {
        current.settings = next;
        updateCoefficients(current);
        return;
    }
    startChange(next);
}

void Equalizer::startChange(const EqualizerSettings& settings)
{
    // The new filters start from the memory of the old ones (bands that filtered before are near their new
    // state); disabled ones from rest.
    m_state.previous = m_state.current;
    m_state.current.settings = settings;
    updateCoefficients(m_state.current);
    m_state.changePosition = 0;
}

void Equalizer::reset()
{
    const EqualizerSettings settings = this->settings();
    m_state.changePosition = -1;
    m_state.hasPending = false;
    m_state.fresh = true;
    m_state.current.settings = settings;
    for (Memory& memory : m_state.current.memory)
        memory = Memory {};
    for (Memory& memory : m_state.previous.memory)
        memory = Memory {};
    updateCoefficients(m_state.current);
}

void Equalizer::updateCoefficients(Filters& filters) const
{
    const EqualizerSettings& settings = filters.settings;
    filters.preampGain = settings.enabled ? static_cast<float>(std::pow(10.0, settings.preampDb / 20.0)) : 1.0f;
    filters.activeCount = 0;
    const int channels = m_format.channelCount;
    for (int band = 0; band < kEqualizerBandCount; ++band) {
        const double centre = kEqualizerCentreFrequencies[band];
        const double gain = settings.gainsDb[band];
        const bool usable = m_format.sampleRate > 0 && centre < kHighestCentreFraction * m_format.sampleRate;
        filters.active[band] = settings.enabled && usable && gain != 0.0;
        if (filters.active[band]) {
            filters.activeBands[filters.activeCount++] = band;
            filters.coefficients[band]
                = BiquadCoefficients::peaking(centre, m_format.sampleRate, gain, kEqualizerBandwidthOctaves);
        } else if (!filters.memory.empty()) {
            // A band that does not filter starts from rest when it comes back.
            for (int channel = 0; channel < channels; ++channel)
                filters.memory[static_cast<std::size_t>(band) * channels + channel] = Memory {};
        }
    }
}

// Each sample runs through all bands before the next one: the bands' recursions
// are independent of each other, so the processor overlaps them. Transposed
// direct form II in double precision stays stable at 31.5 Hz and 96 kHz alike.
// Both loops stand before run(), their caller: clang accepts several builds
// of a function only where it has not been used yet.
QUILLMERE_FMA_CLONES void Equalizer::runStereo(Filters& filters, float* interleaved, int frames)
{
    const int count = filters.activeCount;
    std::array<BiquadCoefficients, kEqualizerBandCount> c;
    std::array<SamplePair, kEqualizerBandCount> z1;
    std::array<SamplePair, kEqualizerBandCount> z2;
    for (int k = 0; k < count; ++k) {
        const int band = filters.activeBands[k];
        c[k] = filters.coefficients[band];
        const Memory& left = filters.memory[static_cast<std::size_t>(band) * 2];
        const Memory& right = filters.memory[static_cast<std::size_t>(band) * 2 + 1];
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
        const int band = filters.activeBands[k];
        filters.memory[static_cast<std::size_t>(band) * 2] = { z1[k][0], z2[k][0] };
        filters.memory[static_cast<std::size_t>(band) * 2 + 1] = { z1[k][1], z2[k][1] };
    }
}

QUILLMERE_FMA_CLONES void Equalizer::runChannel(
    Filters& filters, float* interleaved, int frames, int channels, int channel)
{
    const int count = filters.activeCount;
    std::array<BiquadCoefficients, kEqualizerBandCount> c;
    std::array<Memory, kEqualizerBandCount> state;
    for (int k = 0; k < count; ++k) {
        c[k] = filters.coefficients[filters.activeBands[k]];
        state[k] = filters.memory[static_cast<std::size_t>(filters.activeBands[k]) * channels + channel];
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
        filters.memory[static_cast<std::size_t>(filters.activeBands[k]) * channels + channel] = state[k];
}

void Equalizer::run(Filters& filters, float* interleaved, int frames)
{
    if (!filters.settings.enabled)
        return;
    if (filters.activeCount > 0) {
        if (m_format.channelCount == 2) {
            runStereo(filters, interleaved, frames);
        } else {
            for (int channel = 0; channel < m_format.channelCount; ++channel)
                runChannel(filters, interleaved, frames, m_format.channelCount, channel);
        }
    }
    if (filters.preampGain != 1.0f) {
        const int count = frames * m_format.channelCount;
        for (int i = 0; i < count; ++i)
            interleaved[i] *= filters.preampGain;
    }
}

void Equalizer::process(float* interleaved, int frames)
{
    if (frames <= 0 || m_state.current.memory.empty())
        return;
    m_state.fresh = false;
    const int channels = m_format.channelCount;
    int done = 0;
    while (isChanging() && done < frames) {
        const int length = m_settleFrames + m_crossfadeFrames;
        const int count = std::min({ frames - done, kChangePieceFrames, length - m_state.changePosition });
        float* piece = interleaved + static_cast<std::size_t>(done) * channels;
        std::copy_n(piece, static_cast<std::size_t>(count) * channels, m_scratch.data());
        run(m_state.previous, m_scratch.data(), count);
        run(m_state.current, piece, count);
        for (int frame = 0; frame < count; ++frame) {
            const int into = m_state.changePosition + frame - m_settleFrames;
            // Unheard while settling; then a straight line from the old output to the new.
            const float weight = into < 0 ? 0.0f : static_cast<float>(into + 1) / static_cast<float>(m_crossfadeFrames);
            for (int channel = 0; channel < channels; ++channel) {
                const std::size_t at = static_cast<std::size_t>(frame) * channels + channel;
                piece[at] = m_scratch[at] + weight * (piece[at] - m_scratch[at]);
            }
        }
        m_state.changePosition += count;
        done += count;
        if (m_state.changePosition >= length) {
            m_state.changePosition = -1;
            if (m_state.hasPending) {
                m_state.hasPending = false;
                if (!(m_state.pending == m_state.current.settings))
                    startChange(m_state.pending);
            }
        }
    }
    if (done < frames)
        run(m_state.current, interleaved + static_cast<std::size_t>(done) * channels, frames - done);
}

} // namespace quillmere
