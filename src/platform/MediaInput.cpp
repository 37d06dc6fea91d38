#include "platform/MediaInput.h"

#include "platform/HeaderFile.h"
#include "platform/Logging.h"
#include "platform/MediaFileIo.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace quillmere {
namespace {

// Enough bytes for FFmpeg's stream analysis of any accepted format, while never
// reading a whole PCM file to look for hidden codecs.
constexpr int kProbeSizeBytes = 256 * 1024;
constexpr int kAnalyzeDurationMicroseconds = 1'000'000;
// What the stream analysis may read beyond the container's header. FFmpeg
// stops analysing after kProbeSizeBytes of audio packets; before the first
// packet, though, its parsers scan for a frame's sync code as far as the file
// goes, and a file of zeros named like FLAC would be read whole. A real file
// has its first frame long before this.
constexpr std::int64_t kAnalysisReadBytes = 4 * 1024 * 1024;
constexpr qint64 kHeadBytes = 16;
constexpr std::size_t kMaxFfmpegAllocationBytes = 256 * 1024 * 1024;

// Containers we accept when the content, not the extension, decides.
constexpr std::array<const char*, 7> kAcceptedDemuxers { "mp3", "mov,mp4,m4a,3gp,3g2,mj2", "aac", "wav", "aiff", "flac",
    "caf" };

bool startsWith(QByteArrayView head, QByteArrayView magic)
{
    return head.size() >= magic.size() && head.first(magic.size()) == magic;
}

bool hasId3(QByteArrayView head)
{
    return startsWith(head, "ID3");
}

bool isMp4(QByteArrayView head)
{
    if (head.size() < 8)
        return false;
    const QByteArrayView box = head.sliced(4, 4);
    return box == "ftyp" || box == "moov" || box == "mdat" || box == "free" || box == "wide" || box == "skip";
}

bool isMpegAudioSync(QByteArrayView head)
{
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF
        && (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0;
}

bool isAdtsSync(QByteArrayView head)
{
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF
        && (static_cast<unsigned char>(head[1]) & 0xF6) == 0xF0;
}

bool isWave(QByteArrayView head)
{
    return head.size() >= 12 && (startsWith(head, "RIFF") || startsWith(head, "RF64") || startsWith(head, "BW64"))
        && head.sliced(8, 4) == "WAVE";
}

bool isAiff(QByteArrayView head)
{
    return head.size() >= 12 && startsWith(head, "FORM")
        && (head.sliced(8, 4) == "AIFF" || head.sliced(8, 4) == "AIFC");
}

bool isAccepted(const AVInputFormat* format)
{
    if (!format)
        return false;
    for (const char* name : kAcceptedDemuxers) {
        if (qstrcmp(format->name, name) == 0)
            return true;
    }
    return false;
}

void routeFfmpegLog(void* avClass, int level, const char* format, va_list arguments)
{
    if (level > av_log_get_level())
        return;
    std::array<char, 1024> line {};
    int printPrefix = 1;
    va_list copy;
    va_copy(copy, arguments);
    av_log_format_line2(avClass, level, format, copy, line.data(), static_cast<int>(line.size()), &printPrefix);
    va_end(copy);
    const QString text = QString::fromUtf8(line.data()).trimmed();
    if (text.isEmpty())
        return;
    if (level <= AV_LOG_ERROR)
        qCWarning(lcPlatform, "ffmpeg: %s", qUtf8Printable(text));
    else
        qCDebug(lcPlatform, "ffmpeg: %s", qUtf8Printable(text));
}

} // namespace

void MediaInputCloser::operator()(AVFormatContext* context) const
{
    if (!context)
        return;
    AVIOContext* io = (context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr;
    avformat_close_input(&context);
    freeFileIo(io);
}

void installFfmpegLogRouting()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(routeFfmpegLog);
        // A damaged header can make FFmpeg reserve what a size field claims (a 1.5 KB AIFF
        // asked for 2 GB for its name); no audio file needs a single block this large.
        av_max_alloc(kMaxFfmpegAllocationBytes);
    });
}

