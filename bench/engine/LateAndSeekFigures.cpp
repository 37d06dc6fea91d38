// A next file queued late, and seeks while playing, through a server of the
// benchmark's own with its monitor recorded.
//
// gapless_late_boundary_error_samples: three pieces of 48 kHz FLAC (one stretch
// of a chord over quiet pink noise, cut at odd lengths), each next piece queued 0.3 s before the
// one playing ends, as it is heard; at each seam, how many frames the next
// piece lands away from where it belongs in the recording (found by matching
// its own straight decode). The largest; the goal is 0. A piece that cannot be
// queued is started the ordinary way when the one before has ended, as the
// player does.
//
// gapless_late_clicks: in the same recording, the steps from one sample to the
// next (either channel, within 50 ms of a seam) larger than one and a half
// times the largest step anywhere in the pieces themselves; steps less than a
// millisecond apart count once. The goal is 0.
//
// gapless_late_resampled_boundary_error_samples: three pieces of 44.1 kHz FLAC
// (cut in the same way at odd frames) played into a 48 kHz offline output that
// lets the engine replace what it holds, once with each next piece queued in
// time and once queued late (a quarter of a second before the playing piece
// ends, once the render thread has passed that end, so that it is joined over
// audio already rendered). At each seam, how many frames the late render lands
// away from the early one (found by matching); the largest. The goal is 0.
//
// gapless_late_resampled_clicks: the steps of the late render within 50 ms of a
// seam larger than one and a half times the largest step of the early render,
// counted as above. The goal is 0.
//
// seek_silence_ms_max: 16 seeks while playing, to odd positions of a minute of
// music in MP3, AAC in MP4 (both 44.1 kHz) and 48 kHz FLAC, each from where
// the one before left off half a second earlier; the longest run of silence
// (exact zeros) with sound on both sides that the monitor heard after a seek.
// The goal is under 5 ms.

#include "BenchFigures.h"
#include "BenchPulseServer.h"
#include "EngineBench.h"

#include "audio/AudioDecoder.h"
#include "audio/AudioPlaybackEngine.h"
#include "audio/OfflineSink.h"
#include "audio/PulseOutput.h"
#include "platform/PulseConnection.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

namespace quillmere::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr double kQueueBeforeEndSeconds = 0.3;
constexpr int kClickWindowFrames = kRate / 20;
constexpr int kClickMergeFrames = kRate / 1000;

// One stretch of music at the rate cut into pieces of the given lengths (in frames) at the cuts: played
// gaplessly they join without a step of their own, so that any step at a seam is the player's.
QStringList cutPieces(int rate, const std::vector<int>& frames)
{
    int total = 0;
    for (const int count : frames)
        total += count;
    const QString whole = chordOverNoise(QStringLiteral("late_whole_%1.wav").arg(rate), rate,
        static_cast<double>(total) / rate, 0.01,
        QStringLiteral("0.25*sin(2*PI*220*t)+0.15*sin(2*PI*277.2*t)+0.1*sin(2*PI*330*t)"), QStringLiteral("pcm_s16le"));
    QStringList pieces;
    int start = 0;
    for (const int count : frames) {
        pieces.append(whole.isEmpty()
                ? QString()
                : benchAudioFile(QStringLiteral("late_%1_%2.flac").arg(rate).arg(pieces.size()),
                    { QStringLiteral("-i"), whole, QStringLiteral("-af"),
                        QStringLiteral("atrim=start_sample=%1:end_sample=%2").arg(start).arg(start + count),
                        QStringLiteral("-c:a"), QStringLiteral("flac") }));
        start += count;
    }
    return pieces;
}

float largestStep(const std::vector<float>& audio, std::size_t fromFrame, std::size_t toFrame)
{
    float largest = 0;
    for (std::size_t frame = std::max<std::size_t>(fromFrame, 1); frame < toFrame && frame < audio.size() / 2; ++frame)
        for (std::size_t channel = 0; channel < 2; ++channel)
            largest = std::max(largest, std::fabs(audio[frame * 2 + channel] - audio[(frame - 1) * 2 + channel]));
    return largest;
}

// Clicks within the window around each seam: steps above the limit, those close together counted once.
int clicksAround(const std::vector<float>& recorded, const std::vector<std::int64_t>& seams, float limit)
{
    int clicks = 0;
    for (const std::int64_t seam : seams) {
        std::int64_t lastClick = -kClickMergeFrames - 1;
        const auto from = static_cast<std::size_t>(std::max<std::int64_t>(1, seam - kClickWindowFrames));
        for (auto frame = from; frame < static_cast<std::size_t>(seam + kClickWindowFrames); ++frame) {
            if (largestStep(recorded, frame, frame + 1) <= limit)
                continue;
            if (static_cast<std::int64_t>(frame) - lastClick > kClickMergeFrames)
                ++clicks;
            lastClick = static_cast<std::int64_t>(frame);
        }
    }
    return clicks;
}

