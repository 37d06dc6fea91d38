#include "audio/AudioDecoder.h"

#include "platform/AdtsLength.h"
#include "platform/CafPacketTable.h"
#include "platform/HeldLength.h"
#include "platform/Logging.h"
#include "platform/MediaInput.h"
#include "platform/Mp3EncoderPadding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillmere {
namespace {

// Decoding starts this far before a seek target, so that lossy decoders have
// rebuilt their overlap and bit reservoir by the time the target comes out.
constexpr double kSeekPrerollSeconds = 0.3;
// Damaged packets in a row after which the rest of the file is given up.
constexpr int kMaxConsecutiveDecodeErrors = 64;
// How far a resampled frame's timestamp may lie from where the previous one
// ended before it counts as a jump: the resampler holds back a few frames.
constexpr std::int64_t kResamplerSlackFrames = 64;

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

bool isPcm(AVCodecID id)
{
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

} // namespace

struct AudioDecoder::Codec {
    MediaInputHandle input;
    int streamIndex = -1;
    AVRational timeBase { 0, 1 };
    std::int64_t startTimestamp = 0; // stream timestamp of file frame 0
    std::unique_ptr<AVCodecContext, CodecContextDeleter> context;
    std::unique_ptr<SwrContext, ResamplerDeleter> converter;
    // What the converter was built for: the decoded frames' layout, sample
    // format and rate. A stream may change any of them part-way (joined
    // encodes), and a converter fed another layout reads planes that are not
    // there. The output is always the processing format of open().
    AVChannelLayout converterLayout {};
    int converterSampleFormat = AV_SAMPLE_FMT_NONE;
    int converterRate = 0;
    AVChannelLayout outputLayout {};
    int outputRate = 0;
    std::unique_ptr<AVPacket, PacketDeleter> packet;
    std::unique_ptr<AVFrame, FrameDeleter> frame;

    std::vector<float> pending; // converted frames not yet handed out
    int pendingBegin = 0; // in frames
    int pendingEnd = 0;
    std::int64_t pendingFirstFrame = 0; // file frame of pending[pendingBegin]

    std::int64_t expectedNextFrame = -1; // file frame after the last decoded one; -1 after a seek
    bool draining = false; // the decoder was sent the end of the stream
    bool reachedLength = false; // everything up to the exact length was decoded
    int consecutiveErrors = 0;
    bool gaveUpOnDamage = false; // damaged packets in a row made the decoder give up the rest of the file
    bool readFromStart = true; // decoded without a jump since frame 0, so the frames counted are the file's
    bool endFound = false; // the end found was adopted (once per open)

    ~Codec()
    {
        av_channel_layout_uninit(&converterLayout);
        av_channel_layout_uninit(&outputLayout);
    }

