/*
 * Groups the library's tracks into albums and keeps the albums ordered by artist, then title,
 * under the localized collation. buildAlbums puts each track that has a file into a group keyed by
 * its trimmed, lowercased artist and album texts. It then makes Album values in chunks that may
 * run on the library work pool, and stable-sorts them. rebuildAlbums remakes only the touched
 * groups and inserts them where the full build would have placed them. The helpers derive an
 * album's year, genre, quality text, duration text and colours from its tracks.
 */
#include "library/AlbumBuilder.h"

#include "library/LibraryWorkPool.h"
#include "model/OrderedBatch.h"
#include "model/TextCompare.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace quillmere::AlbumBuilder {
namespace {

// The tracks of one album, by their positions in the library.
struct Group {
    GroupKey key;
    std::vector<qsizetype> tracks;
};

// Albums are made in chunks of groups spread over the cores.
constexpr qsizetype kAlbumChunk = 128;

// An album with its collation keys, worked out inside the chunk so the final sort compares keys
// instead of collating text on every comparison.
struct Sorted {
    Album album;
    LocalizedCollation::Key artist;
    LocalizedCollation::Key title;
};

// A track's file name in its composed form, the key of album order.
QString fileNameKey(const Track& track)
{
    // Dereferences sourceURL, so it needs a track with a file; both build paths skip tracks
    // without one before a group is formed.
    return canonicalText(track.sourceURL()->fileName());
}

Album makeAlbum(const Group& group, const QList<Track>& tracks, ResolvedLanguage language)
{
    std::vector<std::pair<QString, qsizetype>> ordered;
    ordered.reserve(group.tracks.size());
    for (const qsizetype index : group.tracks)
        ordered.emplace_back(fileNameKey(tracks[index]), index);
    // Stable, so tracks whose composed file names are equal by code point keep their library
    // order.
    std::stable_sort(
        ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return codePointLess(a.first, b.first); });

    qint64 year = 0;
    double totalSeconds = 0;
    QStringList genres;
    QStringList formats;
    std::optional<QByteArray> cover;
    std::optional<QUrl> coverURL;
    genres.reserve(static_cast<qsizetype>(ordered.size()));
    formats.reserve(static_cast<qsizetype>(ordered.size()));
    for (const auto& [name, index] : ordered) {
        const Track& track = tracks[index];
        // The first track in file order with a positive year sets the album year; later years are
        // ignored.
        if (year == 0 && track.year > 0)
            year = track.year;
        if (track.durationSeconds)
            totalSeconds += *track.durationSeconds;
        genres.append(track.genre);
        formats.append(track.format);
        // Cover data and cover URL are each taken from the first track in file order that has one,
        // which may be two different tracks.
        if (!cover && track.coverImageData)
            cover = track.coverImageData;
        if (!coverURL && track.coverURL)
            coverURL = track.coverURL;
    }
    // When no track has a non-blank genre, this falls back to the first track's raw genre, which
    // may itself be blank; a group always has at least one track, so front() exists.
    const QString genre = mostCommonValue(genres).value_or(tracks[ordered.front().second].genre);
    const qint64 trackCount = static_cast<qint64>(ordered.size());
    // With no known duration the text gives the track count instead. For example, tracks summing
    // to 2,730 s give 45.5 minutes, which rounds to 46.
    const QString duration = totalSeconds > 0 ? L10n::albumDuration(wholeMinutes(totalSeconds), language)
                                              : L10n::trackCount(trackCount, language);
    return Album(group.key.id, group.key.title, group.key.artist, year, genre, trackCount, duration, totalSeconds,
        albumQuality(formats), albumColors(group.key.title, group.key.artist), std::move(cover), std::move(coverURL));
}

} // namespace

GroupKey groupKey(const QString& title, const QString& artist, ResolvedLanguage language)
{
    // Blank texts become the localized unknown label, so the key and the names shown depend on the
    // language.
    QString keyTitle = title.trimmed();
    if (keyTitle.isEmpty())
        keyTitle = L10n::text(L10nKey::unknownAlbum, language);
    QString keyArtist = artist.trimmed();
    if (keyArtist.isEmpty())
        keyArtist = L10n::text(L10nKey::unknownArtist, language);
    // Neither text is blank here, so this is what Album::makeID() gives.
    QString id = QStringLiteral("local|") + keyArtist.toLower() + u'|' + keyTitle.toLower();
    return { std::move(id), std::move(keyTitle), std::move(keyArtist) };
}

