// An MP4/M4A file (AAC or ALAC) read from its movie box: the iTunes item list,
// the covers, the audio track's sample description, length and edit.
//
// Only the plain layout that encoders and taggers write is read here: one audio
// track, the item list under moov/udta/meta, text items as UTF-8, each item
// once. Anything else (chapters, other tracks, fragments, free-form or
// QuickTime-style tags, several edits, HE-AAC) goes to FFmpeg, which then reads
// it as it always did.

#include "platform/ByteFields.h"
#include "platform/MediaHeaders.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <QByteArrayView>

#include <array>
#include <limits>

namespace quillmere {
namespace {

// A movie box larger than this (a huge sample table) is left to FFmpeg.
constexpr qint64 kLargestMovieBox = 16 * 1024 * 1024;
constexpr int kMaxTopLevelBoxes = 64;

constexpr quint32 fourcc(const char (&text)[5])
{
    return (static_cast<quint32>(static_cast<unsigned char>(text[0])) << 24)
        | (static_cast<quint32>(static_cast<unsigned char>(text[1])) << 16)
        | (static_cast<quint32>(static_cast<unsigned char>(text[2])) << 8)
        | static_cast<quint32>(static_cast<unsigned char>(text[3]));
}

constexpr quint32 itunes(const char (&text)[4])
{
    return (0xA9u << 24) | (static_cast<quint32>(static_cast<unsigned char>(text[0])) << 16)
        | (static_cast<quint32>(static_cast<unsigned char>(text[1])) << 8)
        | static_cast<quint32>(static_cast<unsigned char>(text[2]));
}

struct Box {
    quint32 type = 0;
    QByteArrayView body;
};

// The boxes inside `bytes` in order; none when one of them does not fit.
std::optional<QList<Box>> children(QByteArrayView bytes)
{
    QList<Box> boxes;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return std::nullopt;
        quint64 size = bigEndianAt(bytes, at, 4);
        qsizetype header = 8;
        if (size == 1) {
            if (bytes.size() - at < 16)
                return std::nullopt;
            size = bigEndianAt(bytes, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = static_cast<quint64>(bytes.size() - at);
        }
        if (size < static_cast<quint64>(header) || size > static_cast<quint64>(bytes.size() - at))
            return std::nullopt;
        boxes.append({ static_cast<quint32>(bigEndianAt(bytes, at + 4, 4)),
            bytes.sliced(at + header, static_cast<qsizetype>(size) - header) });
        at += static_cast<qsizetype>(size);
    }
    return boxes;
}

// The one box of `type` among `boxes`; none when there is none or more than one.
std::optional<QByteArrayView> only(const QList<Box>& boxes, quint32 type)
{
    std::optional<QByteArrayView> found;
    for (const Box& box : boxes) {
        if (box.type != type)
            continue;
        if (found)
            return std::nullopt;
        found = box.body;
    }
    return found;
}

bool onlyKnown(const QList<Box>& boxes, std::initializer_list<quint32> known)
{
    return std::all_of(boxes.begin(), boxes.end(),
        [&](const Box& box) { return std::find(known.begin(), known.end(), box.type) != known.end(); });
}

// A media or movie header's time scale and duration.
std::optional<std::pair<quint32, quint64>> timing(QByteArrayView header)
{
    if (header.size() < 4)
        return std::nullopt;
    if (header[0] == 0 && header.size() >= 20)
        return std::pair { static_cast<quint32>(bigEndianAt(header, 12, 4)), bigEndianAt(header, 16, 4) };
    if (header[0] == 1 && header.size() >= 32)
        return std::pair { static_cast<quint32>(bigEndianAt(header, 20, 4)), bigEndianAt(header, 24, 8) };
    return std::nullopt;
}

struct Items {
    QList<MediaTag> tags;
    QList<QByteArray> pictures;
};

// The item list as FFmpeg reads it into the container's tags and cover streams;
// false for any item it would read another way than the plain one.
bool readItems(QByteArrayView list, Items& out)
{
    const std::optional<QList<Box>> items = children(list);
    if (!items)
        return false;
    struct Common {
        quint32 type;
        MediaTagKey key;
    };
    static constexpr std::array<Common, 5> kCommon { { { itunes("nam"), MediaTagKey::title },
        { itunes("ART"), MediaTagKey::artist }, { itunes("alb"), MediaTagKey::albumName },
        { itunes("gen"), MediaTagKey::type }, { itunes("day"), MediaTagKey::creationDate } } };
    // Items FFmpeg files under names the library does not show.
    static constexpr std::array<quint32, 15> kOther { itunes("too"), fourcc("aART"), itunes("cmt"), itunes("wrt"),
        fourcc("trkn"), fourcc("disk"), fourcc("cpil"), fourcc("pgap"), fourcc("tmpo"), itunes("grp"), itunes("lyr"),
        fourcc("desc"), fourcc("cprt"), fourcc("stik"), fourcc("rtng") };
    QList<quint32> seen;
    for (const Box& item : *items) {
        if (seen.contains(item.type))
            return false; // FFmpeg would replace the earlier one, moving others
        seen.append(item.type);
        const std::optional<QList<Box>> data = children(item.body);
        if (!data || data->isEmpty() || !onlyKnown(*data, { fourcc("data") }))
            return false;
        if (item.type == fourcc("covr")) {
            for (const Box& picture : *data) {
                if (picture.body.size() < 8)
                    return false;
                const quint64 type = bigEndianAt(picture.body, 0, 4);
                if (type == 13 || type == 14 || type == 27) // JPEG, PNG, BMP; others are skipped
                    out.pictures.append(picture.body.sliced(8).toByteArray());
            }
            continue;
        }
        const auto common = std::find_if(
            kCommon.begin(), kCommon.end(), [&](const Common& entry) { return entry.type == item.type; });
        if (common == kCommon.end()) {
            if (std::find(kOther.begin(), kOther.end(), item.type) == kOther.end())
                return false;
            continue;
        }
        const QByteArrayView body = data->front().body;
        if (data->size() != 1 || body.size() < 8 || bigEndianAt(body, 0, 4) != 1)
            return false; // only UTF-8 text is read as it stands
        const QByteArrayView text = body.sliced(8);
        const qsizetype nul = text.indexOf('\0');
        out.tags.append({ common->key, QString::fromUtf8(nul < 0 ? text : text.first(nul)), {} });
    }
    return true;
}

struct Track {
    quint32 timeScale = 0;
    quint64 duration = 0; // in the track's time scale
    double sampleRate = 0;
    int bits = 0;
    quint64 dataSize = 0; // bytes of all samples
    quint64 statedBitRate = 0; // the AAC descriptor's average; 0 when not stated
};

// The sample rate an AAC-LC AudioSpecificConfig states: two bytes, or five
// where an encoder signals that no SBR extension follows (FFmpeg then keeps the
// core rate); any other form is left to FFmpeg.
std::optional<int> aacSampleRate(QByteArrayView config)
{
    static constexpr std::array<int, 13> kRates { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000,
        11025, 8000, 7350 };
    constexpr int kSbrObjectType = 5;
    if (config.size() != 2 && config.size() != 5)
        return std::nullopt;
    const quint64 core = bigEndianAt(config, 0, 2);
    const int objectType = static_cast<int>(core >> 11);
    const int rateIndex = static_cast<int>((core >> 7) & 0xF);
    const int channels = static_cast<int>((core >> 3) & 0xF);
    // Frame length flag (any), then no core coder and no extension flag.
    if (objectType != 2 || rateIndex >= static_cast<int>(kRates.size()) || channels == 0 || (core & 0x3) != 0)
        return std::nullopt;
    if (config.size() == 5) {
        const quint64 extension = bigEndianAt(config, 2, 3); // 0x2B7 (11 bits), object type (5), SBR flag (1)
        if ((extension >> 13) != 0x2B7 || ((extension >> 8) & 0x1F) != kSbrObjectType || ((extension >> 7) & 1) != 0)
            return std::nullopt;
    }
    return kRates[rateIndex];
}

// An MPEG-4 descriptor's tag and length at `at`; moves `at` past the header.
std::optional<std::pair<int, qsizetype>> descriptor(QByteArrayView bytes, qsizetype& at)
{
    if (at >= bytes.size())
        return std::nullopt;
    const int tag = static_cast<unsigned char>(bytes[at++]);
    qsizetype length = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= bytes.size())
            return std::nullopt;
        const int byte = static_cast<unsigned char>(bytes[at++]);
        length = (length << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            break;
    }
    if (length > bytes.size() - at)
        return std::nullopt;
    return std::pair { tag, length };
}

// The AAC sample entry's elementary stream descriptor: stated bit rate and sample rate.
bool readAacDescriptor(QByteArrayView esds, Track& track)
{
    if (esds.size() < 4 || bigEndianAt(esds, 0, 4) != 0)
        return false;
    qsizetype at = 4;
    const auto es = descriptor(esds, at);
    if (!es || es->first != 3 || at + 3 > esds.size())
        return false;
    const int flags = static_cast<unsigned char>(esds[at + 2]);
    at += 3;
    if (flags & 0xE0)
        return false; // stream dependence, URL or OCR fields
    const auto config = descriptor(esds, at);
    if (!config || config->first != 4 || config->second < 13)
        return false;
    const qsizetype configEnd = at + config->second;
    if (static_cast<unsigned char>(esds[at]) != 0x40)
        return false; // not MPEG-4 audio
    track.statedBitRate = bigEndianAt(esds, at + 9, 4);
    at += 13;
    const auto specific = descriptor(esds, at);
    if (!specific || specific->first != 5 || at + specific->second > configEnd)
        return false;
    const std::optional<int> rate = aacSampleRate(esds.sliced(at, specific->second));
    if (!rate)
        return false;
    track.sampleRate = *rate;
    return true;
}

// The one sample description: AAC (mp4a) or ALAC, in the MPEG-4 form.
bool readSampleDescription(QByteArrayView stsd, Track& track)
{
    if (stsd.size() < 8 || bigEndianAt(stsd, 4, 4) != 1)
        return false;
    const std::optional<QList<Box>> entries = children(stsd.sliced(8));
    if (!entries || entries->size() != 1)
        return false;
    const Box& entry = entries->front();
    constexpr qsizetype kAudioEntryBytes = 28;
    if (entry.body.size() < kAudioEntryBytes || bigEndianAt(entry.body, 8, 2) != 0)
        return false; // a QuickTime sound description of version 1 or 2
    const std::optional<QList<Box>> inner = children(entry.body.sliced(kAudioEntryBytes));
    if (!inner)
        return false;
    if (entry.type == fourcc("mp4a")) {
        const std::optional<QByteArrayView> esds = only(*inner, fourcc("esds"));
        return esds && readAacDescriptor(*esds, track);
    }
    if (entry.type == fourcc("alac")) {
        // FFmpeg keeps the whole box as the codec's set-up; its rate and depth count.
        const std::optional<QByteArrayView> cookie = only(*inner, fourcc("alac"));
        if (!cookie || cookie->size() != 28)
            return false;
        track.bits = static_cast<unsigned char>((*cookie)[9]);
        track.sampleRate = static_cast<double>(bigEndianAt(*cookie, 24, 4));
        return track.sampleRate > 0;
    }
    return false;
}

// The sample table's total length (stts), checked against the sizes (stsz), whose sum is `dataSize`.
std::optional<quint64> sampleTableLength(const QList<Box>& table, quint64& dataSize)
{
    const std::optional<QByteArrayView> stts = only(table, fourcc("stts"));
    const std::optional<QByteArrayView> stsz = only(table, fourcc("stsz"));
    if (!stts || !stsz || !only(table, fourcc("stsc")) || stts->size() < 8 || stsz->size() < 12)
        return std::nullopt;
    const bool offsets32 = only(table, fourcc("stco")).has_value();
    if (offsets32 == only(table, fourcc("co64")).has_value())
        return std::nullopt;
    const quint64 entries = bigEndianAt(*stts, 4, 4);
    if (entries == 0 || entries > static_cast<quint64>((stts->size() - 8) / 8))
        return std::nullopt;
    quint64 samples = 0;
    quint64 length = 0;
    for (quint64 i = 0; i < entries; ++i) {
        const quint64 count = bigEndianAt(*stts, 8 + 8 * static_cast<qsizetype>(i), 4);
        const quint64 delta = bigEndianAt(*stts, 12 + 8 * static_cast<qsizetype>(i), 4);
        if (delta == 0 || delta > 0x7FFFFFFF)
            return std::nullopt; // FFmpeg mends such deltas
        samples += count;
        length += count * delta;
    }
    if (samples == 0 || samples != bigEndianAt(*stsz, 8, 4))
        return std::nullopt;
    const quint64 fixedSize = bigEndianAt(*stsz, 4, 4);
    if (fixedSize) {
        dataSize = fixedSize * samples;
    } else {
        if (samples > static_cast<quint64>((stsz->size() - 12) / 4))
            return std::nullopt;
        dataSize = 0;
        for (quint64 i = 0; i < samples; ++i)
            dataSize += bigEndianAt(*stsz, 12 + 4 * static_cast<qsizetype>(i), 4);
    }
    return length;
}

// The audio track: FFmpeg's stream length is the media's, cut to its one edit.
std::optional<Track> readTrack(QByteArrayView trak, quint32 movieTimeScale)
{
    const std::optional<QList<Box>> boxes = children(trak);
    if (!boxes || !onlyKnown(*boxes, { fourcc("tkhd"), fourcc("edts"), fourcc("mdia") }))
        return std::nullopt;
    const std::optional<QByteArrayView> mdiaBody = only(*boxes, fourcc("mdia"));
    const std::optional<QList<Box>> mdia = mdiaBody ? children(*mdiaBody) : std::nullopt;
    if (!mdia)
        return std::nullopt;
    const std::optional<QByteArrayView> mdhd = only(*mdia, fourcc("mdhd"));
    const std::optional<QByteArrayView> hdlr = only(*mdia, fourcc("hdlr"));
    const std::optional<QByteArrayView> minfBody = only(*mdia, fourcc("minf"));
    if (!mdhd || !hdlr || !minfBody || hdlr->size() < 12 || bigEndianAt(*hdlr, 8, 4) != fourcc("soun"))
        return std::nullopt;
    const auto mediaTiming = timing(*mdhd);
    if (!mediaTiming || mediaTiming->first == 0 || mediaTiming->second == 0)
        return std::nullopt;
    const std::optional<QList<Box>> minf = children(*minfBody);
    const std::optional<QByteArrayView> stblBody = minf ? only(*minf, fourcc("stbl")) : std::nullopt;
    const std::optional<QList<Box>> stbl = stblBody ? children(*stblBody) : std::nullopt;
    const std::optional<QByteArrayView> stsd = stbl ? only(*stbl, fourcc("stsd")) : std::nullopt;
    if (!stsd)
        return std::nullopt;
    Track track;
    track.timeScale = mediaTiming->first;
    if (!readSampleDescription(*stsd, track))
        return std::nullopt;
    const std::optional<quint64> tableLength = sampleTableLength(*stbl, track.dataSize);
    if (!tableLength || *tableLength != mediaTiming->second)
        return std::nullopt;
    track.duration = mediaTiming->second;

    if (const std::optional<QByteArrayView> edtsBody = only(*boxes, fourcc("edts"))) {
        const std::optional<QList<Box>> edts = children(*edtsBody);
        const std::optional<QByteArrayView> elst
            = edts && edts->size() == 1 ? only(*edts, fourcc("elst")) : std::nullopt;
        if (!elst || elst->size() < 8 || bigEndianAt(*elst, 4, 4) != 1 || movieTimeScale == 0)
            return std::nullopt;
        const bool wide = (*elst)[0] == 1;
        if ((*elst)[0] != 0 && !wide)
            return std::nullopt;
        const qsizetype fields = wide ? 8 : 4;
        if (elst->size() < 8 + 2 * fields + 4)
            return std::nullopt;
        const quint64 segment = bigEndianAt(*elst, 8, static_cast<int>(fields));
        const qint64 mediaTime = wide ? static_cast<qint64>(bigEndianAt(*elst, 8 + fields, 8))
                                      : static_cast<qint32>(bigEndianAt(*elst, 8 + fields, 4));
        const quint64 rate = bigEndianAt(*elst, 8 + 2 * fields, 4);
        if (segment == 0 || mediaTime < 0 || rate != 0x10000 || segment > (quint64(1) << 40))
            return std::nullopt;
        const quint64 edited
            = static_cast<quint64>(av_rescale(static_cast<int64_t>(segment), track.timeScale, movieTimeScale));
        // FFmpeg takes the shorter of the edit and the media, also where the edit
        // runs a little past the media's end; a much longer edit is left to it.
        if (edited > track.duration + track.timeScale)
            return std::nullopt;
        track.duration = std::min(track.duration, edited);
    }
    return track;
}

} // namespace