    bool resampling() const { return converter && converterRate != outputRate; }
    bool ensureConverter(const AVFrame* frame);
};

bool AudioDecoder::Codec::ensureConverter(const AVFrame* frame)
{
    if (frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0 || frame->format < 0)
        return false;
    AVChannelLayout layout {};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&layout, &frame->ch_layout);
    if (converter && frame->format == converterSampleFormat && frame->sample_rate == converterRate
        && av_channel_layout_compare(&layout, &converterLayout) == 0) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    converter.reset();
    av_channel_layout_uninit(&converterLayout);
    converterLayout = layout;
    converterSampleFormat = frame->format;
    converterRate = frame->sample_rate;
    SwrContext* created = nullptr;
    int error = swr_alloc_set_opts2(&created, &outputLayout, AV_SAMPLE_FMT_FLT, outputRate, &converterLayout,
        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    converter.reset(created);
    if (error >= 0)
        error = swr_init(created);
    if (error < 0) {
        converter.reset();
        return false;
    }
    return true;
}

AudioDecoder::AudioDecoder() = default;
AudioDecoder::~AudioDecoder() = default;

bool AudioDecoder::isOpen() const
{
    return m_codec != nullptr;
}

void AudioDecoder::close()
{
    m_codec.reset();
    m_path.clear();
    m_format = {};
    m_frameLength.store(0, std::memory_order_relaxed);
    m_lengthExact = false;
    m_position = 0;
    m_dropBefore = 0;
    m_atEnd = false;
    m_readError.clear();
}

double AudioDecoder::durationSeconds() const
{
    return m_format.sampleRate > 0 ? static_cast<double>(frameLength()) / m_format.sampleRate : 0.0;
}

EngineStatus AudioDecoder::open(const QString& path)
{
    close();
    MediaInput input = openMediaInput(path);
    if (!input.ok())
        return EngineStatus::failure(input.error);

    auto codec = std::make_unique<Codec>();
    AVFormatContext* formatContext = input.context.get();
    codec->streamIndex = firstAudioStreamIndex(formatContext);
    if (codec->streamIndex < 0)
        return EngineStatus::failure(QStringLiteral("The file holds no audio."));
    AVStream* stream = formatContext->streams[codec->streamIndex];
    for (unsigned i = 0; i < formatContext->nb_streams; ++i) {
        if (static_cast<int>(i) != codec->streamIndex)
            formatContext->streams[i]->discard = AVDISCARD_ALL;
    }

    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return EngineStatus::failure(ffmpegErrorText(AVERROR_DECODER_NOT_FOUND));
    codec->context.reset(avcodec_alloc_context3(decoder));
    if (!codec->context)
        return EngineStatus::failure(ffmpegErrorText(AVERROR(ENOMEM)));
    int error = avcodec_parameters_to_context(codec->context.get(), stream->codecpar);
    if (error >= 0) {
        codec->context->pkt_timebase = stream->time_base;
        error = avcodec_open2(codec->context.get(), decoder, nullptr);
    }
    if (error < 0)
        return EngineStatus::failure(ffmpegErrorText(error));

    AVCodecContext* context = codec->context.get();
    if (context->sample_rate <= 0 || context->ch_layout.nb_channels <= 0)
        return EngineStatus::failure(ffmpegErrorText(AVERROR_INVALIDDATA));

    if (context->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&codec->outputLayout, context->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&codec->outputLayout, &context->ch_layout);
    // Built for what the header says; rebuilt when a decoded frame says otherwise.
    AVFrame expected {};
    expected.ch_layout = context->ch_layout;
    expected.format = context->sample_fmt;
    expected.sample_rate = context->sample_rate;
    codec->outputRate = context->sample_rate;
    if (!codec->ensureConverter(&expected))
        return EngineStatus::failure(ffmpegErrorText(AVERROR_INVALIDDATA));

    codec->packet.reset(av_packet_alloc());
    codec->frame.reset(av_frame_alloc());
    if (!codec->packet || !codec->frame)
        return EngineStatus::failure(ffmpegErrorText(AVERROR(ENOMEM)));

    codec->timeBase = stream->time_base;
    codec->startTimestamp = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;

    m_format = { context->sample_rate, context->ch_layout.nb_channels };
    const AVRational frameBase { 1, context->sample_rate };
    std::int64_t length = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        length = av_rescale_q(stream->duration, stream->time_base, frameBase);
    else if (formatContext->duration != AV_NOPTS_VALUE && formatContext->duration > 0)
        length = av_rescale_q(formatContext->duration, AVRational { 1, AV_TIME_BASE }, frameBase);
    m_lengthExact = length > 0 && formatContext->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;

    const QByteArrayView demuxer(formatContext->iformat->name);
    if (demuxer == "mp3") {
        // The stream's length counts the encoder's delay and padding, which the decoder trims.
        if (const auto padding = readMp3EncoderPadding(path); padding && m_lengthExact)
            length = std::max<std::int64_t>(0, length - padding->delayFrames - padding->paddingFrames);
    } else if (demuxer == "caf" && !isPcm(stream->codecpar->codec_id)) {
        // Counted in whole packets; the last packet is usually shorter. For
        // ALAC that packet states its own length, so the length is exact.
        const auto frames
            = stream->codecpar->codec_id == AV_CODEC_ID_ALAC ? cafAlacFrameCount(path) : std::optional<qint64>();
        m_lengthExact = frames.has_value();
        if (frames)
            length = *frames;
    } else if (demuxer == "aac") {
        // FFmpeg estimates an ADTS stream's length from its first frames' bit rate; the frames tell exactly.
        if (const auto adts = readAdtsLength(path)) {
            length = av_rescale(adts->frames * 1024, context->sample_rate, adts->sampleRate);
            m_lengthExact = true;
        }
    }
    // A file cut short states the whole stream: the length is what the file can hold, so that the position
    // and the seek bar run against that from the start. Reading finds the exact end (adoptFoundEnd()).
    if (m_lengthExact && demuxer == "flac") {
        if (const auto held = readFlacSamplesHeld(path))
            length = std::min<std::int64_t>(length, *held);
    } else if (m_lengthExact) {
        if (const auto end = mp4StreamEndInFile(formatContext, stream))
            length = std::clamp<std::int64_t>(
                av_rescale_q(*end - codec->startTimestamp, stream->time_base, frameBase), 0, length);
    }

    m_frameLength.store(length, std::memory_order_relaxed);

    codec->input = std::move(input.context);
    m_codec = std::move(codec);
    m_path = path;
    return EngineStatus::success();
}

int AudioDecoder::read(float* out, int maxFrames)
{
    if (!m_codec || maxFrames <= 0)
        return 0;
    Codec& codec = *m_codec;
    const int channels = m_format.channelCount;
    int done = 0;
    while (done < maxFrames) {
        const int available = codec.pendingEnd - codec.pendingBegin;
        if (available > 0) {
            const int take = std::min(available, maxFrames - done);
            std::memcpy(out + static_cast<std::size_t>(done) * channels,
                codec.pending.data() + static_cast<std::size_t>(codec.pendingBegin) * channels,
                sizeof(float) * static_cast<std::size_t>(take) * channels);
            codec.pendingBegin += take;
            done += take;
            m_position = codec.pendingFirstFrame + take;
            codec.pendingFirstFrame += take;
            continue;
        }
        if (m_atEnd || !decodeNextFrame()) {
            if (!m_atEnd)
                adoptFoundEnd();
            m_atEnd = true;
            break;
        }
    }
    return done;
}

void AudioDecoder::adoptFoundEnd()
{
    // A file cut short (a broken copy or download) still states its whole
    // length; where decoding ran out before it, the end found is the file's
    // end. So it is where the rest of the file was given up as damaged (a
    // download whose missing part was left as zeros, which an MP4's sample
    // table still hands out as packets), but not after a read error, which
    // says nothing about the file. A length that was only estimated takes the
    // end found, before or after it, where reading ran from the file's start:
    // after a jump the frames are placed by the estimate too.
    Codec& codec = *m_codec;
    const std::int64_t found = codec.expectedNextFrame;
    const std::int64_t length = m_frameLength.load(std::memory_order_relaxed);
    if (codec.endFound || codec.reachedLength || (!m_readError.isEmpty() && !codec.gaveUpOnDamage) || found < 0)
        return;
    if (m_lengthExact ? found >= length : !codec.readFromStart || found == length)
        return;
    qCInfo(lcAudio, "%s ends at frame %lld, not at its stated length of %lld frames", qUtf8Printable(m_path),
        static_cast<long long>(found), static_cast<long long>(length));
    codec.endFound = true;
    m_frameLength.store(found, std::memory_order_relaxed);
    m_position = std::min(m_position, found);
    if (m_endFound)
        m_endFound(found);
}

bool AudioDecoder::decodeNextFrame()
{
    Codec& codec = *m_codec;
    if (codec.reachedLength)
        return false;
    AVCodecContext* context = codec.context.get();
    for (;;) {
        const int received = avcodec_receive_frame(context, codec.frame.get());
        if (received == 0) {
            codec.consecutiveErrors = 0;
            takeDecodedFrame();
            av_frame_unref(codec.frame.get());
            if (codec.pendingEnd > codec.pendingBegin)
                return true;
            if (codec.reachedLength)
                return false;
            continue;
        }
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN)) {
            // A damaged packet: skip it, as players do, unless nothing decodes any more.
            if (++codec.consecutiveErrors > kMaxConsecutiveDecodeErrors) {
                m_readError = ffmpegErrorText(received);
                codec.gaveUpOnDamage = true;
                return false;
            }
            continue;
        }
        if (codec.draining)
            return false;

