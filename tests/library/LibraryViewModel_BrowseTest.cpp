// Which album, playlist and artwork the browser and the player show.

#include "ViewModelFixture.h"
#include "ViewModelRecords.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <functional>

namespace quillmere::test {
namespace {

// Adds nothing to ViewModelFixture; each test fills the library it needs.
class LibraryViewModelBrowseTest : public ViewModelFixture { };

// The id is "local|" plus the trimmed, lower-cased artist and title; the shown title and artist
// are trimmed but keep their case, and blank values become the localized unknown names.
TEST_F(LibraryViewModelBrowseTest, AlbumKeysTrimAndNameTheUnknown)
{
    using Key = LibraryViewModel::AlbumGroupKey;
    const struct {
        QString title;
        QString artist;
        ResolvedLanguage language;
        Key expected;
    } cases[] = {
        { QStringLiteral("  Blue Train\n"), QStringLiteral("\tJohn Coltrane "), ResolvedLanguage::english,
            { QStringLiteral("local|john coltrane|blue train"), QStringLiteral("Blue Train"),
                QStringLiteral("John Coltrane") } },
        { QStringLiteral(" \n "), QString(), ResolvedLanguage::english,
            { QStringLiteral("local|unknown artist|unknown album"), QStringLiteral("Unknown Album"),
                QStringLiteral("Unknown Artist") } },
        { QString(), QStringLiteral("王菲"), ResolvedLanguage::simplifiedChinese,
            { QStringLiteral("local|王菲|未知专辑"), QStringLiteral("未知专辑"), QStringLiteral("王菲") } },
    };
    for (const auto& c : cases) {
        // albumGroupKey is static: it needs no launched view model, only the language to name what
        // is unknown.
        const Key key = LibraryViewModel::albumGroupKey(c.title, c.artist, c.language);
        EXPECT_EQ(key.id, c.expected.id);
        EXPECT_EQ(key.title, c.expected.title);
        EXPECT_EQ(key.artist, c.expected.artist);
    }
    // A precomposed "é" and "e" with a combining accent make the same key.
    EXPECT_EQ(
        LibraryViewModel::albumGroupKey(QStringLiteral("Caf\u00e9"), QStringLiteral("A"), ResolvedLanguage::english),
        LibraryViewModel::albumGroupKey(QStringLiteral("Cafe\u0301"), QStringLiteral("A"), ResolvedLanguage::english));
}

TEST_F(LibraryViewModelBrowseTest, SelectedAndFocusedAlbums)
{
    LibraryViewModel& vm = launch();
    // With no albums there is nothing to fall back to.
    EXPECT_EQ(vm.selectedAlbum(), std::nullopt);

    const Album first = albumTile(QStringLiteral("First"), QStringLiteral("A"));
    const Album second = albumTile(QStringLiteral("Second"), QStringLiteral("B"));
    vm.setAlbums({ first, second });
    // Without a selection the first album stands in as selected, but nothing is focused.
    EXPECT_EQ(vm.selectedAlbum(), first) << "no selection: the first album";
    EXPECT_EQ(vm.focusedAlbum(), std::nullopt) << "no selection: no focus";

    vm.setSelectedAlbumID(second.id());
    EXPECT_EQ(vm.selectedAlbum(), second);
    EXPECT_EQ(vm.focusedAlbum(), second);
    // Leaving the albums mode drops the focus but keeps the selection.
    vm.setMode(LibraryMode::songs);
    EXPECT_EQ(vm.focusedAlbum(), std::nullopt) << "focus only in the albums mode";
    EXPECT_EQ(vm.selectedAlbum(), second);

    vm.setMode(LibraryMode::albums);
    // An id that matches no album behaves like no selection.
    vm.setSelectedAlbumID(QStringLiteral("local|gone|gone"));
    EXPECT_EQ(vm.selectedAlbum(), first) << "a stale selection falls back to the first album";
    EXPECT_EQ(vm.focusedAlbum(), std::nullopt);
}

// An album is found by its id as the same text: a canonically equivalent
// spelling finds it, the first of two albums with one id is the one found, and
// new albums are looked up among themselves.
TEST_F(LibraryViewModelBrowseTest, AlbumsAreFoundByTheSameTextOfTheirID)
{
    LibraryViewModel& vm = launch();
    const Album other = albumTile(QStringLiteral("Other"), QStringLiteral("A"));
    const Album cafe = albumTile(QStringLiteral("Caf\u00e9"), QStringLiteral("A"));
    // Upper-casing the title gives the same lower-cased id, but the tile keeps its own shown
    // title, so the two albums differ.
    const Album shouted = albumTile(QStringLiteral("CAF\u00c9"), QStringLiteral("A")); // the same id
    ASSERT_EQ(cafe.id(), shouted.id());
    ASSERT_NE(cafe, shouted);
    vm.setAlbums({ other, cafe, shouted });
    // This id spells the accent as a combining mark, so it differs from the stored id as text yet
    // is canonically equivalent.
    const QString decomposed = QStringLiteral("local|a|cafe\u0301");
    ASSERT_NE(decomposed, cafe.id());
    vm.setSelectedAlbumID(decomposed);
    // Of the two albums with this id, the earlier one in the list is found.
    EXPECT_EQ(vm.selectedAlbum(), cafe);
    EXPECT_EQ(vm.focusedAlbum(), cafe);

    const Album later = albumTile(QStringLiteral("Later"), QStringLiteral("B"));
    // The selected id stays the same; with cafe gone, shouted is now the first album with that id.
    vm.setAlbums({ shouted, later });
    EXPECT_EQ(vm.selectedAlbum(), shouted) << "looked up in the albums as they are now";
    vm.setSelectedAlbumID(later.id());
    EXPECT_EQ(vm.selectedAlbum(), later);
    vm.setAlbums({ other });
    // The selection does not match the one remaining album, so nothing is focused.
    EXPECT_EQ(vm.focusedAlbum(), std::nullopt) << "an album that left is not found";
}

TEST_F(LibraryViewModelBrowseTest, TheArtworkFollowsThePlayingEntryElseTheSelection)
{
    LibraryViewModel& vm = launch();
    const Album first = albumTile(QStringLiteral("First"), QStringLiteral("A"));
    const Album blueTrain = albumTile(QStringLiteral("Blue Train"), QStringLiteral("John Coltrane"));
    vm.setAlbums({ first, blueTrain });
    // With an empty queue the artwork is the selected album, which falls back to the first.
    EXPECT_EQ(vm.currentArtworkAlbum(), first) << "empty queue: the selected album";

    // Matched through the album key: trimmed, without regard to case.
    vm.setPlaylist({ queueEntry(QStringLiteral("/a.flac"), QStringLiteral("A"), QStringLiteral("blue train "),
        QStringLiteral(" JOHN COLTRANE"), true) });
    // The entry's album and artist, trimmed and lower-cased, give the same key as blueTrain, so
    // the artwork follows the entry.
    EXPECT_EQ(vm.currentArtworkAlbum(), blueTrain);

    // This entry's album "Elsewhere" matches no tile, so the artwork falls back to the selection
    // made next.
    vm.setPlaylist({ queueEntry(QStringLiteral("/b.flac"), QStringLiteral("B"), QStringLiteral("Elsewhere")) });
    vm.setSelectedAlbumID(blueTrain.id());
    EXPECT_EQ(vm.currentArtworkAlbum(), blueTrain) << "no album of the entry: the selected album";
}

TEST_F(LibraryViewModelBrowseTest, TheSelectedPlaylistIsLookedUpByID)
{
    LibraryViewModel& vm = launch();
    // createPlaylist returns an optional id; the test stops if none was made.
    const std::optional<QUuid> mix = vm.createPlaylist(QStringLiteral("Mix"));
    ASSERT_TRUE(mix);
    EXPECT_EQ(vm.selectedPlaylist(), std::nullopt);
    vm.setSelectedPlaylistID(mix);
    ASSERT_TRUE(vm.selectedPlaylist());
    EXPECT_EQ(vm.selectedPlaylist()->name, QStringLiteral("Mix"));
    // An id that names no playlist selects nothing.
    vm.setSelectedPlaylistID(QUuid::createUuid());
    EXPECT_EQ(vm.selectedPlaylist(), std::nullopt);
}

// A small library for the lists: two albums, three artists (alpha, Alpha, Zulu), one track without a file.
class LibraryViewModelListsTest : public ViewModelFixture {
protected:
    // Five tracks: the fourth has no path, the fourth and fifth titles differ only by an accent,
    // and the artists Alpha and alpha differ only by case.
    void SetUp() override
    {
        LibraryViewModel& vm = launch();
        vm.setTracks({
            taggedTrack(QStringLiteral("/m/1.flac"), QStringLiteral("Blue Sky"), QStringLiteral("Alpha"),
                QStringLiteral("Skies"), QStringLiteral("Hard rock")),
            taggedTrack(QStringLiteral("/m/2.mp3"), QStringLiteral("Red Sun"), QStringLiteral("Zulu"),
                QStringLiteral("Suns"), QStringLiteral("Rock"), QStringLiteral("MP3 320 kbps")),
            taggedTrack(QStringLiteral("/m/3.flac"), QStringLiteral("\u5929\u7a7a"), QStringLiteral("alpha"),
                QStringLiteral("\u738b\u83f2"), QStringLiteral("Pop")),
            taggedTrack(QString(), QStringLiteral("Caf\u00e9"), QStringLiteral("Alpha"), QStringLiteral("Skies")),
            taggedTrack(QStringLiteral("/m/5.flac"), QStringLiteral("Cafe"), QStringLiteral("Alpha"),
                QStringLiteral("Skies"), QStringLiteral("Jazz")),
        });
        // Only two tiles exist; the third track's album has none.
        vm.setAlbums({ albumTile(QStringLiteral("Skies"), QStringLiteral("Alpha")),
            albumTile(QStringLiteral("Suns"), QStringLiteral("Zulu")) });
    }

