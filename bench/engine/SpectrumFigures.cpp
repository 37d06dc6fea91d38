// Figures of the output spectrum and the whole-file loudness measurement.
//   spectrum_us_per_block     one analysis of a 2048-frame stereo block (frame, window, transform,
//                             bands, levels), microseconds; goal < 20
//   loudness_x_realtime_flac  whole-file loudness of a minute of stereo 44.1 kHz FLAC on one thread,
//                             as a multiple of its playing time; goal >= 300

#include "BenchFigures.h"
#include "EngineBench.h"

#include "audio/AudioDecoder.h"
#include "audio/LoudnessAnalyzer.h"
#include "audio/SpectrumAnalyzer.h"

#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

using quillmere::LoudnessAnalyzer;
using quillmere::SpectrumAnalyzer;
using quillmere::bench::report;
using quillmere::bench::require;
using quillmere::bench::sized;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

QUILLMERE_FIGURE(spectrumAnalysis, "spectrum_us_per_block")
{
    constexpr int rate = 44100;
    constexpr int frames = SpectrumAnalyzer::kFftSize;
    // Tones over a little noise, so that every band has something to sum.
    std::vector<float> block(static_cast<size_t>(frames) * 2);
    unsigned state = 1;
    for (int i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / (1u << 24) - 0.5) * 0.05;
        const double t = static_cast<double>(i) / rate;
        const auto value = static_cast<float>(
            0.3 * std::sin(2 * std::numbers::pi * 110 * t) + 0.2 * std::sin(2 * std::numbers::pi * 2500 * t) + noise);
        block[2 * static_cast<size_t>(i)] = value;
        block[2 * static_cast<size_t>(i) + 1] = value;
    }
    // Each call a second after the last, so every call is analysed.
    double now = 0;
    SpectrumAnalyzer analyzer([&now] { return now += 1.0; });
    float sink = 0;
    auto run = [&](int count) {
        for (int i = 0; i < count; ++i) {
            block[0] = static_cast<float>(i % 3) * 0.01f; // the input changes from call to call
            if (auto output = analyzer.processIfDue(block.data(), frames, 2, rate))
                sink += output->bands[7];
        }
    };
    run(sized(2000, 50));
    const int count = sized(50000, 500);
    const Clock::time_point start = Clock::now();
    run(count);
    const double seconds = secondsSince(start);
    report("spectrum_us_per_block", seconds / count * 1e6, "us");
    if (sink < 0)
        std::puts("");
}

QUILLMERE_FIGURE(loudnessMeasurement, "loudness_x_realtime_flac")
{
    const QString path
        = quillmere::bench::musicFile(QStringLiteral("music.flac"), { QStringLiteral("-c:a"), QStringLiteral("flac") });
    require(!path.isEmpty(), QStringLiteral("ffmpeg could not make the file"));
    const QUrl url = QUrl::fromLocalFile(path);
    quillmere::AudioDecoder probe;
    require(probe.open(path).ok(), QStringLiteral("%1 cannot be opened").arg(path));
    const double seconds = probe.durationSeconds();
    // The best of three runs: the first also warms the file cache.
    double best = 0;
    for (int run = 0; run < sized(3, 1); ++run) {
        const Clock::time_point start = Clock::now();
        require(LoudnessAnalyzer::measure(url).has_value(), QStringLiteral("the file could not be measured"));
        best = std::max(best, seconds / secondsSince(start));
    }
    report("loudness_x_realtime_flac", best, "x");
}
