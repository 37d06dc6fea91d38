/*
 * Makes the benchmark's test audio with the ffmpeg CLI and measures the engine against it. Each
 * file is kept in the scratch folder, so later calls reuse it. chordOverNoise and musicFile build
 * lavfi sources (pink noise mixed with a chord, made stereo) and pass them to benchAudioFile.
 * decodeWhole gives a reference decode that boundaryShift aligns against an engine's output.
 * renderMillisecondsPerAudioSecond times a whole offline render.
 */
#include "EngineBench.h"

#include "BenchFigures.h"

#include "audio/AudioDecoder.h"
#include "audio/AudioPlaybackEngine.h"
#include "audio/OfflineSink.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quillmere::bench {
namespace {

// Frames asked of the offline sink per renderInto call, which also sizes the pull buffer.
constexpr int kPullFrames = 4096;

} // namespace

QString benchAudioFile(const QString& fileName, const QStringList& arguments)
{
    const QString path = scratchPath(QStringLiteral("engine/") + fileName);
    // Only existence is checked: a file already in the scratch folder is reused whatever arguments
    // made it.
    if (QFileInfo::exists(path))
        return path;
    QProcess ffmpeg;
    // Merged so that readAll below also holds what ffmpeg wrote to its error output.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList {
            QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y") }
            + arguments + QStringList { path });
    // A start failure, a run past 120 s or a nonzero exit all give an empty path.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make %s: %s\n", qPrintable(fileName), ffmpeg.readAll().constData());
        return {};
    }
    return path;
}

QString chordOverNoise(const QString& fileName, int sampleRate, double seconds, double noiseAmplitude,
    const QString& chord, const QString& codec)
{
    // Input 0 is the noise and input 1 the chord; amix with normalize=0 adds them without scaling
    // either down.
    return benchAudioFile(fileName,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("anoisesrc=color=pink:sample_rate=%1:amplitude=%2:duration=%3")
                .arg(sampleRate)
                .arg(noiseAmplitude)
                .arg(seconds),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=exprs='%1':s=%2:d=%3").arg(chord).arg(sampleRate).arg(seconds),
            QStringLiteral("-filter_complex"),
            QStringLiteral("[0][1]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo"), QStringLiteral("-c:a"),
            codec });
}

void spin(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    // The timer quits the local loop, so queued events and timers run until then.
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

QString musicFile(const QString& fileName, const QStringList& encoderArguments)
{
    // Long enough in a quick run for every seek the figures make.
    const int seconds = sized(60, 25);
    const QStringList source {
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("anoisesrc=color=pink:sample_rate=44100:amplitude=0.2:duration=%1").arg(seconds),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("aevalsrc=exprs='0.2*sin(2*PI*220*t)+0.15*sin(2*PI*277.2*t)+0.1*sin(2*PI*329.6*t)'"
                       ":s=44100:d=%1")
            .arg(seconds),
        QStringLiteral("-filter_complex"),
        QStringLiteral("[0][1]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo"),
    };
    return benchAudioFile(fileName, source + encoderArguments);
}

std::vector<float> decodeWhole(const QString& path)
{
    AudioDecoder decoder;
    if (!decoder.open(path).ok())
        return {};
    std::vector<float> all;
    std::vector<float> block(4096 * static_cast<std::size_t>(decoder.format().channelCount));
    // Ends when read gives 0 frames.
    while (const int frames = decoder.read(block.data(), 4096))
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(frames) * 2);
    return all;
}

int boundaryShift(const std::vector<float>& output, const std::vector<float>& piece, std::int64_t expected)
{
    double best = INFINITY;
    // Starting at the edge means a result of kBoundarySearchFrames when no shift fits inside the
    // output.
    int bestShift = kBoundarySearchFrames;
    const auto frames = static_cast<std::int64_t>(output.size() / 2);
    const std::size_t compared
        = std::min<std::size_t>(static_cast<std::size_t>(kBoundaryMatchFrames) * 2, piece.size());
    for (int shift = -kBoundarySearchFrames; shift <= kBoundarySearchFrames; ++shift) {
        const std::int64_t at = expected + shift;
        // Skips shifts whose compared window would start before the output or run past its end.
        if (at < 0 || at + kBoundaryMatchFrames > frames)
            continue;
        double error = 0;
        // Stops summing once this shift can no longer beat the best so far.
        for (std::size_t i = 0; i < compared && error < best; ++i)
            error += std::fabs(output[static_cast<std::size_t>(at) * 2 + i] - piece[i]);
        // On equal error the shift nearer zero wins: if -3 and +2 both match exactly, the result
        // is +2.
        if (error < best || (error == best && std::abs(shift) < std::abs(bestShift))) {
            best = error;
            bestShift = shift;
        }
    }
    return bestShift;
}

double renderMillisecondsPerAudioSecond(const QString& path, const AudioFormat& output)
{
    auto sink = std::make_unique<OfflineSink>(output);
    // Kept to pull audio after the engine takes ownership of the sink.
    OfflineSink* offline = sink.get();
    AudioPlaybackEngine engine(std::move(sink));
    if (!engine.load(QUrl::fromLocalFile(path)).ok())
        return -1;
    engine.setEQ(true, { 3, 2, 1, -1, -2, 0.5, 1, 2, 3, 4 }, -3);
    engine.setTrackGain(-4.5);
    engine.setVolume(0.8);
    const double seconds = engine.duration();
    // For example, 25 s at 48000 Hz gives 1,200,000 frames to render.
    const int frames = static_cast<int>(seconds * output.sampleRate);

    // Read before scheduling, so the decode at the start is counted too.
    const double cpuBefore = engine.renderThreadCpuSeconds();
    if (!engine.scheduleSegment(0, true).ok())
        return -1;
    // Pulled in pieces into one buffer, as an output would.
    std::vector<float> buffer(static_cast<std::size_t>(kPullFrames) * output.channelCount);
    int rendered = 0;
    while (rendered < frames) {
        const int got = offline->renderInto(buffer.data(), std::min(kPullFrames, frames - rendered));
        // The sink gave nothing before the whole length was rendered, so the figure is reported as
        // failed.
        if (got == 0)
            return -1;
        rendered += got;
    }
    const double renderMs = (engine.renderThreadCpuSeconds() - cpuBefore) * 1000.0;
    // For example, 250 ms of render-thread time over 25 s of audio gives 10.
    return renderMs / seconds;
}

} // namespace quillmere::bench