        const int readResult = av_read_frame(codec.input.get(), codec.packet.get());
        if (readResult < 0) {
            if (readResult != AVERROR_EOF) {
                m_readError = ffmpegErrorText(readResult);
                qCWarning(lcAudio, "reading %s ended early: %s", qUtf8Printable(m_path), qUtf8Printable(m_readError));
            }
            codec.draining = true;
            avcodec_send_packet(context, nullptr);
            continue;
        }
        if (codec.packet->stream_index != codec.streamIndex) {
            av_packet_unref(codec.packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(context, codec.packet.get());
        av_packet_unref(codec.packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN) && ++codec.consecutiveErrors > kMaxConsecutiveDecodeErrors) {
            m_readError = ffmpegErrorText(sent);
            codec.gaveUpOnDamage = true;
            return false;
        }
    }
}

void AudioDecoder::takeDecodedFrame()
{
    Codec& codec = *m_codec;
    AVFrame* frame = codec.frame.get();
    if (frame->nb_samples <= 0 || !codec.ensureConverter(frame))
        return; // nothing, or nothing that converts: dropped like a damaged packet

    const int channels = m_format.channelCount;
    const int capacity = swr_get_out_samples(codec.converter.get(), frame->nb_samples);
    if (capacity <= 0)
        return;
    const std::size_t needed = static_cast<std::size_t>(capacity) * channels;
    if (codec.pending.size() < needed)
        codec.pending.resize(needed);
    auto* outData = reinterpret_cast<std::uint8_t*>(codec.pending.data());
    const int count = swr_convert(codec.converter.get(), &outData, capacity,
        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (count <= 0)
        return;

    // Where this frame lies in the file: from its timestamp, unless that is
    // missing or only a rounding step away from where the previous one ended
    // (a resampler's own delay away, when the frames come at another rate).
    std::int64_t first = codec.expectedNextFrame >= 0 ? codec.expectedNextFrame : m_dropBefore;
    const std::int64_t timestamp = frame->best_effort_timestamp;
    if (timestamp != AV_NOPTS_VALUE) {
        const std::int64_t stamped
            = av_rescale_q(timestamp - codec.startTimestamp, codec.timeBase, AVRational { 1, m_format.sampleRate });
        const std::int64_t slack = codec.resampling() ? kResamplerSlackFrames : 1;
        if (codec.expectedNextFrame < 0 || std::llabs(stamped - codec.expectedNextFrame) > slack)
            first = stamped;
    }
    codec.expectedNextFrame = first + count;

    const std::int64_t length = m_frameLength.load(std::memory_order_relaxed);
    const int begin = static_cast<int>(std::clamp<std::int64_t>(m_dropBefore - first, 0, count));
    int end = count;
    if (m_lengthExact) {
        end = static_cast<int>(std::clamp<std::int64_t>(length - first, 0, count));
        if (first + count >= length)
            codec.reachedLength = true;
    }
    if (begin >= end)
        return;

    float* samples = codec.pending.data() + static_cast<std::size_t>(begin) * channels;
    const std::size_t sampleCount = static_cast<std::size_t>(end - begin) * channels;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
    }
    codec.pendingBegin = begin;
    codec.pendingEnd = end;
    codec.pendingFirstFrame = first + begin;
}

