/*
 * Tests the AlbumBuilder functions and orderedTracks on rows made by row(), which fills only the
 * fields these functions read. groupKey makes the local id and display names. buildAlbums groups
 * rows with a file by that id, then sorts the albums and gives each a year, covers, genre, quality
 * and duration text. rebuildAlbums must reproduce a full build from a previous build plus the ids
 * a change touched. The fixture sets an en_US default locale, because album order follows
 * collation. It puts the system locale back afterwards so other tests keep their own.
 */
#include "library/AlbumBuilder.h"
#include "library/PlaylistTrackMap.h"

#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace quillmere::test {
namespace {

using namespace AlbumBuilder;

// A library row with the fields album building reads.
Track row(const QString& path, const QString& album, const QString& artist, std::optional<double> seconds = 180.0,
    const QString& format = QStringLiteral("FLAC"), const QString& genre = {}, qint64 year = 0)
{
    // An empty path gives a track with no file URL, which the no-file tests use.
    const std::optional<QUrl> url = path.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(path));
    // The track title is the file's base name, so /m/2 Song.flac is titled 2 Song.
    return Track(QUuid::createUuid(), QFileInfo(path).baseName(), artist, album, genre, year, {}, format, {}, {}, {}, 0,
        0, false, url, std::nullopt, std::nullopt, seconds);
}

class AlbumBuilderTest : public ::testing::Test {
protected:
    // The order of albums follows the locale's collation; fix one.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(AlbumBuilderTest, GroupKeyTrimsAndNamesWhatIsMissing)
{
    // The cases show that the id is local|artist|title in lower case after trimming. A blank title
    // becomes Unknown Album or 未知专辑 depending on the language, and a blank artist becomes Unknown
    // Artist.
    struct Case {
        QString title, artist;
        ResolvedLanguage language;
        QString id, keyTitle, keyArtist;
    };
    const QList<Case> cases {
        { " Album A ", "X", ResolvedLanguage::english, "local|x|album a", "Album A", "X" },
        { "  \n", "X", ResolvedLanguage::english, "local|x|unknown album", "Unknown Album", "X" },
        { "", "X", ResolvedLanguage::simplifiedChinese, "local|x|未知专辑", "未知专辑", "X" },
        { "T", "\t", ResolvedLanguage::english, "local|unknown artist|t", "T", "Unknown Artist" },
    };
    for (const Case& c : cases) {
        const GroupKey key = groupKey(c.title, c.artist, c.language);
        EXPECT_EQ(key.id, c.id) << c.title.toStdString();
        EXPECT_EQ(key.title, c.keyTitle);
        EXPECT_EQ(key.artist, c.keyArtist);
        // The key's id must agree with Album::makeID, so albums built elsewhere from the same
        // names share it.
        EXPECT_EQ(key.id, Album::makeID(key.title, key.artist, QStringLiteral("local")));
    }
}

TEST_F(AlbumBuilderTest, TracksOfAnAlbumGoInFileNameOrderAndTheYearIsTheFirstKnown)
{
    // Sorted by code point, the file names run 10 Intro (0x31), 2 Song (0x32), B (0x42), a (0x61).
    // The first known year in that order is B's 1999, not a's 2005.
    QList<Track> tracks {
        row("/m/2 Song.flac", "A", "X"),
        row("/m/a.mp3", "A", "X"),
        row("/m/10 Intro.flac", "A", "X"),
        row("/m/B.mp3", "A", "X"),
    };
    tracks[1].year = 2005; // a
    tracks[3].year = 1999; // B
    tracks[2].coverURL = QUrl::fromLocalFile("/m/cover.jpg"); // 10 Intro: a cover file only
    tracks[0].coverImageData = QByteArray("embedded"); // 2 Song: embedded artwork
    const QList<Album> albums = buildAlbums(tracks, ResolvedLanguage::english);
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums[0].trackCount(), 4);
    EXPECT_EQ(albums[0].year(), 1999)
        << "10 Intro, 2 Song (no years), then B before a: code points, not numbers or case";
    EXPECT_EQ(albums[0].coverURL(), QUrl::fromLocalFile("/m/cover.jpg"));
    EXPECT_EQ(albums[0].coverImageData(), QByteArray("embedded")) << "cover data and file are chosen apart";
}

