// The library's index: the folded search texts it hands over, made on the thread that made the library
// or carried over a removal, find what a fold of the rows as they are finds.

#include "ViewModelRecords.h"

#include "library/LibraryIndex.h"

#include <gtest/gtest.h>

namespace quillmere::test {
namespace {

// More rows than one piece of the folding takes, with texts that fold (case, accents, CJK) and rows without a file.
QList<Track> library(int count)
{
    const QStringList artists { "Die Ärzte", "ÄRZTE", "流行歌手", "Band", "" };
    const QStringList genres { "Rock", "Hard rock", "Électronique", "" };
    QList<Track> tracks;
    for (int i = 0; i < count; ++i) {
        const QString path = i % 97 == 5 ? QString() : QStringLiteral("/m/%1.flac").arg(i);
        tracks.append(taggedTrack(path, QStringLiteral("Song %1").arg(i), artists[i % artists.size()],
            QStringLiteral("Album %1").arg(i / 12), genres[i % genres.size()], i % 2 ? "FLAC" : "MP3"));
    }
    return tracks;
}

const QStringList kSearches { "song 1", "ä", "ärzte", "流行", "rock", " rock", "électro", "mp3", "9 ", "x" };

// What each search finds, row by row.
std::vector<std::vector<bool>> found(const SearchTexts& texts)
{
    std::vector<std::vector<bool>> all;
    for (const QString& search : kSearches)
        all.push_back(texts.matches(search));
    return all;
}

SearchTexts foldedOneByOne(const QList<Track>& tracks)
{
    SearchTexts texts;
    for (const Track& track : tracks)
        texts.append({ track.title, track.artist, track.album, track.genre, track.format });
    return texts;
}

TEST(LibraryIndexTest, APreparedIndexHoldsItsRowsFoldedSearchTexts)
{
    for (const int count : { 0, 1, 4096, 9001 }) {
        SCOPED_TRACE(count);
        const QList<Track> tracks = library(count);
        const LibraryIndex index(tracks, 1);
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
        const std::unique_ptr<LibraryIndex> after = before.withoutRows(kept, 2, removed);
        ASSERT_NE(after->madeSearchTexts(), nullptr) << "the first search after the removal would fold the library";
        EXPECT_EQ(after->madeSearchTexts()->size(), kept.size());
        EXPECT_EQ(found(*after->madeSearchTexts()), found(LibraryIndex(kept, 2).searchTexts()));
    }
}

} // namespace
} // namespace quillmere::test