struct LateChain {
    int boundaryError = -1;
    int clicks = -1;
};

LateChain playLateChain()
{
    // 2.131 s, 1.777 s and 2.409 s.
    const QStringList paths = cutPieces(kRate, { 102288, 85296, 115632 });
    std::vector<std::vector<float>> pieces;
    for (const QString& path : paths) {
        pieces.push_back(path.isEmpty() ? std::vector<float>() : decodeWhole(path));
        if (pieces.back().size() < static_cast<std::size_t>(kBoundaryMatchFrames) * 2)
            return {};
    }
    BenchPulseServer server;
    if (!server.start())
        return {};
    PulseConnection connection(server.serverString());
    AudioPlaybackEngine engine(std::make_unique<PulseOutput>(connection));
    engine.setVolume(1.0);

    // As the player does: a queued piece is adopted at the end; one that could not be queued starts then.
    int playing = 0;
    bool queued = false;
    int refused = 0;
    engine.onTrackEnd = [&] {
        queued = false;
        if (engine.adoptPrescheduledTrack()) {
            ++playing;
        } else if (++playing < 3) {
            if (engine.load(QUrl::fromLocalFile(paths[playing])).ok())
                (void)engine.scheduleSegment(0, true);
        }
    };
    server.startRecording();
    if (!engine.load(QUrl::fromLocalFile(paths[0])).ok() || !engine.scheduleSegment(0, true).ok())
        return {};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (playing < 3 && std::chrono::steady_clock::now() < deadline) {
        if (!queued && playing < 2 && engine.elapsedSeconds() >= engine.duration() - kQueueBeforeEndSeconds) {
            queued = true;
            if (!engine.prescheduleNextIfCompatible(QUrl::fromLocalFile(paths[playing + 1])))
                ++refused;
        }
        spin(2ms);
    }
    server.waitForSilence(200ms, 5s);
    const std::vector<float> recorded = server.takeRecording();
    engine.unload();
    if (playing < 3)
        return {};
    if (refused > 0)
        std::fprintf(stderr, "%d of 2 late pieces were refused\n", refused);

    // The first piece from its first sound; each next one where the one before ends.
    std::size_t firstSound = 0;
    while (firstSound < recorded.size() && recorded[firstSound] == 0.0f)
        ++firstSound;
    LateChain result;
    std::int64_t expected = static_cast<std::int64_t>(firstSound / 2);
    expected += boundaryShift(recorded, pieces[0], expected);
    std::vector<std::int64_t> seams;
    result.boundaryError = 0;
    std::vector<float> joined = pieces[0];
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        expected += static_cast<std::int64_t>(pieces[i - 1].size() / 2);
        seams.push_back(expected);
        const int shift = boundaryShift(recorded, pieces[i], expected);
        result.boundaryError = std::max(result.boundaryError, std::abs(shift));
        expected += shift;
        joined.insert(joined.end(), pieces[i].begin(), pieces[i].end());
    }
    result.clicks = clicksAround(recorded, seams, 1.5f * largestStep(joined, 1, joined.size() / 2));
    return result;
}

} // namespace

QUILLMERE_FIGURE(gaplessLate, "gapless_late_boundary_error_samples", "gapless_late_clicks")
{
    const LateChain chain = playLateChain();
    require(chain.boundaryError >= 0, QStringLiteral("the late chain could not be played"));
    report("gapless_late_boundary_error_samples", chain.boundaryError, "samples");
    report("gapless_late_clicks", chain.clicks, "clicks");
}