TEST_F(AlbumBuilderTest, DurationTextFromWholeMinutesOrTheTrackCount)
{
    struct Case {
        QList<std::optional<double>> seconds;
        double total;
        QString english, chinese;
    };
    // Minutes are rounded to the nearest whole: 89 s is 1.48 and reads 1, while 90 s is 1.5 and
    // reads 2. 10 s still reads 1 min, not 0. At 3599.9 s the rounding reaches 60, so the hours
    // form takes over. Tracks without a length add nothing to the total. When none has a length,
    // the text gives the track count instead.
    const QList<Case> cases {
        { { 10.0 }, 10, "1 min", "1 分钟" },
        { { 89.0 }, 89, "1 min", "1 分钟" },
        { { 90.0 }, 90, "2 min", "2 分钟" },
        { { 3599.9 }, 3599.9, "1h 0m", "1 小时 0 分钟" },
        { { 3630.0 }, 3630, "1h 1m", "1 小时 1 分钟" },
        { { 100.2, 200.0, std::nullopt }, 300.2, "5 min", "5 分钟" },
        { { std::nullopt, std::nullopt, std::nullopt }, 0, "3 tracks", "3 首" },
        { { std::nullopt }, 0, "1 track", "1 首" },
    };
    for (const Case& c : cases) {
        QList<Track> tracks;
        for (qsizetype i = 0; i < c.seconds.size(); ++i)
            tracks.append(row(QStringLiteral("/m/%1.flac").arg(i), "A", "X", c.seconds[i]));
        const Album english = buildAlbums(tracks, ResolvedLanguage::english).value(0);
        EXPECT_DOUBLE_EQ(english.totalSeconds(), c.total);
        EXPECT_EQ(english.duration(), c.english) << c.total;
        EXPECT_EQ(buildAlbums(tracks, ResolvedLanguage::simplifiedChinese).value(0).duration(), c.chinese);
    }
}

TEST_F(AlbumBuilderTest, GenreIsTheMostCommonTrimmedText)
{
    // Values are counted after trimming, so Rock and " Rock" count 2 against Jazz's 1 in either
    // order.
    EXPECT_EQ(mostCommonValue({ "Rock", " Rock", "Jazz" }), QStringLiteral("Rock"));
    EXPECT_EQ(mostCommonValue({ "Jazz", "Rock", " Rock" }), QStringLiteral("Rock"));
    // No value that is not blank gives nullopt; buildAlbums then keeps the first track's genre
    // untrimmed, as the last check shows.
    EXPECT_EQ(mostCommonValue({ " ", "" }), std::nullopt);
    const QList<Track> twoValues { row("/m/1.flac", "A", "X", 1, "FLAC", "Rock"),
        row("/m/2.flac", "A", "X", 1, "FLAC", "rock") };
    EXPECT_EQ(buildAlbums(twoValues, ResolvedLanguage::english)[0].genre(), QStringLiteral("Rock"))
        << "'Rock' and 'rock' are two values; the first to lead wins";
    const QList<Track> blank { row("/m/1.flac", "A", "X", 1, "FLAC", "  "), row("/m/2.flac", "A", "X", 1, "FLAC", "") };
    EXPECT_EQ(buildAlbums(blank, ResolvedLanguage::english)[0].genre(), QStringLiteral("  "))
        << "all blank: the first track's genre as stored";
}

