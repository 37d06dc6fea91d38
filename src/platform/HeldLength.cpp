/*
 * Parses FLAC STREAMINFO and bounds how many samples a cut-short file holds. flacSamplesHeld reads
 * the file's tail and keeps each 0xFF position where a header agreeing with STREAMINFO and its
 * CRC-8 begins. It then takes the last header that an earlier one leads straight into.
 * readFlacSamplesHeld first walks the metadata blocks to find STREAMINFO and the audio start. MP4
 * instead uses FFmpeg's packet index of an opened stream.
 */
#include "platform/HeldLength.h"

#include "platform/ByteFields.h"
#include "platform/HeaderFile.h"
#include "platform/Id3v2Tag.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>

namespace quillmere {
namespace {

constexpr int kStreamInfoBytes = 34;
// The tail read when the stream states no largest frame size (a frame of
// 4,608 samples of 8 channels of 24-bit audio stored raw still fits twice).
constexpr qint64 kTailWithoutFrameSize = 256 * 1024;
// Room behind the last frame for a tag an editor may have appended.
constexpr qint64 kTailSlack = 16 * 1024;
// Caps the tail read at 4 MiB, however large a frame size STREAMINFO states.
constexpr qint64 kLargestTail = 4 * 1024 * 1024;

struct FlacFrameHeader {
    qsizetype at = 0; // in the tail
    bool variableBlocks = false;
    qint64 firstSample = 0;
    int blockSize = 0;
};

// Table-driven CRC-8 with polynomial 0x07 and initial value 0, run over the header bytes from the
// sync code up to the CRC byte.
quint8 crc8(QByteArrayView bytes)
{
    static const std::array<quint8, 256> kTable = [] {
        std::array<quint8, 256> table {};
        for (int i = 0; i < 256; ++i) {
            quint8 crc = static_cast<quint8>(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<quint8>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
            table[static_cast<std::size_t>(i)] = crc;
        }
        return table;
    }();
    quint8 crc = 0;
    for (const char byte : bytes)
        crc = kTable[static_cast<quint8>(crc ^ static_cast<quint8>(byte))];
    return crc;
}

// A frame header at `at` that agrees with the stream's STREAMINFO and whose checksum holds.
std::optional<FlacFrameHeader> frameHeaderAt(QByteArrayView tail, qsizetype at, const FlacStreamInfo& info)
{
    const auto byte = [&](qsizetype i) { return static_cast<int>(static_cast<unsigned char>(tail[i])); };
    // A header starts with 0xFF and then 0xF8 or 0xF9; the low bit of the second byte marks
    // variable block sizes.
    if (tail.size() - at < 6 || byte(at) != 0xFF || (byte(at + 1) & 0xFE) != 0xF8)
        return std::nullopt;
    FlacFrameHeader header;
    header.at = at;
    header.variableBlocks = byte(at + 1) & 1;
    const int blockCode = byte(at + 2) >> 4;
    const int rateCode = byte(at + 2) & 0xF;
    const int channelCode = byte(at + 3) >> 4;
    const int sizeCode = (byte(at + 3) >> 1) & 7;
    // Reserved codes, or a set reserved bit, rule the position out.
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3 || (byte(at + 3) & 1))
        return std::nullopt;
    // Channel codes 0 to 7 mean 1 to 8 channels; codes 8 to 10 are two-channel layouts.
    if ((channelCode < 8 ? channelCode + 1 : 2) != info.channels)
        return std::nullopt;
    static constexpr std::array<int, 8> kBits { 0, 8, 12, 0, 16, 20, 24, 32 };
    if (sizeCode != 0 && kBits[static_cast<std::size_t>(sizeCode)] != info.bitsPerSample)
        return std::nullopt;
    static constexpr std::array<int, 12> kRates { 0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100,
        48000, 96000 };
    if (rateCode >= 1 && rateCode <= 11 && kRates[static_cast<std::size_t>(rateCode)] != info.sampleRate)
        return std::nullopt;

    // The frame (fixed blocks) or sample (variable blocks) number, coded as UTF-8 codes its characters.
    qsizetype next = at + 4;
    const int lead = byte(next++);
    int extra = 0;
    qint64 number = lead;
    // Example: lead byte 0xC3 has one more set bit after the top one, so extra is 1 and the number
    // starts as 0xC3 & 0x1F = 3. A following 0x85 gives (3 << 6) | 5 = 197. A lead of 0x80 to 0xBF
    // yields extra 0 and is rejected.
    if (lead >= 0x80) {
        while (extra < 7 && (lead & (0x40 >> extra)))
            ++extra;
        if (extra == 0 || extra > (header.variableBlocks ? 6 : 5))
            return std::nullopt;
        number = lead & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            if (next >= tail.size() || (byte(next) & 0xC0) != 0x80)
                return std::nullopt;
            number = (number << 6) | (byte(next++) & 0x3F);
        }
    }
    const int blockBytes = blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
    const int rateBytes = rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    if (tail.size() - next < blockBytes + rateBytes + 1)
        return std::nullopt;
    // Code 1 is 192; codes 2 to 5 give 576 to 4,608; codes 8 to 15 give 256 to 32,768; codes 6 and
    // 7 store the size minus one in 8 or 16 bits.
    if (blockCode == 1)
        header.blockSize = 192;
    else if (blockCode <= 5)
        header.blockSize = 576 << (blockCode - 2);
    else if (blockCode >= 8)
        header.blockSize = 256 << (blockCode - 8);
    else
        header.blockSize = static_cast<int>(bigEndianAt(tail, next, blockBytes)) + 1;
    next += blockBytes;
    if (rateBytes) {
        const int value = static_cast<int>(bigEndianAt(tail, next, rateBytes));
        // Code 12 counts kHz, 13 counts Hz and 14 counts tens of Hz: code 14 with 4410 gives
        // 44100.
        const int rate = rateCode == 12 ? value * 1000 : rateCode == 13 ? value : value * 10;
        if (rate != info.sampleRate)
            return std::nullopt;
        next += rateBytes;
    }
    if (crc8(tail.sliced(at, next - at)) != byte(next))
        return std::nullopt;
    if (info.maxBlockSize > 0 && header.blockSize > info.maxBlockSize)
        return std::nullopt;
    // Fixed-block frames are numbered by frame, so every earlier frame is taken to hold
    // maxBlockSize samples: frame 100 with 4,096 gives 409,600.
    header.firstSample = header.variableBlocks ? number : number * info.maxBlockSize;
    return header;
}

} // namespace

