// The library's index brought up to date by the rows whose texts changed.

#include "library/LibraryIndex.h"

#include "ViewModelRecords.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillmere::test {
namespace {

// Ann and ann are one artist; Émile is spelled decomposed first, composed later; two recordings are in twice.
QList<Track> library()
{
    return {
        taggedTrack("/m/0.flac", "Intro", "Ann", "First", "Pop", "FLAC", 100.2),
        taggedTrack("/m/1.flac", "Song", "ann", "first", "Pop", "FLAC", 200.5),
        taggedTrack("/m/2.flac", "Song", "Ann", "Live", "Pop", "FLAC", 200.9),
        taggedTrack("/m/3.flac", "Other", "E\u0301mile", "Suite", "Jazz", "FLAC", 300.0),
        taggedTrack("/m/4.flac", "Waltz", "\u00c9mile", "Suite", "Jazz", "FLAC", 150.0),
        taggedTrack("/m/5.flac", "Lonely", "Zed", "Alone", "Rock", "MP3", 150.0),
        taggedTrack({}, "No File", "Zed", "Alone", "Rock", "MP3", 150.0),
        taggedTrack("/m/7.flac", "Waltz", "\u00c9MILE", "Suite", "Jazz", "FLAC", 150.7),
        taggedTrack("/m/8.flac", "Gone", "Bob", "B-Sides", "Rock", "FLAC", std::nullopt),
    };
}

TEST(LibraryIndexTest, RowsChangedInPlaceReadAsAFreshIndex)
{
    using Change = std::function<void(QList<Track>&)>;
    const struct {
        const char* name;
        QList<qsizetype> rows;
        Change change;
    } cases[] = {
        { "a length comes and makes a copy", { 8 },
            [](QList<Track>& t) {
                t[8].title = QStringLiteral("LONELY");
                t[8].artist = QStringLiteral("zed");
                t[8].durationSeconds = 150.99;
            } },
        { "a copy stops being one", { 2 }, [](QList<Track>& t) { t[2].title = QStringLiteral("Song (Live)"); } },
        { "the only row of an artist takes another", { 5 },
            [](QList<Track>& t) { t[5].artist = QStringLiteral("Bob"); } },
        { "the first spelling of an artist leaves it", { 3 },
            [](QList<Track>& t) { t[3].artist = QStringLiteral("Nobody"); } },
        { "an artist keeps its rows but not its albums", { 0, 1 },
            [](QList<Track>& t) {
                t[0].album = QStringLiteral("Live");
                t[1].album = QStringLiteral("LIVE");
            } },
        { "a row without a file", { 6 }, [](QList<Track>& t) { t[6].artist = QStringLiteral("Ann"); } },
        { "texts the search finds", { 4, 7 },
            [](QList<Track>& t) {
                t[4].genre = QStringLiteral("Klassik");
                t[7].title = QStringLiteral("Walzer");
            } },
    };
    const QStringList searches { "song", "émile", "zed", "klassik", "walzer", "waltz", "live", "lonely" };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Track> tracks = library();
        const LibraryIndex before(tracks, 1);
        before.prepare();
        before.searchTexts();
        before.albumIDs(ResolvedLanguage::english);
        QList<Track> changed = tracks;
        c.change(changed);

        const std::unique_ptr<LibraryIndex> after = before.withRowsChanged(changed, 2, c.rows);
        const LibraryIndex fresh(changed, 2);
        EXPECT_EQ(after->revision(), 2u);
        EXPECT_EQ(after->paths(), fresh.paths());
        EXPECT_EQ(after->duplicateGroups(), fresh.duplicateGroups());
        EXPECT_EQ(after->albumIDs(ResolvedLanguage::english), fresh.albumIDs(ResolvedLanguage::english));
        EXPECT_EQ(after->artists(), fresh.artists());
        for (const Track& track : tracks + changed) {
            const LibraryIndex::ArtistCounts counts = after->artistCounts(track.artist);
            const LibraryIndex::ArtistCounts expected = fresh.artistCounts(track.artist);
            EXPECT_EQ(counts.albums, expected.albums) << track.artist.toStdString();
            EXPECT_EQ(counts.tracks, expected.tracks) << track.artist.toStdString();
        }
        for (const QString& search : searches) {
            EXPECT_EQ(after->searchTexts().matches(search), fresh.searchTexts().matches(search))
                << search.toStdString();
            EXPECT_EQ(after->artistSearchTexts().matches(search), fresh.artistSearchTexts().matches(search))
                << search.toStdString();
        }
    }
}

} // namespace
} // namespace quillmere::test