TEST_F(AlbumBuilderTest, QualityNamesTheFirstTwoFormatsWithoutCase)
{
    // FLAC and flac count as one format, so the first two distinct ones are FLAC and MP3, and AAC,
    // a third, is left out. Only blank or no formats give Audio.
    EXPECT_EQ(albumQuality({ "FLAC", "flac", "MP3", "AAC" }), QStringLiteral("FLAC / MP3"));
    EXPECT_EQ(albumQuality({ " MP3 320 kbps ", "" }), QStringLiteral("MP3 320 kbps"));
    EXPECT_EQ(albumQuality({ " ", "" }), QStringLiteral("Audio"));
    EXPECT_EQ(albumQuality({}), QStringLiteral("Audio"));
}

TEST_F(AlbumBuilderTest, ColoursComeFromTheHashOfArtistAndTitle)
{
    // The exact hash values are pinned because the colours derive from them and must stay the same
    // across runs.
    EXPECT_EQ(colorHash(QStringLiteral("b"), QStringLiteral("a")), 692878806u);
    EXPECT_EQ(colorHash(QStringLiteral("Album"), QStringLiteral("Artist")), 3918481077u);
    EXPECT_EQ(colorHash(QStringLiteral("Été"), QStringLiteral("Café")), 3310176140u) << "over scalars, not UTF-8";
    EXPECT_NE(colorHash(QStringLiteral("Été"), QStringLiteral("Café")),
        colorHash(QStringLiteral("Été").normalized(QString::NormalizationForm_D), QStringLiteral("Café")))
        << "texts are hashed as stored";

    const QList<QColor> colors = albumColors(QStringLiteral("Album"), QStringLiteral("Artist"));
    ASSERT_EQ(colors.size(), 3);
    // The first hue is the hash mod 360 in degrees: 3918481077 mod 360 = 237.
    EXPECT_NEAR(colors[0].hsvHueF(), 237.0 / 360.0, 1e-3);
    EXPECT_NEAR(colors[0].hsvSaturationF(), 0.76, 1e-3);
    EXPECT_NEAR(colors[0].valueF(), 0.88, 1e-3);
    // The second colour's hue is the first plus 0.095, taken modulo 1.
    EXPECT_NEAR(colors[1].hsvHueF(), 237.0 / 360.0 + 0.095, 1e-3);
    EXPECT_NEAR(colors[1].hsvSaturationF(), 0.70, 1e-3);
    EXPECT_EQ(colors[2], QColor(Qt::black));
    // A remainder of 350 wraps the second hue past 1.
    QString title;
    // Titles 0, 1, 2, … are tried until one hashes to a remainder of 350. Its second hue is
    // 350/360 + 0.095 = 1.0672, which wraps to 0.0672.
    for (int i = 0; colorHash(title, QStringLiteral("x")) % 360 != 350; ++i)
        title = QString::number(i);
    EXPECT_NEAR(albumColors(title, QStringLiteral("x"))[1].hsvHueF(), 0.067222, 1e-3);
}

TEST_F(AlbumBuilderTest, AlbumsSortByArtistThenTitleWithoutCase)
{
    const QList<Track> tracks {
        row("/m/1.flac", "Zed", "Uz"),
        row("/m/2.flac", "b", "ua"),
        row("/m/3.flac", "Nameless", ""),
        row("/m/4.flac", "A", "ua"),
        row("/m/5.flac", "Solo", "Abba"),
    };
    QStringList order;
    for (const Album& album : buildAlbums(tracks, ResolvedLanguage::english))
        order.append(album.artist() + u'/' + album.title());
    // Comparison ignores case, so ua comes before Unknown Artist and Uz, and ua/A before ua/b. A
    // blank artist sorts under its Unknown Artist name.
    EXPECT_EQ(order, QStringList({ "Abba/Solo", "ua/A", "ua/b", "Unknown Artist/Nameless", "Uz/Zed" }));
}