std::optional<MediaProbeResult> readMp4Headers(const HeaderFile& file)
{
    // The top-level boxes: one movie box (read whole), one media data box.
    qint64 at = 0;
    QByteArray movie;
    bool mediaData = false;
    quint64 mediaDataBytes = 0;
    bool fileType = false;
    for (int count = 0; at < file.size(); ++count) {
        const QByteArray header = file.read(at, 16);
        if (count == kMaxTopLevelBoxes || header.size() < 8)
            return std::nullopt;
        quint64 size = bigEndianAt(header, 0, 4);
        qint64 headerSize = 8;
        if (size == 1 && header.size() == 16) {
            size = bigEndianAt(header, 8, 8);
            headerSize = 16;
        } else if (size == 0) {
            size = static_cast<quint64>(file.size() - at);
        }
        if (size < static_cast<quint64>(headerSize) || size > static_cast<quint64>(file.size() - at))
            return std::nullopt;
        const quint32 type = static_cast<quint32>(bigEndianAt(header, 4, 4));
        if (type == fourcc("moov")) {
            if (!movie.isEmpty() || size > static_cast<quint64>(kLargestMovieBox))
                return std::nullopt;
            movie = file.read(at + headerSize, static_cast<qint64>(size) - headerSize);
            if (movie.size() != static_cast<qint64>(size) - headerSize)
                return std::nullopt;
        } else if (type == fourcc("mdat")) {
            mediaData = true;
            mediaDataBytes += size - static_cast<quint64>(headerSize);
        } else if (type == fourcc("ftyp")) {
            fileType = true;
        } else if (type != fourcc("free") && type != fourcc("skip") && type != fourcc("wide")) {
            return std::nullopt;
        }
        at += static_cast<qint64>(size);
    }
    if (movie.isEmpty() || !mediaData || !fileType)
        return std::nullopt;

    const std::optional<QList<Box>> boxes = children(movie);
    if (!boxes
        || !onlyKnown(*boxes, { fourcc("mvhd"), fourcc("trak"), fourcc("udta"), fourcc("iods"), fourcc("free") }))
        return std::nullopt;
    const std::optional<QByteArrayView> mvhd = only(*boxes, fourcc("mvhd"));
    const std::optional<QByteArrayView> trak = only(*boxes, fourcc("trak"));
    const auto movieTiming = mvhd ? timing(*mvhd) : std::nullopt;
    if (!movieTiming || !trak)
        return std::nullopt;
    const std::optional<Track> track = readTrack(*trak, movieTiming->first);
    if (!track || track->duration == 0 || track->dataSize == 0
        || track->dataSize > static_cast<quint64>(std::numeric_limits<qint64>::max()) / track->timeScale / 8)
        return std::nullopt;
    if (track->dataSize > mediaDataBytes)
        return std::nullopt; // a file cut short: FFmpeg's index tells where its audio runs out

    Items items;
    bool udtaSeen = false;
    for (const Box& box : *boxes) {
        if (box.type != fourcc("udta"))
            continue;
        if (udtaSeen)
            return std::nullopt;
        udtaSeen = true;
        const std::optional<QList<Box>> udta = children(box.body);
        const std::optional<QByteArrayView> metaBody
            = udta && udta->size() == 1 ? only(*udta, fourcc("meta")) : std::nullopt;
        if (!metaBody || metaBody->size() < 4 || bigEndianAt(*metaBody, 0, 4) != 0)
            return std::nullopt;
        const std::optional<QList<Box>> meta = children(metaBody->sliced(4));
        if (!meta || meta->isEmpty() || meta->front().type != fourcc("hdlr")
            || !onlyKnown(*meta, { fourcc("hdlr"), fourcc("ilst"), fourcc("free") }))
            return std::nullopt;
        const std::optional<QByteArrayView> hdlr = only(*meta, fourcc("hdlr"));
        if (!hdlr || hdlr->size() < 12 || bigEndianAt(*hdlr, 8, 4) != fourcc("mdir"))
            return std::nullopt;
        if (const std::optional<QByteArrayView> ilst = only(*meta, fourcc("ilst"))) {
            if (!readItems(*ilst, items))
                return std::nullopt;
        } else if (std::count_if(meta->begin(), meta->end(), [](const Box& b) { return b.type == fourcc("ilst"); })) {
            return std::nullopt;
        }
    }

    MediaProbeResult result;
    result.opened = true;
    result.tags = items.tags;
    for (const QByteArray& picture : items.pictures)
        result.tags.append({ MediaTagKey::artwork, {}, picture });
    result.sampleRate = track->sampleRate;
    result.bitsPerChannel = track->bits;
    result.durationSeconds = static_cast<double>(track->duration) / track->timeScale;
    // The descriptor's average where it states one, else (as FFmpeg counts it)
    // the samples' bytes over the stream's length.
    result.audioBitRate = track->statedBitRate > 0
        ? static_cast<double>(track->statedBitRate)
        : static_cast<double>(track->dataSize * 8 * track->timeScale / track->duration);
    return result;
}

} // namespace quillmere
