/*
 * Reads an ID3v2.3 or 2.4 tag, held whole in memory, into a tag dictionary and a list of picture
 * bytes. Any tag or frame with features it does not handle is refused as a whole. readId3v2Tag
 * checks the header with id3v2TagSize and walks the frames by their sizes. It hands text, comment
 * and picture frames to their readers, which decode strings with decodeString. Finally it renames
 * frame ids to common keys and merges year, day and time frames into one date.
 */
#include "platform/Id3v2Tag.h"
#include "platform/ByteFields.h"

#include <QString>

#include <array>
#include <cstdint>

namespace quillmere {
namespace {

// The header holds "ID3", two version bytes, a flag byte and a four-byte size of seven bits per
// byte.
constexpr qsizetype kHeaderBytes = 10;

// Frame flags as FFmpeg tests them (the ID3v2.4 positions, in both versions).
constexpr unsigned kFrameDataLength = 0x0001;
constexpr unsigned kFrameUnsync = 0x0002;
constexpr unsigned kFrameEncrypted = 0x0004;
constexpr unsigned kFrameCompressed = 0x0008;

// The first byte of a text, comment or picture frame, giving how its strings are coded.
enum Encoding : unsigned char { latin1 = 0, utf16WithBom = 1, utf16BigEndian = 2, utf8 = 3 };

const TagKeyConversion kVersion34Names[] = { { "TALB", "album" }, { "TCOM", "composer" }, { "TCON", "genre" },
    { "TCOP", "copyright" }, { "TENC", "encoded_by" }, { "TIT2", "title" }, { "TLAN", "language" },
    { "TPE1", "artist" }, { "TPE2", "album_artist" }, { "TPE3", "performer" }, { "TPOS", "disc" },
    { "TPUB", "publisher" }, { "TRCK", "track" }, { "TSSE", "encoder" }, { "USLT", "lyrics" }, { nullptr, nullptr } };
const TagKeyConversion kVersion22Names[] = { { "TAL", "album" }, { "TCO", "genre" }, { "TCP", "compilation" },
    { "TT2", "title" }, { "TEN", "encoded_by" }, { "TP1", "artist" }, { "TP2", "album_artist" }, { "TP3", "performer" },
    { "TRK", "track" }, { nullptr, nullptr } };
const TagKeyConversion kVersion4Names[] = { { "TCMP", "compilation" }, { "TDRC", "date" }, { "TDRL", "date" },
    { "TDEN", "creation_time" }, { "TSOA", "album-sort" }, { "TSOP", "artist-sort" }, { "TSOT", "title-sort" },
    { "TIT1", "grouping" }, { nullptr, nullptr } };

// The genres of ID3v1 (with Winamp's additions), by index.
const char* const kGenres[] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychedelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebop",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A Cappella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore Techno",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "Jpop",
    "Synthpop",
    "Abstract",
    "Art Rock",
    "Baroque",
    "Bhangra",
    "Big Beat",
    "Breakbeat",
    "Chillout",
    "Downtempo",
    "Dub",
    "EBM",
    "Eclectic",
    "Electro",
    "Electroclash",
    "Emo",
    "Experimental",
    "Garage",
    "Global",
    "IDM",
    "Illbient",
    "Industro-Goth",
    "Jam Band",
    "Krautrock",
    "Leftfield",
    "Lounge",
    "Math Rock",
    "New Romantic",
    "Nu-Breakz",
    "Post-Punk",
    "Post-Rock",
    "Psytrance",
    "Shoegaze",
    "Space Rock",
    "Trop Rock",
    "World Music",
    "Neoclassical",
    "Audiobook",
    "Audio Theatre",
    "Neue Deutsche Welle",
    "Podcast",
    "Indie Rock",
    "G-Funk",
    "Dubstep",
    "Garage Rock",
    "Psybient",
};

// Each byte gives its low seven bits, most significant first: 00 00 02 01 reads as 2 × 128 + 1 =
// 257.
quint32 syncsafe(QByteArrayView bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 7) | (static_cast<unsigned char>(bytes[at + i]) & 0x7F);
    return value;
}

// Reads a value already taken as a plain big-endian number as if its four bytes were seven-bit:
// 0x00000201 becomes 257. Values up to 0x7F come out unchanged.
quint32 toSyncsafe(quint32 size)
{
    return (size & 0x7F) + ((size & (0x7F << 8)) >> 1) + ((size & (0x7F << 16)) >> 2) + ((size & (0x7F << 24)) >> 3);
}

