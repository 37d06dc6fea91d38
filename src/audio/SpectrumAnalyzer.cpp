#include "audio/SpectrumAnalyzer.h"

#include "platform/Logging.h"

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

namespace quillmere {

namespace {

constexpr double kLowestFrequency = 30.0; // Hz, bottom of band 0
constexpr double kHighestFrequency = 16000.0; // Hz, top of band 47 where the rate allows
constexpr float kPowerFloor = 1e-12f; // -120 dB
constexpr float kSilentDb = -120.0f;
constexpr float kReferenceRise = 0.35f; // share of the gap closed per result when louder
constexpr float kReferenceFall = 0.015f; // ... and when quieter
constexpr float kReferenceMinimumDb = -52.0f;
constexpr float kDisplayRangeDb = 44.0f; // below reference - 44 dB a band shows as 0
constexpr float kBandCeiling = 0.92f;
constexpr float kBandDecay = 0.82f;
constexpr float kPeakDecay = 0.94f;
constexpr float kLevelScale = 3.2f;
// Decaying values below this draw as nothing at any size; they are set to 0,
// which the geometric decay alone never reaches (it sticks at the smallest
// denormal), so that silence comes to rest.
constexpr float kInvisible = 1e-4f;

// FFTW's planner (and plan destruction) must not run on two threads at once.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

SpectrumAnalyzer::BandLayout SpectrumAnalyzer::bandLayout(double sampleRate)
{
    BandLayout layout {};
    const double binWidth = sampleRate / kFftSize;
    const double top = std::min(sampleRate / 2.0 - binWidth, kHighestFrequency);
    const double ratio = std::pow(top / kLowestFrequency, 1.0 / kSpectrumBandCount);
    for (int i = 0; i < kSpectrumBandCount; ++i) {
        const double p = std::pow(ratio, i);
        // Clamped in double first: a nonsensical rate must not overflow the integer conversion.
        const double low = std::clamp(kLowestFrequency * p / binWidth, 1.0, double(kBinCount - 1));
        const double high = std::clamp(kLowestFrequency * p * ratio / binWidth, 0.0, double(kBinCount - 1));
        layout[i].low = static_cast<int>(low);
        layout[i].high = std::max(static_cast<int>(high), layout[i].low);
    }
    return layout;
}

SpectrumAnalyzer::SpectrumAnalyzer(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&steadySeconds))
{
    for (int n = 0; n < kFftSize; ++n)
        m_window[n] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * n / kFftSize)));

    std::lock_guard lock(plannerMutex());
    m_frame = fftwf_alloc_real(kFftSize);
    m_spectrum = reinterpret_cast<float*>(fftwf_alloc_complex(kBinCount + 1));
    if (m_frame && m_spectrum) {
        // Estimating costs about a millisecond; measuring would cost a hundred times that for no
        // useful gain at this size.
        m_plan = fftwf_plan_dft_r2c_1d(
            kFftSize, m_frame, reinterpret_cast<fftwf_complex*>(m_spectrum), FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }
    if (!m_plan)
        qCWarning(lcAudio) << "The spectrum transform could not be set up; the spectrum stays blank.";
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    std::lock_guard lock(plannerMutex());
    if (m_plan)
        fftwf_destroy_plan(m_plan);
    fftwf_free(m_frame);
    fftwf_free(m_spectrum);
}

std::optional<SpectrumAnalyzer::Output> SpectrumAnalyzer::processIfDue(
    const float* interleaved, int frameCount, int channelCount, int sampleRate)
{
    const double now = m_clock();
    if (m_hasPublished && now - m_lastPublishTime < kMinimumInterval)
        return std::nullopt;
    if (!m_plan || !interleaved || frameCount <= 0 || channelCount <= 0 || sampleRate <= 0)
        return std::nullopt;
    m_lastPublishTime = now;
    m_hasPublished = true;

    analyse(interleaved, frameCount, channelCount, sampleRate);

    // Silence that has come to rest was already shown; repeating it would only repaint.
    const bool atRest = isAtRest();
    if (atRest && m_restPublished)
        return std::nullopt;
    m_restPublished = atRest;

    Output output;
    output.bands = m_smoothed;
    output.peaks = m_peaks;
    output.level = m_level;
    return output;
}

void SpectrumAnalyzer::analyse(const float* interleaved, int frameCount, int channelCount, int sampleRate)
{
    // The buffer's last samples of channel 0, right-aligned in the frame.
    const int n = std::min(frameCount, kFftSize);
    const int padding = kFftSize - n;
    std::fill(m_frame, m_frame + padding, 0.0f);
    const float* source = interleaved + static_cast<std::ptrdiff_t>(frameCount - n) * channelCount;
    for (int i = 0; i < n; ++i)
        m_frame[padding + i] = source[static_cast<std::ptrdiff_t>(i) * channelCount];

    double sumOfSquares = 0;
    for (int i = padding; i < kFftSize; ++i)
        sumOfSquares += double(m_frame[i]) * m_frame[i];
    const float rms = static_cast<float>(std::sqrt(sumOfSquares / kFftSize));

    for (int i = 0; i < kFftSize; ++i)
        m_frame[i] *= m_window[i];
    fftwf_execute(m_plan);
    // Bin 0 (DC) is never used.
    m_power[0] = 0;
    for (int k = 1; k < kBinCount; ++k) {
        const float re = m_spectrum[2 * k];
        const float im = m_spectrum[2 * k + 1];
        m_power[k] = 4.0f * (re * re + im * im);
    }

    if (sampleRate != m_layoutRate) {
        m_layout = bandLayout(sampleRate);
        m_layoutRate = sampleRate;
    }
    float loudestDb = kSilentDb;
    for (int i = 0; i < kSpectrumBandCount; ++i) {
        const BandBins& bins = m_layout[i];
        float sum = 0;
        for (int k = bins.low; k <= bins.high; ++k)
            sum += m_power[k];
        const float power = sum / static_cast<float>(bins.high - bins.low + 1);
        m_bandDb[i] = 10.0f * std::log10(std::max(power, kPowerFloor));
        loudestDb = std::max(loudestDb, m_bandDb[i]);
    }

    const float share = m_referenceDb < loudestDb ? kReferenceRise : kReferenceFall;
    m_referenceDb += (loudestDb - m_referenceDb) * share;
    m_referenceDb = std::max(m_referenceDb, kReferenceMinimumDb);

    updateLevels(rms);
}

void SpectrumAnalyzer::updateLevels(float rms)
{
    const float floorDb = m_referenceDb - kDisplayRangeDb;
    for (int i = 0; i < kSpectrumBandCount; ++i) {
        const float norm = (m_bandDb[i] - floorDb) / kDisplayRangeDb;
        const float target = norm <= 0 ? 0.0f : std::min(norm, 1.0f) * kBandCeiling;
        float band = std::max(m_smoothed[i] * kBandDecay, target);
        if (band < kInvisible)
            band = 0;
        float peak = std::max(m_peaks[i] * kPeakDecay, band);
        if (peak < kInvisible)
            peak = 0;
        m_smoothed[i] = band;
        m_peaks[i] = peak;
    }
    m_level = std::min(rms * kLevelScale, 1.0f);
    if (m_level < kInvisible)
        m_level = 0;
}

bool SpectrumAnalyzer::isAtRest() const
{
    if (m_level != 0)
        return false;
    for (int i = 0; i < kSpectrumBandCount; ++i) {
        if (m_smoothed[i] != 0 || m_peaks[i] != 0)
            return false;
    }
    return true;
}

} // namespace quillmere
