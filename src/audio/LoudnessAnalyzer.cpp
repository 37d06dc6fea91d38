#include "audio/LoudnessAnalyzer.h"

#include "audio/AudioDecoder.h"
#include "platform/Logging.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace quillmere {

namespace {

constexpr double kAmplitudeFloor = 1e-9; // -180 dB

double decibels(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, kAmplitudeFloor));
}

} // namespace

std::optional<LoudnessAnalyzer::Measurement> LoudnessAnalyzer::measure(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    AudioDecoder decoder;
    if (const EngineStatus opened = decoder.open(url.toLocalFile()); !opened)
        return std::nullopt;
    const int channels = decoder.format().channelCount;
    if (channels <= 0)
        return std::nullopt;

    const std::size_t bufferSize = static_cast<std::size_t>(kBlockFrames) * static_cast<std::size_t>(channels);
    const std::unique_ptr<float[]> block(new (std::nothrow) float[bufferSize]);
    if (!block) {
        qCWarning(lcAudio) << "No memory to measure the loudness of" << url.toLocalFile();
        return std::nullopt;
    }

    double sumOfSquares = 0;
    std::int64_t sampleCount = 0;
    float peak = 0;
    for (;;) {
        const int frames = decoder.read(block.get(), kBlockFrames);
        if (frames <= 0)
            break;
        // Interleaved, so every channel's samples weigh alike in one pass.
        const std::size_t samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
        double blockSum = 0;
        for (std::size_t i = 0; i < samples; ++i) {
            const float sample = block[i];
            blockSum += static_cast<double>(sample) * sample;
            peak = std::max(peak, std::fabs(sample));
        }
        sumOfSquares += blockSum;
        sampleCount += static_cast<std::int64_t>(samples);
    }
    if (!decoder.readError().isEmpty())
        qCInfo(lcAudio) << "Loudness of" << url.toLocalFile() << "measured up to a read error:" << decoder.readError();
    if (sampleCount == 0)
        return std::nullopt;

    Measurement measurement;
    measurement.rmsDb = decibels(std::sqrt(sumOfSquares / static_cast<double>(sampleCount)));
    measurement.peakDb = decibels(peak);
    return measurement;
}

} // namespace quillmere
