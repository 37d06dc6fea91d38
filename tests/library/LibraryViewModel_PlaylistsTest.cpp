/*
 * Tests the playlist operations of LibraryViewModel through the shared fixture. Each test launches
 * a view model, may start a write spy on the defaults, then calls create, rename, add, remove or
 * delete. It checks both the resulting playlists and how many writes reached the playlists key.
 * Where the spy is started after setup, the expected counts cover only the calls that follow. The
 * last test reads the raw stored bytes and relaunches, so it covers both the storage format and
 * the restore path.
 */
#include "ViewModelFixture.h"

namespace quillmere::test {
namespace {

namespace Keys = DefaultsKeys;

class LibraryViewModelPlaylistsTest : public ViewModelFixture { };

TEST_F(LibraryViewModelPlaylistsTest, CreateTrimsAndRefusesBlankNames)
{
    LibraryViewModel& vm = launch();
    const auto writes = spyWrites();
    // A name made only of spaces, a newline and a tab yields no id and must not write anything.
    EXPECT_EQ(vm.createPlaylist(QStringLiteral(" \n\t ")), std::nullopt);
    EXPECT_TRUE(writes->isEmpty());

    // Leading and trailing whitespace is trimmed. A second playlist with the same trimmed name is
    // still created with a distinct id, so names are not unique keys.
    const std::optional<QUuid> first = vm.createPlaylist(QStringLiteral("  Road Trip \n"));
    const std::optional<QUuid> second = vm.createPlaylist(QStringLiteral("Road Trip"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // New playlists are appended in creation order, which puts the first one at index 0.
    ASSERT_EQ(vm.playlists().size(), 2);
    EXPECT_EQ(vm.playlists().at(0).name, QStringLiteral("Road Trip"));
    EXPECT_EQ(vm.playlists().at(0).id, *first);
    EXPECT_EQ(vm.selectedPlaylistID(), std::nullopt) << "creating does not select";

    // Renaming trims the same way, and a blank rename is ignored, so the first playlist keeps
    // "Road Trip".
    vm.renamePlaylist(*second, QStringLiteral(" Commute "));
    vm.renamePlaylist(*first, QStringLiteral("   "));
    EXPECT_EQ(vm.playlists().at(0).name, QStringLiteral("Road Trip"));
    EXPECT_EQ(vm.playlists().at(1).name, QStringLiteral("Commute"));
}

TEST_F(LibraryViewModelPlaylistsTest, AddingKeepsPathsUniqueAndRemovingTakesEveryCopy)
{
    LibraryViewModel& vm = launch();
    const QUuid id = *vm.createPlaylist(QStringLiteral("Mix"));
    const auto writes = spyWrites();

    // Duplicates are dropped both within one call and against paths already held, and the
    // first-seen order is kept.
    vm.addTrackPaths({ QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/a") }, id);
    EXPECT_EQ(vm.playlists().first().trackPaths, (QStringList { "/a", "/b" }));
    vm.addTrackPaths({ QStringLiteral("/b") }, id);
    EXPECT_EQ(vm.playlists().first().trackPaths, (QStringList { "/a", "/b" }));
    // The count is 2 because each addTrackPaths call writes once, including the second call, which
    // changed nothing.
    EXPECT_EQ(writesOf(*writes, Keys::playlists), 2) << "adding nothing new still writes";

    // A playlist from elsewhere may hold a path twice.
    QList<Playlist> playlists = vm.playlists();
    // setPlaylists takes the list as given, which lets the test plant a duplicate that
    // addTrackPaths would refuse.
    playlists.first().trackPaths = { QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/a") };
    vm.setPlaylists(playlists);
    // Removal drops every occurrence of the path, not only the first.
    vm.removeTrackPath(QStringLiteral("/a"), id);
    EXPECT_EQ(vm.playlists().first().trackPaths, (QStringList { "/b" }));
    vm.removeTrackPath(QStringLiteral("/zzz"), id);
    // 5 = two adds + setPlaylists + removing "/a" + removing the absent "/zzz". So a removal that
    // matches nothing still writes.
    EXPECT_EQ(writesOf(*writes, Keys::playlists), 5);
}

TEST_F(LibraryViewModelPlaylistsTest, DeletingClearsTheSelectionOnlyOfTheDeletedOne)
{
    LibraryViewModel& vm = launch();
    const QUuid keep = *vm.createPlaylist(QStringLiteral("Keep"));
    const QUuid drop = *vm.createPlaylist(QStringLiteral("Drop"));
    // The selection survives deleting a different playlist and is cleared only when the selected
    // one is deleted.
    vm.setSelectedPlaylistID(keep);
    vm.deletePlaylist(drop);
    EXPECT_EQ(vm.selectedPlaylistID(), keep);
    vm.deletePlaylist(keep);
    EXPECT_EQ(vm.selectedPlaylistID(), std::nullopt);
    EXPECT_TRUE(vm.playlists().isEmpty());
}

TEST_F(LibraryViewModelPlaylistsTest, UnknownIdsChangeNothingButDeleteStillWrites)
{
    LibraryViewModel& vm = launch();
    vm.createPlaylist(QStringLiteral("Only"));
    const QList<Playlist> before = vm.playlists();
    const auto writes = spyWrites();
    // A freshly generated id matches no existing playlist.
    const QUuid stranger = QUuid::createUuid();
    vm.renamePlaylist(stranger, QStringLiteral("X"));
    vm.addTrackPaths({ QStringLiteral("/a") }, stranger);
    vm.removeTrackPath(QStringLiteral("/a"), stranger);
    // Rename, add and remove against an unknown id write nothing at all, to any key.
    EXPECT_EQ(writes->count(), 0);
    // Delete behaves differently: with an unknown id it still writes the playlists key once,
    // though the contents stay the same.
    vm.deletePlaylist(stranger);
    EXPECT_EQ(writesOf(*writes, Keys::playlists), 1);
    EXPECT_EQ(vm.playlists(), before);
}

TEST_F(LibraryViewModelPlaylistsTest, StoredAsCompactJsonWithUpperCaseIdsAndRestored)
{
    LibraryViewModel& vm = launch();
    const QUuid id = *vm.createPlaylist(QStringLiteral("Mix"));
    vm.addTrackPaths({ QStringLiteral("/music/a.flac") }, id);

    // The expected bytes are compact JSON with no spaces, keys id, name and trackPaths in that
    // order, and the id upper-cased without braces.
    const QByteArray expected = "[{\"id\":\"" + id.toString(QUuid::WithoutBraces).toUpper().toLatin1()
        + "\",\"name\":\"Mix\",\"trackPaths\":[\"/music/a.flac\"]}]";
    EXPECT_EQ(defaults().value(Keys::playlists).toBytes(), expected);

    // The comparison below uses the in-memory QUuid, so reading back the upper-case stored text
    // must produce an equal id.
    LibraryViewModel& next = relaunch();
    ASSERT_EQ(next.playlists().size(), 1);
    EXPECT_EQ(next.playlists().first(), (Playlist { id, QStringLiteral("Mix"), { QStringLiteral("/music/a.flac") } }));
    EXPECT_EQ(defaults().value(Keys::playlists).toBytes(), expected) << "written back unchanged at restore";
}

} // namespace
} // namespace quillmere::test
