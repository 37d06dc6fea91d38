/*
 * Defines construction, equality and hashing for the library value types Track, QueueItem, Album
 * and Playlist. It also turns a track URL into its path key and converts playlists to and from
 * JSON. Text fields compare through textEquals() and feed textHash() through Hasher, which folds
 * each value into a running seed in call order. Each qHash below adds the same fields as the
 * matching operator==. Playlists are stored as compact JSON objects with upper-case UUID ids, and
 * decoding rejects the whole input when any element is malformed.
 */
#include "model/Models.h"

#include "model/TextCompare.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quillmere {
namespace {

// Hash combination in declaration order. Optional fields contribute a presence
// marker followed by their value when present; -0.0 and +0.0 hash alike.
class Hasher {
public:
    // The seed is the starting state; each add() mixes one more value into it, so the result
    // depends on both the values and the order in which they were added.
    explicit Hasher(size_t seed)
        : m_seed(seed)
    {
    }

    Hasher& add(const QString& text)
    {
        combine(textHash(text));
        return *this;
    }
    Hasher& add(const QUuid& id)
    {
        combine(::qHash(id));
        return *this;
    }
    Hasher& add(qint64 value)
    {
        combine(::qHash(value));
        return *this;
    }
    Hasher& add(bool value)
    {
        combine(::qHash(value));
        return *this;
    }
    Hasher& add(double value)
    {
        // value == 0.0 holds for both -0.0 and +0.0, so both are hashed as +0.0, matching double
        // ==, which treats them as equal. Any other value, NaN included, is hashed as it is.
        combine(::qHash(value == 0.0 ? 0.0 : value));
        return *this;
    }
    Hasher& add(const QUrl& url)
    {
        combine(::qHash(url));
        return *this;
    }
    Hasher& add(const QByteArray& bytes)
    {
        combine(::qHash(bytes));
        return *this;
    }
    Hasher& add(const QColor& color)
    {
        // The 16-bit-per-channel RGBA value is what gets hashed.
        combine(::qHash(color.rgba64()));
        return *this;
    }
    template <typename T>
    Hasher& add(const std::optional<T>& value)
    {
        // The presence marker comes first, so an empty optional mixes 0, while a present one mixes
        // 1 and then its value. This keeps the two apart even when the value's own hash is 0.
        combine(value.has_value() ? 1u : 0u);
        if (value)
            add(*value);
        return *this;
    }
    template <typename T>
    Hasher& add(const QList<T>& values)
    {
        // The length is mixed in before the elements, so a list followed by further adds differs
        // from a longer list holding the same values in a row.
        combine(static_cast<size_t>(values.size()));
        for (const T& value : values)
            add(value);
        return *this;
    }

    size_t result() const { return m_seed; }

private:
    // Mixes the value into the seed together with an additive constant and shifted copies of the
    // current seed, so each step depends on all earlier ones.
    void combine(size_t value) { m_seed ^= value + 0x9e3779b97f4a7c15ULL + (m_seed << 6) + (m_seed >> 2); }

    size_t m_seed;
};

// Compares element by element with textEquals in order; lists of different length are unequal
// without looking at any element.
bool sameTexts(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!textEquals(a[i], b[i]))
            return false;
    }
    return true;
}

const QRegularExpression& uuidTextPattern()
{
    // Accepts only the bare 8-4-4-4-12 hex form in either case: braces, other lengths or stray
    // characters fail.
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return pattern;
}

QJsonObject playlistObject(const Playlist& playlist)
{
    // QJsonObject writes its keys sorted, which is exactly the order id, name, trackPaths.
    QJsonObject object;
    // Written without braces and in upper case; the pattern that playlistFromObject checks accepts
    // exactly this form.
    object.insert(QStringLiteral("id"), playlist.id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("name"), playlist.name);
    object.insert(QStringLiteral("trackPaths"), QJsonArray::fromStringList(playlist.trackPaths));
    return object;
}

std::optional<Playlist> playlistFromObject(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue paths = object.value(QStringLiteral("trackPaths"));
    // A missing key or a value of the wrong type rejects the whole object; keys other than these
    // three are ignored.
    if (!id.isString() || !name.isString() || !paths.isArray())
        return std::nullopt;
    const QString idText = id.toString();
    // Checked before QUuid::fromString, so a malformed id rejects the playlist instead of turning
    // into a null UUID.
    if (!uuidTextPattern().match(idText).hasMatch())
        return std::nullopt;

    Playlist playlist;
    playlist.id = QUuid::fromString(idText);
    playlist.name = name.toString();
    for (const QJsonValue& path : paths.toArray()) {
        // A single non-string entry rejects the whole playlist rather than being dropped on its
        // own.
        if (!path.isString())
            return std::nullopt;
        playlist.trackPaths.append(path.toString());
    }
    return playlist;
}

} // namespace

