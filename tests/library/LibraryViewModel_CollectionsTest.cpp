// Playing albums, artists and single library tracks, moving queue entries,
// and the jumps from what plays to the browser.

#include "PlaybackFixture.h"

namespace quillmere::test {
namespace {

// Fixture for the collection tests: one small library whose album tiles and artists the play calls
// look up, plus a reader of the queue's titles.
class LibraryViewModelCollectionsTest : public PlaybackFixture {
protected:
    // Sets album and artist after libraryTrack so that each track made here carries the two fields
    // playAlbum and playArtist group by; exists is handed on to file().
    Track track(const QString& name, const QString& album, const QString& artist, bool exists = true)
    {
        Track made = libraryTrack(file(name, exists), name);
        made.album = album;
        made.artist = artist;
        return made;
    }

    // Blue Train by Coltrane (three tracks, the first missing), Kind of Blue by Davis, and a track without a file.
    LibraryViewModel& launchLibrary()
    {
        LibraryViewModel& vm = launch();
        // The same QString builds the Blue Train tracks' tag and its tile below, so the album id
        // and the tags agree exactly.
        const QString train = QStringLiteral("Blue Train");
        // The order here fixes the tracks() indices later tests use: 0 missing-t1, 1 t2, 2 k1, 3
        // t3, 4 the file-less row. t3's tag has spaces around the title, yet the first test
        // expects it in the Blue Train queue. The file-less row has no album or artist.
        vm.setTracks({ track(QStringLiteral("missing-t1"), train, QStringLiteral("Coltrane"), false),
            track(QStringLiteral("t2"), train, QStringLiteral("Coltrane")),
            track(QStringLiteral("k1"), QStringLiteral("Kind of Blue"), QStringLiteral("Davis")),
            track(QStringLiteral("t3"), QStringLiteral(" Blue Train "), QStringLiteral("Coltrane")),
            libraryTrack({}, QStringLiteral("no file")) });
        vm.setAlbums({ albumTile(train, QStringLiteral("Coltrane")),
            albumTile(QStringLiteral("Kind of Blue"), QStringLiteral("Davis")) });
        // Only missing-t1 is flagged unavailable, so a collection keeps it as a queue entry but
        // never starts on it.
        vm.setUnavailablePaths({ m_files.filePath(QStringLiteral("missing-t1")) });
        return vm;
    }

    // Queue titles in queue order, which is what most assertions compare.
    QStringList titles()
    {
        QStringList list;
        for (const QueueItem& entry : viewModel().playlist())
            list << entry.title;
        return list;
    }