QString ffmpegErrorText(int errorCode)
{
    switch (errorCode) {
    case AVERROR(ENOENT):
        return QStringLiteral("The file does not exist.");
    case AVERROR(EACCES):
    case AVERROR(EPERM):
        return QStringLiteral("The file cannot be read (permission denied).");
    case AVERROR(EISDIR):
        return QStringLiteral("This is a folder, not an audio file.");
    case AVERROR(ENOMEM):
        return QStringLiteral("Out of memory while reading the file.");
    case AVERROR(EIO):
        return QStringLiteral("The disk reported an error while reading the file.");
    case AVERROR_INVALIDDATA:
        return QStringLiteral("The file is damaged or not audio this player can read.");
    case AVERROR_EOF:
        return QStringLiteral("The file ends too early.");
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_DEMUXER_NOT_FOUND:
        return QStringLiteral("The file's audio format is not supported.");
    default:
        break;
    }
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text {};
    av_strerror(errorCode, text.data(), text.size());
    return QStringLiteral("The file could not be read (%1).").arg(QString::fromUtf8(text.data()));
}

QString demuxerForFile(const QString& extension, QByteArrayView head)
{
    const QString ext = extension.toLower();
    if (ext == QLatin1String("mp3"))
        return hasId3(head) || isMpegAudioSync(head) ? QStringLiteral("mp3") : QString();
    if (ext == QLatin1String("m4a") || ext == QLatin1String("m4b"))
        return isMp4(head) ? QStringLiteral("mov") : QString();
    if (ext == QLatin1String("alac")) {
        if (isMp4(head))
            return QStringLiteral("mov");
        return startsWith(head, "caff") ? QStringLiteral("caf") : QString();
    }
    if (ext == QLatin1String("aac"))
        return hasId3(head) || isAdtsSync(head) ? QStringLiteral("aac") : QString();
    if (ext == QLatin1String("wav"))
        return isWave(head) ? QStringLiteral("wav") : QString();
    if (ext == QLatin1String("aif") || ext == QLatin1String("aiff") || ext == QLatin1String("aifc"))
        return isAiff(head) ? QStringLiteral("aiff") : QString();
    if (ext == QLatin1String("flac"))
        return hasId3(head) || startsWith(head, "fLaC") ? QStringLiteral("flac") : QString();
    if (ext == QLatin1String("caf"))
        return startsWith(head, "caff") ? QStringLiteral("caf") : QString();
    return {};
}

int firstAudioStreamIndex(const AVFormatContext* context)
{
    if (!context)
        return -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Whether the first audio stream says enough to decode it: FFmpeg opens some
// containers of another format without complaint and leaves the codec blank.
bool hasUsableAudio(const AVFormatContext* context)
{
    const int audio = firstAudioStreamIndex(context);
    if (audio < 0)
        return false;
    const AVCodecParameters* parameters = context->streams[audio]->codecpar;
    return parameters->codec_id != AV_CODEC_ID_NONE && parameters->sample_rate > 0
        && parameters->ch_layout.nb_channels > 0;
}

// Opens `url` with the demuxer (null: FFmpeg probes the content) and analyses
// its streams where asked, or where a named demuxer left the audio blank.
// Returns an FFmpeg error, or AVERROR_INVALIDDATA for content that is no
// accepted audio.
int openWithDemuxer(int fd, const char* url, const AVInputFormat* format, const MediaInputOptions& options,
    MediaInputHandle& out, bool& streamInfoRead)
{
    FileIo io = makeFileIo(fd);
    AVFormatContext* raw = io ? avformat_alloc_context() : nullptr;
    if (!raw)
        return AVERROR(ENOMEM);
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* dictionary = nullptr;
    av_dict_set_int(&dictionary, "probesize", kProbeSizeBytes, 0);
    av_dict_set_int(&dictionary, "analyzeduration", kAnalyzeDurationMicroseconds, 0);
    // On failure FFmpeg frees the context but leaves our reader to us.
    const int openError = avformat_open_input(&raw, url, format, &dictionary);
    av_dict_free(&dictionary);
    if (openError < 0)
        return openError;
    io.release(); // the context's closer frees it from now on
    MediaInputHandle context(raw);
    if (!format && !isAccepted(context->iformat))
        return AVERROR_INVALIDDATA;

    if (options.readStreamInfo || (format && !hasUsableAudio(context.get()))) {
        const int infoError = analyseAudioStreams(context.get());
        if (infoError < 0)
            return infoError;
        if (format && !hasUsableAudio(context.get()))
            return AVERROR_INVALIDDATA;
        streamInfoRead = true;
    }
    out = std::move(context);
    return 0;
}

} // namespace

