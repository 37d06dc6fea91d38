#include "platform/MediaProbe.h"

#include "platform/AdtsLength.h"
#include "platform/CafPacketTable.h"
#include "platform/HeaderFile.h"
#include "platform/HeldLength.h"
#include "platform/MediaHeaders.h"
#include "platform/MediaInput.h"
#include "platform/Mp3EncoderPadding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <QByteArrayView>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace quillmere {
namespace {

MediaProbeResult probeThroughFfmpeg(const HeaderFile& file, const QString& path);

void appendTextTags(const AVDictionary* dictionary, QList<MediaTag>& tags)
{
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (!entry->key || !entry->value)
            continue;
        if (const auto key = commonTagKey(entry->key))
            tags.append({ *key, QString::fromUtf8(entry->value), {} });
    }
}

bool isPcm(AVCodecID codec)
{
    return codec >= AV_CODEC_ID_FIRST_AUDIO && codec < AV_CODEC_ID_ADPCM_IMA_QT;
}

// ALAC keeps its bit depth in the "magic cookie" (ALACSpecificConfig) that
// FFmpeg hands over as extradata: size, "alac", version, then frameLength (4
// bytes), compatibleVersion (1) and bitDepth (1). Reading it here spares
// opening the decoder just to learn one number.
int alacBitDepth(const AVCodecParameters* parameters)
{
    constexpr int kCookieOffset = 12;
    constexpr int kBitDepthOffset = kCookieOffset + 5;
    if (parameters->extradata_size <= kBitDepthOffset
        || QByteArrayView(parameters->extradata + 4, 4) != QByteArrayView("alac"))
        return 0;
    return parameters->extradata[kBitDepthOffset];
}

int bitsPerChannel(const AVCodecParameters* parameters)
{
    if (parameters->bits_per_raw_sample > 0)
        return parameters->bits_per_raw_sample;
    if (isPcm(parameters->codec_id))
        return av_get_bits_per_sample(parameters->codec_id);
    if (parameters->codec_id == AV_CODEC_ID_ALAC)
        return alacBitDepth(parameters);
    return 0;
}

double durationOf(const AVFormatContext* context, const AVStream* audio)
{
    if (audio->duration != AV_NOPTS_VALUE && audio->duration > 0 && audio->time_base.den > 0) {
        const double seconds = static_cast<double>(audio->duration) * av_q2d(audio->time_base);
        if (std::isfinite(seconds) && seconds > 0)
            return seconds;
    }
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return static_cast<double>(context->duration) / AV_TIME_BASE;
    return 0;
}

// What the player plays: MP3 without the encoder's delay and padding that
// FFmpeg counts in the stream's length, ALAC in CAF without the unused end of
// its last packet, ADTS as its frames count it instead of FFmpeg's estimate
// from the bit rate. The decoder trims and counts the same.
double playedDuration(const QString& path, AVFormatContext* context, AVStream* audio)
{
    const double seconds = durationOf(context, audio);
    const QByteArrayView demuxer(context->iformat->name);
    const int rate = audio->codecpar->sample_rate;
    if (demuxer == "mp3" && rate > 0 && context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        double played = seconds;
        if (const auto padding = readMp3EncoderPadding(path)) {
            // Counted in whole frames, so that an exact length does not land a hair below itself.
            const qint64 frames = std::llround(seconds * rate) - padding->delayFrames - padding->paddingFrames;
            played = static_cast<double>(std::max<qint64>(0, frames)) / rate;
        }
        // FFmpeg takes the Xing frame's word also for a file cut short; the library shows what is there.
        if (const auto size = readMp3StatedSize(path))
            played = mp3LengthPresent(played, *size);
        return played;
    }
    if (demuxer == "caf" && audio->codecpar->codec_id == AV_CODEC_ID_ALAC && rate > 0) {
        if (const auto frames = cafAlacFrameCount(path))
            return static_cast<double>(*frames) / rate;
    }
    if (demuxer == "aac") {
        if (const auto frames = readAdtsLength(path))
            return frames->seconds();
    }
    // A file cut short states the whole stream; the library shows what the file can hold.
    if (demuxer == "flac" && rate > 0) {
        if (const auto held = readFlacSamplesHeld(path))
            return std::min(seconds, static_cast<double>(*held) / rate);
    }
    if (const auto end = mp4StreamEndInFile(context, audio)) {
        const std::int64_t start = audio->start_time != AV_NOPTS_VALUE ? audio->start_time : 0;
        return std::clamp(static_cast<double>(*end - start) * av_q2d(audio->time_base), 0.0, seconds);
    }
    return seconds;
}