quint32 colorHash(const QString& title, const QString& artist)
{
    // 32-bit FNV-1a over the UCS-4 scalars of the artist, a bar and the title. The bar keeps
    // artist "ab" with title "c" apart from artist "a" with title "bc".
    quint32 hash = 2166136261u;
    const auto mix = [&hash](const QString& text) {
        for (const char32_t scalar : text.toUcs4()) {
            hash ^= static_cast<quint32>(scalar);
            hash *= 16777619u;
        }
    };
    mix(artist);
    mix(QStringLiteral("|"));
    mix(title);
    return hash;
}

QList<QColor> albumColors(const QString& title, const QString& artist)
{
    // The hue is the hash mod 360 in whole degrees. The second colour sits 0.095 further round the
    // wheel and wraps: a hue of 0.95 gives 1.045, floored back to 0.045. The third colour is
    // black.
    const double hue = static_cast<double>(colorHash(title, artist) % 360) / 360.0;
    double second = hue + 0.095;
    second -= std::floor(second);
    return { QColor::fromHsvF(static_cast<float>(hue), 0.76f, 0.88f),
        QColor::fromHsvF(static_cast<float>(second), 0.70f, 0.72f), QColor::fromRgbF(0, 0, 0) };
}

// Counts trimmed, non-blank texts. A value becomes the best only when its count passes the best so
// far, so on a tie the value that reached that count first wins: [a, b, b, a] gives b. All-blank
// input gives nullopt.
std::optional<QString> mostCommonValue(const QStringList& texts)
{
    QHash<QString, qsizetype> counts;
    std::optional<QString> best;
    qsizetype bestCount = 0;
    for (const QString& text : texts) {
        QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            continue;
        const qsizetype count = ++counts[trimmed];
        if (count > bestCount) {
            bestCount = count;
            best = std::move(trimmed);
        }
    }
    return best;
}

// Distinct trimmed formats in first-seen order; none at all gives "Audio". With several, formats
// that compare equal under the collation count as one and at most the first two are kept, so MP3,
// FLAC, AAC gives "MP3 / FLAC".
QString albumQuality(const QStringList& formats)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& format : formats) {
        QString trimmed = format.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        distinct.append(std::move(trimmed));
    }
    if (distinct.isEmpty())
        return QStringLiteral("Audio");
    if (distinct.size() == 1)
        return distinct.first(); // most albums: no collator needed
    const LocalizedCollation collation;
    QStringList kept;
    for (const QString& format : std::as_const(distinct)) {
        const bool same = std::any_of(
            kept.cbegin(), kept.cend(), [&](const QString& k) { return collation.compare(k, format) == 0; });
        if (!same)
            kept.append(format);
        if (kept.size() == 2)
            break;
    }
    return kept.join(QStringLiteral(" / "));
}

qint64 wholeMinutes(double totalSeconds)
{
    // Rounds to the nearest minute but never below one: 20 s gives 1, and 89 s gives 1 because
    // 1.48 rounds down.
    return std::max<qint64>(1, static_cast<qint64>(std::round(totalSeconds / 60.0)));
}

QList<Album> buildAlbums(const QList<Track>& tracks, ResolvedLanguage language)
{
    // Most tracks of an album carry the same two texts (a cache read even
    // shares them), so the key is worked out once per distinct pair.
    QHash<std::pair<QString, QString>, qsizetype> groupOfTexts;
    QHash<QString, qsizetype> groupOfID; // canonical id -> group
    std::vector<Group> groups;
    for (qsizetype index = 0; index < tracks.size(); ++index) {
        const Track& track = tracks[index];
        // Tracks without a file belong to no album.
        if (!track.sourceURL())
            continue;
        const std::pair<QString, QString> texts(track.album, track.artist);
        auto found = groupOfTexts.constFind(texts);
        if (found == groupOfTexts.cend()) {
            GroupKey key = groupKey(track.album, track.artist, language);
            // Different text pairs with the same canonical id share one group, for example album
            // names that differ only in case or surrounding spaces; the group keeps the key of the
            // pair met first.
            const QString id = canonicalText(key.id);
            auto byID = groupOfID.constFind(id);
            if (byID == groupOfID.cend()) {
                byID = groupOfID.insert(id, static_cast<qsizetype>(groups.size()));
                groups.push_back({ std::move(key), {} });
            }
            found = groupOfTexts.insert(texts, *byID);
        }
        // Positions are appended in library order, so each group's first entry is its earliest
        // row.
        groups[static_cast<std::size_t>(*found)].tracks.push_back(index);
    }

    const auto makeChunk = [&](qsizetype start) {
        const LocalizedCollation collation; // one each: a collator is not shared between threads
        const qsizetype end = std::min(start + kAlbumChunk, static_cast<qsizetype>(groups.size()));
        std::vector<Sorted> made;
        made.reserve(static_cast<std::size_t>(end - start));
        for (qsizetype i = start; i < end; ++i) {
            const Group& group = groups[static_cast<std::size_t>(i)];
            made.push_back({ makeAlbum(group, tracks, language), collation.key(group.key.artist),
                collation.key(group.key.title) });
        }
        return made;
    };
    const QList<qsizetype> starts = chunkStarts(static_cast<qsizetype>(groups.size()), kAlbumChunk);
    std::vector<Sorted> sorted;
    sorted.reserve(groups.size());
    // One chunk is made on this thread. Several are mapped on the library work pool and joined in
    // the order mapInOrder returns them, which the stable sort below relies on to keep equal
    // albums in group order.
    if (starts.size() == 1) {
        sorted = makeChunk(0);
    } else {
        for (std::vector<Sorted>& chunk : mapInOrder(libraryWorkPool(), starts, makeChunk))
            std::move(chunk.begin(), chunk.end(), std::back_inserter(sorted));
    }
    const LocalizedCollation collation;
    // Stable, so albums whose artist and title keys compare equal keep group order, which is the
    // order of their first tracks.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Sorted& a, const Sorted& b) {
        const int byArtist = collation.compare(a.artist, b.artist);
        return byArtist != 0 ? byArtist < 0 : collation.compare(a.title, b.title) < 0;
    });

    QList<Album> albums;
    albums.reserve(static_cast<qsizetype>(sorted.size()));
    for (Sorted& entry : sorted)
        albums.append(std::move(entry.album));
    return albums;
}