    // Built by the same makeID as the tile's id under the "local" source, so playAlbum(trainID)
    // finds Blue Train.
    const QString trainID
        = Album::makeID(QStringLiteral("Blue Train"), QStringLiteral("Coltrane"), QStringLiteral("local"));
};

TEST_F(LibraryViewModelCollectionsTest, AnAlbumReplacesTheQueueAndStartsAtItsFirstPlayableTrack)
{
    LibraryViewModel& vm = launchLibrary();
    vm.setPlaylist(queueOf({ QStringLiteral("old") }));
    // Makes an entry of the old queue current, so the replacement and its start can be seen.
    vm.playItem(vm.playlist()[0].id(), true);
    // Created after the setup, so it counts only what playAlbum emits.
    QSignalSpy queueChanges(&vm, &LibraryViewModel::playlistChanged);

    vm.playAlbum(trainID);
    EXPECT_EQ(titles(), QStringList({ "missing-t1", "t2", "t3" })) << "the missing track keeps its place";
    EXPECT_EQ(currentTitle(), QStringLiteral("t2"));
    EXPECT_EQ(vm.queueSourceLabel(), QStringLiteral("Blue Train"));
    EXPECT_EQ(vm.selectedAlbumID(), trainID);
    // One emission for the rebuilt queue, one for the entry becoming current: 2.
    EXPECT_EQ(queueChanges.count(), 2) << "the new queue, then the start";
    // Each queue entry's id differs from every track id, so the same track queued twice still
    // gives two distinct entries.
    for (const QueueItem& entry : vm.playlist())
        EXPECT_FALSE(std::any_of(vm.tracks().cbegin(), vm.tracks().cend(), [&](const Track& t) {
            return t.id() == entry.id();
        })) << "entries get ids of their own";

    // The same album again while its first playable track is current: only a resume.
    vm.togglePlayback();
    const QList<QueueItem> before = vm.playlist();
    // Cleared so that transportCalls() shows only what the repeated playAlbum does.
    engine().calls.clear();
    vm.playAlbum(trainID);
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_EQ(transportCalls(), QStringList({ QStringLiteral("resume") }));
    EXPECT_EQ(vm.playlist(), before);
    // Snapshot of the engine calls after the resume; the next playAlbum while playing must add
    // none.
    const QStringList resumed = engine().calls;
    vm.playAlbum(trainID);
    EXPECT_TRUE(vm.isPlaying()) << "while it plays, nothing";
    EXPECT_EQ(engine().calls, resumed);
}

TEST_F(LibraryViewModelCollectionsTest, AnAlbumIdInAnotherUnicodeSpellingPlaysTheSameAlbum)
{
    LibraryViewModel& vm = launch();
    const QString album = QStringLiteral("\u00c9t\u00e9"); // precomposed
    const QString artist = QStringLiteral("Zo\u00eb");
    // x1's tag "Ete" has no accents, so it must stay out of the album; e2's tag is the decomposed
    // spelling of the same title and must join it.
    vm.setTracks({ track(QStringLiteral("e1"), album, artist), track(QStringLiteral("x1"), QStringLiteral("Ete"), artist),
        track(QStringLiteral("e2"), album.normalized(QString::NormalizationForm_D), artist) });
    vm.setAlbums({ albumTile(album, artist) });

    const struct {
        const char* name;
        QString album;
        QString artist;
    } spellings[] = {
        { "as the tags", album, artist },
        { "decomposed", album.normalized(QString::NormalizationForm_D), artist.normalized(QString::NormalizationForm_D) },
    };
    // Both spellings of the id yield e1 and e2 only, so the lookup compares album and artist in
    // one Unicode form rather than by their code units.
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling.name);
        vm.playAlbum(Album::makeID(spelling.album, spelling.artist, QStringLiteral("local")));
        EXPECT_EQ(titles(), QStringList({ "e1", "e2" }));
    }
}

TEST_F(LibraryViewModelCollectionsTest, ACollectionWithNothingPlayableChangesNothing)
{
    LibraryViewModel& vm = launchLibrary();
    // With k1 waiting on the cloud, Kind of Blue and Davis have nothing playable, like an album or
    // artist that does not exist.
    vm.setCloudPendingPaths({ m_files.filePath(QStringLiteral("k1")) });
    vm.setPlaylist(queueOf({ QStringLiteral("old") }));
    vm.setQueueSourceLabel(QStringLiteral("Earlier"));
    const QList<QueueItem> before = vm.playlist();
    // Four calls that must all fail alike: an album with nothing playable, an unknown album id, an
    // artist with nothing playable, and an artist name in other case, which does not match
    // Coltrane.
    for (const auto& play : std::initializer_list<std::function<void()>> {
             [&] {
                 vm.playAlbum(
                     Album::makeID(QStringLiteral("Kind of Blue"), QStringLiteral("Davis"), QStringLiteral("local")));
             },
             [&] { vm.playAlbum(QStringLiteral("local|nobody|nothing")); },
             [&] { vm.playArtist(QStringLiteral("Davis")); }, [&] { vm.playArtist(QStringLiteral("coltrane")); } }) {
        // Clears the status before each call, so the message checked must come from that call.
        vm.showStatus(QString(), false);
        play();
        EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("No playable tracks in the library yet"));
        EXPECT_EQ(vm.playlist(), before);
        EXPECT_EQ(vm.queueSourceLabel(), QStringLiteral("Earlier"));
        EXPECT_EQ(vm.selectedAlbumID(), std::nullopt);
        EXPECT_EQ(vm.focusedArtist(), std::nullopt);
    }
    vm.showStatus(QString(), false);
    // An unknown playlist id is ignored without the message the other collections show.
    vm.playPlaylist(QUuid::createUuid());
    EXPECT_TRUE(vm.lastImportMessage().isEmpty()) << "an unknown playlist: no message";
}

