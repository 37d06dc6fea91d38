/*
 * Writes cache records as compact JSON and reads them back with a strict scanner. appendJson() and
 * encodeList() emit a fixed member order. readRecord() parses one object and notes each required
 * member it meets in a bitmask. decodeList() first tries a parallel decode in pieces, then falls
 * back to one sequential pass over the whole text. Within each decoding pass, repeated texts are
 * deduplicated by a TextInterner keyed on their raw JSON bytes.
 */
#include "model/CachedTrackMetadata.h"

#include "platform/JsonScanner.h"
#include "platform/WorkPool.h"

#include <QHash>
#include <QLocale>
#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

namespace quillmere {
namespace {

void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    // Bytes are handled as UTF-8, so non-ASCII characters pass through unescaped. The cast to
    // unsigned char keeps bytes of 0x80 and above, which are negative as a signed char, out of the
    // control-character branch.
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendNumber(QByteArray& out, double value)
{
    // Uses the shortest form that reads back to the same value, so 0.1 is written as 0.1, not
    // 0.10000000000000001.
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

void appendKey(QByteArray& out, const char* key, bool first = false)
{
    // Only the first key of an object goes without a leading comma.
    if (!first)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

// One shared copy of each repeated text, so a large library keeps them once.
// Looked up by the raw JSON bytes, so a text seen before is neither decoded
// nor allocated again.
class TextInterner {
public:
    bool read(const JsonScanner::RawString& raw, QString* text)
    {
        // A hit returns the stored QString, sharing its data, without decoding again.
        const auto found = m_texts.constFind(raw.bytes);
        if (found != m_texts.cend()) {
            *text = *found;
            return true;
        }
        if (!JsonScanner::decodeString(raw, text))
            return false;
        // The keys stay views into the JSON text, so the interner must not outlive that text.
        // Because the map is keyed by spelling, the same text escaped two ways is stored twice.
        m_texts.insert(raw.bytes, *text);
        return true;
    }

private:
    QHash<QByteArrayView, QString> m_texts; // views into the JSON text being decoded
};

enum Member : unsigned {
    kPath = 1u << 0,
    kModificationDate = 1u << 1,
    kTitle = 1u << 2,
    kArtist = 1u << 3,
    kAlbum = 1u << 4,
    kGenre = 1u << 5,
    kYear = 1u << 6,
    kDuration = 1u << 7,
    kQuality = 1u << 8,
    kSampleRate = 1u << 9,
    kBitDepth = 1u << 10,
    kHasEmbeddedArtwork = 1u << 11,
    // Covers all twelve bits from kPath to kHasEmbeddedArtwork. durationSeconds and coverURLPath
    // have no bit, so a record is complete without them.
    kRequired = (1u << 12) - 1,
};

struct TextMember {
    const char* key;
    unsigned bit;
    QString CachedTrackMetadata::*field;
    bool shared; // repeats across records
};

// readRecord looks values up in this table by key. path and title go through plain decoding rather
// than the interner.
constexpr TextMember kTextMembers[] = {
    { "path", kPath, &CachedTrackMetadata::path, false },
    { "title", kTitle, &CachedTrackMetadata::title, false },
    { "artist", kArtist, &CachedTrackMetadata::artist, true },
    { "album", kAlbum, &CachedTrackMetadata::album, true },
    { "genre", kGenre, &CachedTrackMetadata::genre, true },
    { "duration", kDuration, &CachedTrackMetadata::duration, true },
    { "quality", kQuality, &CachedTrackMetadata::quality, true },
    { "sampleRate", kSampleRate, &CachedTrackMetadata::sampleRate, true },
    { "bitDepth", kBitDepth, &CachedTrackMetadata::bitDepth, true },
};

bool readRecord(JsonScanner& scanner, TextInterner& intern, CachedTrackMetadata* record)
{
    if (!scanner.consume('{'))
        return false;
    unsigned seen = 0;
    // An empty object is accepted by the syntax but sets no bits, so it fails the required check
    // at the end.
    if (!scanner.consume('}')) {
        do {
            JsonScanner::RawString rawKey;
            if (!scanner.readRawString(&rawKey))
                return false;
            QByteArray decodedKey;
            // A key written with escapes is decoded so that it still matches the member names. The
            // local buffer holds the bytes the view then points at.
            if (rawKey.escaped) {
                QString key;
                if (!JsonScanner::decodeString(rawKey, &key))
                    return false;
                decodedKey = key.toUtf8();
                rawKey.bytes = decodedKey;
            }
            if (!scanner.consume(':'))
                return false;

            const TextMember* text = nullptr;
            for (const TextMember& member : kTextMembers) {
                // A key repeated within one object is read again and overwrites the earlier value.
                if (rawKey.bytes == member.key) {
                    text = &member;
                    break;
                }
            }
            if (text) {
                JsonScanner::RawString raw;
                if (!scanner.readRawString(&raw))
                    return false;
                QString& field = record->*(text->field);
                if (!(text->shared ? intern.read(raw, &field) : JsonScanner::decodeString(raw, &field)))
                    return false;
                seen |= text->bit;
            } else if (rawKey.bytes == "modificationDate") {
                if (!scanner.readNumber(&record->modificationDate))
                    return false;
                seen |= kModificationDate;
            } else if (rawKey.bytes == "year") {
                double year = 0;
                // An integer: a fractional or out-of-range number is a wrong type.
                if (!scanner.readNumber(&year) || year != std::trunc(year) || std::abs(year) > 9.0e15)
                    return false;
                record->year = static_cast<qint64>(year);
                seen |= kYear;
            } else if (rawKey.bytes == "durationSeconds") {
                // Reset first, so that a later null for the same key leaves the member absent.
                record->durationSeconds.reset();
                if (!scanner.readNull()) {
                    double seconds = 0;
                    if (!scanner.readNumber(&seconds))
                        return false;
                    record->durationSeconds = seconds;
                }
            } else if (rawKey.bytes == "coverURLPath") {
                record->coverURLPath.reset();
                if (!scanner.readNull()) {
                    JsonScanner::RawString raw;
                    QString coverPath;
                    if (!scanner.readRawString(&raw) || !intern.read(raw, &coverPath))
                        return false;
                    record->coverURLPath = coverPath;
                }
            } else if (rawKey.bytes == "hasEmbeddedArtwork") {
                if (!scanner.readBool(&record->hasEmbeddedArtwork))
                    return false;
                seen |= kHasEmbeddedArtwork;
            } else if (!scanner.skipValue()) {
                return false;
            }
        } while (scanner.consume(','));
        if (!scanner.consume('}'))
            return false;
    }
    return (seen & kRequired) == kRequired;
}

// A large index is decoded in pieces on several threads. The pieces are cut
// where the compact text the encoder writes has "},{" (the end of one record
// and the start of the next); such bytes may also stand inside a string, so a
// cut is only a guess until the piece before it, read strictly from a real
// record start, ends exactly there. Each piece checks that of the next.
constexpr qsizetype kPieceBytes = 256 * 1024;

struct Piece {
    qsizetype begin = 0; // a record's '{' (or, for the first piece, the text's start)
    qsizetype end = 0; // the next piece's begin, or the text's end
    QList<CachedTrackMetadata> records;
    bool decoded = false; // read strictly and ended exactly at `end`
};

void decodePiece(QByteArrayView json, Piece& piece, bool first, bool last)
{
    // The slice is scanned with its start offset, so scanner.offset() is a position in the whole
    // text and can be compared with piece.end.
    JsonScanner scanner(json.sliced(piece.begin, piece.end - piece.begin), piece.begin);
    TextInterner intern;
    // Only the first piece starts at the array's '['; every other piece starts at a record's '{'.
    if (first && !scanner.consume('['))
        return;
    do {
        CachedTrackMetadata record;
        if (!readRecord(scanner, intern, &record))
            return;
        piece.records.append(std::move(record));
        // With a cut at the '}' of index c, end is c + 2 and end - 1 is the ','. Reaching it right
        // after a record confirms the cut was a real record boundary and not bytes inside a
        // string.
        if (!last && scanner.offset() == piece.end - 1) { // the ',' before the next piece's record
            piece.decoded = scanner.consume(',');
            return;
        }
    } while (scanner.consume(','));
    // A middle piece that runs past its end fails at the slice's edge and stays undecoded. Only
    // the last piece may close the array.
    piece.decoded = last && scanner.consume(']') && scanner.atEnd();
}

// None when the text is small, not cut, or any piece does not check out:
// the sequential reader then reads it (and says whether it is damaged).
std::optional<QList<CachedTrackMetadata>> decodeInPieces(QByteArrayView json)
{
    // Texts under 512 KiB go straight to the sequential reader.
    if (json.size() < 2 * kPieceBytes)
        return std::nullopt;
    std::vector<Piece> pieces(1);
    for (qsizetype from = kPieceBytes; from < json.size();) {
        // Each search starts kPieceBytes after the previous cut, so every piece but the last spans
        // at least 256 KiB. The next piece begins at the '{' just after the comma.
        const qsizetype cut = json.indexOf(QByteArrayView("},{"), from);
        if (cut < 0)
            break;
        pieces.back().end = cut + 2;
        pieces.push_back(Piece { cut + 2, 0, {}, false });
        from = cut + 2 + kPieceBytes;
    }
    pieces.back().end = json.size();
    if (pieces.size() < 2)
        return std::nullopt;
    QtConcurrent::blockingMap(&workPool(), pieces,
        [&](Piece& piece) { decodePiece(json, piece, &piece == &pieces.front(), &piece == &pieces.back()); });
    qsizetype count = 0;
    for (const Piece& piece : pieces) {
        // One unchecked piece discards the work of all pieces.
        if (!piece.decoded)
            return std::nullopt;
        count += piece.records.size();
    }
    QList<CachedTrackMetadata> records;
    records.reserve(count);
    for (Piece& piece : pieces)
        std::move(piece.records.begin(), piece.records.end(), std::back_inserter(records));
    return records;
}

} // namespace

// A non-finite source date is stored as 0, which forces a new reading of the file.
CachedTrackMetadata::CachedTrackMetadata(const QueueItem& item, const QString& path)
    : path(path)
    , modificationDate(std::isfinite(item.sourceModificationDate) ? item.sourceModificationDate : 0)
    , title(item.title)
    , artist(item.artist)
    , album(item.album)
    , genre(item.genre)
    , year(item.year)
    , duration(item.duration)
    , durationSeconds(item.durationSeconds)
    , quality(item.quality)
    , sampleRate(item.sampleRate)
    , bitDepth(item.bitDepth)
    , hasEmbeddedArtwork(item.coverImageData.has_value())
{
    // A local file URL is kept as its file path; any other URL keeps only its path part.
    if (item.coverURL)
        coverURLPath = item.coverURL->isLocalFile() ? item.coverURL->toLocalFile() : item.coverURL->path();
}

void CachedTrackMetadata::appendJson(QByteArray& out) const
{
    out += '{';
    appendKey(out, "path", true);
    appendString(out, path);
    appendKey(out, "modificationDate");
    appendNumber(out, modificationDate);
    appendKey(out, "title");
    appendString(out, title);
    appendKey(out, "artist");
    appendString(out, artist);
    appendKey(out, "album");
    appendString(out, album);
    appendKey(out, "genre");
    appendString(out, genre);
    appendKey(out, "year");
    // The year is written as an integer without a fraction, so readRecord's integer check accepts
    // it.
    out += QByteArray::number(year);
    appendKey(out, "duration");
    appendString(out, duration);
    // JSON has no form for NaN or infinity; such a duration is stored as unknown.
    if (durationSeconds && std::isfinite(*durationSeconds)) {
        appendKey(out, "durationSeconds");
        appendNumber(out, *durationSeconds);
    }
    appendKey(out, "quality");
    appendString(out, quality);
    appendKey(out, "sampleRate");
    appendString(out, sampleRate);
    appendKey(out, "bitDepth");
    appendString(out, bitDepth);
    if (coverURLPath) {
        appendKey(out, "coverURLPath");
        appendString(out, *coverURLPath);
    }
    appendKey(out, "hasEmbeddedArtwork");
    out += hasEmbeddedArtwork ? "true" : "false";
    out += '}';
}

QByteArray CachedTrackMetadata::encodeList(const QList<CachedTrackMetadata>& records)
{
    QByteArray json;
    // Reserves about 400 bytes per record plus the two brackets, so the buffer rarely grows while
    // appending.
    json.reserve(records.size() * 400 + 2);
    json += '[';
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i > 0)
            json += ',';
        records[i].appendJson(json);
    }
    json += ']';
    return json;
}

std::optional<QList<CachedTrackMetadata>> CachedTrackMetadata::decodeList(QByteArrayView json)
{
    // A decode in pieces either checks out as a whole or yields none; in that case the text is
    // read again from its start.
    if (std::optional<QList<CachedTrackMetadata>> records = decodeInPieces(json))
        return records;
    JsonScanner scanner(json);
    QList<CachedTrackMetadata> records;
    TextInterner intern;
    if (!scanner.consume('['))
        return std::nullopt;
    if (!scanner.consume(']')) {
        do {
            CachedTrackMetadata record;
            if (!readRecord(scanner, intern, &record))
                return std::nullopt;
            records.append(std::move(record));
        } while (scanner.consume(','));
        if (!scanner.consume(']'))
            return std::nullopt;
    }
    // Anything after the closing bracket fails the whole decode.
    if (!scanner.atEnd())
        return std::nullopt;
    return records;
}

} // namespace quillmere
