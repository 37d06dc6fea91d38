// Rendering a minute of 44.1 kHz stereo audio through the whole graph on the
// render thread: decoding, the ten-band equalizer with its preamp, the track
// gain and the volume, into an offline output that pulls as fast as the audio
// comes (the goal: under 2 ms of one core per second of audio). The "_to_48k"
// figures add the conversion to a 48 kHz output, as on most sound cards.

#include "BenchFigures.h"
#include "EngineBench.h"

namespace quillmere::bench {
namespace {

constexpr AudioFormat kFileFormat { 44100, 2 };
constexpr AudioFormat kDeviceFormat { 48000, 2 };

QString mp3File()
{
    return musicFile(QStringLiteral("music.mp3"),
        { QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("256k") });
}

QString flacFile()
{
    return musicFile(QStringLiteral("music.flac"), { QStringLiteral("-c:a"), QStringLiteral("flac") });
}

void reportRender(const char* figure, const QString& path, const AudioFormat& output)
{
    require(!path.isEmpty(), QStringLiteral("ffmpeg could not make the file"));
    // The best of three runs: the first also warms the file cache.
    double best = -1;
    for (int run = 0; run < sized(3, 1); ++run) {
        const double value = renderMillisecondsPerAudioSecond(path, output);
        if (value >= 0 && (best < 0 || value < best))
            best = value;
    }
    require(best >= 0, QStringLiteral("the file could not be rendered"));
    report(figure, best, "ms");
}

} // namespace

QUILLMERE_FIGURE(renderMp3, "render_ms_per_audio_s_mp3")
{
    reportRender("render_ms_per_audio_s_mp3", mp3File(), kFileFormat);
}

QUILLMERE_FIGURE(renderFlac, "render_ms_per_audio_s_flac")
{
    reportRender("render_ms_per_audio_s_flac", flacFile(), kFileFormat);
}

QUILLMERE_FIGURE(renderMp3To48k, "render_ms_per_audio_s_mp3_to_48k")
{
    reportRender("render_ms_per_audio_s_mp3_to_48k", mp3File(), kDeviceFormat);
}

QUILLMERE_FIGURE(renderFlacTo48k, "render_ms_per_audio_s_flac_to_48k")
{
    reportRender("render_ms_per_audio_s_flac_to_48k", flacFile(), kDeviceFormat);
}

} // namespace quillmere::bench