    // visibleTitles checks every visible row against the library's own array as it collects the
    // titles.
    QStringList visibleTitles()
    {
        const Track* const first = viewModel().tracks().constData();
        const Track* const end = first + viewModel().tracks().size();
        // std::less gives a total order even for pointers into different arrays, where a raw <
        // would be unspecified.
        const std::less<const Track*> before;
        QStringList titles;
        for (const Track& track : viewModel().visibleTracks()) {
            // Read through the library's own list, never a copy of a track.
            EXPECT_TRUE(!before(&track, first) && before(&track, end)) << track.title.toStdString();
            titles.append(track.title);
        }
        return titles;
    }
};

// Each case sets mode, album, artist and search, so no case depends on the one before.
TEST_F(LibraryViewModelListsTest, TracksByModeSelectionAndSearch)
{
    LibraryViewModel& vm = viewModel();
    const QString skies = albumTile(QStringLiteral("Skies"), QStringLiteral("Alpha")).id();
    const QString all = QStringLiteral("Blue Sky,Red Sun,\u5929\u7a7a,Caf\u00e9,Cafe");
    const struct {
        const char* name;
        LibraryMode mode;
        std::optional<QString> album;
        std::optional<QString> artist;
        QString search;
        QString expected;
    } cases[] = {
        { "everything", LibraryMode::songs, std::nullopt, std::nullopt, {}, all },
        { "only spaces", LibraryMode::songs, std::nullopt, std::nullopt, QStringLiteral("  "), all },
        { "genre, any case", LibraryMode::songs, std::nullopt, std::nullopt, QStringLiteral("ROCK"),
            QStringLiteral("Blue Sky,Red Sun") },
        { "spaces at the ends left out", LibraryMode::songs, std::nullopt, std::nullopt, QStringLiteral(" rock "),
            QStringLiteral("Blue Sky,Red Sun") },
        { "accents count", LibraryMode::songs, std::nullopt, std::nullopt, QStringLiteral("cafe"),
            QStringLiteral("Cafe") },
        { "accented", LibraryMode::songs, std::nullopt, std::nullopt, QStringLiteral("CAF\u00c9"),
            QStringLiteral("Caf\u00e9") },
        { "Chinese album", LibraryMode::songs, std::nullopt, std::nullopt, QStringLiteral("\u83f2"),
            QStringLiteral("\u5929\u7a7a") },
        { "format", LibraryMode::songs, std::nullopt, std::nullopt, QStringLiteral("320 kbps"),
            QStringLiteral("Red Sun") },
        { "focused album, also rows without a file", LibraryMode::albums, skies, std::nullopt, {},
            QStringLiteral("Blue Sky,Caf\u00e9,Cafe") },
        { "focused album and search", LibraryMode::albums, skies, std::nullopt, QStringLiteral("caf"),
            QStringLiteral("Caf\u00e9,Cafe") },
        { "album gone: the whole library", LibraryMode::albums, QStringLiteral("local|gone|gone"), std::nullopt, {},
            all },
        { "album outside the albums tab", LibraryMode::songs, skies, std::nullopt, {}, all },
        { "artists tab without focus", LibraryMode::artists, std::nullopt, std::nullopt, {}, all },
        { "focused artist, exact case", LibraryMode::artists, std::nullopt, QStringLiteral("Alpha"), {},
            QStringLiteral("Blue Sky,Caf\u00e9,Cafe") },
        { "artist outside the artists tab", LibraryMode::songs, std::nullopt, QStringLiteral("Alpha"), {}, all },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vm.setMode(c.mode);
        vm.setSelectedAlbumID(c.album);
        vm.setFocusedArtist(c.artist);
        vm.setSearchText(c.search);
        EXPECT_EQ(visibleTitles().join(u','), c.expected);
    }
}

// What the table read before the library changed stays readable as it was until it reads again.
TEST_F(LibraryViewModelListsTest, VisibleTracksKeepTheirRowsWhenTheLibraryChangesAfter)
{
    LibraryViewModel& vm = viewModel();
    vm.setSearchText(QStringLiteral("caf"));
    // TrackRows is a snapshot: the two rows matching "caf" stay readable after setTracks shrinks
    // the library to Blue Sky.
    const TrackRows shown = vm.visibleTracks();
    vm.setTracks(vm.tracks().mid(0, 1));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0).title, QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(shown.at(1).title, QStringLiteral("Cafe"));
    // A fresh read sees the new library, where nothing matches "caf".
    EXPECT_TRUE(vm.visibleTracks().isEmpty());
}

TEST_F(LibraryViewModelListsTest, PlaylistThenLovedThenAlbumTakePrecedence)
{
    LibraryViewModel& vm = viewModel();
    vm.setMode(LibraryMode::albums);
    vm.setSelectedAlbumID(albumTile(QStringLiteral("Skies"), QStringLiteral("Alpha")).id());
    vm.setLovedPaths(PathSet::fromList({ QStringLiteral("/m/2.mp3"), QStringLiteral("/m/5.flac") }));
    vm.setShowLovedOnly(true);
    // Red Sun is not on Skies yet shows, so the loved filter replaces the album filter instead of
    // adding to it.
    EXPECT_EQ(visibleTitles().join(u','), QStringLiteral("Red Sun,Cafe")) << "loved beats the album";

    const QUuid mix = *vm.createPlaylist(QStringLiteral("Mix"));
    // /gone.flac is in the playlist but not the library, so it yields no row.
    vm.addTrackPaths({ QStringLiteral("/m/3.flac"), QStringLiteral("/gone.flac"), QStringLiteral("/m/1.flac") }, mix);
    vm.setSelectedPlaylistID(mix);
    // The selected playlist wins over the loved filter and keeps its own order, skipping the
    // missing path.
    EXPECT_EQ(visibleTitles().join(u','), QStringLiteral("\u5929\u7a7a,Blue Sky")) << "playlist order";
    vm.setSearchText(QStringLiteral("blue"));
    // The search still narrows the playlist's rows.
    EXPECT_EQ(visibleTitles().join(u','), QStringLiteral("Blue Sky"));
}

TEST_F(LibraryViewModelListsTest, ArtistsAndAlbumsUnderTheSearch)
{
    LibraryViewModel& vm = viewModel();
    // Artists sort by plain text, so "Zulu" comes before "alpha".
    EXPECT_EQ(vm.visibleArtists(), (QStringList { "Alpha", "Zulu", "alpha" })) << "plain order, upper case first";
    EXPECT_EQ(vm.visibleAlbums().size(), 2);
    vm.setSearchText(QStringLiteral("ALP"));
    // The search ignores case on artist names.
    EXPECT_EQ(vm.visibleArtists(), (QStringList { "Alpha", "alpha" }));
    EXPECT_EQ(vm.visibleAlbums(), QList<Album> { vm.albums().first() }) << "by its artist";
    vm.setSearchText(QStringLiteral("suns"));
    EXPECT_EQ(vm.visibleAlbums(), QList<Album> { vm.albums().last() });
    // "suns" names an album but no artist.
    EXPECT_TRUE(vm.visibleArtists().isEmpty());

    // The lists follow a change of the library.
    vm.setTracks(vm.tracks()
        + QList<Track> { taggedTrack(QStringLiteral("/m/6.flac"), QStringLiteral("X"), QStringLiteral("Suns Again")) });
    EXPECT_EQ(vm.visibleArtists(), QStringList { "Suns Again" });
    // Alpha has tracks 1, 4 and 5, all on Skies, so 3 tracks and 1 album.
    EXPECT_EQ(vm.artistCounts(QStringLiteral("Alpha")).tracks, 3) << "also a row without a file";
    EXPECT_EQ(vm.artistCounts(QStringLiteral("Alpha")).albums, 1);
    // The "alpha" track's album has no tile yet counts, so album counts come from the tracks.
    EXPECT_EQ(vm.artistCounts(QStringLiteral("alpha")).albums, 1) << "exact text";
    EXPECT_EQ(vm.artistCounts(QStringLiteral("nobody")).tracks, 0);
}

TEST_F(LibraryViewModelListsTest, NavigationMovesTabsSidebarAndFilterTogether)
{
    LibraryViewModel& vm = viewModel();
    const QUuid mix = *vm.createPlaylist(QStringLiteral("Mix"));
    const QString skies = vm.albums().first().id();
    vm.setSelectedAlbumID(skies);
    vm.setFocusedArtist(QStringLiteral("Zulu"));
    // Album, artist and search are set first so the test can see which of them navigation keeps.
    vm.setSearchText(QStringLiteral("sky"));

    const struct {
        SidebarItem item;
        LibraryMode mode;
        bool lovedOnly;
    } rows[] = {
        { SidebarItem::albums, LibraryMode::albums, false },
        { SidebarItem::artists, LibraryMode::artists, false },
        { SidebarItem::tracks, LibraryMode::songs, false },
        { SidebarItem::loved, LibraryMode::songs, true },
    };
    // Each sidebar row is picked with a playlist selected; picking clears it and sets the mode and
    // the loved filter.
    for (const auto& row : rows) {
        vm.setSelectedPlaylistID(mix);
        vm.selectSidebarItem(row.item);
        EXPECT_EQ(vm.selectedSidebar(), row.item);
        EXPECT_EQ(vm.mode(), row.mode);
        EXPECT_EQ(vm.showLovedOnly(), row.lovedOnly);
        EXPECT_EQ(vm.selectedPlaylistID(), std::nullopt);
    }
    const struct {
        LibraryMode mode;
        SidebarItem sidebar;
    } tabs[] = {
        { LibraryMode::albums, SidebarItem::albums },
        { LibraryMode::songs, SidebarItem::tracks },
        { LibraryMode::artists, SidebarItem::artists },
    };
    // Picking a tab moves the sidebar to the matching row and turns the loved filter off.
    for (const auto& tab : tabs) {
        vm.setShowLovedOnly(true);
        vm.selectBrowseMode(tab.mode);
        EXPECT_EQ(vm.mode(), tab.mode);
        EXPECT_EQ(vm.selectedSidebar(), tab.sidebar);
        EXPECT_FALSE(vm.showLovedOnly());
    }
    EXPECT_EQ(vm.selectedAlbumID(), skies) << "tabs and rows keep the selection";
    EXPECT_EQ(vm.focusedArtist(), QStringLiteral("Zulu"));

    vm.setSelectedPlaylistID(mix);
    vm.setShowLovedOnly(true);
    // The library row resets mode, album, artist, loved filter and playlist, leaving only the
    // search.
    vm.selectSidebarItem(SidebarItem::library);
    EXPECT_EQ(vm.selectedSidebar(), SidebarItem::library);
    EXPECT_EQ(vm.mode(), LibraryMode::albums);
    EXPECT_EQ(vm.selectedAlbumID(), std::nullopt);
    EXPECT_EQ(vm.focusedArtist(), std::nullopt);
    EXPECT_FALSE(vm.showLovedOnly());
    EXPECT_EQ(vm.selectedPlaylistID(), std::nullopt);
    EXPECT_EQ(vm.searchText(), QStringLiteral("sky")) << "the search stays";
}

TEST_F(LibraryViewModelListsTest, SidebarCountsFollowTheLibraryAndTheLovedSet)
{
    LibraryViewModel& vm = viewModel();
    // Alpha, alpha and Zulu count as three artists.
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::artists), QStringLiteral("3"));
    // A loved count of zero shows no badge rather than "0".
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::loved), std::nullopt);
    vm.toggleLoved(QStringLiteral("/m/1.flac"));
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::loved), QStringLiteral("1"));
    vm.setTracks(vm.tracks().mid(1));
    // The loved set still holds /m/1.flac, but the badge counts library rows, so it disappears
    // with the row.
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::loved), std::nullopt) << "the loved row left the library";
    // Tracks 4 and 5 keep Alpha in the library, so the artist count stays 3.
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::artists), QStringLiteral("3"));
}

