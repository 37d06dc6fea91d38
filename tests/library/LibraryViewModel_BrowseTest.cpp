// Which album, playlist and artwork the browser and the player show.

#include "ViewModelFixture.h"
#include "ViewModelRecords.h"

namespace quillmere::test {
namespace {

class LibraryViewModelBrowseTest : public ViewModelFixture { };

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
    EXPECT_EQ(vm.selectedAlbum(), std::nullopt);

    const Album first = albumTile(QStringLiteral("First"), QStringLiteral("A"));
    const Album second = albumTile(QStringLiteral("Second"), QStringLiteral("B"));
    vm.setAlbums({ first, second });
    EXPECT_EQ(vm.selectedAlbum(), first) << "no selection: the first album";
    EXPECT_EQ(vm.focusedAlbum(), std::nullopt) << "no selection: no focus";

    vm.setSelectedAlbumID(second.id());
    EXPECT_EQ(vm.selectedAlbum(), second);
    EXPECT_EQ(vm.focusedAlbum(), second);
    vm.setMode(LibraryMode::songs);
    EXPECT_EQ(vm.focusedAlbum(), std::nullopt) << "focus only in the albums mode";
    EXPECT_EQ(vm.selectedAlbum(), second);

    vm.setMode(LibraryMode::albums);
    vm.setSelectedAlbumID(QStringLiteral("local|gone|gone"));
    EXPECT_EQ(vm.selectedAlbum(), first) << "a stale selection falls back to the first album";
    EXPECT_EQ(vm.focusedAlbum(), std::nullopt);
}

TEST_F(LibraryViewModelBrowseTest, TheArtworkFollowsThePlayingEntryElseTheSelection)
{
    LibraryViewModel& vm = launch();
    const Album first = albumTile(QStringLiteral("First"), QStringLiteral("A"));
    const Album blueTrain = albumTile(QStringLiteral("Blue Train"), QStringLiteral("John Coltrane"));
    vm.setAlbums({ first, blueTrain });
    EXPECT_EQ(vm.currentArtworkAlbum(), first) << "empty queue: the selected album";

    // Matched through the album key: trimmed, without regard to case.
    vm.setPlaylist({ queueEntry(QStringLiteral("/a.flac"), QStringLiteral("A"), QStringLiteral("blue train "),
        QStringLiteral(" JOHN COLTRANE"), true) });
    EXPECT_EQ(vm.currentArtworkAlbum(), blueTrain);

    vm.setPlaylist({ queueEntry(QStringLiteral("/b.flac"), QStringLiteral("B"), QStringLiteral("Elsewhere")) });
    vm.setSelectedAlbumID(blueTrain.id());
    EXPECT_EQ(vm.currentArtworkAlbum(), blueTrain) << "no album of the entry: the selected album";
}

TEST_F(LibraryViewModelBrowseTest, TheSelectedPlaylistIsLookedUpByID)
{
    LibraryViewModel& vm = launch();
    const std::optional<QUuid> mix = vm.createPlaylist(QStringLiteral("Mix"));
    ASSERT_TRUE(mix);
    EXPECT_EQ(vm.selectedPlaylist(), std::nullopt);
    vm.setSelectedPlaylistID(mix);
    ASSERT_TRUE(vm.selectedPlaylist());
    EXPECT_EQ(vm.selectedPlaylist()->name, QStringLiteral("Mix"));
    vm.setSelectedPlaylistID(QUuid::createUuid());
    EXPECT_EQ(vm.selectedPlaylist(), std::nullopt);
}

} // namespace
} // namespace quillmere::test
