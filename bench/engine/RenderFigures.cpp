// Rendering a minute of audio through the whole graph: decoding, the ten-band
// equalizer with its preamp, the track gain, conversion to a 48 kHz output and
// the volume, on the render thread, into an offline output that pulls as fast
// as the audio comes (the goal: under 2 ms per second of audio).

#include "BenchFigures.h"
#include "EngineBench.h"

namespace quillmere::bench {
namespace {

constexpr AudioFormat kOutput { 48000, 2 };

void reportRender(const char* figure, const QString& path)
{
    if (path.isEmpty())
        return;
    // The best of three runs: the first also warms the file cache.
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        const double value = renderMillisecondsPerAudioSecond(path, kOutput);
        if (value >= 0 && (best < 0 || value < best))
            best = value;
    }
    report(figure, best, "ms");
}

} // namespace

QUILLMERE_FIGURE(renderMp3)
{
    reportRender("render_ms_per_audio_s_mp3",
        musicFile(QStringLiteral("music.mp3"),
            { QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("256k") }));
}

QUILLMERE_FIGURE(renderFlac)
{
    reportRender("render_ms_per_audio_s_flac",
        musicFile(QStringLiteral("music.flac"), { QStringLiteral("-c:a"), QStringLiteral("flac") }));
}

} // namespace quillmere::bench