TEST_F(LibraryViewModelCollectionsTest, AnArtistRestartsEvenWhenItsFirstTrackIsPlaying)
{
    LibraryViewModel& vm = launchLibrary();
    vm.playArtist(QStringLiteral("Coltrane"));
    EXPECT_EQ(currentTitle(), QStringLiteral("t2"));
    // Index 1 is t2, the start, since missing-t1 at index 0 is unavailable.
    const QUuid firstID = vm.playlist()[1].id();
    // Sets an elapsed time so the check below shows the replay starts again at 0 instead of
    // resuming.
    engine().setElapsed(50);
    vm.playArtist(QStringLiteral("Coltrane"));
    EXPECT_EQ(titles(), QStringList({ "missing-t1", "t2", "t3" }));
    // The entry's id changes: the queue was rebuilt, not kept.
    EXPECT_NE(vm.playlist()[1].id(), firstID);
    EXPECT_EQ(transportCalls().last(), QStringLiteral("schedule 0 play"));
    EXPECT_EQ(plays(QStringLiteral("t2")), 2);
    EXPECT_EQ(vm.queueSourceLabel(), QStringLiteral("Coltrane"));
    EXPECT_EQ(vm.focusedArtist(), QStringLiteral("Coltrane"));

    // The starting file vanished since the last check: the new queue stays, nothing is current.
    QFile::remove(m_files.filePath(QStringLiteral("k1")));
    vm.playArtist(QStringLiteral("Davis"));
    EXPECT_EQ(titles(), QStringList({ "k1" }));
    // The new queue stays but no entry is current, and the message names the file that failed.
    EXPECT_EQ(currentIndex(), std::nullopt);
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Can't play \"k1\""));
}

// A collection whose first file went since the last check, asked for while
// another file plays: what is heard, the current entry and the play state agree.
TEST_F(LibraryViewModelCollectionsTest, AFailedCollectionStartStopsTheFileThatPlayed)
{
    // Three collections, each with t2 as its first playable file: the album and the artist skip
    // the unavailable missing-t1, and the playlist lists t2 first.
    const std::initializer_list<std::pair<const char*, std::function<void(LibraryViewModel&)>>> starts {
        { "album", [this](LibraryViewModel& vm) { vm.playAlbum(trainID); } },
        { "artist", [](LibraryViewModel& vm) { vm.playArtist(QStringLiteral("Coltrane")); } },
        { "playlist",
            [this](LibraryViewModel& vm) {
                const Playlist playlist { QUuid::createUuid(), QStringLiteral("Late Night"),
                    { m_files.filePath(QStringLiteral("t2")), m_files.filePath(QStringLiteral("k1")) } };
                vm.setPlaylists({ playlist });
                vm.playPlaylist(playlist.id);
            } },
    };
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        // A fresh launch per case, so each starts with k1 playing from the Davis queue.
        LibraryViewModel& vm = launchLibrary();
        vm.playArtist(QStringLiteral("Davis"));
        ASSERT_EQ(currentTitle(), QStringLiteral("k1"));
        // t2 goes from disk after the library last checked it, so the collection's start fails on
        // it.
        QFile::remove(m_files.filePath(QStringLiteral("t2")));

        start(vm);
        EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Can't play \"t2\""));
        EXPECT_EQ(currentIndex(), std::nullopt);
        EXPECT_FALSE(vm.isPlaying());
        // The engine must be stopped and unloaded too, not just the view model's flag.
        EXPECT_FALSE(engine().isPlaying()) << "the file of the old queue sounds on";
        EXPECT_FALSE(engine().hasLoadedFile());

        // Play starts the new queue's first playable entry.
        vm.togglePlayback();
        EXPECT_TRUE(vm.isPlaying());
        EXPECT_TRUE(engine().isPlaying());
        // Play skips t2 and starts another entry of the new queue.
        EXPECT_NE(currentTitle(), QStringLiteral("t2"));
        file(QStringLiteral("t2"));
    }
}