std::optional<FlacStreamInfo> parseFlacStreamInfo(QByteArrayView block)
{
    if (block.size() != kStreamInfoBytes)
        return std::nullopt;
    FlacStreamInfo info;
    info.minBlockSize = static_cast<int>(bigEndianAt(block, 0, 2));
    info.maxBlockSize = static_cast<int>(bigEndianAt(block, 2, 2));
    info.minFrameSize = static_cast<qint64>(bigEndianAt(block, 4, 3));
    info.maxFrameSize = static_cast<qint64>(bigEndianAt(block, 7, 3));
    // From the top, these eight bytes pack 20 bits of sample rate, 3 bits of channels minus one, 5
    // bits of bits per sample minus one and 36 bits of total samples.
    const quint64 packed = bigEndianAt(block, 10, 8);
    info.sampleRate = static_cast<int>(packed >> 44);
    info.channels = static_cast<int>((packed >> 41) & 0x7) + 1;
    info.bitsPerSample = static_cast<int>((packed >> 36) & 0x1F) + 1;
    info.totalSamples = static_cast<qint64>(packed & 0xFFFFFFFFFULL);
    return info;
}

std::optional<qint64> flacSamplesHeld(const HeaderFile& file, qint64 audioStart, const FlacStreamInfo& info)
{
    if (info.sampleRate <= 0 || info.maxBlockSize < 16)
        return std::nullopt; // no stream a frame could be checked against
    // Room for two of the largest frames plus slack: a stated maximum of 10,000 bytes reads the
    // last 36,384 bytes, never starting before audioStart.
    const qint64 wanted = info.maxFrameSize > 0 ? 2 * info.maxFrameSize + kTailSlack : kTailWithoutFrameSize;
    const qint64 start = std::max(audioStart, file.size() - std::min(wanted, kLargestTail));
    const QByteArray tail = file.read(start, file.size() - start);
    if (tail.isEmpty())
        return std::nullopt;

    QList<FlacFrameHeader> headers;
    for (qsizetype at = tail.indexOf('\xFF'); at >= 0; at = tail.indexOf('\xFF', at + 1)) {
        if (const std::optional<FlacFrameHeader> header = frameHeaderAt(tail, at, info))
            headers.append(*header);
    }
    // From the end: the last header that the one before it in the stream leads to.
    for (qsizetype last = headers.size() - 1; last > 0; --last) {
        const FlacFrameHeader& end = headers[last];
        for (qsizetype before = last - 1; before >= 0; --before) {
            const FlacFrameHeader& previous = headers[before];
            // Headers are in file order, so the distance grows as `before` goes back; once it is
            // past maxFrameSize, no earlier header can be the frame just before.
            const qint64 distance = end.at - previous.at;
            if (info.maxFrameSize > 0 && distance > info.maxFrameSize)
                break;
            // Example: a header at sample 409,600 with 4,096 samples, followed by one at 413,696
            // with 4,096 samples, gives 417,792 samples held.
            if (previous.variableBlocks == end.variableBlocks
                && previous.firstSample + previous.blockSize == end.firstSample && distance >= info.minFrameSize)
                return end.firstSample + end.blockSize;
        }
    }
    return std::nullopt;
}

