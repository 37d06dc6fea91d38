// An MP3 file read from its ID3v2 tag and the Xing/Info frame that follows it.

#include "platform/ByteFields.h"
#include "platform/Id3v2Tag.h"
#include "platform/MediaHeaders.h"
#include "platform/Mp3EncoderPadding.h"

#include <cmath>

namespace quillmere {
namespace {

// First read: most tags without a cover and the frames behind them fit.
constexpr qint64 kFirstReadBytes = 16 * 1024;
// What is read behind the tag: the Xing frame and the two frames after it.
constexpr qint64 kFramesBytes = 4096;
// Header bits two frames of one stream share (FFmpeg's test for a real frame).
constexpr quint32 kSameStreamMask = 0xFFFE0CCF;

struct FrameHeader {
    quint32 bits = 0;
    int sampleRate = 0;
    int bitRate = 0; // bits per second
    int size = 0; // bytes
    bool lowSamplingFrequency = false; // MPEG-2 and 2.5
    bool mono = false;
};

std::optional<FrameHeader> frameHeader(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return std::nullopt;
    FrameHeader header;
    for (int i = 0; i < 4; ++i)
        header.bits = (header.bits << 8) | static_cast<unsigned char>(bytes[at + i]);
    const quint32 h = header.bits;
    const int version = (h >> 19) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (h >> 17) & 3; // 1: layer III
    const int bitrateIndex = (h >> 12) & 0xF;
    const int rateIndex = (h >> 10) & 3;
    if ((h & 0xFFE00000) != 0xFFE00000 || version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15
        || rateIndex == 3)
        return std::nullopt;
    static constexpr int kRates[3] = { 44100, 48000, 32000 };
    static constexpr int kMpeg1[15] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    static constexpr int kMpeg2[15] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    header.lowSamplingFrequency = version != 3;
    header.sampleRate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    header.bitRate = (header.lowSamplingFrequency ? kMpeg2 : kMpeg1)[bitrateIndex] * 1000;
    const int padding = (h >> 9) & 1;
    header.size = (header.lowSamplingFrequency ? 72 : 144) * header.bitRate / header.sampleRate + padding;
    header.mono = ((h >> 6) & 3) == 3;
    return header;
}

} // namespace

std::optional<MediaProbeResult> readMp3Headers(const HeaderFile& file)
{
    QByteArray bytes = file.read(0, kFirstReadBytes);
    const std::optional<qsizetype> tagSize = id3v2TagSize(bytes);
    if (!tagSize)
        return std::nullopt; // no ID3v2 tag: FFmpeg looks for an ID3v1 tag at the end
    const qint64 needed = *tagSize + kFramesBytes;
    if (bytes.size() < needed && bytes.size() < file.size())
        bytes += file.read(bytes.size(), needed - bytes.size());
    const std::optional<Id3v2Tag> tag = readId3v2Tag(bytes);
    if (!tag || tag->tags.isEmpty() || id3v2TagSize(QByteArrayView(bytes).sliced(std::min(*tagSize, bytes.size()))))
        return std::nullopt;

    // The Xing/Info frame right behind the tag gives the length; FFmpeg takes
    // its word only there, and only with a frame count that fits the file.
    const qsizetype at = *tagSize;
    const std::optional<FrameHeader> xingFrame = frameHeader(bytes, at);
    if (!xingFrame)
        return std::nullopt;
    const qsizetype xingAt
        = at + 4 + (xingFrame->lowSamplingFrequency ? (xingFrame->mono ? 9 : 17) : (xingFrame->mono ? 17 : 32));
    if (xingAt + 16 > bytes.size() || at + 4 + 32 + 4 > bytes.size())
        return std::nullopt;
    const QByteArrayView marker = QByteArrayView(bytes).sliced(xingAt, 4);
    const bool cbr = marker == "Info";
    if ((marker != "Xing" && !cbr) || QByteArrayView(bytes).sliced(at + 4 + 32, 4) == "VBRI")
        return std::nullopt;
    const quint32 flags = bigEndian32At(bytes, xingAt + 4);
    qsizetype field = xingAt + 8;
    const quint32 frames = (flags & 0x1) ? bigEndian32At(bytes, field) : 0;
    field += (flags & 0x1) ? 4 : 0;
    const quint32 streamBytes = (flags & 0x2) ? bigEndian32At(bytes, field) : 0;
    if (frames == 0)
        return std::nullopt;
    const quint64 available = static_cast<quint64>(std::max<qint64>(0, file.size() - at));
    if (streamBytes && available > streamBytes && available - streamBytes > streamBytes >> 4)
        return std::nullopt; // FFmpeg then reads the length from the bit rate

    // The first audio frame and the one after it must belong to one stream.
    const std::optional<FrameHeader> first = frameHeader(bytes, at + xingFrame->size);
    const std::optional<FrameHeader> second
        = first ? frameHeader(bytes, at + xingFrame->size + first->size) : std::nullopt;
    if (!second || (first->bits & kSameStreamMask) != (second->bits & kSameStreamMask))
        return std::nullopt;

    MediaProbeResult result;
    result.opened = true;
    appendCommonTags(tag->tags, result.tags);
    for (const QByteArray& picture : tag->pictures)
        result.tags.append({ MediaTagKey::artwork, {}, picture });
    const qint64 samplesPerFrame = xingFrame->lowSamplingFrequency ? 576 : 1152;
    const qint64 encodedFrames = static_cast<qint64>(frames) * samplesPerFrame;
    // The player trims the encoder's delay and padding; the library shows what it plays.
    qint64 playedFrames = encodedFrames;
    if (const auto padding = parseMp3EncoderPadding(QByteArrayView(bytes).sliced(at)))
        playedFrames = std::max<qint64>(0, encodedFrames - padding->delayFrames - padding->paddingFrames);
    result.sampleRate = first->sampleRate;
    result.durationSeconds = static_cast<double>(playedFrames) / xingFrame->sampleRate;
    // A file cut short states the whole stream; the library shows what is there.
    if (streamBytes)
        result.durationSeconds = mp3LengthPresent(
            result.durationSeconds, { static_cast<qint64>(streamBytes), static_cast<qint64>(available) });
    result.audioBitRate = !cbr && streamBytes
        ? static_cast<double>(streamBytes) * 8.0 * xingFrame->sampleRate / static_cast<double>(encodedFrames)
        : first->bitRate;
    return result;
}

} // namespace quillmere