TEST_F(LibraryViewModelCollectionsTest, APlaylistQueuesEachOfItsFilesOnceInItsOrder)
{
    LibraryViewModel& vm = launchLibrary();
    // Dereferences createPlaylist's optional id; the playlist made here is the only one, hence
    // first() below.
    const QUuid id = *vm.createPlaylist(QStringLiteral("Late Night"));
    Playlist playlist = vm.playlists().first();
    // Six paths: missing-t1 and t3 twice each, and one path no library track has.
    playlist.trackPaths = { m_files.filePath(QStringLiteral("missing-t1")), m_files.filePath(QStringLiteral("t3")),
        QStringLiteral("/no/longer/here.flac"), m_files.filePath(QStringLiteral("k1")),
        m_files.filePath(QStringLiteral("t3")), m_files.filePath(QStringLiteral("missing-t1")) };
    vm.setPlaylists({ playlist });

    vm.playPlaylist(id);
    // The unknown path is dropped and each repeat collapses to where its file first comes:
    // missing-t1, t3, k1.
    EXPECT_EQ(titles(), QStringList({ "missing-t1", "t3", "k1" })) << "one entry per file, where it first comes";
    // missing-t1 is unavailable, so the start is t3 at index 1.
    EXPECT_EQ(currentTitle(), QStringLiteral("t3"));
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_EQ(vm.queueSourceLabel(), QStringLiteral("Late Night"));
    EXPECT_EQ(vm.selectedPlaylistID(), id);
}

TEST_F(LibraryViewModelCollectionsTest, ALibraryTrackPlaysItsQueueEntryOrJoinsTheEnd)
{
    LibraryViewModel& vm = launchLibrary();
    vm.playAlbum(trainID);
    // Index 2 is k1, which the Blue Train queue does not hold.
    const Track kind = vm.tracks()[2];

    // A track not in the queue is appended at the end and started, without touching the queue's
    // label.
    vm.playTrack(kind.id());
    EXPECT_EQ(titles(), QStringList({ "missing-t1", "t2", "t3", "k1" }));
    EXPECT_EQ(currentTitle(), QStringLiteral("k1"));
    EXPECT_EQ(vm.queueSourceLabel(), QStringLiteral("Blue Train")) << "the label stays";
    vm.playTrack(kind.id());
    EXPECT_FALSE(vm.isPlaying()) << "a click on the playing track pauses it";
    vm.playTrack(kind.id());
    EXPECT_TRUE(vm.isPlaying());
    // Index 3 is t3, already queued at index 2, so the queue keeps 4 entries.
    vm.playTrack(vm.tracks()[3].id());
    EXPECT_EQ(currentTitle(), QStringLiteral("t3"));
    EXPECT_EQ(vm.playlist().size(), 4) << "already queued: played where it is";

    vm.showStatus(QString(), false);
    // Index 4 is the row without a file, which cannot play.
    vm.playTrack(vm.tracks()[4].id());
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("No playable tracks in the library yet"));
    // An unknown track id leaves the queue as it was.
    vm.playTrack(QUuid::createUuid());
    EXPECT_EQ(vm.playlist().size(), 4);
}