bool AudioDecoder::seek(std::int64_t frame)
{
    if (!m_codec)
        return false;
    Codec& codec = *m_codec;
    frame = std::max<std::int64_t>(0, frame);
    codec.pendingBegin = codec.pendingEnd = 0;
    codec.expectedNextFrame = -1;
    codec.draining = false;
    codec.reachedLength = false;
    codec.consecutiveErrors = 0;
    codec.gaveUpOnDamage = false;
    codec.readFromStart = frame == 0;
    if (codec.resampling())
        codec.converter.reset(); // its held-back frames belong to the old position
    m_readError.clear();
    m_dropBefore = frame;
    m_position = frame;
    m_atEnd = false;
    if (m_lengthExact && frame >= m_frameLength.load(std::memory_order_relaxed)) {
        m_atEnd = true;
        m_position = m_frameLength.load(std::memory_order_relaxed);
        return true;
    }

    // The pre-roll also reaches in front of frame 0, where encoders put priming packets that the decoder
    // needs to see (AAC in MP4 starts at timestamp -1024); a seek before the first packet lands on it.
    const std::int64_t preroll = static_cast<std::int64_t>(kSeekPrerollSeconds * m_format.sampleRate);
    const std::int64_t target
        = codec.startTimestamp + av_rescale_q(frame - preroll, AVRational { 1, m_format.sampleRate }, codec.timeBase);
    int error = av_seek_frame(codec.input.get(), codec.streamIndex, target, AVSEEK_FLAG_BACKWARD);
    if (error < 0 && frame < preroll)
        error = av_seek_frame(codec.input.get(), codec.streamIndex, std::min<std::int64_t>(0, codec.startTimestamp),
            AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec.context.get());
    if (error < 0) {
        m_readError = ffmpegErrorText(error);
        m_atEnd = true;
        return false;
    }
    return true;
}

} // namespace quillmere