namespace {

// The pieces played one after the other into a 48 kHz offline output that replaces what it holds, as the
// player does: each adopted at its end; queued in time, the next one is queued right then, otherwise a
// quarter of a second before the playing one ends, once the render thread has passed that end. Empty on
// failure; ends gets the output frame where each piece ends.
std::vector<float> playChainOffline(const QStringList& paths, bool late, std::vector<std::int64_t>* ends)
{
    auto output = std::make_unique<OfflineSink>(AudioFormat { kRate, 2 }, true);
    OfflineSink* sink = output.get();
    AudioPlaybackEngine engine(std::move(output));
    engine.setVolume(1.0);
    ends->clear();
    std::int64_t total = 0;
    for (const QString& path : paths) {
        AudioDecoder decoder;
        if (!decoder.open(path).ok())
            return {};
        total += decoder.frameLength() * kRate / decoder.format().sampleRate;
        ends->push_back(total);
    }
    qsizetype next = 1;
    int refused = 0;
    const auto queueNext
        = [&] { refused += engine.prescheduleNextIfCompatible(QUrl::fromLocalFile(paths[next++])) ? 0 : 1; };
    engine.onTrackEnd = [&] {
        if (engine.adoptPrescheduledTrack() && !late && next < paths.size())
            queueNext();
    };
    if (!engine.load(QUrl::fromLocalFile(paths[0])).ok() || !engine.scheduleSegment(0, true).ok())
        return {};
    if (!late)
        queueNext();
    std::vector<float> heard;
    const auto pullTo = [&](std::int64_t frames) {
        while (static_cast<std::int64_t>(heard.size() / 2) < frames) {
            const std::vector<float> got = sink->render(
                static_cast<int>(std::min<std::int64_t>(2400, frames - static_cast<std::int64_t>(heard.size() / 2))));
            heard.insert(heard.end(), got.begin(), got.end());
            QCoreApplication::processEvents();
            if (got.empty())
                return false;
        }
        return true;
    };
    const int fill = kRate * AudioPlaybackEngine::kRingFillMs / 1000;
    for (std::size_t i = 0; late && i + 1 < ends->size(); ++i) {
        if (!pullTo((*ends)[i] - kRate / 4))
            return {};
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while ((sink->queuedFrames() < fill || engine.pendingNextUrl()) && std::chrono::steady_clock::now() < deadline)
            spin(1ms);
        queueNext();
    }
    if (!pullTo(ends->back() + kRate / 10) || refused > 0 || engine.lateJoinCount() != (late ? paths.size() - 1 : 0)) {
        std::fprintf(stderr, "the %s chain did not play as queued (%d refused, %d joined late)\n",
            late ? "late" : "early", refused, engine.lateJoinCount());
        return {};
    }
    return heard;
}

} // namespace

QUILLMERE_FIGURE(gaplessLateResampled, "gapless_late_resampled_boundary_error_samples", "gapless_late_resampled_clicks")
{
    // 1.131 s, 0.977 s and 1.192 s at 44.1 kHz.
    const QStringList paths = cutPieces(44100, { 49877, 43081, 52583 });
    if (paths.contains(QString()))
        return;
    std::vector<std::int64_t> ends;
    const std::vector<float> early = playChainOffline(paths, false, &ends);
    const std::vector<float> late = playChainOffline(paths, true, &ends);
    if (early.empty() || late.size() != early.size()) {
        std::fprintf(stderr, "gapless_late_resampled: the chain could not be played\n");
        return;
    }
    const std::vector<std::int64_t> seams(ends.begin(), ends.end() - 1);
    int boundaryError = 0;
    for (const std::int64_t seam : seams) {
        const std::vector<float> after(early.begin() + seam * 2, early.begin() + (seam + kBoundaryMatchFrames) * 2);
        boundaryError = std::max(boundaryError, std::abs(boundaryShift(late, after, seam)));
    }
    report("gapless_late_resampled_boundary_error_samples", boundaryError, "samples");
    report("gapless_late_resampled_clicks", clicksAround(late, seams, 1.5f * largestStep(early, 1, early.size() / 2)),
        "clicks");
}

QUILLMERE_FIGURE(seekSilence, "seek_silence_ms_max")
{
    struct File {
        QString path;
        std::vector<double> seeks;
    };
    const File files[] = {
        { musicFile(QStringLiteral("music.mp3"),
              { QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("192k") }),
            { 5.3, 8.123, 13.77, 2.001, 21.5 } },
        { musicFile(QStringLiteral("music.m4a"),
              { QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("192k") }),
            { 0.7, 5.3, 9.999, 17.31, 3.3 } },
        { musicFile(QStringLiteral("music_48k.flac"),
              { QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-c:a"), QStringLiteral("flac") }),
            { 4.4, 11.11, 0.25, 7.777, 15.5, 1.234 } },
    };
    BenchPulseServer server;
    require(server.start(), QStringLiteral("the sound server did not start"));
    PulseConnection connection(server.serverString());
    AudioPlaybackEngine engine(std::make_unique<PulseOutput>(connection));
    engine.setVolume(1.0);
    double longest = 0;
    for (const File& file : files) {
        require(!file.path.isEmpty() && engine.load(QUrl::fromLocalFile(file.path)).ok()
                && engine.scheduleSegment(0, true).ok(),
            QStringLiteral("%1 could not be played").arg(file.path));
        spin(500ms);
        // A quick run seeks once in each file.
        for (const double seek : std::span(file.seeks).first(sized(file.seeks.size(), std::size_t(1)))) {
            server.resetGaps();
            require(engine.scheduleSegment(seek, true).ok(), QStringLiteral("a seek failed"));
            spin(500ms);
            longest = std::max(longest, server.longestGapMs());
        }
    }
    engine.unload();
    report("seek_silence_ms_max", longest, "ms");
}

} // namespace quillmere::bench
