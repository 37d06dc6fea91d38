/*
 * Measures a local file's loudness by decoding it block by block into one heap buffer and feeding
 * every interleaved sample to Totals. Totals keeps eight lane sums of squares and eight lane
 * peaks. After the last block the lanes are combined: the mean of the squares over all samples
 * gives the RMS, and the largest lane peak gives the peak, both converted to floored decibels. A
 * URL that is not a local file, a failed open, zero channels, a failed allocation or a file with
 * no readable sample gives no result.
 */
#include "audio/LoudnessAnalyzer.h"

#include "audio/AudioDecoder.h"
#include "platform/Logging.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>

namespace quillmere {

namespace {

constexpr double kAmplitudeFloor = 1e-9; // -180 dB

double decibels(double amplitude)
{
    // The floor keeps log10 finite: a silent file's RMS of 0 becomes 1e-9, which gives -180 dB.
    return 20.0 * std::log10(std::max(amplitude, kAmplitudeFloor));
}

// The running sum of squares and the peak, kept in kLanes independent lanes:
// with a single sum every addition waits for the one before, while lanes side
// by side let the compiler use vector registers.
struct Totals {
    static constexpr std::size_t kLanes = 8;
    double sums[kLanes] = {};
    float peaks[kLanes] = {};

    void add(const float* samples, std::size_t count)
    {
        std::size_t i = 0;
        // Full groups of eight go across lanes 0 to 7, and the remainder all goes to lane 0. For
        // example, with 13 samples, samples 0 to 7 fill the lanes and samples 8 to 12 add to lane
        // 0.
        for (; i + kLanes <= count; i += kLanes) {
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                take(lane, samples[i + lane]);
        }
        for (; i < count; ++i)
            take(0, samples[i]);
    }
    void take(std::size_t lane, float sample)
    {
        // Each square is computed and summed in double, even though the samples are float.
        sums[lane] += static_cast<double>(sample) * sample;
        const float magnitude = std::fabs(sample);
        // Peaks start at 0, so a file of pure silence keeps a peak of 0, which decibels() floors.
        peaks[lane] = magnitude > peaks[lane] ? magnitude : peaks[lane];
    }
    double sumOfSquares() const
    {
        double total = 0;
        for (const double sum : sums)
            total += sum;
        return total;
    }
    float peak() const { return *std::max_element(std::begin(peaks), std::end(peaks)); }
};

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
    // The nothrow new gives null instead of throwing, so a buffer that cannot be allocated is
    // logged and measured as nothing.
    const std::unique_ptr<float[]> block(new (std::nothrow) float[bufferSize]);
    if (!block) {
        qCWarning(lcAudio) << "No memory to measure the loudness of" << url.toLocalFile();
        return std::nullopt;
    }

    Totals totals;
    std::int64_t sampleCount = 0;
    for (;;) {
        const int frames = decoder.read(block.get(), kBlockFrames);
        // A count of zero or less ends the loop, whether at the end of the file or at a read
        // error; readError() tells the two apart afterwards.
        if (frames <= 0)
            break;
        // Interleaved, so every channel's samples weigh alike in one pass.
        const std::size_t samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
        totals.add(block.get(), samples);
        sampleCount += static_cast<std::int64_t>(samples);
    }
    if (!decoder.readError().isEmpty())
        qCInfo(lcAudio) << "Loudness of" << url.toLocalFile() << "measured up to a read error:" << decoder.readError();
    // Returning nothing here also avoids dividing by a zero sample count.
    if (sampleCount == 0)
        return std::nullopt;

    Measurement measurement;
    measurement.rmsDb = decibels(std::sqrt(totals.sumOfSquares() / static_cast<double>(sampleCount)));
    measurement.peakDb = decibels(totals.peak());
    return measurement;
}

} // namespace quillmere