// A library large enough to be built in several chunks comes out whole: every
// album once, in order, each with its own tracks in file-name order.
TEST_F(AlbumBuilderTest, AManyAlbumLibraryComesOutWholeAndInOrder)
{
    constexpr int kAlbums = 700;
    QList<Track> tracks;
    // Rows go in backwards, last track first and albums descending, so the right order can only
    // come from sorting. Three-digit padding makes text order match number order.
    for (int track = 2; track >= 0; --track) {
        for (int album = kAlbums - 1; album >= 0; --album) {
            const QString name = QStringLiteral("%1").arg(album, 3, 10, QLatin1Char('0'));
            tracks << row(QStringLiteral("/m/%1/%2.flac").arg(name).arg(track), QStringLiteral("Album ") + name,
                QStringLiteral("Artist ") + name, 60.0, QStringLiteral("FLAC"), {}, 2000 + track);
        }
    }
    const QList<Album> albums = buildAlbums(tracks, ResolvedLanguage::english);
    ASSERT_EQ(albums.size(), kAlbums);
    for (int album = 0; album < kAlbums; ++album) {
        const QString name = QStringLiteral("%1").arg(album, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(albums[album].artist(), QStringLiteral("Artist ") + name);
        EXPECT_EQ(albums[album].title(), QStringLiteral("Album ") + name);
        EXPECT_EQ(albums[album].trackCount(), 3);
        EXPECT_EQ(albums[album].year(), 2000) << "the year of 0.flac, first in file-name order";
        // Three tracks of 60 s total 180 s, which reads 3 min.
        EXPECT_EQ(albums[album].duration(), QStringLiteral("3 min"));
    }
}

TEST_F(AlbumBuilderTest, TitlesDifferingOnlyInCaseMakeOneAlbum)
{
    // Both groups have the id local|x|album a: two tiles would select and play as one.
    const QList<Track> tracks { row("/m/1.flac", "Album A", "X"), row("/m/2.flac", "album a", "x"),
        row("/m/3.flac", " Album A", "X ") };
    // Trimming and lower-casing give all three rows the same id, so they merge into one album.
    const QList<Album> albums = buildAlbums(tracks, ResolvedLanguage::english);
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums[0].trackCount(), 3);
    EXPECT_EQ(albums[0].title(), QStringLiteral("Album A")) << "named after the first group";
    EXPECT_EQ(albums[0].artist(), QStringLiteral("X"));
}

TEST_F(AlbumBuilderTest, OnlyTracksWithAFileBelongToAlbums)
{
    EXPECT_TRUE(buildAlbums({}, ResolvedLanguage::english).isEmpty());
    // The only row here has no file URL, so it joins no album.
    EXPECT_TRUE(buildAlbums({ row({}, "A", "X") }, ResolvedLanguage::english).isEmpty());
}

