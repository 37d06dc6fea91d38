// Which tracks count as copies of one recording.

#include "library/DuplicateGroups.h"

#include "ViewModelRecords.h"

#include <gtest/gtest.h>

namespace quillmere::test {
namespace {

using Groups = QList<QList<qsizetype>>;

// Without a path, each call gets a fresh /music/N.flac from a counter shared by all calls, so no
// two tracks built that way share a file.
Track song(const QString& title, const QString& artist, std::optional<double> seconds, const QString& path = {})
{
    static int files = 0;
    // An explicit QString("") is not null, so it stays an empty path; the "no file" case relies on
    // that.
    return taggedTrack(path.isNull() ? QStringLiteral("/music/%1.flac").arg(++files) : path, title, artist, {}, {},
        QStringLiteral("FLAC"), seconds);
}

TEST(DuplicateGroupsTest, GroupsByTitleArtistAndWholeSeconds)
{
    const struct {
        const char* name;
        QList<Track> tracks;
        Groups expected;
    } cases[] = {
        { "case differs, same whole second",
            { song(QStringLiteral("Song"), QStringLiteral("Artist"), 183.9),
                song(QStringLiteral("SONG"), QStringLiteral("artist"), 183.2) },
            { { 0, 1 } } },
        { "next whole second", { song("Song", "Artist", 183.9), song("Song", "Artist", 184.0) }, {} },
        { "nothing is trimmed", { song(" Song", "Artist", 180), song("Song", "Artist", 180) }, {} },
        { "no duration or no file",
            { song("Song", "A", 180), song("Song", "A", std::nullopt), song("Song", "A", 180, QString("")) }, {} },
        { "three, in library order, between others",
            { song("X", "A", 10), song("Song", "A", 200.2), song("Y", "A", 10), song("song", "a", 200.9),
                song("Song", "A", 201.0), song("SONG", "A", 200.0) },
            { { 1, 3, 5 } } },
        { "a bar inside a title is only a letter", { song("a|b", "c", 60), song("a", "b|c", 60) }, {} },
        { "canonically equal spellings", { song("Caf\u00e9", "A", 60), song("CAFE\u0301", "a", 60.5) }, { { 0, 1 } } },
        { "Chinese titles",
            { song("\u5929\u7a7a", "\u738b\u83f2", 250.1), song("\u5929\u7a7a", "\u738b\u83f2", 250.7) },
            { { 0, 1 } } },
        { "two groups by their first rows",
            { song("B", "A", 1), song("A", "A", 1), song("A", "A", 1.5), song("B", "A", 1.9) },
            { { 0, 3 }, { 1, 2 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(duplicateGroups(c.tracks), c.expected);
    }
}

} // namespace
} // namespace quillmere::test
