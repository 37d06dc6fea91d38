// The library's index: the folded search texts it hands over, made on the thread that made the library
// or carried over a removal, find what a fold of the rows as they are finds; rows changed in place read
// as a fresh index.

#include "ViewModelRecords.h"

#include "library/LibraryIndex.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillmere::test {
namespace {

// More rows than one piece of the folding takes, with texts that fold (case, accents, CJK) and rows without a file.
QList<Track> library(int count)
{
    // Rows take artists[i % 5], so "Die Ärzte" and "ÄRZTE" differ by case and a leading word, the
    // CJK name tests text with no case, and the empty string gives rows with no artist.
    const QStringList artists { "Die Ärzte", "ÄRZTE", "流行歌手", "Band", "" };
    const QStringList genres { "Rock", "Hard rock", "Électronique", "" };
    QList<Track> tracks;
    for (int i = 0; i < count; ++i) {
        // Each row with i % 97 == 5 (rows 5, 102, 199, …) gets an empty path and so has no file;
        // its texts must still be folded and searched.
        const QString path = i % 97 == 5 ? QString() : QStringLiteral("/m/%1.flac").arg(i);
        // The album changes every twelve rows (rows 0–11 share "Album 0"), the genre cycles
        // through four values, and the format is MP3 on even rows and FLAC on odd ones.
        tracks.append(taggedTrack(path, QStringLiteral("Song %1").arg(i), artists[i % artists.size()],
            QStringLiteral("Album %1").arg(i / 12), genres[i % genres.size()], i % 2 ? "FLAC" : "MP3"));
    }
    return tracks;
}

// The searches include upper-case and accented letters, CJK, a leading or trailing space, and "x",
// which occurs in none of the texts above, so it also checks a search that finds nothing.
const QStringList kSearches { "song 1", "ä", "ärzte", "流行", "rock", " rock", "électro", "mp3", "9 ", "x" };

// What each search finds, row by row.
std::vector<std::vector<bool>> found(const SearchTexts& texts)
{
    // The result has one entry per search, in kSearches order, each holding what
    // SearchTexts::matches returns for it; two indexes agree only if every search finds the same
    // rows.
    std::vector<std::vector<bool>> all;
    for (const QString& search : kSearches)
        all.push_back(texts.matches(search));
    return all;
}

// This is the reference: each row's title, artist, album, genre and format are appended one row at
// a time on this thread, with no pieces or threads involved.
SearchTexts foldedOneByOne(const QList<Track>& tracks)
{
    SearchTexts texts;
    for (const Track& track : tracks)
        texts.append({ track.title, track.artist, track.album, track.genre, track.format });
    return texts;
}

TEST(LibraryIndexTest, APreparedIndexHoldsItsRowsFoldedSearchTexts)
{
    // The counts cover an empty library, a single row, and 9001 rows, which is more than one piece
    // of the folding takes.
    for (const int count : { 0, 1, 4096, 9001 }) {
        SCOPED_TRACE(count);
        const QList<Track> tracks = library(count);
        // The second argument is the index's revision; withRowsChanged below passes 2 and the test
        // expects revision() to return 2.
        const LibraryIndex index(tracks, 1);
        // madeSearchTexts() returns only texts that are already made, so it is null until
        // prepare() has run, and the assertion below fails without this call.
        index.prepare();
        ASSERT_NE(index.madeSearchTexts(), nullptr) << "the first search would fold the library";
        EXPECT_EQ(index.madeSearchTexts()->size(), count);
        EXPECT_EQ(found(*index.madeSearchTexts()), found(foldedOneByOne(tracks)));
    }
}

TEST(LibraryIndexTest, ARemovalCarriesOverTheSearchTextsOfTheRowsLeft)
{
    const QList<Track> tracks = library(9001);
    const LibraryIndex before(tracks, 1);
    before.prepare();
    // Album IDs are built before the removal, so withoutRows has them on hand to carry over; the
    // result must still equal a fresh index's.
    before.albumIDs(ResolvedLanguage::english);
    // Row 9000 is the last of the 9001 rows, and rows 4000–8499 span more than one piece of the
    // folding, so "a run across pieces" removes whole pieces and parts of others.
    const std::vector<std::pair<const char*, std::function<bool(int)>>> removals {
        { "none", [](int) { return false; } },
        { "all", [](int) { return true; } },
        { "first and last", [](int row) { return row == 0 || row == 9000; } },
        { "every third", [](int row) { return row % 3 == 1; } },
        { "a run across pieces", [](int row) { return row >= 4000 && row < 8500; } },
    };
    for (const auto& [name, removes] : removals) {
        SCOPED_TRACE(name);
        std::vector<bool> removed;
        QList<Track> kept;
        for (int row = 0; row < tracks.size(); ++row) {
            removed.push_back(removes(row));
            if (!removed.back())
                kept.append(tracks[row]);
        }
        // withoutRows takes the rows that are left, the new revision, and one flag for each of the
        // old index's 9001 rows; the flags and kept must agree.
        const std::unique_ptr<LibraryIndex> after = before.withoutRows(kept, 2, removed);
        ASSERT_NE(after->madeSearchTexts(), nullptr) << "the first search after the removal would fold the library";
        EXPECT_EQ(after->madeSearchTexts()->size(), kept.size());
        // The reference here is a fresh index's own searchTexts() over the kept rows, so the
        // carried texts must match a new fold of those rows.
        EXPECT_EQ(found(*after->madeSearchTexts()), found(LibraryIndex(kept, 2).searchTexts()));
        const LibraryIndex fresh(kept, 2);
        EXPECT_EQ(after->albumIDs(ResolvedLanguage::english), fresh.albumIDs(ResolvedLanguage::english));
        EXPECT_EQ(
            after->canonicalAlbumIDs(ResolvedLanguage::english), fresh.canonicalAlbumIDs(ResolvedLanguage::english));
    }
}

// Ann and ann are one artist; Émile is spelled decomposed first, composed later; two recordings are in twice.
QList<Track> library()
{
    // Row 6 has no file, and row 8 has no length. "Song" by Ann and by ann (200.5 and 200.9) and
    // "Waltz" by the two composed Émile spellings (150.0 and 150.7) are the recordings that are in
    // twice.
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
    // Each case lists the rows it edits; that list is passed to withRowsChanged and must name
    // every row the change lambda touches.
    const struct {
        const char* name;
        QList<qsizetype> rows;
        Change change;
    } cases[] = {
        { "a length comes and makes a copy", { 8 },
            [](QList<Track>& t) {
                // Row 8 takes the title and artist of row 5 in other case and gains a length of
                // 150.99 next to row 5's 150.0, so it becomes a copy of row 5.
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
                // Both of Ann's first two rows move to the album of row 2, with different case, so
                // Ann's album count changes while her track count stays the same.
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
        // The index before the change has its prepared texts, search texts and album IDs made, so
        // withRowsChanged works from these and must update them rather than build anything from
        // scratch.
        const LibraryIndex before(tracks, 1);
        before.prepare();
        before.searchTexts();
        before.albumIDs(ResolvedLanguage::english);
        QList<Track> changed = tracks;
        c.change(changed);

        // The whole changed list goes in together with the indices of the changed rows; each query
        // below must answer as an index built fresh from changed.
        const std::unique_ptr<LibraryIndex> after = before.withRowsChanged(changed, 2, c.rows);
        const LibraryIndex fresh(changed, 2);
        EXPECT_EQ(after->revision(), 2u);
        EXPECT_EQ(after->paths(), fresh.paths());
        EXPECT_EQ(after->duplicateGroups(), fresh.duplicateGroups());
        EXPECT_EQ(after->albumIDs(ResolvedLanguage::english), fresh.albumIDs(ResolvedLanguage::english));
        EXPECT_EQ(
            after->canonicalAlbumIDs(ResolvedLanguage::english), fresh.canonicalAlbumIDs(ResolvedLanguage::english));
        EXPECT_EQ(after->artists(), fresh.artists());
        // Both the old and new artists are looked up, so an artist that has lost all of its rows
        // (Émile's decomposed spelling in one case) must count the same as in a fresh index.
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