// The stream's own bit rate where FFmpeg found one, else the file without its
// pictures over the length.
double audioBitRateOf(const QString& path, const AVFormatContext* context, const AVStream* audio, double seconds)
{
    if (audio->codecpar->bit_rate > 0)
        return static_cast<double>(audio->codecpar->bit_rate);
    if (!(seconds > 0))
        return 0;
    qint64 bytes = QFileInfo(path).size();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)
            bytes -= context->streams[i]->attached_pic.size;
    }
    return bytes > 0 ? static_cast<double>(bytes) * 8.0 / seconds : 0;
}

} // namespace

std::optional<MediaTagKey> commonTagKey(QByteArrayView nativeKey)
{
    // FFmpeg already folds ID3 frames, iTunes atoms, Vorbis comments and RIFF
    // INFO chunks into these generic names; its dictionary keys compare without case.
    struct Mapping {
        const char* name;
        MediaTagKey key;
    };
    static constexpr Mapping mappings[] = {
        { "title", MediaTagKey::title },
        { "artist", MediaTagKey::artist },
        { "album", MediaTagKey::albumName },
        { "genre", MediaTagKey::type },
        { "date", MediaTagKey::creationDate },
    };
    for (const Mapping& mapping : mappings) {
        if (nativeKey.compare(QByteArrayView(mapping.name), Qt::CaseInsensitive) == 0)
            return mapping.key;
    }
    return std::nullopt;
}

void appendCommonTags(const TagDictionary& tags, QList<MediaTag>& out)
{
    for (const auto& [key, value] : tags.entries()) {
        if (const auto common = commonTagKey(key))
            out.append({ *common, QString::fromUtf8(value), {} });
    }
}

MediaProbeResult probeMediaFile(const QString& path)
{
    HeaderFile file;
    if (file.open(path)) {
        const QString demuxer = demuxerForFile(QFileInfo(path).suffix(), file.read(0, 16));
        std::optional<MediaProbeResult> read;
        if (demuxer == QLatin1String("mp3"))
            read = readMp3Headers(file);
        else if (demuxer == QLatin1String("flac"))
            read = readFlacHeaders(file);
        else if (demuxer == QLatin1String("mov"))
            read = readMp4Headers(file);
        if (read)
            return *read;
    }
    return probeThroughFfmpeg(file, path);
}

MediaProbeResult probeMediaFileThroughFfmpeg(const QString& path)
{
    HeaderFile file;
    file.open(path);
    return probeThroughFfmpeg(file, path);
}

namespace {

MediaProbeResult probeThroughFfmpeg(const HeaderFile& file, const QString& path)
{
    MediaProbeResult result;

    // Stream analysis is run only where the container's header leaves the
    // sample rate or the duration open (MP3, ADTS, FLAC): WAV, AIFF, CAF and
    // MP4 headers say everything, and analysing a PCM stream costs far more
    // than reading its header.
    MediaInputOptions options;
    options.readStreamInfo = false;
    MediaInput input = openMediaInput(file, path, options);
    if (!input.ok()) {
        result.error = input.error;
        return result;
    }
    AVFormatContext* context = input.context.get();
    int audioIndex = firstAudioStreamIndex(context);
    if (!input.streamInfoRead
        && (audioIndex < 0 || context->streams[audioIndex]->codecpar->sample_rate <= 0
            || durationOf(context, context->streams[audioIndex]) <= 0)) {
        const int infoError = analyseAudioStreams(context);
        if (infoError < 0) {
            result.error = ffmpegErrorText(infoError);
            return result;
        }
        audioIndex = firstAudioStreamIndex(context);
    }
    if (audioIndex < 0) {
        result.error = QStringLiteral("The file holds no audio.");
        return result;
    }
    AVStream* audio = context->streams[audioIndex];

    result.opened = true;
    appendTextTags(context->metadata, result.tags);
    appendTextTags(audio->metadata, result.tags);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->attached_pic.data
            && stream->attached_pic.size > 0) {
            result.tags.append({ MediaTagKey::artwork, {},
                QByteArray(reinterpret_cast<const char*>(stream->attached_pic.data), stream->attached_pic.size) });
        }
    }
    result.durationSeconds = playedDuration(path, context, audio);
    // Over the length the file holds, as the header readers count it.
    result.audioBitRate = audioBitRateOf(path, context, audio, result.durationSeconds);
    result.sampleRate = audio->codecpar->sample_rate > 0 ? audio->codecpar->sample_rate : 0;
    result.bitsPerChannel = bitsPerChannel(audio->codecpar);
    return result;
}

} // namespace

} // namespace quillmere