int analyseAudioStreams(AVFormatContext* context)
{
    // Embedded pictures are left out: FFmpeg would otherwise decode every cover to learn its pixel format.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            stream->discard = AVDISCARD_ALL;
    }
    AVIOContext* io = (context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr;
    if (io)
        limitFileIoReads(io, kAnalysisReadBytes);
    int error = avformat_find_stream_info(context, nullptr);
    if (io) {
        const bool stopped = fileIoReachedLimit(io);
        limitFileIoReads(io, -1);
        if (stopped) {
            // The reader said "end of file" only to end the analysis; decoding reads on from here.
            io->eof_reached = 0;
            qCDebug(lcPlatform, "ffmpeg: stream analysis stopped after %lld bytes",
                static_cast<long long>(kAnalysisReadBytes));
            // Cut short without finding the audio: the file holds none a real file would show by now.
            if (error >= 0 && !hasUsableAudio(context))
                error = AVERROR_INVALIDDATA;
        }
    }
    // FFmpeg gives -1 (which reads as "operation not permitted") when it found no stream's parameters.
    if (error == AVERROR(EPERM))
        error = AVERROR_INVALIDDATA;
    return error;
}

MediaInput openMediaInput(const QString& path, const MediaInputOptions& options)
{
    HeaderFile file;
    file.open(path, HeaderFile::ReadAhead::on);
    return openMediaInput(file, path, options);
}

MediaInput openMediaInput(const HeaderFile& file, const QString& path, const MediaInputOptions& options)
{
    installFfmpegLogRouting();
    MediaInput result;

    switch (file.failure()) {
    case HeaderFile::Failure::none:
        break;
    case HeaderFile::Failure::system:
        result.error = ffmpegErrorText(AVERROR(file.systemError()));
        return result;
    case HeaderFile::Failure::folder:
        result.error = ffmpegErrorText(AVERROR(EISDIR));
        return result;
    case HeaderFile::Failure::notRegularFile:
        result.error = QStringLiteral("This is not a regular file (a pipe, socket or device), so it cannot be played.");
        return result;
    }
    if (!file.isOpen()) {
        result.error = ffmpegErrorText(AVERROR(EBADF));
        return result;
    }
    if (file.size() == 0) {
        // Nothing to recognise; FFmpeg would otherwise guess the demuxer from the extension alone.
        result.error = QStringLiteral("The file is empty.");
        return result;
    }
    const QByteArray headBytes = file.read(0, kHeadBytes);
    if (headBytes.isEmpty()) {
        result.error = ffmpegErrorText(AVERROR(EIO));
        return result;
    }
    const QByteArrayView head(headBytes);

    // The name is only for FFmpeg's messages and its content probe's hints; it reads the descriptor.
    const QByteArray url = QFile::encodeName(path);
    const QByteArray demuxerName = demuxerForFile(QFileInfo(path).suffix(), head).toLatin1();
    const AVInputFormat* format = demuxerName.isEmpty() ? nullptr : av_find_input_format(demuxerName.constData());

    MediaInputHandle context;
    bool streamInfoRead = false;
    int error = openWithDemuxer(file.descriptor(), url.constData(), format, options, context, streamInfoRead);
    if (error < 0 && format) {
        // The first bytes only looked like the extension's container (an ID3 tag
        // or a sync word is shared by several); the content decides instead.
        MediaInputHandle probed;
        bool probedInfoRead = false;
        if (openWithDemuxer(file.descriptor(), url.constData(), nullptr, options, probed, probedInfoRead) >= 0
            && probed->iformat != format) {
            context = std::move(probed);
            streamInfoRead = probedInfoRead;
            error = 0;
        }
    }
    if (error < 0) {
        result.error = ffmpegErrorText(error);
        return result;
    }
    result.context = std::move(context);
    result.streamInfoRead = streamInfoRead;
    return result;
}

} // namespace quillmere
