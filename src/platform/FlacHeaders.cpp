// A FLAC file read from its metadata blocks: STREAMINFO, the Vorbis comment
// and the pictures.

#include "platform/ByteFields.h"
#include "platform/HeldLength.h"
#include "platform/MediaHeaders.h"

namespace quillmere {
namespace {

// First read: the blocks of most files without a cover, padding included.
constexpr qint64 kFirstReadBytes = 16 * 1024;
constexpr int kStreamInfoBytes = 34;

enum BlockType { streamInfo = 0, seekTable = 3, vorbisComment = 4, cueSheet = 5, picture = 6 };

QByteArray untilNul(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return (nul < 0 ? bytes : bytes.first(nul)).toByteArray();
}

// As FFmpeg reads a Vorbis comment block; false where it would do something
// this reader does not (chapters, pictures inside comments, a channel mask).
bool readComments(QByteArrayView block, TagDictionary& tags)
{
    if (block.size() < 8)
        return false;
    const quint32 vendor = littleEndian32At(block, 0);
    if (vendor > static_cast<quint32>(block.size() - 8))
        return false;
    qsizetype at = 4 + vendor;
    quint32 count = littleEndian32At(block, at);
    at += 4;
    while (block.size() - at >= 4 && count > 0) {
        const quint32 length = littleEndian32At(block, at);
        at += 4;
        if (length > static_cast<quint32>(block.size() - at) || length > 0x7FFFFFFF)
            break;
        const QByteArrayView comment = block.sliced(at, length);
        at += length;
        --count;
        const qsizetype equals = comment.indexOf('=');
        if (equals <= 0 || equals == comment.size() - 1)
            continue;
        const QByteArray key = untilNul(comment.first(equals));
        if (key.compare("METADATA_BLOCK_PICTURE", Qt::CaseInsensitive) == 0 || key.startsWith("CHAPTER")
            || key.compare("WAVEFORMATEXTENSIBLE_CHANNEL_MASK", Qt::CaseInsensitive) == 0)
            return false;
        const QByteArray value = untilNul(comment.sliced(equals + 1));
        if (tags.value(key))
            tags.set(key, ";", TagDictionary::Set::append);
        tags.set(key, value, TagDictionary::Set::append);
    }
    static const TagKeyConversion kNames[] = { { "ALBUMARTIST", "album_artist" }, { "TRACKNUMBER", "track" },
        { "DISCNUMBER", "disc" }, { "DESCRIPTION", "comment" }, { nullptr, nullptr } };
    tags.convert(kNames);
    return true;
}

// The image bytes of a PICTURE block; none for a block FFmpeg skips; false
// where FFmpeg would repair a size (handled by FFmpeg itself).
bool readPicture(QByteArrayView block, QList<QByteArray>& pictures)
{
    if (block.size() < 34)
        return true;
    qsizetype at = 4;
    const quint32 mimeLength = bigEndianAt(block, at, 4);
    at += 4;
    if (mimeLength == 0 || mimeLength >= 64 || mimeLength + 24 > static_cast<quint32>(block.size() - at))
        return true;
    const QByteArray mime = untilNul(block.sliced(at, mimeLength));
    at += mimeLength;
    static constexpr const char* kTypes[]
        = { "image/gif", "image/jpeg", "image/jpg", "image/png", "image/tiff", "image/bmp", "JPG", "PNG" };
    if (std::none_of(std::begin(kTypes), std::end(kTypes), [&](const char* type) { return mime == type; }))
        return true;
    const quint32 descriptionLength = bigEndianAt(block, at, 4);
    at += 4;
    if (block.size() - at < 20)
        return false;
    if (descriptionLength > static_cast<quint32>(block.size() - at - 20))
        return true;
    at += descriptionLength + 16; // description, width, height, depth, colours
    const quint32 length = bigEndianAt(block, at, 4);
    at += 4;
    const qsizetype left = block.size() - at;
    if (length == 0 || length > static_cast<quint32>(left))
        return length == 0; // a size cut to 24 bits is repaired by FFmpeg
    pictures.append(block.sliced(at, length).toByteArray());
    return true;
}

} // namespace

std::optional<MediaProbeResult> readFlacHeaders(const HeaderFile& file)
{
    QByteArray bytes = file.read(0, kFirstReadBytes);
    if (!bytes.startsWith("fLaC"))
        return std::nullopt; // an ID3 tag in front: FFmpeg decides which tags count

    TagDictionary tags;
    QList<QByteArray> pictures;
    QByteArray streamInfoBlock;
    bool commentsSeen = false;
    qint64 at = 4;
    for (bool last = false; !last;) {
        if (at + 4 > bytes.size()) {
            if (at + 4 > file.size())
                return std::nullopt;
            bytes += file.read(bytes.size(), at + 4 + kFirstReadBytes - bytes.size());
        }
        const quint32 header = bigEndianAt(bytes, at, 4);
        last = header & 0x80000000;
        const int type = (header >> 24) & 0x7F;
        const qint64 size = header & 0xFFFFFF;
        const qint64 body = at + 4;
        at = body + size;
        if (type != streamInfo && type != vorbisComment && type != picture) {
            if (type == cueSheet)
                return std::nullopt;
            continue;
        }
        if (at > bytes.size()) {
            if (at > file.size())
                return std::nullopt;
            // The block and the next block's header in one read.
            bytes += file.read(bytes.size(), at + 4 - bytes.size());
            if (at > bytes.size())
                return std::nullopt;
        }
        const QByteArrayView block = QByteArrayView(bytes).sliced(body, size);
        if (type == streamInfo) {
            if (!streamInfoBlock.isEmpty() || size != kStreamInfoBytes)
                return std::nullopt;
            streamInfoBlock = block.toByteArray();
        } else if (type == vorbisComment) {
            if (streamInfoBlock.isEmpty() || commentsSeen || !readComments(block, tags))
                return std::nullopt;
            commentsSeen = true;
        } else if (!readPicture(block, pictures)) {
            return std::nullopt;
        }
    }
    const std::optional<FlacStreamInfo> info = parseFlacStreamInfo(streamInfoBlock);
    if (!info || info->sampleRate == 0 || info->totalSamples == 0)
        return std::nullopt; // FFmpeg then estimates the length from the frames
    const double sampleRate = info->sampleRate;
    // A file cut short still states the whole stream; the library shows what its frames can hold.
    qint64 samples = info->totalSamples;
    if (const std::optional<qint64> held = flacSamplesHeld(file, at, *info))
        samples = std::min(samples, *held);

    MediaProbeResult result;
    result.opened = true;
    appendCommonTags(tags, result.tags);
    for (const QByteArray& bytesOfPicture : pictures)
        result.tags.append({ MediaTagKey::artwork, {}, bytesOfPicture });
    result.sampleRate = sampleRate;
    result.bitsPerChannel = info->bitsPerSample;
    result.durationSeconds = static_cast<double>(samples) / sampleRate;
    // FLAC states no bit rate: the file without its pictures over its length.
    qint64 audioBytes = file.size();
    for (const QByteArray& bytesOfPicture : pictures)
        audioBytes -= bytesOfPicture.size();
    result.audioBitRate = audioBytes > 0 ? static_cast<double>(audioBytes) * 8.0 / result.durationSeconds : 0;
    return result;
}

} // namespace quillmere