QList<Album> rebuildAlbums(const QList<Album>& albums, const QList<Track>& tracks, const QStringList& rowIDs,
    const QSet<QString>& touchedIDs, ResolvedLanguage language)
{
    // rowIDs holds one album id per track row, compared with touchedIDs and with album ids below.
    Q_ASSERT(rowIDs.size() == tracks.size());
    // Nothing touched returns the input list unchanged.
    if (touchedIDs.isEmpty())
        return albums;
    QList<Album> kept;
    kept.reserve(albums.size() + touchedIDs.size());
    for (const Album& album : albums) {
        // Every touched album is dropped, whether or not tracks still point to it; only groups
        // that still have rows are made again below.
        if (!touchedIDs.contains(canonicalText(album.id())))
            kept.append(album);
    }

    // The touched groups as the full build makes them: keyed by the row met first, their rows in library order.
    std::vector<Group> groups;
    QHash<QString, std::size_t> groupOfID;
    for (qsizetype row = 0; row < tracks.size(); ++row) {
        if (!tracks[row].sourceURL())
            continue;
        const QString id = canonicalText(rowIDs[row]);
        if (!touchedIDs.contains(id))
            continue;
        auto found = groupOfID.constFind(id);
        if (found == groupOfID.cend()) {
            found = groupOfID.insert(id, groups.size());
            groups.push_back({ groupKey(tracks[row].album, tracks[row].artist, language), {} });
        }
        groups[*found].tracks.push_back(row);
    }

    // The full build sorts stably in the order of the groups' first rows: a
    // rebuilt album goes after the albums that sort the same and begin earlier.
    const LocalizedCollation collation;
    // A linear scan for the first row carrying the album's id. An album with no rows gets
    // tracks.size(), which places it after any group in the tie-break.
    const auto firstRowOf = [&](const Album& album) {
        for (qsizetype row = 0; row < tracks.size(); ++row) {
            if (tracks[row].sourceURL() && textEquals(rowIDs[row], album.id()))
                return row;
        }
        return tracks.size();
    };
    for (const Group& group : groups) {
        Album album = makeAlbum(group, tracks, language);
        const LocalizedCollation::Key artist = collation.key(group.key.artist);
        const LocalizedCollation::Key title = collation.key(group.key.title);
        const auto order = [&](const Album& other) {
            const int byArtist = collation.compare(collation.key(other.artist()), artist);
            return byArtist != 0 ? byArtist : collation.compare(collation.key(other.title()), title);
        };
        // A binary search over kept, which stays in artist/title order, finds the first album that
        // does not sort before the new one. The loop then steps past equal-sorting albums whose
        // first row comes earlier, as the stable full sort would.
        auto at = std::partition_point(kept.begin(), kept.end(), [&](const Album& other) { return order(other) < 0; });
        while (at != kept.end() && order(*at) == 0 && firstRowOf(*at) < group.tracks.front())
            ++at;
        // Inserting before the next group's search keeps kept sorted, which partition_point
        // requires.
        kept.insert(at, std::move(album));
    }
    return kept;
}

} // namespace quillmere::AlbumBuilder