// The loved list and its count, kept up to date by each toggle, are what a
// count over the library gives after toggles, removals and new rows.
TEST_F(LibraryViewModelListsTest, TheLovedListFollowsTogglesAsAFreshCountDoes)
{
    LibraryViewModel& vm = viewModel();
    vm.selectSidebarItem(SidebarItem::loved);
    // The expected list is recounted from scratch: each library row with a file whose path is in
    // the loved set.
    const auto lovedTitles = [&] {
        QStringList titles;
        for (const Track& track : vm.tracks()) {
            if (track.sourceURL() && vm.lovedPaths().contains(trackPath(*track.sourceURL())))
                titles.append(track.title);
        }
        return titles;
    };
    using Step = std::function<void()>;
    const struct {
        const char* name;
        Step step;
    } steps[] = {
        { "love one", [&] { vm.toggleLoved(QStringLiteral("/m/5.flac")); } },
        { "love another", [&] { vm.toggleLoved(QStringLiteral("/m/1.flac")); } },
        { "a second row for a loved file",
            [&] {
                // A second row for an already loved file must show up in the list and raise the
                // badge.
                vm.setTracks(
                    vm.tracks() + QList { libraryTrack(QStringLiteral("/m/5.flac"), QStringLiteral("Again")) });
            } },
        { "a row whose path is spelled composed",
            [&] {
                vm.setTracks(vm.tracks()
                    + QList { libraryTrack(QStringLiteral("/m/Caf\u00e9.flac"), QStringLiteral("Accent")) });
            } },
        { "loved by the decomposed spelling", [&] { vm.toggleLoved(QStringLiteral("/m/Cafe\u0301.flac")); } },
        { "a file the library lacks", [&] { vm.toggleLoved(QStringLiteral("/elsewhere/x.flac")); } },
        { "the file with two rows unloved", [&] { vm.toggleLoved(QStringLiteral("/m/5.flac")); } },
        { "a loved file removed",
            [&] {
                // The removal finishes only once queued tasks run, so they are run before the
                // check.
                vm.removeTracks({ QStringLiteral("/m/1.flac") });
                tasks().runAll();
            } },
        { "loved while searching",
            [&] {
                // Toggling under a search must update the full loved list, checked after the
                // search is cleared.
                vm.setSearchText(QStringLiteral("r"));
                vm.toggleLoved(QStringLiteral("/m/2.mp3"));
                vm.setSearchText({});
            } },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        const QStringList expected = lovedTitles();
        // Both the visible list and the badge are compared with the fresh count after every step.
        EXPECT_EQ(visibleTitles(), expected);
        EXPECT_EQ(vm.sidebarBadge(SidebarItem::loved),
            expected.isEmpty() ? std::nullopt : std::optional(QString::number(expected.size())));
    }
}

} // namespace
} // namespace quillmere::test
