#include "platform/AdtsLength.h"

#include "platform/HeaderFile.h"
#include "platform/Id3v2Tag.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <array>

namespace quillmere {
namespace {

constexpr qint64 kHeaderBytes = 7;
constexpr qint64 kId3v2HeaderBytes = 10;
constexpr qint64 kId3v1Bytes = 128;
// The file is read in pieces of this size; a frame is at most 8 KiB.
constexpr qint64 kPieceBytes = 64 * 1024;

constexpr std::array<int, 13> kSampleRates { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000,
    11025, 8000, 7350 };

struct FrameHeader {
    int rateIndex = 0;
    qint64 size = 0; // the whole frame, header included
};

// A frame header as FFmpeg's demuxer and decoder accept it: the sync word, layer 0, a known sample rate
// and a frame no shorter than its header.
std::optional<FrameHeader> frameHeader(QByteArrayView bytes)
{
    if (bytes.size() < kHeaderBytes)
        return std::nullopt;
    const auto byte = [&](qsizetype i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
    if (byte(0) != 0xFF || (byte(1) & 0xF6) != 0xF0)
        return std::nullopt;
    FrameHeader header;
    header.rateIndex = (byte(2) >> 2) & 0xF;
    header.size = ((byte(3) & 0x3) << 11) | (byte(4) << 3) | (byte(5) >> 5);
    if (header.rateIndex >= static_cast<int>(kSampleRates.size()) || header.size < kHeaderBytes)
        return std::nullopt;
    return header;
}

// The bytes of a file from one offset on, read a piece at a time.
class PieceReader {
public:
    explicit PieceReader(const HeaderFile& file)
        : m_file(file)
    {
    }

    // Up to `count` bytes at `at` (fewer at the end of the file or on a read error).
    QByteArrayView at(qint64 at, qint64 count)
    {
        if (at < m_start || at + count > m_start + m_piece.size()) {
            m_piece = m_file.read(at, std::max(count, kPieceBytes));
            m_start = at;
        }
        const qint64 offset = at - m_start;
        return QByteArrayView(m_piece).sliced(offset, std::clamp<qint64>(m_piece.size() - offset, 0, count));
    }

private:
    const HeaderFile& m_file;
    QByteArray m_piece;
    qint64 m_start = 0;
};

} // namespace

std::optional<AdtsLength> adtsLength(const HeaderFile& file)
{
    const qint64 size = file.size();
    if (size < kHeaderBytes || size > kLargestAdtsWalk)
        return std::nullopt;
    PieceReader reader(file);
    std::optional<int> rateIndex;
    qint64 frames = 0;
    qint64 at = 0;
    while (size - at >= kHeaderBytes) {
        const QByteArrayView head = reader.at(at, std::min(kId3v2HeaderBytes, size - at));
        if (const std::optional<qsizetype> tag = id3v2TagSize(head)) {
            at += *tag;
            continue;
        }
        const std::optional<FrameHeader> header = frameHeader(head);
        if (!header)
            break;
        if (rateIndex && *rateIndex != header->rateIndex)
            return std::nullopt;
        rateIndex = header->rateIndex;
        if (header->size > size - at) {
            at = size; // a last frame cut short by the file's end plays nothing whole
            break;
        }
        ++frames;
        at += header->size;
    }
    if (!rateIndex || frames == 0)
        return std::nullopt;
    // Fewer bytes left than a header are one cut short by the file's end; more must be a tag appended there.
    if (size - at >= kHeaderBytes) {
        const QByteArrayView rest = reader.at(at, 8);
        if (!(rest.startsWith("TAG") && size - at == kId3v1Bytes) && !rest.startsWith("APETAGEX"))
            return std::nullopt;
    }
    return AdtsLength { frames, kSampleRates[static_cast<std::size_t>(*rateIndex)] };
}

std::optional<AdtsLength> readAdtsLength(const QString& path)
{
    HeaderFile file;
    // Read from its start to its end: the system may read ahead.
    if (!file.open(path, HeaderFile::ReadAhead::on))
        return std::nullopt;
    return adtsLength(file);
}

} // namespace quillmere