std::optional<qint64> readFlacSamplesHeld(const QString& path)
{
    HeaderFile file;
    if (!file.open(path))
        return std::nullopt;
    qint64 at = 0;
    if (const std::optional<qsizetype> tag = id3v2TagSize(file.read(0, 10)))
        at = *tag;
    if (file.read(at, 4) != "fLaC")
        return std::nullopt;
    at += 4;
    std::optional<FlacStreamInfo> info;
    for (bool last = false; !last;) {
        const QByteArray header = file.read(at, 4);
        if (header.size() != 4)
            return std::nullopt;
        // The top bit marks the last metadata block; the low seven bits of the same byte are the
        // block type, and the next three bytes are its length.
        last = static_cast<unsigned char>(header[0]) & 0x80;
        const qint64 size = static_cast<qint64>(bigEndianAt(header, 1, 3));
        if (!info) {
            if ((header[0] & 0x7F) != 0)
                return std::nullopt; // STREAMINFO comes first
            // Only the first block is parsed; later ones are stepped over by their length, so `at`
            // ends at the first audio frame.
            info = parseFlacStreamInfo(file.read(at + 4, size));
            if (!info || info->totalSamples == 0)
                return std::nullopt;
        }
        at += 4 + size;
    }
    return flacSamplesHeld(file, at, *info);
}

std::optional<std::int64_t> mp4StreamEndInFile(AVFormatContext* context, AVStream* stream)
{
    // Works only with FFmpeg's MOV/MP4 demuxer, whose input format name starts with "mov", and
    // only with an I/O context whose size can be taken.
    if (!context->iformat || !QByteArrayView(context->iformat->name).startsWith("mov") || !context->pb)
        return std::nullopt;
    const std::int64_t fileSize = avio_size(context->pb);
    if (fileSize <= 0)
        return std::nullopt;
    std::optional<std::int64_t> end;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        // Of the entries that reach past the file's end, the smallest timestamp is kept: in a
        // 1,000-byte file, an entry at 900 of 200 bytes counts.
        if (entry && entry->pos + entry->size > fileSize)
            end = std::min(end.value_or(entry->timestamp), entry->timestamp);
    }
    return end;
}

} // namespace quillmere