// A frame id of capitals and digits, or four zero bytes (padding).
bool looksLikeFrameId(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return false;
    bool zero = true;
    bool id = true;
    for (int i = 0; i < 4; ++i) {
        const char c = bytes[at + i];
        zero = zero && c == 0;
        id = id && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    }
    return zero || id;
}

// One string of a frame in its encoding, up to its terminator or the end of
// what is left; `left` shrinks by what was consumed. Gives the text as UTF-8,
// or nothing when the encoding cannot be read (the frame is then skipped).
std::optional<QByteArray> decodeString(QByteArrayView bytes, qsizetype& at, qsizetype& left, unsigned char encoding)
{
    switch (encoding) {
    case latin1:
    case utf8: {
        qsizetype length = 0;
        // The terminator is looked for only within `left`; a string that runs to the frame's end
        // has none.
        while (length < left && bytes[at + length] != 0)
            ++length;
        const QByteArrayView text = bytes.sliced(at, length);
        // The terminator is consumed when present: "ab", NUL, "c" with left 4 gives "ab", moves
        // `at` by 3 and leaves left at 1.
        const qsizetype consumed = std::min(left, length + 1);
        at += consumed;
        left -= consumed;
        return encoding == utf8 ? text.toByteArray() : QString::fromLatin1(text).toUtf8();
    }
    case utf16WithBom:
    case utf16BigEndian: {
        bool littleEndian = false;
        if (encoding == utf16WithBom) {
            // The byte-order mark takes two bytes; a frame with less than that is unreadable.
            if ((left -= 2) < 0)
                return std::nullopt;
            const quint32 bom = bigEndianAt(bytes, at, 2);
            at += 2;
            if (bom == 0xFFFE)
                littleEndian = true;
            else if (bom != 0xFEFF)
                return std::nullopt;
        }
        // Reads one 16-bit unit. When fewer than two bytes are left, it still lowers `left` and
        // gives 0, which ends the text; the overdraft is undone after the loop.
        const auto unit = [&]() -> quint32 {
            if ((left -= 2) < 0)
                return 0;
            const auto a = static_cast<unsigned char>(bytes[at]);
            const auto b = static_cast<unsigned char>(bytes[at + 1]);
            at += 2;
            return littleEndian ? (b << 8 | a) : (a << 8 | b);
        };
        QString text;
        while (left > 1) {
            quint32 ch = unit();
            // Unsigned wrap: any unit outside 0xD800 to 0xDFFF gives a difference of 0x800 or more
            // and is taken as it is.
            const quint32 high = ch - 0xD800;
            if (high < 0x800) {
                const quint32 low = unit() - 0xDC00;
                if (low > 0x3FF || high > 0x3FF)
                    break; // a broken pair ends the text
                // Example: 0xD83D and 0xDE00 give high 0x3D and low 0x200, so 0x200 + (0x3D << 10)
                // + 0x10000 = 0x1F600.
                ch = low + (high << 10) + 0x10000;
            }
            // A zero unit is the terminator; it has been consumed, so a second string starts right
            // behind it.
            if (ch == 0)
                break;
            const char32_t character = ch;
            text += QString::fromUcs4(&character, 1);
        }
        if (left < 0)
            left += 2;
        return text.toUtf8();
    }
    default:
        return QByteArray(); // an unknown encoding reads as nothing
    }
}

// sscanf("%d") as FFmpeg uses it on a genre: white space, a sign, digits.
std::optional<long long> leadingInteger(QByteArrayView text)
{
    // Skips spaces and the characters from tab through carriage return, as isspace does in the C
    // locale.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const qsizetype digitsStart = i;
    long long value = 0;
    // At most 12 digits are taken, which keeps the value within long long; the rest of the text is
    // ignored, so "17abc" gives 17.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - digitsStart < 12)
        value = value * 10 + (text[i++] - '0');
    if (i == digitsStart)
        return std::nullopt;
    return negative ? -value : value;
}

// "(17)" and "17" both give index 17, while "(RX)" fails both attempts. An index outside kGenres
// gives nothing, and the caller then stores the raw text.
std::optional<QByteArray> genreName(QByteArrayView text)
{
    std::optional<long long> index;
    if (text.startsWith('('))
        index = leadingInteger(text.sliced(1));
    if (!index)
        index = leadingInteger(text);
    if (!index || *index < 0 || *index >= static_cast<long long>(std::size(kGenres)))
        return std::nullopt;
    return QByteArray(kGenres[*index]);
}

