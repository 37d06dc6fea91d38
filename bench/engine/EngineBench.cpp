#include "EngineBench.h"

#include "BenchFigures.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/OfflineSink.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace quillmere::bench {
namespace {

constexpr int kPullFrames = 4096;

} // namespace

QString benchAudioFile(const QString& fileName, const QStringList& arguments)
{
    const QString path = scratchPath(QStringLiteral("engine/") + fileName);
    if (QFileInfo::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList {
            QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y") }
            + arguments + QStringList { path });
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make %s: %s\n", qPrintable(fileName), ffmpeg.readAll().constData());
        return {};
    }
    return path;
}

QString musicFile(const QString& fileName, const QStringList& encoderArguments)
{
    const QStringList source {
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("anoisesrc=color=pink:sample_rate=44100:amplitude=0.2:duration=60"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("aevalsrc=exprs='0.2*sin(2*PI*220*t)+0.15*sin(2*PI*277.2*t)+0.1*sin(2*PI*329.6*t)'"
                       ":s=44100:d=60"),
        QStringLiteral("-filter_complex"),
        QStringLiteral("[0][1]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo"),
    };
    return benchAudioFile(fileName, source + encoderArguments);
}

double renderMillisecondsPerAudioSecond(const QString& path, const AudioFormat& output)
{
    auto sink = std::make_unique<OfflineSink>(output);
    OfflineSink* offline = sink.get();
    AudioPlaybackEngine engine(std::move(sink));
    if (!engine.load(QUrl::fromLocalFile(path)).ok())
        return -1;
    engine.setEQ(true, { 3, 2, 1, -1, -2, 0.5, 1, 2, 3, 4 }, -3);
    engine.setTrackGain(-4.5);
    engine.setVolume(0.8);
    const double seconds = engine.duration();
    const int frames = static_cast<int>(seconds * output.sampleRate);

    const double cpuBefore = engine.renderThreadCpuSeconds();
    if (!engine.scheduleSegment(0, true).ok())
        return -1;
    // Pulled in pieces into one buffer, as an output would.
    std::vector<float> buffer(static_cast<std::size_t>(kPullFrames) * output.channelCount);
    int rendered = 0;
    while (rendered < frames) {
        const int got = offline->renderInto(buffer.data(), std::min(kPullFrames, frames - rendered));
        if (got == 0)
            return -1;
        rendered += got;
    }
    const double renderMs = (engine.renderThreadCpuSeconds() - cpuBefore) * 1000.0;
    return renderMs / seconds;
}

} // namespace quillmere::bench
