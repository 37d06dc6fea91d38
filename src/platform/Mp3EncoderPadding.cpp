#include "platform/Mp3EncoderPadding.h"
#include "platform/ByteFields.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quillmere {
namespace {

constexpr int kId3HeaderBytes = 10;
constexpr int kFrameBytesToRead = 4096;
// Junk between the ID3 tag and the first frame that we still look through.
constexpr int kSyncSearchBytes = 2048;

// Xing header flags saying which optional fields follow.
constexpr std::uint32_t kXingFrames = 0x1;
constexpr std::uint32_t kXingBytes = 0x2;
constexpr std::uint32_t kXingToc = 0x4;
constexpr std::uint32_t kXingQuality = 0x8;

// Offset of the 24-bit delay/padding field inside the LAME extension.
constexpr int kLameDelayOffset = 21;

// A stream that falls short of its stated size by less than this share
// (1/256) keeps its stated length: encoders differ in what they count.
constexpr int kShortfallShift = 8;
constexpr qint64 kShortfallLeastBytes = 4096;

bool isFrameHeader(QByteArrayView bytes, qsizetype at)
{
    if (at + 4 > bytes.size())
        return false;
    const auto b0 = static_cast<unsigned char>(bytes[at]);
    const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
    const auto b2 = static_cast<unsigned char>(bytes[at + 2]);
    const bool sync = b0 == 0xFF && (b1 & 0xE0) == 0xE0;
    const bool versionValid = ((b1 >> 3) & 0x3) != 1;
    const bool layerIII = ((b1 >> 1) & 0x3) == 1;
    const bool bitrateValid = (b2 >> 4) != 0xF;
    const bool rateValid = ((b2 >> 2) & 0x3) != 3;
    return sync && versionValid && layerIII && bitrateValid && rateValid;
}

} // namespace

namespace {

// Where the Xing/Info fields start in the frame (after the tag and the flags), and the flags.
std::optional<std::pair<qsizetype, std::uint32_t>> xingFields(QByteArrayView frame)
{
    if (!isFrameHeader(frame, 0))
        return std::nullopt;
    const auto b1 = static_cast<unsigned char>(frame[1]);
    const auto b3 = static_cast<unsigned char>(frame[3]);
    const bool mpeg1 = ((b1 >> 3) & 0x3) == 3;
    const bool mono = (b3 >> 6) == 3;
    const int sideInfoBytes = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);

    const qsizetype at = 4 + sideInfoBytes;
    if (at + 8 > frame.size())
        return std::nullopt;
    const QByteArrayView tag = frame.sliced(at, 4);
    if (tag != "Xing" && tag != "Info")
        return std::nullopt;
    return std::make_pair(at + 8, bigEndian32At(frame, at + 4));
}

} // namespace

std::optional<Mp3EncoderPadding> parseMp3EncoderPadding(QByteArrayView frame)
{
    const auto fields = xingFields(frame);
    if (!fields)
        return std::nullopt;
    auto [at, flags] = *fields;
    if (flags & kXingFrames)
        at += 4;
    if (flags & kXingBytes)
        at += 4;
    if (flags & kXingToc)
        at += 100;
    if (flags & kXingQuality)
        at += 4;

    if (at + kLameDelayOffset + 3 > frame.size())
        return std::nullopt;
    const QByteArrayView encoder = frame.sliced(at, 4);
    if (encoder != "LAME" && encoder != "Lavf" && encoder != "Lavc")
        return std::nullopt;
    const auto d0 = static_cast<unsigned char>(frame[at + kLameDelayOffset]);
    const auto d1 = static_cast<unsigned char>(frame[at + kLameDelayOffset + 1]);
    const auto d2 = static_cast<unsigned char>(frame[at + kLameDelayOffset + 2]);
    Mp3EncoderPadding padding;
    padding.delayFrames = (d0 << 4) | (d1 >> 4);
    padding.paddingFrames = ((d1 & 0x0F) << 8) | d2;
    return padding;
}

std::optional<qint64> parseMp3StatedBytes(QByteArrayView frame)
{
    // A VBRI frame (Fraunhofer's encoder) always sits 32 bytes after the header: version, delay, quality, bytes.
    constexpr qsizetype kVbriAt = 4 + 32;
    if (isFrameHeader(frame, 0) && frame.size() >= kVbriAt + 14 && frame.sliced(kVbriAt, 4) == "VBRI") {
        const qint64 bytes = bigEndian32At(frame, kVbriAt + 10);
        return bytes > 0 ? std::optional<qint64>(bytes) : std::nullopt;
    }
    const auto fields = xingFields(frame);
    if (!fields || !(fields->second & kXingBytes))
        return std::nullopt;
    const qsizetype at = fields->first + ((fields->second & kXingFrames) ? 4 : 0);
    if (at + 4 > frame.size())
        return std::nullopt;
    const qint64 bytes = bigEndian32At(frame, at);
    return bytes > 0 ? std::optional<qint64>(bytes) : std::nullopt;
}

double mp3LengthPresent(double statedSeconds, const Mp3StatedSize& size)
{
    const qint64 shortfall = size.statedBytes - size.presentBytes;
    if (size.statedBytes <= 0 || size.presentBytes < 0
        || shortfall <= std::max(kShortfallLeastBytes, size.statedBytes >> kShortfallShift))
        return statedSeconds;
    return statedSeconds * static_cast<double>(size.presentBytes) / static_cast<double>(size.statedBytes);
}

namespace {

struct FirstFrame {
    qint64 offset = 0; // in the file
    QByteArray bytes; // from the frame's header on
    qint64 fileSize = 0;
};

// Skips an ID3v2 tag at the start of the file and finds the first frame behind it.
std::optional<FirstFrame> readFirstFrame(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kId3HeaderBytes);
    qint64 frameStart = 0;
    if (head.size() == kId3HeaderBytes && head.startsWith("ID3")) {
        // Syncsafe size: four 7-bit bytes; a footer adds another ten bytes.
        qint64 size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | (static_cast<unsigned char>(head[i]) & 0x7F);
        const bool footer = static_cast<unsigned char>(head[5]) & 0x10;
        frameStart = kId3HeaderBytes + size + (footer ? kId3HeaderBytes : 0);
    }
    if (!file.seek(frameStart))
        return std::nullopt;
    const QByteArray bytes = file.read(kSyncSearchBytes + kFrameBytesToRead);
    for (qsizetype at = 0; at < kSyncSearchBytes && at < bytes.size(); ++at) {
        if (isFrameHeader(bytes, at))
            return FirstFrame { frameStart + at, bytes.sliced(at), file.size() };
    }
    return std::nullopt;
}

} // namespace

std::optional<Mp3EncoderPadding> readMp3EncoderPadding(const QString& path)
{
    const std::optional<FirstFrame> frame = readFirstFrame(path);
    return frame ? parseMp3EncoderPadding(frame->bytes) : std::nullopt;
}

std::optional<Mp3StatedSize> readMp3StatedSize(const QString& path)
{
    const std::optional<FirstFrame> frame = readFirstFrame(path);
    const std::optional<qint64> stated = frame ? parseMp3StatedBytes(frame->bytes) : std::nullopt;
    if (!stated)
        return std::nullopt;
    return Mp3StatedSize { *stated, frame->fileSize - frame->offset };
}

} // namespace quillmere