void readTextFrame(QByteArrayView frame, const QByteArray& id, TagDictionary& tags)
{
    if (frame.isEmpty())
        return;
    // Byte 0 of a text frame is the encoding; the rest is the string.
    const auto encoding = static_cast<unsigned char>(frame[0]);
    qsizetype at = 1;
    qsizetype left = frame.size() - 1;
    const std::optional<QByteArray> text = decodeString(frame, at, left, encoding);
    if (!text)
        return;
    if (id == "TCON") {
        if (const auto genre = genreName(*text)) {
            tags.set(id, *genre, TagDictionary::Set::keepExisting);
            return;
        }
    }
    // TXXX holds a description and then a value in the same encoding; the description becomes the
    // key.
    if (id == "TXXX") {
        const std::optional<QByteArray> value = decodeString(frame, at, left, encoding);
        if (value)
            tags.set(*text, *value, TagDictionary::Set::keepExisting);
        return;
    }
    if (!text->isEmpty())
        tags.set(id, *text, TagDictionary::Set::keepExisting);
}

void readCommentFrame(QByteArrayView frame, TagDictionary& tags)
{
    if (frame.size() < 4)
        return;
    const auto encoding = static_cast<unsigned char>(frame[0]);
    // Skips the encoding byte and the three-byte language code; a description and the text follow.
    qsizetype at = 4;
    qsizetype left = frame.size() - 4;
    const std::optional<QByteArray> description = decodeString(frame, at, left, encoding);
    if (!description)
        return;
    const std::optional<QByteArray> text = decodeString(frame, at, left, encoding);
    if (text)
        tags.set(
            description->isEmpty() ? QByteArray("comment") : *description, *text, TagDictionary::Set::keepExisting);
}