// Building again only the albums a change of some rows touched gives what a
// build of the whole library gives: names from the first row, the order of
// albums that sort alike (a full-width letter sorts as its plain one) by their
// first rows, albums that appear and go.
TEST_F(AlbumBuilderTest, RebuildingTheTouchedAlbumsEqualsAFullBuild)
{
    const QString wide = QStringLiteral("\uff21lbum"); // "Album" with a full-width A: sorts as "Album", another id
    // Row 5 has no file and rows 6 and 3 share an album. Names and years of an album come from its
    // first row.
    const QList<Track> tracks { row("/m/a1.flac", "blue", "X"), row("/m/a2.flac", "Blue", "X"),
        row("/m/b1.flac", wide, "Y"), row("/m/c1.flac", "Album", "Y"), row("/m/d1.flac", "Solo", "Z"),
        row({}, "Blue", "X"), row("/m/c2.flac", "Album", "Y", 60.0), row("/m/e1.flac", "Zeta", "A") };
    using Change = std::function<void(QList<Track>&)>;
    const struct {
        const char* name;
        QList<qsizetype> rows;
        Change change;
    } cases[] = {
        { "the row that named an album leaves it", { 0 }, [](QList<Track>& t) { t[0].album = QStringLiteral("Red"); } },
        { "a row joins an album in other letters", { 4 },
            [](QList<Track>& t) {
                t[4].album = QStringLiteral("BLUE");
                t[4].artist = QStringLiteral("x");
            } },
        { "the only row of an album goes elsewhere", { 7 },
            [](QList<Track>& t) { t[7].artist = QStringLiteral("Y"); } },
        { "an album that sorts alike, begun later", { 3, 6 },
            [](QList<Track>& t) {
                t[3].year = 1999;
                t[6].durationSeconds = 3600.0;
            } },
        { "an album that sorts alike, begun earlier", { 2 },
            [](QList<Track>& t) { t[2].genre = QStringLiteral("Jazz"); } },
        { "a new album sorting alike", { 7 },
            [](QList<Track>& t) {
                t[7].album = QStringLiteral("ALBUM ");
                t[7].artist = QStringLiteral("y");
                t[7].format = QStringLiteral("MP3");
            } },
        { "a row without a file", { 5 }, [](QList<Track>& t) { t[5].album = QStringLiteral("Nowhere"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Track> changed = tracks;
        c.change(changed);
        QSet<QString> touched;
        QStringList rowIDs;
        // The ids are computed after the change, one per row in the same order, as rebuildAlbums
        // takes them.
        for (const Track& track : changed)
            rowIDs.append(groupKey(track.album, track.artist, ResolvedLanguage::english).id);
        // Each changed row touches both the album it left and the one it joined. Both ids go in
        // the set in NFC form.
        for (const qsizetype r : c.rows) {
            touched.insert(groupKey(tracks[r].album, tracks[r].artist, ResolvedLanguage::english)
                               .id.normalized(QString::NormalizationForm_C));
            touched.insert(rowIDs[r].normalized(QString::NormalizationForm_C));
        }
        // The rebuild starts from a full build of the unchanged rows and redoes only the touched
        // ids; it must equal a full build of the changed rows.
        const QList<Album> rebuilt = rebuildAlbums(
            buildAlbums(tracks, ResolvedLanguage::english), changed, rowIDs, touched, ResolvedLanguage::english);
        const QList<Album> expected = buildAlbums(changed, ResolvedLanguage::english);
        // Comparing the title/artist lists first gives a readable message when the order differs,
        // before the full equality check.
        const auto names = [](const QList<Album>& albums) {
            QStringList names;
            for (const Album& album : albums)
                names.append(album.title() + u'/' + album.artist());
            return names.join(u',').toStdString();
        };
        EXPECT_EQ(names(rebuilt), names(expected));
        EXPECT_EQ(rebuilt, expected);
    }
}

TEST(PlaylistTrackMapTest, KeepsPlaylistOrderAndSkipsPathsWithoutATrack)
{
    // Two library rows share /m/b.flac and one row has no file, so the playlist path must resolve
    // to the first of the pair.
    const QList<Track> library { row("/m/a.flac", "A", "X"), row("/m/b.flac", "A", "X"), row("/m/b.flac", "Copy", "X"),
        row({}, "A", "X") };
    // The playlist order is kept, and /m/gone.flac, which matches no row, is dropped, leaving two
    // tracks.
    const QList<Track> ordered = orderedTracks(library, { "/m/b.flac", "/m/gone.flac", "/m/a.flac" });
    ASSERT_EQ(ordered.size(), 2);
    EXPECT_EQ(ordered[0].id(), library[1].id()) << "the first row of a path keeps it";
    EXPECT_EQ(ordered[1].id(), library[0].id());
    // A name that differs only by Unicode normalisation is another file.
    const QList<Track> accented { row(QStringLiteral("/m/Caf\u00e9.flac"), "A", "X") };
    // The stored name uses the composed é and the query uses e plus a combining accent, so the two
    // paths are compared as different and nothing matches.
    EXPECT_TRUE(orderedTracks(accented, { QStringLiteral("/m/Cafe\u0301.flac") }).isEmpty());
    EXPECT_EQ(orderedTracks(accented, { QStringLiteral("/m/Caf\u00e9.flac") }).size(), 1);
}

} // namespace
} // namespace quillmere::test