TEST_F(LibraryViewModelCollectionsTest, MovingAnEntryKeepsWhatPlays)
{
    // Queue "0" to "4" with "2" current.
    LibraryViewModel& vm = launchPlaying({ "0", "1", "2", "3", "4" }, 2);
    QSignalSpy queueChanges(&vm, &LibraryViewModel::playlistChanged);
    const QList<QueueItem> before = vm.playlist();
    // The moved entry takes the target's place: "0" onto "3" (index 3) gives 1 2 3 0 4; then "3"
    // onto "1" (index 0) gives 3 1 2 0 4.
    vm.moveQueueItem(before[0].id(), before[3].id());
    EXPECT_EQ(titles(), QStringList({ "1", "2", "3", "0", "4" }));
    vm.moveQueueItem(before[3].id(), before[1].id());
    EXPECT_EQ(titles(), QStringList({ "3", "1", "2", "0", "4" }));
    EXPECT_EQ(queueChanges.count(), 2);
    vm.moveQueueItem(before[2].id(), before[2].id());
    vm.moveQueueItem(QUuid::createUuid(), before[2].id());
    EXPECT_EQ(queueChanges.count(), 2) << "onto itself or an unknown id: nothing";
    EXPECT_EQ(currentTitle(), QStringLiteral("2"));
    // "2" is now at index 2, shown one-based out of 5.
    EXPECT_EQ(vm.queuePositionText(), QStringLiteral("3 / 5"));
    // After the moves, the entry that follows "2" is "0", not "3".
    engine().endTrack();
    EXPECT_EQ(currentTitle(), QStringLiteral("0")) << "the next entry is the one now after it";
}

TEST_F(LibraryViewModelCollectionsTest, AStartSelectsItsAlbumAndTheLinksJumpToTheBrowser)
{
    LibraryViewModel& vm = launchLibrary();
    QList<Album> albums = vm.albums();
    // Field Notes becomes albums()[2], after Blue Train and Kind of Blue.
    albums << albumTile(QStringLiteral("Field Notes"), QStringLiteral("Someone"));
    vm.setAlbums(albums);
    QList<QueueItem> queue = queueOf({ QStringLiteral("k1"), QStringLiteral("local") });
    queue[0].album = QStringLiteral("Kind of Blue");
    queue[0].artist = QStringLiteral("Davis");
    queue[1].album = QStringLiteral("FIELD notes");
    // "Local File" matches no tile's artist, so playItem can only find Field Notes by its title,
    // which here differs in case.
    queue[1].artist = QStringLiteral("Local File"); // no artist tag nor folder name
    vm.setPlaylist(queue);

    vm.playItem(queue[0].id(), true);
    // albums()[1] is Kind of Blue, matched by album and artist.
    EXPECT_EQ(vm.selectedAlbumID(), vm.albums()[1].id());
    vm.playItem(queue[1].id(), true);
    EXPECT_EQ(vm.selectedAlbumID(), vm.albums()[2].id()) << "found by its title";

    vm.setShowFullPlayer(true);
    vm.setShowLovedOnly(true);
    // The jump also closes the full player, drops the loved filter and switches the browser to
    // albums.
    vm.jumpToAlbum(vm.playlist()[0]);
    EXPECT_FALSE(vm.showFullPlayer());
    EXPECT_FALSE(vm.showLovedOnly());
    EXPECT_EQ(vm.mode(), LibraryMode::albums);
    EXPECT_EQ(vm.selectedSidebar(), SidebarItem::albums);
    EXPECT_EQ(vm.selectedAlbumID(), vm.albums()[1].id());
    // The second entry's album and artist match no tile's key together, so the selection stays on
    // Kind of Blue.
    vm.jumpToAlbum(vm.playlist()[1]);
    EXPECT_EQ(vm.selectedAlbumID(), vm.albums()[1].id()) << "the jump matches by key only";

    vm.setShowFullPlayer(true);
    vm.jumpToArtist(QStringLiteral("Davis"));
    EXPECT_FALSE(vm.showFullPlayer());
    EXPECT_EQ(vm.mode(), LibraryMode::artists);
    EXPECT_EQ(vm.selectedSidebar(), SidebarItem::artists);
    EXPECT_EQ(vm.focusedArtist(), QStringLiteral("Davis"));
}

} // namespace
} // namespace quillmere::test
