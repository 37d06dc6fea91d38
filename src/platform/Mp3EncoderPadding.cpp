#include "platform/Mp3EncoderPadding.h"
#include "platform/ByteFields.h"

#include <QFile>

#include <cstdint>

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

std::optional<Mp3EncoderPadding> parseMp3EncoderPadding(QByteArrayView frame)
{
    if (!isFrameHeader(frame, 0))
        return std::nullopt;
    const auto b1 = static_cast<unsigned char>(frame[1]);
    const auto b3 = static_cast<unsigned char>(frame[3]);
    const bool mpeg1 = ((b1 >> 3) & 0x3) == 3;
    const bool mono = (b3 >> 6) == 3;
    const int sideInfoBytes = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);

    qsizetype at = 4 + sideInfoBytes;
    if (at + 8 > frame.size())
        return std::nullopt;
    const QByteArrayView tag = frame.sliced(at, 4);
    if (tag != "Xing" && tag != "Info")
        return std::nullopt;
    const std::uint32_t flags = bigEndian32At(frame, at + 4);
    at += 8;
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

std::optional<Mp3EncoderPadding> readMp3EncoderPadding(const QString& path)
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
            return parseMp3EncoderPadding(QByteArrayView(bytes).sliced(at));
    }
    return std::nullopt;
}

} // namespace quillmere