QString trackPath(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

// MARK: Track

Track::Track()
    : m_id(QUuid::createUuid())
{
}

// Takes every field explicitly and keeps the id exactly as passed, whereas the default constructor
// creates a fresh one.
Track::Track(QUuid id, QString title, QString artist, QString album, QString genre, qint64 year, QString duration,
             QString format, QString sampleRate, QString bitDepth, QString size, qint64 rating, qint64 plays,
             bool loved, std::optional<QUrl> sourceURL, std::optional<QByteArray> coverImageData,
             std::optional<QUrl> coverURL, std::optional<double> durationSeconds)
    : title(std::move(title))
    , artist(std::move(artist))
    , album(std::move(album))
    , genre(std::move(genre))
    , year(year)
    , duration(std::move(duration))
    , format(std::move(format))
    , sampleRate(std::move(sampleRate))
    , bitDepth(std::move(bitDepth))
    , size(std::move(size))
    , coverImageData(std::move(coverImageData))
    , coverURL(std::move(coverURL))
    , durationSeconds(durationSeconds)
    , m_id(id)
    , m_rating(rating)
    , m_plays(plays)
    , m_loved(loved)
    , m_sourceURL(std::move(sourceURL))
{
}

bool operator==(const Track& a, const Track& b)
{
    // Texts compare with textEquals rather than QString ==. The id is compared too, so two tracks
    // with identical metadata but different ids are unequal.
    return a.m_id == b.m_id && textEquals(a.title, b.title) && textEquals(a.artist, b.artist)
        && textEquals(a.album, b.album) && textEquals(a.genre, b.genre) && a.year == b.year
        && textEquals(a.duration, b.duration) && textEquals(a.format, b.format)
        && textEquals(a.sampleRate, b.sampleRate) && textEquals(a.bitDepth, b.bitDepth)
        && textEquals(a.size, b.size) && a.m_rating == b.m_rating && a.m_plays == b.m_plays
        && a.m_loved == b.m_loved && a.m_sourceURL == b.m_sourceURL && a.coverImageData == b.coverImageData
        && a.coverURL == b.coverURL && a.durationSeconds == b.durationSeconds;
}

size_t qHash(const Track& t, size_t seed)
{
    return Hasher(seed)
        .add(t.id())
        .add(t.title)
        .add(t.artist)
        .add(t.album)
        .add(t.genre)
        .add(t.year)
        .add(t.duration)
        .add(t.format)
        .add(t.sampleRate)
        .add(t.bitDepth)
        .add(t.size)
        .add(t.rating())
        .add(t.plays())
        .add(t.loved())
        .add(t.sourceURL())
        .add(t.coverImageData)
        .add(t.coverURL)
        .add(t.durationSeconds)
        .result();
}

// MARK: QueueItem

QueueItem::QueueItem()
    : m_id(QUuid::createUuid())
{
}

// Keeps the given id, so an item can be rebuilt under the identity it had before; the default
// constructor makes a new one instead.
QueueItem::QueueItem(QUuid id, QString title, QString artist, QString album, QString duration, QString quality,
                     QString genre, qint64 year, QString sampleRate, QString bitDepth,
                     std::optional<QByteArray> coverImageData, std::optional<QUrl> coverURL,
                     std::optional<double> durationSeconds, std::optional<QUrl> sourceURL, bool isPlaying)
    : title(std::move(title))
    , artist(std::move(artist))
    , album(std::move(album))
    , duration(std::move(duration))
    , quality(std::move(quality))
    , genre(std::move(genre))
    , year(year)
    , sampleRate(std::move(sampleRate))
    , bitDepth(std::move(bitDepth))
    , coverImageData(std::move(coverImageData))
    , coverURL(std::move(coverURL))
    , durationSeconds(durationSeconds)
    , isPlaying(isPlaying)
    , m_id(id)
    , m_sourceURL(std::move(sourceURL))
{
}

QueueItem QueueItem::fromTrack(const Track& track, QUuid id)
{
    // The item's quality takes the track's format, and isPlaying starts false. The track's size,
    // rating, plays and loved are not carried over. The item gets the id passed in, not the
    // track's.
    return QueueItem(id, track.title, track.artist, track.album, track.duration, track.format, track.genre, track.year,
        track.sampleRate, track.bitDepth, track.coverImageData, track.coverURL, track.durationSeconds,
        track.sourceURL(), false);
}

bool operator==(const QueueItem& a, const QueueItem& b)
{
    // Unlike Track, isPlaying takes part here, so the same entry compares unequal before and after
    // it starts playing.
    return a.m_id == b.m_id && textEquals(a.title, b.title) && textEquals(a.artist, b.artist)
        && textEquals(a.album, b.album) && textEquals(a.duration, b.duration) && textEquals(a.quality, b.quality)
        && textEquals(a.genre, b.genre) && a.year == b.year && textEquals(a.sampleRate, b.sampleRate)
        && textEquals(a.bitDepth, b.bitDepth) && a.coverImageData == b.coverImageData && a.coverURL == b.coverURL
        && a.durationSeconds == b.durationSeconds && a.m_sourceURL == b.m_sourceURL && a.isPlaying == b.isPlaying;
}

size_t qHash(const QueueItem& q, size_t seed)
{
    return Hasher(seed)
        .add(q.id())
        .add(q.title)
        .add(q.artist)
        .add(q.album)
        .add(q.duration)
        .add(q.quality)
        .add(q.genre)
        .add(q.year)
        .add(q.sampleRate)
        .add(q.bitDepth)
        .add(q.coverImageData)
        .add(q.coverURL)
        .add(q.durationSeconds)
        .add(q.sourceURL())
        .add(q.isPlaying)
        .result();
}

// MARK: Album

Album::Album(QString id, QString title, QString artist, qint64 year, QString genre, qint64 trackCount,
             QString duration, double totalSeconds, QString quality, QList<QColor> colors,
             std::optional<QByteArray> coverImageData, std::optional<QUrl> coverURL)
    : m_id(std::move(id))
    , m_title(std::move(title))
    , m_artist(std::move(artist))
    , m_year(year)
    , m_genre(std::move(genre))
    , m_trackCount(trackCount)
    , m_duration(std::move(duration))
    , m_totalSeconds(totalSeconds)
    , m_quality(std::move(quality))
    , m_colors(std::move(colors))
    , m_coverImageData(std::move(coverImageData))
    , m_coverURL(std::move(coverURL))
{
}

// Both parts are trimmed and lower-cased. For example, ns "lib", title " Night Songs " and artist
// "ABC" give "lib|abc|night songs". When title and artist are both empty or white space only, the
// result is "lib|unknown"; when only one is empty, its slot stays empty, as in "lib|abc|".
QString Album::makeID(const QString& title, const QString& artist, const QString& ns)
{
    // trimmed() strips Unicode white space, line breaks included; toLower() is locale-independent.
    const QString normalizedTitle = title.trimmed().toLower();
    const QString normalizedArtist = artist.trimmed().toLower();
    if (normalizedTitle.isEmpty() && normalizedArtist.isEmpty())
        return ns + QStringLiteral("|unknown");
    return ns + u'|' + normalizedArtist + u'|' + normalizedTitle;
}

bool operator==(const Album& a, const Album& b)
{
    // The id compares with textEquals like the other texts, while colors and cover bytes must
    // match exactly.
    return textEquals(a.m_id, b.m_id) && textEquals(a.m_title, b.m_title) && textEquals(a.m_artist, b.m_artist)
        && a.m_year == b.m_year && textEquals(a.m_genre, b.m_genre) && a.m_trackCount == b.m_trackCount
        && textEquals(a.m_duration, b.m_duration) && a.m_totalSeconds == b.m_totalSeconds
        && textEquals(a.m_quality, b.m_quality) && a.m_colors == b.m_colors
        && a.m_coverImageData == b.m_coverImageData && a.m_coverURL == b.m_coverURL;
}

size_t qHash(const Album& a, size_t seed)
{
    return Hasher(seed)
        .add(a.id())
        .add(a.title())
        .add(a.artist())
        .add(a.year())
        .add(a.genre())
        .add(a.trackCount())
        .add(a.duration())
        .add(a.totalSeconds())
        .add(a.quality())
        .add(a.colors())
        .add(a.coverImageData())
        .add(a.coverURL())
        .result();
}

// MARK: Playlist

QByteArray Playlist::toJson() const
{
    // Compact output is a single line with no indentation; the keys come out in the sorted order
    // that QJsonObject writes.
    return QJsonDocument(playlistObject(*this)).toJson(QJsonDocument::Compact);
}

std::optional<Playlist> Playlist::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Invalid JSON, or a top-level value other than an object, gives nullopt.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return playlistFromObject(document.object());
}

