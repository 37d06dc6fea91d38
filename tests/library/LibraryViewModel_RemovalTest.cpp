// Removing tracks from the library, and the duplicate clean-up that removes through it.

#include "PlaybackFixture.h"

#include "library/AlbumBuilder.h"
#include "library/DuplicateGroups.h"

#include <algorithm>

namespace quillmere::test {
namespace {

// Collects library rows' titles in row order, so expectations can check both which rows are left
// and the order they keep.
QStringList titles(const QList<Track>& tracks)
{
    QStringList all;
    for (const Track& track : tracks)
        all.append(track.title);
    return all;
}

// Does the same for queue entries, so the queue's order after a removal can be compared as a plain
// list of titles.
QStringList titles(const QList<QueueItem>& entries)
{
    QStringList all;
    for (const QueueItem& entry : entries)
        all.append(entry.title);
    return all;
}

using LibraryViewModelRemovalTest = ViewModelFixture;

// Every per-path list and table built here holds a, b and c, so after removing b and c each one
// should keep only a. The empty-path row checks that a row without a file is untouched.
TEST_F(LibraryViewModelRemovalTest, EveryListAndTableLetsTheFilesGoAndEachTableIsStoredOnce)
{
    const QString a = QStringLiteral("/m/a.flac");
    const QString b = QStringLiteral("/m/b.flac");
    const QString c = QStringLiteral("/m/Caf\u00e9.flac");
    LibraryViewModel& vm = launch();
    // The row with an empty path has no file, so no removal set can name it, and it must survive
    // in both the library and the queue.
    vm.setTracks({ libraryTrack(a, "A"), libraryTrack(b, "B"), libraryTrack(c, "C"), libraryTrack({}, "none") });
    vm.setPlaylist(
        { queueEntry(a, "A"), queueEntry(b, "B"), queueEntry(c, "C", {}, {}, true), queueEntry({}, "none") });
    const QUuid mix = *vm.createPlaylist(QStringLiteral("Mix"));
    const QUuid onlyC = *vm.createPlaylist(QStringLiteral("Only C"));
    // Mix ends as [a] and "Only C" ends empty. The assertions below check that a playlist emptied
    // by a removal is kept, not deleted.
    vm.addTrackPaths({ c, a }, mix);
    vm.addTrackPaths({ c }, onlyC);
    for (const QString& path : { a, b, c }) {
        vm.toggleLoved(path);
        vm.setRating(4, path);
    }
    vm.setPlayCounts(PathTable<qint64>::fromHash({ { a, 1 }, { b, 2 }, { c, 3 } }));
    vm.setTrackLoudness(PathTable<QList<double>>::fromHash({ { b, { -14, -1 } }, { c, { -12, -2 } } }));
    // The unavailable set {b, a} loses b and becomes {a}. The cloud-pending set {c} becomes empty.
    vm.setUnavailablePaths({ b, a });
    vm.setCloudPendingPaths({ c });

    // The write spy starts after setup, so the counts below include only the removal's writes.
    const auto writes = spyWrites();
    // The playing file, a second file, a path the library never had and one that differs from the
    // playing file's only by Unicode normalisation (another file).
    vm.removeTracks({ c, b, QStringLiteral("/elsewhere.flac"), QStringLiteral("/m/Cafe\u0301.flac") });
    // The removal takes effect only once the queued background tasks have run.
    tasks().runAll();

    EXPECT_EQ(titles(vm.playlist()), (QStringList { "A", "none" })) << "an entry without a file never goes";
    EXPECT_EQ(titles(vm.tracks()), (QStringList { "A", "none" }));
    EXPECT_EQ(vm.queuePositionText(), std::nullopt) << "no entry is current";
    EXPECT_EQ(vm.unavailablePaths(), QSet<QString> { a });
    EXPECT_TRUE(vm.cloudPendingPaths().isEmpty());
    // In these tests the count matches the duplicate group count plus missing paths plus
    // cloud-pending paths: here 0 + 1 + 0.
    EXPECT_EQ(vm.maintenanceActionCount(), 1);
    ASSERT_EQ(vm.playlists().size(), 2) << "a playlist left empty stays";
    EXPECT_EQ(vm.playlists()[0].trackPaths, QStringList { a });
    EXPECT_TRUE(vm.playlists()[1].trackPaths.isEmpty());
    EXPECT_EQ(vm.lovedPaths().toList(), QStringList { a });
    EXPECT_EQ(vm.trackRatings().size(), 1);
    EXPECT_EQ(vm.playCounts().value(a), 1);
    EXPECT_EQ(vm.playCounts().size(), 1);
    EXPECT_TRUE(vm.trackLoudness().isEmpty());
    // Only a is stored. The row without a file has no path to store.
    EXPECT_EQ(defaults().value(DefaultsKeys::importedAudioPaths).toTextList(), QStringList { a });

    // Each stored table is written exactly once, even though several tables change in the same
    // removal.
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

// An empty removal must neither write to the store nor emit a signal. The current entry keeps its
// position, shown as "1 / 1".
TEST_F(LibraryViewModelRemovalTest, AnEmptySetChangesAndWritesNothing)
{
    LibraryViewModel& vm = launch();
    vm.setTracks({ libraryTrack(QStringLiteral("/m/a.flac"), "A") });
    vm.setPlaylist({ queueEntry(QStringLiteral("/m/a.flac"), "A", {}, {}, true) });
    const auto writes = spyWrites();
    QSignalSpy library(&vm, &LibraryViewModel::tracksChanged);
    QSignalSpy counted(&vm, &LibraryViewModel::duplicateGroupCountChanged);
    vm.removeTracks({});
    tasks().runAll();
    EXPECT_TRUE(writes->isEmpty());
    EXPECT_TRUE(library.isEmpty());
    EXPECT_TRUE(counted.isEmpty());
    EXPECT_EQ(vm.queuePositionText(), QStringLiteral("1 / 1"));
}

// Kept copies, traced from the expected rows: group 1 keeps /x/song.flac over the MP3; group 2
// keeps the playable file; group 3 keeps the cloud copy over the missing one; group 4, where both
// are missing, keeps the first.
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
    // Setting tracks does not recount duplicates, so the stored count stays 0 even though four
    // groups are found when read.
    EXPECT_EQ(vm.duplicateGroupCount(), 0) << "counted only when the library's own steps recount";
    // Five matches 0 counted groups + 4 unavailable paths + 1 cloud-pending path.
    EXPECT_EQ(vm.maintenanceActionCount(), 5);

    vm.removeDuplicateTracks();

    tasks().runAll();
    QStringList left;
    for (const Track& track : vm.tracks())
        left.append(track.sourceURL() ? track.sourceURL()->toLocalFile() : QStringLiteral("-"));
    EXPECT_EQ(left,
        (QStringList { "/x/song.flac", "/z/song.flac", "/z/space.flac", "/z/unread.flac", "-", "/g2/here.flac",
            "/g3/cloud.flac", "/g4/first.flac" }));
    EXPECT_TRUE(vm.duplicateTrackGroups().isEmpty());
    EXPECT_EQ(vm.duplicateGroupCount(), 0);
    // Row 6 of what is left is /g3/cloud.flac, and it keeps its cloud-pending state after the
    // clean-up.
    EXPECT_EQ(vm.availabilityState(vm.tracks()[6]), State::cloudPending);
    // The removed missing copies leave the unavailable set. /g4/first.flac stays because it was
    // kept as its group's copy.
    EXPECT_EQ(vm.unavailablePaths(), QSet<QString> { "/g4/first.flac" });
    // Two matches 0 groups + 1 unavailable path + 1 cloud-pending path.
    EXPECT_EQ(vm.maintenanceActionCount(), 2);

    // With no group left, the clean-up removes nothing.
    const auto writes = spyWrites();
    // Without any duplicate group, a second clean-up leaves all 8 rows and writes nothing.
    vm.removeDuplicateTracks();
    tasks().runAll();
    EXPECT_EQ(vm.tracks().size(), 8);
    EXPECT_TRUE(writes->isEmpty());
}

// Removal goes by path: a group made of two rows of one file, or one that
// holds the kept file twice, never loses the kept file.
TEST_F(LibraryViewModelRemovalTest, DuplicatesNeverRemoveTheKeptTracksOwnPath)
{
    // The groups are two rows of /a/song.flac, and two rows of /b/other.flac plus /c/other.flac.
    // Only /c goes, because removing the /b path would also take the kept row.
    LibraryViewModel& vm = launch();
    vm.setTracks({ taggedTrack("/a/song.flac", "Song", "Artist", {}, {}, "FLAC", 120),
        taggedTrack("/a/song.flac", "Song", "Artist", {}, {}, "FLAC", 120),
        taggedTrack("/b/other.flac", "Other", "Artist", {}, {}, "FLAC", 90),
        taggedTrack("/b/other.flac", "Other", "Artist", {}, {}, "FLAC", 90),
        taggedTrack("/c/other.flac", "Other", "Artist", {}, {}, "FLAC", 90) });
    ASSERT_EQ(vm.duplicateTrackGroups().size(), 2);

    vm.removeDuplicateTracks();

    tasks().runAll();
    QStringList left;
    for (const Track& track : vm.tracks())
        left.append(track.sourceURL()->toLocalFile());
    EXPECT_EQ(left, (QStringList { "/a/song.flac", "/a/song.flac", "/b/other.flac", "/b/other.flac" }));
}

// There are two groups before the removal, S on a and b and T on c and d. Removing e recounts them
// to 2.
TEST_F(LibraryViewModelRemovalTest, TheCountFollowsRemovalsNotReads)
{
    LibraryViewModel& vm = launch();
    vm.setTracks({ taggedTrack("/a/1.flac", "S", "A"), taggedTrack("/b/1.flac", "S", "A"),
        taggedTrack("/c/1.flac", "T", "A"), taggedTrack("/d/1.flac", "T", "A"), taggedTrack("/e/1.flac", "U", "A") });
    vm.removeTracks({ "/e/1.flac" });
    tasks().runAll();
    EXPECT_EQ(vm.duplicateGroupCount(), 2);
    // Keeping rows a, b and c leaves one group when read, but the stored count stays 2 because
    // this was not a removal.
    vm.setTracks(vm.tracks().mid(0, 3));
    EXPECT_EQ(vm.duplicateGroupCount(), 2) << "a change that is not a removal leaves the count";
    EXPECT_EQ(vm.duplicateTrackGroups().size(), 1);
    vm.setUnavailablePaths({ "/a/1.flac" });
    // Three matches 2 counted groups + 1 unavailable path + 0 cloud-pending paths.
    EXPECT_EQ(vm.maintenanceActionCount(), 3);
}

// The groups before the removal are S {a, b, d}, T {c, e} and U {f, g, h}. Removing b, e and f
// leaves S {a, d} and U {g, h}, and T drops out with a single row.
TEST_F(LibraryViewModelRemovalTest, GroupsKnownBeforeARemovalFollowTheRowsLeft)
{
    LibraryViewModel& vm = launch();
    vm.setTracks({ taggedTrack("/a.flac", "S", "A"), taggedTrack("/b.flac", "S", "A"), taggedTrack("/c.flac", "T", "A"),
        taggedTrack("/d.flac", "S", "A"), taggedTrack("/e.flac", "T", "A"), taggedTrack("/f.flac", "U", "A"),
        taggedTrack("/g.flac", "U", "A"), taggedTrack("/h.flac", "U", "A") });
    ASSERT_EQ(vm.duplicateTrackGroups().size(), 3) << "grouped before the removal";
    vm.removeTracks({ "/b.flac", "/e.flac", "/f.flac" });
    tasks().runAll();

    QList<QStringList> groups;
    for (const QList<Track>& group : vm.duplicateTrackGroups()) {
        QStringList paths;
        for (const Track& track : group)
            paths.append(track.sourceURL()->toLocalFile());
        groups.append(paths);
    }
    EXPECT_EQ(groups, (QList<QStringList> { { "/a.flac", "/d.flac" }, { "/g.flac", "/h.flac" } }));
    EXPECT_EQ(vm.duplicateGroupCount(), 2);
    // Converts each group's paths into row numbers in the library that is left. Here a, c, d, g
    // and h are left, so the groups become [[0, 2], [3, 4]].
    QList<QList<qsizetype>> rows;
    for (const QStringList& group : groups) {
        QList<qsizetype> numbers;
        for (const QString& path : group) {
            // The row number is the distance from the start to the first row whose file is this
            // path.
            numbers.append(std::find_if(vm.tracks().cbegin(), vm.tracks().cend(), [&](const Track& track) {
                return track.sourceURL()->toLocalFile() == path;
            }) - vm.tracks().cbegin());
        }
        rows.append(numbers);
    }
    EXPECT_EQ(rows, duplicateGroups(vm.tracks())) << "as grouping the library left afresh";
}

// What the browser reads of the library: its rows, albums, artists with their counts, duplicate groups, the
// rows a search and the loved filter show, and the counts of the sidebar and the tidy-up sheet.
struct ReadOut {
    // Titles in library order.
    QStringList titles;
    QList<Album> albums;
    QStringList artists;
    // Flattened as albums then tracks for each artist, in the order given by artists.
    QList<qsizetype> artistCounts;
    QList<QList<Track>> duplicates;
    QStringList searched;
    QStringList loved;
    // The loved item's sidebar badge, or none.
    std::optional<QString> lovedBadge;
    int duplicateGroupCount = 0;
    // Defaulted equality lets a whole snapshot be compared with one EXPECT_EQ.
    friend bool operator==(const ReadOut&, const ReadOut&) = default;
};

// Reading every view builds every part of the index. The function changes the browse mode, search
// text and loved filter, then sets them to songs, empty search and loved filter off.
ReadOut readOut(LibraryViewModel& vm)
{
    ReadOut read;
    for (const Track& track : vm.tracks())
        read.titles.append(track.title);
    read.albums = vm.albums();
    // Artists and their counts are read in the artists mode, then the mode returns to songs for
    // the song-list reads.
    vm.selectBrowseMode(LibraryMode::artists);
    read.artists = vm.visibleArtists();
    for (const QString& artist : std::as_const(read.artists))
        read.artistCounts << vm.artistCounts(artist).albums << vm.artistCounts(artist).tracks;
    read.duplicates = vm.duplicateTrackGroups();
    vm.selectBrowseMode(LibraryMode::songs);
    vm.setSearchText(QStringLiteral("so"));
    for (const Track& track : vm.visibleTracks())
        read.searched.append(track.title);
    vm.setSearchText({});
    vm.setShowLovedOnly(true);
    for (const Track& track : vm.visibleTracks())
        read.loved.append(track.title);
    vm.setShowLovedOnly(false);
    read.lovedBadge = vm.sidebarBadge(SidebarItem::loved);
    read.duplicateGroupCount = vm.duplicateGroupCount();
    return read;
}

// The library left is made beside the main thread from what the index knew (search texts, artists, album ids,
// duplicate groups, loved rows): it reads as the same rows read when everything is made afresh.
TEST_F(LibraryViewModelRemovalTest, WhatARemovalMakesReadsAsTheLibraryLeftMadeAfresh)
{
    LibraryViewModel& vm = launch();
    vm.setTracks({
        taggedTrack("/m/1.flac", "Song One", "Alpha", "First"),
        taggedTrack("/m/2.flac", "Song Two", "alpha", "First"),
        taggedTrack("/m/3.flac", "Other", "Beta", "Second"),
        taggedTrack("/m/4.flac", "Song One", "Alpha", "First"),
        taggedTrack("/m/4.flac", "Song One", "Alpha", "First"),
        taggedTrack({}, "Song Without File", "Gamma", "Third"),
        taggedTrack("/m/Caf\u00e9.flac", "Song Cafe", "Gamma", "Third"),
        taggedTrack("/m/Cafe\u0301.flac", "Song Cafe", "Gamma", "Third"),
        taggedTrack("/m/5.flac", "Last", "Beta", "Second"),
        taggedTrack("/m/6.flac", "Last", "Beta", "Second"),
    });
    for (const char* path : { "/m/1.flac", "/m/3.flac", "/m/Caf\u00e9.flac", "/m/6.flac" })
        vm.toggleLoved(QString::fromUtf8(path));
    const ReadOut before = readOut(vm); // every part of the index made, so that the removal carries it over
    ASSERT_EQ(before.duplicates.size(), 3);

    const QSignalSpy library(&vm, &LibraryViewModel::tracksChanged);
    vm.removeTracks({ "/m/1.flac", "/m/Cafe\u0301.flac", "/m/6.flac", "/m/none.flac" });
    // Until the tasks run, the removal is only pending, and every read still gives the library
    // from before it.
    EXPECT_TRUE(vm.isRemovingTracks());
    EXPECT_EQ(readOut(vm), before) << "nothing changes while the removal is made";
    tasks().runAll();
    EXPECT_FALSE(vm.isRemovingTracks());
    // Applying the removal emits tracksChanged exactly once.
    EXPECT_EQ(library.size(), 1);

    const ReadOut after = readOut(vm);
    EXPECT_EQ(after.titles,
        (QStringList { "Song Two", "Other", "Song One", "Song One", "Song Without File", "Song Cafe", "Last" }));
    EXPECT_EQ(after.loved, (QStringList { "Other", "Song Cafe" }));
    EXPECT_EQ(after.albums, AlbumBuilder::buildAlbums(vm.tracks(), vm.resolvedLanguage()));
    // Passing a copy of the same rows forces every part of the index to be rebuilt from scratch,
    // which gives the comparison baseline.
    vm.setTracks(QList<Track>(vm.tracks())); // the same rows, everything made anew from them
    ReadOut afresh = readOut(vm);
    // Setting tracks does not recount, so the stored count is copied across before the snapshots
    // are compared.
    afresh.duplicateGroupCount = after.duplicateGroupCount; // recounted by removals only
    EXPECT_EQ(after, afresh);
    EXPECT_EQ(after.duplicateGroupCount, 1);
}

// A library large enough that the rows left are found and copied in several pieces over the work pool: they
// read as the same rows made afresh, in order, across the pieces' borders.
TEST_F(LibraryViewModelRemovalTest, ALibraryLeftInPiecesReadsAsTheLibraryLeftMadeAfresh)
{
    // 9000 rows put a removed row on each side of the 4095/4096 border named below.
    constexpr int kRows = 9000;
    LibraryViewModel& vm = launch();
    QList<Track> tracks;
    QSet<QString> removing;
    QStringList left;
    for (int row = 0; row < kRows; ++row) {
        const QString title = QStringLiteral("Song %1").arg(row);
        // A row whose number leaves 7 when divided by 501 gets no path, for example rows 7 and
        // 508. Each other row gets a folder of ten rows, so row 1234 becomes /m/123/1234.flac.
        const QString path = row % 501 == 7 ? QString() : QStringLiteral("/m/%1/%2.flac").arg(row / 10).arg(row);
        tracks.append(taggedTrack(path, title, QStringLiteral("Artist %1").arg(row / 200),
            QStringLiteral("Album %1").arg(row / 10)));
        // Every seventh file goes, and the rows at the pieces' borders.
        if (!path.isEmpty() && (row % 7 == 3 || row == 4095 || row == 4096))
            removing.insert(path);
        else
            left.append(title);
        // Every fifth row that has a file is loved, so the loved filter spans the removed rows and
        // the rows that are left.
        if (row % 5 == 0 && !path.isEmpty())
            vm.toggleLoved(path);
    }
    vm.setTracks(tracks);
    (void)readOut(vm); // every part of the index made, so that the removal carries it over

    vm.removeTracks(removing);
    tasks().runAll();
    const ReadOut after = readOut(vm);
    EXPECT_EQ(after.titles, left);
    EXPECT_EQ(after.albums, AlbumBuilder::buildAlbums(vm.tracks(), vm.resolvedLanguage()));
    vm.setTracks(QList<Track>(vm.tracks()));
    ReadOut afresh = readOut(vm);
    afresh.duplicateGroupCount = after.duplicateGroupCount; // recounted by removals only
    EXPECT_EQ(after, afresh);
}

// What changes while a removal is made stays changed, and the files still go: the removal is made again from
// the lists as they are when its result comes back, or the tables are thinned out where they stand.
TEST_F(LibraryViewModelRemovalTest, ChangesMadeWhileARemovalIsMadeStayAndTheFilesStillGo)
{
    const QString a = QStringLiteral("/m/a.flac");
    const QString b = QStringLiteral("/m/b.flac");
    const QString c = QStringLiteral("/m/c.flac");
    const QString d = QStringLiteral("/m/d.flac");
    // Each case runs one change between the start of the removal and its end, then lists the
    // titles expected in the library and in the queue.
    struct Case {
        const char* name;
        std::function<void(LibraryViewModel&)> meanwhile;
        QStringList titles; // of the library left
        QStringList entries; // of the queue left
    };
    const Case cases[] = {
        { "nothing", [](LibraryViewModel&) {}, { "B", "C" }, { "B", "C" } },
        { "another removal joins it", [&](LibraryViewModel& vm) { vm.removeTracks({ c }); }, { "B" }, { "B" } },
        { "a row added",
            [&](LibraryViewModel& vm) { vm.setTracks(vm.tracks() + QList { libraryTrack(d, "D") }); },
            { "B", "C", "D" }, { "B", "C" } },
        { "the queue replaced",
            [&](LibraryViewModel& vm) { vm.setPlaylist({ queueEntry(c, "C"), queueEntry(a, "A", {}, {}, true) }); },
            { "B", "C" }, { "C" } },
        { "the removed file loved, rated and counted",
            [&](LibraryViewModel& vm) {
                vm.toggleLoved(a);
                vm.setRating(5, a);
                vm.setPlayCounts(PathTable<qint64>::fromHash({ { a, 7 }, { b, 1 } }));
                vm.setUnavailablePaths({ a, b });
            },
            { "B", "C" }, { "B", "C" } },
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        // Each case starts from an empty store.
        for (const DefaultsKey key : { DefaultsKeys::importedAudioPaths, DefaultsKeys::playlists })
            defaults().remove(key);
        LibraryViewModel& vm = launch();
        vm.setTracks({ libraryTrack(a, "A"), libraryTrack(b, "B"), libraryTrack(c, "C") });
        vm.setPlaylist({ queueEntry(a, "A"), queueEntry(b, "B"), queueEntry(c, "C") });
        const QUuid mix = *vm.createPlaylist(QStringLiteral("Mix"));
        vm.addTrackPaths({ a, b }, mix);

        // The removal of a is pending when the change runs, so the change acts on lists that still
        // hold a.
        vm.removeTracks({ a });
        step.meanwhile(vm);
        // The spy starts after the change, so it counts only the writes made when the removal is
        // applied.
        const auto writes = spyWrites();
        tasks().runAll();

        EXPECT_EQ(titles(vm.tracks()), step.titles);
        EXPECT_EQ(titles(vm.playlist()), step.entries);
        // No case leaves a current entry. Only "the queue replaced" had one, A, and that entry was
        // removed.
        EXPECT_EQ(vm.queuePositionText(), std::nullopt);
        EXPECT_FALSE(vm.lovedPaths().contains(a));
        EXPECT_EQ(vm.trackRatings().value(a), std::nullopt);
        EXPECT_EQ(vm.playCounts().value(a), std::nullopt);
        EXPECT_FALSE(vm.unavailablePaths().contains(a));
        EXPECT_EQ(vm.playlists()[0].trackPaths.contains(a), false);
        EXPECT_EQ(vm.playlists()[0].trackPaths, QStringList { b });
        QStringList stored;
        for (const Track& track : vm.tracks())
            stored.append(track.sourceURL()->toLocalFile());
        // The stored paths equal the library that is left, including a row the change added, such
        // as D.
        EXPECT_EQ(defaults().value(DefaultsKeys::importedAudioPaths).toTextList(), stored);
        EXPECT_EQ(writesOf(*writes, DefaultsKeys::importedAudioPaths), 1) << "stored once per removal, also when two join";
    }
}

// Quitting while a removal is made applies it first, so that what is stored lacks the files; what was being made
// is then dropped.
TEST_F(LibraryViewModelRemovalTest, QuittingWhileARemovalIsMadeStoresTheLibraryWithoutTheFiles)
{
    const QString a = QStringLiteral("/m/a.flac");
    LibraryViewModel& vm = launch();
    vm.setTracks({ libraryTrack(a, "A"), libraryTrack(QStringLiteral("/m/b.flac"), "B") });
    vm.toggleLoved(a);
    vm.removeTracks({ a });
    // Quitting applies the pending removal at once: the rows, the loved set and the stored paths
    // already lack a.
    vm.setQuitting(true);
    EXPECT_EQ(titles(vm.tracks()), QStringList { "B" });
    EXPECT_TRUE(vm.lovedPaths().isEmpty());
    EXPECT_EQ(defaults().value(DefaultsKeys::importedAudioPaths).toTextList(), QStringList { "/m/b.flac" });
    const QSignalSpy library(&vm, &LibraryViewModel::tracksChanged);
    // Running the pending task afterwards must not apply the result a second time.
    tasks().runAll();
    EXPECT_TRUE(library.isEmpty()) << "the result made meanwhile is not taken again";
}

using LibraryViewModelRemovalPlayingTest = PlaybackFixture;

TEST_F(LibraryViewModelRemovalPlayingTest, ThePlayingOrPausedEntryStopsTheEngineAnyOtherLeavesItPlaying)
{
    for (const bool paused : { false, true }) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        // b.flac, at index 1, is playing. Removing c must leave the engine loaded. Removing b must
        // stop the engine, clear the current entry and reset progress.
        LibraryViewModel& vm = launchPlaying({ "a.flac", "b.flac", "c.flac" }, 1);
        vm.setTracks({ libraryTrack(file("a.flac"), "a.flac"), libraryTrack(file("b.flac"), "b.flac"),
            libraryTrack(file("c.flac"), "c.flac") });
        // Toggling once pauses, so the check also covers a paused entry, which must stop when its
        // file is removed.
        if (paused)
            vm.togglePlayback();
        ASSERT_TRUE(engine().hasLoadedFile());

        vm.removeTracks({ file("c.flac") });

        tasks().runAll();
        EXPECT_TRUE(engine().hasLoadedFile()) << "another entry went";
        EXPECT_EQ(currentTitle(), "b.flac");
        EXPECT_EQ(vm.isPlaying(), !paused);

        vm.removeTracks({ file("b.flac") });

        tasks().runAll();
        EXPECT_FALSE(engine().hasLoadedFile());
        EXPECT_FALSE(vm.isPlaying());
        EXPECT_EQ(currentIndex(), std::nullopt);
        EXPECT_EQ(vm.progress(), 0);
        ASSERT_EQ(vm.playlist().size(), 1);
        EXPECT_EQ(vm.playlist()[0].title, "a.flac");
    }
}

// The entry played while its file's removal is made goes when the removal is shown, and the player stops.
TEST_F(LibraryViewModelRemovalPlayingTest, AnEntryPlayedWhileItsRemovalIsMadeGoesAndThePlayerStops)
{
    LibraryViewModel& vm = launchPlaying({ "a.flac", "b.flac", "c.flac" }, 0);
    vm.setTracks({ libraryTrack(file("a.flac"), "a.flac"), libraryTrack(file("b.flac"), "b.flac"),
        libraryTrack(file("c.flac"), "c.flac") });
    vm.removeTracks({ file("b.flac") });
    // b becomes current and plays after its removal was started. When the removal is applied, the
    // entry still goes and the player stops.
    vm.playItem(vm.playlist()[1].id(), true);
    ASSERT_EQ(currentTitle(), "b.flac");
    ASSERT_TRUE(vm.isPlaying());

    tasks().runAll();
    EXPECT_FALSE(engine().hasLoadedFile());
    EXPECT_FALSE(vm.isPlaying());
    EXPECT_EQ(currentIndex(), std::nullopt);
    EXPECT_EQ(titles(vm.playlist()), (QStringList { "a.flac", "c.flac" }));
    EXPECT_EQ(titles(vm.tracks()), (QStringList { "a.flac", "c.flac" }));
}

} // namespace
} // namespace quillmere::test