bool isKnownPictureType(QByteArrayView mime)
{
    static constexpr const char* kTypes[]
        = { "image/gif", "image/jpeg", "image/jpg", "image/png", "image/tiff", "image/bmp", "JPG", "PNG" };
    for (const char* type : kTypes) {
        if (mime.compare(QByteArrayView(type), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void readPictureFrame(QByteArrayView frame, QList<QByteArray>& pictures)
{
    qsizetype left = frame.size();
    if (left <= 4)
        return;
    const auto encoding = static_cast<unsigned char>(frame[0]);
    qsizetype at = 1;
    --left;
    // The MIME type is read as bytes up to a NUL, whatever the frame's encoding.
    qsizetype mimeLength = 0;
    while (mimeLength < left && frame[at + mimeLength] != 0)
        ++mimeLength;
    const qsizetype consumed = std::min(left, mimeLength + 1);
    // Nothing follows the MIME type, so there is no picture type, description or data, and the
    // frame is dropped.
    if (consumed >= left)
        return;
    const QByteArrayView mime = frame.sliced(at, std::min<qsizetype>(mimeLength, 63));
    at += consumed;
    left -= consumed;
    if (!isKnownPictureType(mime))
        return;
    // One byte of picture type comes next, then the description in the frame's encoding;
    // everything after that is the image.
    ++at; // picture type
    --left;
    if (!decodeString(frame, at, left, encoding) || left <= 0)
        return;
    pictures.append(frame.sliced(at, left).toByteArray());
}

void mergeDate(TagDictionary& tags)
{
    // Only exactly four ASCII digits count, as in TYER 1999, TDAT 0311 or TIME 1405.
    const auto dateTag = [&](const char* key) -> const QByteArray* {
        const QByteArray* value = tags.value(key, true);
        if (!value || value->size() != 4)
            return nullptr;
        for (char c : *value) {
            if (c < '0' || c > '9')
                return nullptr;
        }
        return value;
    };
    const QByteArray* year = dateTag("TYER");
    if (!year)
        year = dateTag("TYE");
    if (!year)
        return;
    // Day is used only when a year is there, and time only with a day. 1999, 0311 and 1405 give
    // "1999-11-03 14:05", since the day field reads day then month.
    QByteArray date = *year;
    tags.remove("TYER");
    tags.remove("TYE");
    const QByteArray* day = dateTag("TDAT");
    if (!day)
        day = dateTag("TDA");
    if (day) {
        date += '-' + day->mid(2, 2) + '-' + day->left(2);
        tags.remove("TDAT");
        tags.remove("TDA");
        const QByteArray* time = dateTag("TIME");
        if (!time)
            time = dateTag("TIM");
        if (time) {
            date += ' ' + time->left(2) + ':' + time->mid(2, 2);
            tags.remove("TIME");
            tags.remove("TIM");
        }
    }
    tags.set("date", date);
}

} // namespace

// Example: size bytes 00 00 02 01 give 10 + 257 = 267 bytes, or 277 when the footer flag 0x10 is
// set in the flag byte.
std::optional<qsizetype> id3v2TagSize(QByteArrayView head)
{
    // 0xFF in either version byte, or a size byte with its top bit set, is not taken as a header.
    if (head.size() < kHeaderBytes || !head.startsWith("ID3") || static_cast<unsigned char>(head[3]) == 0xFF
        || static_cast<unsigned char>(head[4]) == 0xFF)
        return std::nullopt;
    for (int i = 6; i < 10; ++i) {
        if (static_cast<unsigned char>(head[i]) & 0x80)
            return std::nullopt;
    }
    const bool footer = static_cast<unsigned char>(head[5]) & 0x10;
    return kHeaderBytes + syncsafe(head, 6) + (footer ? kHeaderBytes : 0);
}

std::optional<Id3v2Tag> readId3v2Tag(QByteArrayView bytes)
{
    const std::optional<qsizetype> size = id3v2TagSize(bytes);
    // A tag larger than the bytes given is not read at all.
    if (!size || *size > bytes.size())
        return std::nullopt;
    const int version = static_cast<unsigned char>(bytes[3]);
    const unsigned flags = static_cast<unsigned char>(bytes[5]);
    // Other versions, a whole-tag unsynchronisation and extended headers are
    // left to FFmpeg.
    if ((version != 3 && version != 4) || (flags & 0x80) || (flags & 0x40))
        return std::nullopt;

    Id3v2Tag tag;
    tag.size = *size;
    // len counts the frame bytes left in the tag body, excluding header and footer. Every frame
    // header and body is taken from it, so no slice runs past the tag.
    qsizetype len = syncsafe(bytes, 6);
    qsizetype at = kHeaderBytes;
    // Fewer than 10 bytes cannot hold a frame header, so whatever is left is not read.
    while (len >= 10) {
        const QByteArray id = bytes.sliced(at, 4).toByteArray();
        quint32 frameSize = bigEndianAt(bytes, at + 4, 4);
        // A 2.4 size above 0x7F reads differently as plain and as seven-bit. When the plain value
        // fits in the tag, the reading that lands on a frame id or zero padding is used, seven-bit
        // first; when neither does, the walk stops. A plain value at least as large as what is
        // left is read as seven-bit.
        if (version == 4 && frameSize > 0x7F) {
            // Some writers put plain sizes in 2.4 tags: the size that lands on
            // the next frame id is the one meant.
            if (frameSize < static_cast<quint32>(len)) {
                if (looksLikeFrameId(bytes, at + 10 + toSyncsafe(frameSize)))
                    frameSize = toSyncsafe(frameSize);
                else if (!looksLikeFrameId(bytes, at + 10 + frameSize))
                    break;
            } else {
                frameSize = toSyncsafe(frameSize);
            }
        }
        const unsigned frameFlags = bigEndianAt(bytes, at + 8, 2);
        if (frameSize > (1u << 28))
            break;
        len -= 10 + static_cast<qsizetype>(frameSize);
        // A frame running past the tag's end stops the walk; the frames read so far are kept.
        if (len < 0)
            break;
        const qsizetype body = at + 10;
        at = body + frameSize;
        if (frameSize == 0)
            continue;
        // Any of these flags calls for decoding this reader does not do, so the whole tag is
        // refused rather than read in part.
        if (frameFlags & (kFrameDataLength | kFrameUnsync | kFrameEncrypted | kFrameCompressed))
            return std::nullopt;
        const QByteArrayView frame = bytes.sliced(body, frameSize);
        // Ids starting with 'T' go to the text reader, TXXX included. A zero first byte is padding
        // and ends the frames, and other ids are skipped.
        if (id.startsWith('T'))
            readTextFrame(frame, id, tag.tags);
        else if (id == "COMM")
            readCommentFrame(frame, tag.tags);
        else if (id == "USLT")
            tag.tags.set("lyrics", QByteArray());
        else if (id == "APIC")
            readPictureFrame(frame, tag.pictures);
        else if (id[0] == 0)
            break;
    }
    // All three tables are applied to every tag; then the year, day and time frames are merged
    // into a date.
    tag.tags.convert(kVersion34Names);
    tag.tags.convert(kVersion22Names);
    tag.tags.convert(kVersion4Names);
    mergeDate(tag.tags);
    return tag;
}

} // namespace quillmere