QByteArray Playlist::encodeList(const QList<Playlist>& playlists)
{
    QJsonArray array;
    for (const Playlist& playlist : playlists)
        array.append(playlistObject(playlist));
    // The playlists are written in list order as one compact JSON array.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<Playlist>> Playlist::decodeList(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Anything but an array fails. An empty array decodes to an empty list, which callers can tell
    // apart from nullopt.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Playlist> playlists;
    for (const QJsonValue& value : document.array()) {
        auto playlist = playlistFromObject(value);
        // One bad playlist discards the whole result, so a caller never gets a partial list.
        if (!playlist)
            return std::nullopt;
        playlists.append(std::move(*playlist));
    }
    return playlists;
}

bool operator==(const Playlist& a, const Playlist& b)
{
    // The track paths must match in order and count; sameTexts applies the same textEquals rule as
    // the name.
    return a.id == b.id && textEquals(a.name, b.name) && sameTexts(a.trackPaths, b.trackPaths);
}

size_t qHash(const Playlist& p, size_t seed)
{
    Hasher hasher(seed);
    // The count goes in before the paths, as Hasher does for lists, so path lists of different
    // lengths mix differently.
    hasher.add(p.id).add(p.name).add(static_cast<qint64>(p.trackPaths.size()));
    for (const QString& path : p.trackPaths)
        hasher.add(path);
    return hasher.result();
}

} // namespace quillmere
