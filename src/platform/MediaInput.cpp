#include "platform/MediaInput.h"

#include "platform/Logging.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>

namespace quillmere {
namespace {

// Enough bytes for FFmpeg's stream analysis of any accepted format, while never
// reading a whole PCM file to look for hidden codecs.
constexpr int kProbeSizeBytes = 256 * 1024;
constexpr int kAnalyzeDurationMicroseconds = 1'000'000;
constexpr qint64 kHeadBytes = 16;

// Containers we accept when the content, not the extension, decides.
constexpr std::array<const char*, 7> kAcceptedDemuxers{"mp3", "mov,mp4,m4a,3gp,3g2,mj2", "aac", "wav", "aiff",
                                                       "flac", "caf"};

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
    std::array<char, 1024> line{};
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
    avformat_close_input(&context);
}

void installFfmpegLogRouting()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(routeFfmpegLog);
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
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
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

MediaInput openMediaInput(const QString& path, const MediaInputOptions& options)
{
    installFfmpegLogRouting();
    MediaInput result;

    const QFileInfo info(path);
    if (info.isDir()) {
        result.error = ffmpegErrorText(AVERROR(EISDIR));
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = ffmpegErrorText(info.exists() ? AVERROR(EACCES) : AVERROR(ENOENT));
        return result;
    }
    const QByteArray head = file.read(kHeadBytes);
    file.close();
    if (head.isEmpty()) {
        // Nothing to recognise; FFmpeg would otherwise guess the demuxer from the extension alone.
        result.error = QStringLiteral("The file is empty.");
        return result;
    }

    const QByteArray demuxerName = demuxerForFile(info.suffix(), head).toLatin1();
    const AVInputFormat* format = demuxerName.isEmpty() ? nullptr : av_find_input_format(demuxerName.constData());

    AVDictionary* dictionary = nullptr;
    av_dict_set_int(&dictionary, "probesize", kProbeSizeBytes, 0);
    av_dict_set_int(&dictionary, "analyzeduration", kAnalyzeDurationMicroseconds, 0);

    AVFormatContext* raw = nullptr;
    const QByteArray encodedPath = QFile::encodeName(path);
    const int openError = avformat_open_input(&raw, encodedPath.constData(), format, &dictionary);
    av_dict_free(&dictionary);
    if (openError < 0) {
        result.error = ffmpegErrorText(openError);
        return result;
    }
    MediaInputHandle context(raw);

    if (!format && !isAccepted(context->iformat)) {
        result.error = ffmpegErrorText(AVERROR_INVALIDDATA);
        return result;
    }
    if (options.readStreamInfo) {
        const int infoError = avformat_find_stream_info(context.get(), nullptr);
        if (infoError < 0) {
            result.error = ffmpegErrorText(infoError);
            return result;
        }
    }
    result.context = std::move(context);
    return result;
}

} // namespace quillmere
