// Gapless chains and how soon a play is heard.
//
// gapless_boundary_error_samples: three pieces of music-like audio (pink noise
// under a chord, odd lengths) chained without a gap in WAV, FLAC, ALAC, MP3
// (LAME) and AAC in MP4, played into memory; at each boundary, how many
// frames the next file lands away from where it belongs (found by matching
// its own straight decode against the output). The largest over all
// boundaries; the goal is 0.
//
// start_to_first_frame_ms: from scheduling a file with play to its first
// sample arriving from the monitor of an armed null sink (so it includes the
// monitor's own 10 ms), on a server of the benchmark's own. The median of
// starts on an engine that has played before (a new track);
// start_to_first_frame_ms_first_play is the first play, which also connects
// the stream. The goal is under 100 ms.

#include "BenchFigures.h"
#include "BenchPulseServer.h"
#include "EngineBench.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/OfflineSink.h"
#include "audio/PulseOutput.h"
#include "platform/PulseConnection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace quillmere::bench {
namespace {

constexpr AudioFormat kChainFormat { 44100, 2 };

// The largest boundary shift of one chain; negative when the chain cannot be played.
int chainBoundaryError(const QStringList& paths)
{
    std::vector<std::vector<float>> pieces;
    for (const QString& path : paths) {
        pieces.push_back(decodeWhole(path));
        if (pieces.back().size() < static_cast<std::size_t>(kBoundaryMatchFrames) * 2)
            return -1;
    }
    auto sink = std::make_unique<OfflineSink>(kChainFormat);
    OfflineSink* offline = sink.get();
    AudioPlaybackEngine engine(std::move(sink));
    engine.setVolume(1.0);
    int next = 1;
    engine.onTrackEnd = [&] {
        if (engine.adoptPrescheduledTrack() && ++next < paths.size())
            engine.prescheduleNextIfCompatible(QUrl::fromLocalFile(paths[next]));
    };
    if (!engine.load(QUrl::fromLocalFile(paths[0])).ok() || !engine.scheduleSegment(0, true).ok()
        || !engine.prescheduleNextIfCompatible(QUrl::fromLocalFile(paths[1])))
        return -1;

    std::size_t total = 0;
    for (const auto& piece : pieces)
        total += piece.size() / 2;
    // In pieces, letting each end of track through before the next boundary comes.
    std::vector<float> output;
    while (output.size() / 2 < total + kBoundarySearchFrames) {
        const std::vector<float> part = offline->render(4410);
        if (part.empty())
            return -1;
        output.insert(output.end(), part.begin(), part.end());
        QCoreApplication::processEvents();
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }

    int worst = 0;
    std::int64_t boundary = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        worst = std::max(worst, std::abs(boundaryShift(output, pieces[i], boundary)));
        boundary += static_cast<std::int64_t>(pieces[i].size() / 2);
    }
    return worst;
}

QString piece(const QString& name, double seconds, double chordHz)
{
    return chordOverNoise(name + QStringLiteral(".wav"), 44100, seconds, 0.2,
        QStringLiteral("0.2*sin(2*PI*%1*t)+0.15*sin(2*PI*%2*t)").arg(chordHz).arg(chordHz * 1.26),
        QStringLiteral("pcm_s16le"));
}

QString tone()
{
    // A cosine: its very first sample is loud.
    return benchAudioFile(QStringLiteral("cosine_48k.wav"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=exprs='0.5*cos(2*PI*1000*t)|0.5*cos(2*PI*1000*t)':s=48000:d=0.5"),
            QStringLiteral("-c:a"), QStringLiteral("pcm_s16le") });
}

} // namespace

QUILLMERE_FIGURE(gaplessBoundaryError, "gapless_boundary_error_samples")
{
    const QString wavs[] = { piece(QStringLiteral("one"), 2.131, 220), piece(QStringLiteral("two"), 1.777, 247),
        piece(QStringLiteral("three"), 2.409, 196) };
    struct Format {
        const char* extension;
        QStringList encoder;
    };
    const Format formats[] = {
        { "wav", {} },
        { "flac", { QStringLiteral("-c:a"), QStringLiteral("flac") } },
        { "alac.m4a", { QStringLiteral("-c:a"), QStringLiteral("alac") } },
        { "mp3",
            { QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("192k") } },
        { "m4a",
            { QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-aac_pns"), QStringLiteral("0"),
                QStringLiteral("-b:a"), QStringLiteral("192k") } },
    };
    int worst = 0;
    for (const Format& format : formats) {
        QStringList paths;
        for (const QString& wav : wavs) {
            require(!wav.isEmpty(), QStringLiteral("ffmpeg could not make the pieces"));
            if (format.encoder.isEmpty()) {
                paths.append(wav);
                continue;
            }
            const QString name = QFileInfo(wav).completeBaseName() + QLatin1Char('.') + QLatin1String(format.extension);
            paths.append(benchAudioFile(name, QStringList { QStringLiteral("-i"), wav } + format.encoder));
        }
        const int error = chainBoundaryError(paths);
        require(error >= 0, QStringLiteral("the %1 chain could not be played").arg(QLatin1String(format.extension)));
        worst = std::max(worst, error);
    }
    report("gapless_boundary_error_samples", worst, "samples");
}

QUILLMERE_FIGURE(startToFirstFrame, "start_to_first_frame_ms", "start_to_first_frame_ms_first_play")
{
    const QString path = tone();
    require(!path.isEmpty(), QStringLiteral("ffmpeg could not make the tone"));
    BenchPulseServer server;
    require(server.start(), QStringLiteral("the sound server did not start"));
    PulseConnection connection(server.serverString());
    AudioPlaybackEngine engine(std::make_unique<PulseOutput>(connection));
    engine.setVolume(1.0);

    const int kStarts = sized(11, 3);
    std::vector<double> starts;
    double firstPlay = -1;
    for (int run = 0; run < kStarts; ++run) {
        require(engine.load(QUrl::fromLocalFile(path)).ok(), QStringLiteral("the tone could not be loaded"));
        // The previous file has played out and nothing is on its way any more.
        require(server.waitForSilence(std::chrono::milliseconds(100), std::chrono::seconds(3)),
            QStringLiteral("the sink does not fall silent"));
        const auto scheduled = BenchPulseServer::Clock::now();
        require(engine.scheduleSegment(0, true).ok(), QStringLiteral("the tone could not be played"));
        const auto heard = server.waitForSound(scheduled, std::chrono::seconds(3));
        require(heard.has_value(), QStringLiteral("nothing was heard"));
        const double ms = std::chrono::duration<double, std::milli>(*heard - scheduled).count();
        if (run == 0)
            firstPlay = ms;
        else
            starts.push_back(ms);
        // Let the file play out before the next track starts.
        QThread::msleep(600);
        QCoreApplication::processEvents();
    }
    std::sort(starts.begin(), starts.end());
    report("start_to_first_frame_ms", starts[starts.size() / 2], "ms");
    report("start_to_first_frame_ms_first_play", firstPlay, "ms");
}

} // namespace quillmere::bench
