// Removing tracks from the library, and the duplicate clean-up that removes through it.

#include "PlaybackFixture.h"

#include "library/DuplicateGroups.h"

#include <algorithm>

namespace quillmere::test {
namespace {

class LibraryViewModelRemovalTest : public ViewModelFixture {
protected:
    static QStringList titles(const QList<Track>& tracks)
    {
        QStringList all;
        for (const Track& track : tracks)
            all.append(track.title);
        return all;
    }
    static QStringList titles(const QList<QueueItem>& entries)
    {
        QStringList all;
        for (const QueueItem& entry : entries)
            all.append(entry.title);
        return all;
    }
};

TEST_F(LibraryViewModelRemovalTest, EveryListAndTableLetsTheFilesGoAndEachTableIsStoredOnce)
{
    const QString a = QStringLiteral("/m/a.flac");
    const QString b = QStringLiteral("/m/b.flac");
    const QString c = QStringLiteral("/m/Caf\u00e9.flac");
    LibraryViewModel& vm = launch();
    vm.setTracks({ libraryTrack(a, "A"), libraryTrack(b, "B"), libraryTrack(c, "C"), libraryTrack({}, "none") });
    vm.setPlaylist(
        { queueEntry(a, "A"), queueEntry(b, "B"), queueEntry(c, "C", {}, {}, true), queueEntry({}, "none") });
    const QUuid mix = *vm.createPlaylist(QStringLiteral("Mix"));
    const QUuid onlyC = *vm.createPlaylist(QStringLiteral("Only C"));
    vm.addTrackPaths({ c, a }, mix);
    vm.addTrackPaths({ c }, onlyC);
    for (const QString& path : { a, b, c }) {
        vm.toggleLoved(path);
        vm.setRating(4, path);
    }
    vm.setPlayCounts(PathTable<qint64>::fromHash({ { a, 1 }, { b, 2 }, { c, 3 } }));
    vm.setTrackLoudness(PathTable<QList<double>>::fromHash({ { b, { -14, -1 } }, { c, { -12, -2 } } }));
    vm.setUnavailablePaths({ b, a });
    vm.setCloudPendingPaths({ c });

    const auto writes = spyWrites();
    // The playing file, a second file, a path the library never had and one that differs from the
    // playing file's only by Unicode normalisation (another file).
    vm.removeTracks({ c, b, QStringLiteral("/elsewhere.flac"), QStringLiteral("/m/Cafe\u0301.flac") });

    EXPECT_EQ(titles(vm.playlist()), (QStringList { "A", "none" })) << "an entry without a file never goes";
    EXPECT_EQ(titles(vm.tracks()), (QStringList { "A", "none" }));
    EXPECT_EQ(vm.queuePositionText(), std::nullopt) << "no entry is current";
    EXPECT_EQ(vm.unavailablePaths(), QSet<QString> { a });
    EXPECT_TRUE(vm.cloudPendingPaths().isEmpty());
    EXPECT_EQ(vm.maintenanceActionCount(), 1);
    ASSERT_EQ(vm.playlists().size(), 2) << "a playlist left empty stays";
    EXPECT_EQ(vm.playlists()[0].trackPaths, QStringList { a });
    EXPECT_TRUE(vm.playlists()[1].trackPaths.isEmpty());
    EXPECT_EQ(vm.lovedPaths().toList(), QStringList { a });
    EXPECT_EQ(vm.trackRatings().size(), 1);
    EXPECT_EQ(vm.playCounts().value(a), 1);
    EXPECT_EQ(vm.playCounts().size(), 1);
    EXPECT_TRUE(vm.trackLoudness().isEmpty());
    EXPECT_EQ(defaults().value(DefaultsKeys::importedAudioPaths).toTextList(), QStringList { a });

    for (const DefaultsKey key : { DefaultsKeys::lovedPaths, DefaultsKeys::trackRatings, DefaultsKeys::playCounts,
             DefaultsKeys::trackLoudness, DefaultsKeys::playlists, DefaultsKeys::importedAudioPaths }) {
        SCOPED_TRACE(key.name().toStdString());
        EXPECT_EQ(writesOf(*writes, key), 1);
    }

    // Imported again later, the file starts afresh.
    vm.setTracks(vm.tracks() + QList<Track> { libraryTrack(b, "B") });
    EXPECT_FALSE(vm.lovedPaths().contains(b));
    EXPECT_EQ(vm.trackRatings().value(b), std::nullopt);
}

TEST_F(LibraryViewModelRemovalTest, AnEmptySetChangesAndWritesNothing)
{
    LibraryViewModel& vm = launch();
    vm.setTracks({ libraryTrack(QStringLiteral("/m/a.flac"), "A") });
    vm.setPlaylist({ queueEntry(QStringLiteral("/m/a.flac"), "A", {}, {}, true) });
    const auto writes = spyWrites();
    QSignalSpy library(&vm, &LibraryViewModel::tracksChanged);
    QSignalSpy counted(&vm, &LibraryViewModel::duplicateGroupCountChanged);
    vm.removeTracks({});
    EXPECT_TRUE(writes->isEmpty());
    EXPECT_TRUE(library.isEmpty());
    EXPECT_TRUE(counted.isEmpty());
    EXPECT_EQ(vm.queuePositionText(), QStringLiteral("1 / 1"));
}

TEST_F(LibraryViewModelRemovalTest, DuplicatesKeepTheBestCopyOfEachGroup)
{
    using State = LibraryViewModel::TrackAvailabilityState;
    LibraryViewModel& vm = launch();
    // Groups: 1 (case differs, 183.9 s and 183.2 s); 2 (first missing, second playable);
    // 3 (cloud and missing); 4 (only missing). Near misses: 184.0 s, " Song", no duration, no file.
    vm.setTracks({
        taggedTrack("/x/song.flac", "Song", "Artist", {}, {}, "FLAC", 183.9),
        taggedTrack("/y/song.mp3", "SONG", "artist", {}, {}, "MP3", 183.2),
        taggedTrack("/z/song.flac", "Song", "Artist", {}, {}, "FLAC", 184.0),
        taggedTrack("/z/space.flac", " Song", "Artist", {}, {}, "FLAC", 183.5),
        taggedTrack("/z/unread.flac", "Song", "Artist", {}, {}, "FLAC", std::nullopt),
        taggedTrack({}, "Song", "Artist", {}, {}, "FLAC", 183.0),
        taggedTrack("/g2/missing.flac", "Two", "B", {}, {}, "FLAC", 60),
        taggedTrack("/g2/here.flac", "two", "B", {}, {}, "FLAC", 60.4),
        taggedTrack("/g3/missing.flac", "Three", "C", {}, {}, "FLAC", 70),
        taggedTrack("/g3/cloud.flac", "Three", "C", {}, {}, "FLAC", 70),
        taggedTrack("/g4/first.flac", "Four", "D", {}, {}, "FLAC", 80),
        taggedTrack("/g4/second.flac", "Four", "D", {}, {}, "FLAC", 80),
    });
    vm.setUnavailablePaths({ "/g2/missing.flac", "/g3/missing.flac", "/g4/first.flac", "/g4/second.flac" });
    vm.setCloudPendingPaths({ "/g3/cloud.flac" });
    EXPECT_EQ(vm.duplicateTrackGroups().size(), 4);
    EXPECT_EQ(vm.duplicateGroupCount(), 0) << "counted only when the library's own steps recount";
    EXPECT_EQ(vm.maintenanceActionCount(), 5);

    vm.removeDuplicateTracks();
    QStringList left;
    for (const Track& track : vm.tracks())
        left.append(track.sourceURL() ? track.sourceURL()->toLocalFile() : QStringLiteral("-"));
    EXPECT_EQ(left,
        (QStringList { "/x/song.flac", "/z/song.flac", "/z/space.flac", "/z/unread.flac", "-", "/g2/here.flac",
            "/g3/cloud.flac", "/g4/first.flac" }));
    EXPECT_TRUE(vm.duplicateTrackGroups().isEmpty());
    EXPECT_EQ(vm.duplicateGroupCount(), 0);
    EXPECT_EQ(vm.availabilityState(vm.tracks()[6]), State::cloudPending);
    EXPECT_EQ(vm.unavailablePaths(), QSet<QString> { "/g4/first.flac" });
    EXPECT_EQ(vm.maintenanceActionCount(), 2);

    // With no group left, the clean-up removes nothing.
    const auto writes = spyWrites();
    vm.removeDuplicateTracks();
    EXPECT_EQ(vm.tracks().size(), 8);
    EXPECT_TRUE(writes->isEmpty());
}

// Removal goes by path: a group made of two rows of one file, or one that
// holds the kept file twice, never loses the kept file.
TEST_F(LibraryViewModelRemovalTest, DuplicatesNeverRemoveTheKeptTracksOwnPath)
{
    LibraryViewModel& vm = launch();
    vm.setTracks({ taggedTrack("/a/song.flac", "Song", "Artist", {}, {}, "FLAC", 120),
        taggedTrack("/a/song.flac", "Song", "Artist", {}, {}, "FLAC", 120),
        taggedTrack("/b/other.flac", "Other", "Artist", {}, {}, "FLAC", 90),
        taggedTrack("/b/other.flac", "Other", "Artist", {}, {}, "FLAC", 90),
        taggedTrack("/c/other.flac", "Other", "Artist", {}, {}, "FLAC", 90) });
    ASSERT_EQ(vm.duplicateTrackGroups().size(), 2);

    vm.removeDuplicateTracks();
    QStringList left;
    for (const Track& track : vm.tracks())
        left.append(track.sourceURL()->toLocalFile());
    EXPECT_EQ(left, (QStringList { "/a/song.flac", "/a/song.flac", "/b/other.flac", "/b/other.flac" }));
}

TEST_F(LibraryViewModelRemovalTest, TheCountFollowsRemovalsNotReads)
{
    LibraryViewModel& vm = launch();
    vm.setTracks({ taggedTrack("/a/1.flac", "S", "A"), taggedTrack("/b/1.flac", "S", "A"),
        taggedTrack("/c/1.flac", "T", "A"), taggedTrack("/d/1.flac", "T", "A"), taggedTrack("/e/1.flac", "U", "A") });
    vm.removeTracks({ "/e/1.flac" });
    EXPECT_EQ(vm.duplicateGroupCount(), 2);
    vm.setTracks(vm.tracks().mid(0, 3));
    EXPECT_EQ(vm.duplicateGroupCount(), 2) << "a change that is not a removal leaves the count";
    EXPECT_EQ(vm.duplicateTrackGroups().size(), 1);
    vm.setUnavailablePaths({ "/a/1.flac" });
    EXPECT_EQ(vm.maintenanceActionCount(), 3);
}

TEST_F(LibraryViewModelRemovalTest, GroupsKnownBeforeARemovalFollowTheRowsLeft)
{
    LibraryViewModel& vm = launch();
    vm.setTracks({ taggedTrack("/a.flac", "S", "A"), taggedTrack("/b.flac", "S", "A"), taggedTrack("/c.flac", "T", "A"),
        taggedTrack("/d.flac", "S", "A"), taggedTrack("/e.flac", "T", "A"), taggedTrack("/f.flac", "U", "A"),
        taggedTrack("/g.flac", "U", "A"), taggedTrack("/h.flac", "U", "A") });
    ASSERT_EQ(vm.duplicateTrackGroups().size(), 3) << "grouped before the removal";
    vm.removeTracks({ "/b.flac", "/e.flac", "/f.flac" });

    QList<QStringList> groups;
    for (const QList<Track>& group : vm.duplicateTrackGroups()) {
        QStringList paths;
        for (const Track& track : group)
            paths.append(track.sourceURL()->toLocalFile());
        groups.append(paths);
    }
    EXPECT_EQ(groups, (QList<QStringList> { { "/a.flac", "/d.flac" }, { "/g.flac", "/h.flac" } }));
    EXPECT_EQ(vm.duplicateGroupCount(), 2);
    QList<QList<qsizetype>> rows;
    for (const QStringList& group : groups) {
        QList<qsizetype> numbers;
        for (const QString& path : group) {
            numbers.append(std::find_if(vm.tracks().cbegin(), vm.tracks().cend(), [&](const Track& track) {
                return track.sourceURL()->toLocalFile() == path;
            }) - vm.tracks().cbegin());
        }
        rows.append(numbers);
    }
    EXPECT_EQ(rows, duplicateGroups(vm.tracks())) << "as grouping the library left afresh";
}

using LibraryViewModelRemovalPlayingTest = PlaybackFixture;

TEST_F(LibraryViewModelRemovalPlayingTest, ThePlayingOrPausedEntryStopsTheEngineAnyOtherLeavesItPlaying)
{
    for (const bool paused : { false, true }) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        LibraryViewModel& vm = launchPlaying({ "a.flac", "b.flac", "c.flac" }, 1);
        vm.setTracks({ libraryTrack(file("a.flac"), "a.flac"), libraryTrack(file("b.flac"), "b.flac"),
            libraryTrack(file("c.flac"), "c.flac") });
        if (paused)
            vm.togglePlayback();
        ASSERT_TRUE(engine().hasLoadedFile());

        vm.removeTracks({ file("c.flac") });
        EXPECT_TRUE(engine().hasLoadedFile()) << "another entry went";
        EXPECT_EQ(currentTitle(), "b.flac");
        EXPECT_EQ(vm.isPlaying(), !paused);

        vm.removeTracks({ file("b.flac") });
        EXPECT_FALSE(engine().hasLoadedFile());
        EXPECT_FALSE(vm.isPlaying());
        EXPECT_EQ(currentIndex(), std::nullopt);
        EXPECT_EQ(vm.progress(), 0);
        ASSERT_EQ(vm.playlist().size(), 1);
        EXPECT_EQ(vm.playlist()[0].title, "a.flac");
    }
}

} // namespace
} // namespace quillmere::test
