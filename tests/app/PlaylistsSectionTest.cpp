// The playlists in the sidebar: rows in stored order, creating one through
// its alert, choosing, renaming and deleting, the alert's field (which keeps
// Space and the arrows as text keys), and the highlight it shares with the
// Browse rows.

#include "SidebarTestSupport.h"

#include "app/AppCommands.h"
#include "theme/SymbolButton.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

namespace quillmere::test {
namespace {

class PlaylistsSectionTest : public SidebarFixture {
protected:
    // Collects the titles in the order rows() gives them, so a test can compare them with the
    // stored order, duplicates included.
    QStringList rowTitles()
    {
        QStringList titles;
        for (SidebarRow* row : playlists().rows())
            titles.append(row->title());
        return titles;
    }

    // Clicks the plus button and returns the alert it opened.
    PlaylistNameAlert* clickPlus()
    {
        QTest::mouseClick(playlists().plusButton(), Qt::LeftButton);
        return openedAlert();
    }

    // Processes events first, so that an alert opened by a click or a menu action is shown before
    // it is checked. It uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in
    // functions returning void. When no alert is open it returns null, and every caller then stops
    // with ASSERT_TRUE.
    PlaylistNameAlert* openedAlert()
    {
        QApplication::processEvents();
        PlaylistNameAlert* alert = playlists().alert();
        EXPECT_TRUE(alert && alert->isVisible());
        return alert;
    }

    // Chooses an item of the row's context menu, by its position.
    void chooseFromMenu(const Playlist& playlist, int index)
    {
        // Builds a new menu for the playlist with the section as parent and triggers the action
        // directly, without showing the menu. By the order checked in the first test, the
        // positions are 0 Play All, 1 Rename..., 2 separator and 3 Delete.
        QMenu* menu = playlists().makeRowMenu(playlist, &playlists());
        const QList<QAction*> actions = menu->actions();
        ASSERT_LT(index, actions.size());
        actions[index]->trigger();
        delete menu;
        // Lets whatever the action queued, such as opening the alert or updating the rows, run
        // before the test checks the result.
        QApplication::processEvents();
    }

    // Selects all and sends Backspace, so text already in the field (the old name when renaming)
    // is cleared by key events. The new text is then typed one key at a time, as a user would.
    void typeName(PlaylistNameAlert* alert, const QString& text)
    {
        alert->field()->selectAll();
        QTest::keyClick(alert->field(), Qt::Key_Backspace);
        QTest::keyClicks(alert->field(), text);
    }

    // Returns the first playlist with that name in stored order. When none matches, it records a
    // failure and returns a default Playlist so the test can go on.
    Playlist playlistNamed(const QString& name)
    {
        for (const Playlist& playlist : viewModel().playlists()) {
            if (playlist.name == name)
                return playlist;
        }
        ADD_FAILURE() << "no playlist " << name.toStdString();
        return {};
    }
};

TEST_F(PlaylistsSectionTest, RowsInStoredOrderWithTheirCountsAndNothingWithoutPlaylists)
{
    EXPECT_TRUE(playlists().rows().isEmpty());
    EXPECT_TRUE(playlists().plusButton()->isVisible());
    EXPECT_EQ(playlists().plusButton()->toolTip(), QStringLiteral("New Playlist..."));
    EXPECT_EQ(playlists().title(), QStringLiteral("PLAYLISTS"));

    // Two playlists of one name are two rows; paths no longer in the library still count.
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    const QUuid third = QUuid::createUuid();
    // Three playlists, two of them with the same name, each with its own id. Rows are keyed by id,
    // so the duplicates stay two rows in the stored order.
    viewModel().setPlaylists({
        Playlist {
            first, QStringLiteral("Road Trip"), { QStringLiteral("/gone/1.flac"), QStringLiteral("/gone/2.flac") } },
        Playlist { second, QStringLiteral("Road Trip"), {} },
        Playlist { third, QStringLiteral("Zzz"), { QStringLiteral("/gone/3.flac") } },
    });
    EXPECT_EQ(
        rowTitles(), QStringList({ QStringLiteral("Road Trip"), QStringLiteral("Road Trip"), QStringLiteral("Zzz") }));
    // The count is the number of stored paths. None of these paths is in the library, yet the
    // first playlist still shows 2.
    EXPECT_EQ(playlists().row(first)->count(), QStringLiteral("2"));
    EXPECT_EQ(playlists().row(second)->count(), QStringLiteral("0")) << "zero is shown";
    EXPECT_EQ(playlists().row(third)->symbol(), QStringLiteral("music.note.list"));

    // The menu's items, in order, in the language in force.
    QMenu* menu = playlists().makeRowMenu(viewModel().playlists()[0], &playlists());
    QStringList items;
    for (QAction* action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items,
        QStringList({ QStringLiteral("Play All"), QStringLiteral("Rename..."), QStringLiteral("-"),
            QStringLiteral("Delete") }));
    delete menu;
}

TEST_F(PlaylistsSectionTest, CreatingShowsThePlaylistButLeavesTheLovedViewAsItWas)
{
    // The Loved item is selected and the loved filter is on, so the test can show that creating a
    // playlist leaves both alone.
    viewModel().setSelectedSidebar(SidebarItem::loved);
    viewModel().setShowLovedOnly(true);

    PlaylistNameAlert* alert = clickPlus();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("New Playlist..."));
    EXPECT_EQ(alert->field()->placeholderText(), QStringLiteral("Playlist name"));
    EXPECT_EQ(alert->field()->text(), QString());
    EXPECT_TRUE(alert->doneButton()->isDefault());
    EXPECT_TRUE(playlists().isShowingCreatePrompt());
    // The leading spaces and the trailing space and tab are trimmed away: the stored name is "Road
    // Trip".
    typeName(alert, QStringLiteral("  Road Trip \t"));
    alert->doneButton()->click();
    QApplication::processEvents();

    ASSERT_EQ(viewModel().playlists().size(), 1);
    const Playlist created = viewModel().playlists()[0];
    EXPECT_EQ(created.name, QStringLiteral("Road Trip"));
    EXPECT_EQ(viewModel().selectedPlaylistID(), created.id);
    EXPECT_EQ(viewModel().mode(), LibraryMode::songs);
    EXPECT_TRUE(viewModel().showLovedOnly()) << "only a row click turns the loved filter off";
    EXPECT_EQ(viewModel().selectedSidebar(), SidebarItem::loved);
    EXPECT_FALSE(playlists().isShowingCreatePrompt());
    EXPECT_TRUE(playlists().row(created.id)->isSelected());
    // While a playlist is selected it takes the highlight from the Browse row. Clearing the
    // playlist selection gives the highlight back to Loved.
    EXPECT_FALSE(browseRow(SidebarItem::loved).isSelected());
    viewModel().setSelectedPlaylistID(std::nullopt);
    EXPECT_TRUE(browseRow(SidebarItem::loved).isSelected()) << "the Loved row comes back";

    // The field starts empty each time; a blank name or Cancel creates and selects nothing.
    alert = clickPlus();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->field()->text(), QString());
    // A name of only spaces trims to empty, so Done adds no playlist.
    typeName(alert, QStringLiteral("   "));
    alert->doneButton()->click();
    alert = clickPlus();
    ASSERT_TRUE(alert);
    typeName(alert, QStringLiteral("Never"));
    alert->cancelButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(viewModel().playlists().size(), 1);
    EXPECT_EQ(viewModel().selectedPlaylistID(), std::nullopt);
    // The field still holds "Never" after Cancel, yet the next open showed it empty. So the field
    // is cleared when the alert opens, not when it closes.
    EXPECT_EQ(playlists().nameField(), QStringLiteral("Never")) << "the field keeps its text after closing";
    EXPECT_FALSE(playlists().alert());
}

TEST_F(PlaylistsSectionTest, ClickingARowShowsItsTracksAndKeepsTheSidebarItem)
{
    const QUuid id = *viewModel().createPlaylist(QStringLiteral("Focus"));
    viewModel().setSelectedSidebar(SidebarItem::loved);
    viewModel().setShowLovedOnly(true);
    viewModel().setMode(LibraryMode::albums);

    // Clicks inside the row's top-left corner. Unlike creating, a row click turns off the loved
    // filter and switches to songs mode, but it leaves selectedSidebar on loved.
    QTest::mouseClick(playlists().row(id), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_EQ(viewModel().selectedPlaylistID(), id);
    EXPECT_FALSE(viewModel().showLovedOnly());
    EXPECT_EQ(viewModel().mode(), LibraryMode::songs);
    EXPECT_EQ(viewModel().selectedSidebar(), SidebarItem::loved);
    EXPECT_TRUE(playlists().row(id)->isSelected());
    // No Browse row is highlighted while the playlist is, even though selectedSidebar is still
    // loved.
    for (SidebarItem item : browse().items())
        EXPECT_FALSE(browseRow(item).isSelected());
    keep(QStringLiteral("sidebar-playlist-selected-en"));
}

TEST_F(PlaylistsSectionTest, PlayAllSelectsThePlaylistOrReportsThatNothingCanPlay)
{
    fillLibrary();
    const QUuid playable = *viewModel().createPlaylist(QStringLiteral("Playable"));
    const QUuid gone = *viewModel().createPlaylist(QStringLiteral("Gone"));
    // createPlaylist makes empty playlists, so the stored list is copied, given paths and stored
    // again. Playable has one missing path and one library path; Gone has only a missing one.
    QList<Playlist> stored = viewModel().playlists();
    stored[0].trackPaths = { QStringLiteral("/no/longer/here.flac"), QStringLiteral("/music/b/1.flac") };
    stored[1].trackPaths = { QStringLiteral("/no/longer/here.flac") };
    viewModel().setPlaylists(stored);
    viewModel().setSelectedSidebar(SidebarItem::loved);
    viewModel().setShowLovedOnly(true);
    viewModel().setMode(LibraryMode::albums);

    // Play All on Gone finds nothing in the library to queue. It reports the message, leaves the
    // queue empty and selects nothing.
    chooseFromMenu(playlistNamed(QStringLiteral("Gone")), 0);
    EXPECT_EQ(viewModel().lastImportMessage(), QStringLiteral("No playable tracks in the library yet"));
    EXPECT_TRUE(viewModel().playlist().isEmpty());
    EXPECT_EQ(viewModel().selectedPlaylistID(), std::nullopt);
    EXPECT_FALSE(playlists().row(gone)->isSelected());

    chooseFromMenu(playlistNamed(QStringLiteral("Playable")), 0);
    // Only the library path is queued; the missing path is dropped, so the queue holds 1 track,
    // not 2.
    ASSERT_EQ(viewModel().playlist().size(), 1);
    EXPECT_EQ(viewModel().queueSourceLabel(), QStringLiteral("Playable"));
    EXPECT_EQ(viewModel().selectedPlaylistID(), playable);
    EXPECT_TRUE(playlists().row(playable)->isSelected());
    // Only the playlist selection moves: the browser stays where it was.
    EXPECT_EQ(viewModel().mode(), LibraryMode::albums);
    EXPECT_TRUE(viewModel().showLovedOnly());
    EXPECT_EQ(viewModel().selectedSidebar(), SidebarItem::loved);
}

TEST_F(PlaylistsSectionTest, RenameStartsFromTheNameAndIgnoresBlankOrCancelled)
{
    viewModel().createPlaylist(QStringLiteral("Old Name"));
    const Playlist playlist = playlistNamed(QStringLiteral("Old Name"));

    chooseFromMenu(playlist, 1);
    PlaylistNameAlert* alert = openedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Rename..."));
    EXPECT_EQ(alert->field()->text(), QStringLiteral("Old Name"));
    // The playlist being renamed is held while the alert is open and cleared once the alert
    // closes.
    EXPECT_EQ(playlists().renamingPlaylist()->id, playlist.id);
    typeName(alert, QStringLiteral(" New Name "));
    alert->doneButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(viewModel().playlists()[0].name, QStringLiteral("New Name"));
    EXPECT_EQ(playlists().row(playlist.id)->title(), QStringLiteral("New Name"));
    EXPECT_EQ(playlists().renamingPlaylist(), std::nullopt);

    // Two ways of leaving the name unchanged: a blank name confirmed with Done, and a real name
    // dismissed with Escape.
    struct Case {
        QString typed;
        bool done;
    } const unchanged[] = { { QStringLiteral("   "), true }, { QStringLiteral("Other"), false } };
    for (const Case& c : unchanged) {
        chooseFromMenu(viewModel().playlists()[0], 1);
        alert = openedAlert();
        ASSERT_TRUE(alert);
        // Each rename starts from the current name, not from the text typed the last time.
        EXPECT_EQ(alert->field()->text(), QStringLiteral("New Name"));
        typeName(alert, c.typed);
        if (c.done)
            alert->doneButton()->click();
        else
            QTest::keyClick(alert->field(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(viewModel().playlists()[0].name, QStringLiteral("New Name"));
        EXPECT_EQ(playlists().renamingPlaylist(), std::nullopt);
        EXPECT_FALSE(playlists().alert());
    }
}

TEST_F(PlaylistsSectionTest, SpaceAndArrowsTypeIntoTheNameFieldInsteadOfDrivingPlayback)
{
    viewModel().createPlaylist(QStringLiteral("Mix"));
    chooseFromMenu(viewModel().playlists()[0], 1);
    PlaylistNameAlert* alert = openedAlert();
    ASSERT_TRUE(alert);
    QLineEdit* field = alert->field();
    // Waits for the alert to be the active window and checks that the field has focus. Only then
    // do the keystrokes below reach the field as they would for a user.
    ASSERT_TRUE(QTest::qWaitForWindowActive(alert));
    ASSERT_EQ(QApplication::focusWidget(), field);

    // The spies count triggers of the play/pause and previous-track commands. Both must stay at
    // zero, which shows the keys were taken as text.
    QSignalSpy playPause(app().commands().action(AppCommands::Command::playPause), &QAction::triggered);
    QSignalSpy previous(app().commands().action(AppCommands::Command::previousTrack), &QAction::triggered);
    // Puts the cursor after "Mix" without selecting anything, so the Space is added at the end
    // instead of replacing the text.
    field->end(false);
    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClicks(field, QStringLiteral("Tape"));
    // Worked through: "Mix Tape" leaves the cursor at 8, Left moves it to 7, and Ctrl+Left moves
    // it to 4, the start of "Tape".
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("Mix Tape"));
    EXPECT_EQ(field->cursorPosition(), 4) << "Ctrl+Left moved a word back";
    EXPECT_EQ(playPause.count(), 0);
    EXPECT_EQ(previous.count(), 0);
    keep(QStringLiteral("sidebar-rename-en"));
    alert->grab().save(artifactPath(QStringLiteral("app/playlist-rename-alert-en.png")));
    alert->doneButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(viewModel().playlists()[0].name, QStringLiteral("Mix Tape"));
}

TEST_F(PlaylistsSectionTest, DeletingClearsTheSelectionOnlyForTheSelectedPlaylist)
{
    const QUuid kept = *viewModel().createPlaylist(QStringLiteral("Kept"));
    viewModel().createPlaylist(QStringLiteral("Other"));
    viewModel().createPlaylist(QStringLiteral("Selected"));
    viewModel().setSelectedPlaylistID(playlistNamed(QStringLiteral("Selected")).id);

    // Index 3 is Delete. Deleting a playlist that is not selected leaves the selection on
    // "Selected".
    chooseFromMenu(playlistNamed(QStringLiteral("Other")), 3);
    EXPECT_EQ(rowTitles(), QStringList({ QStringLiteral("Kept"), QStringLiteral("Selected") }));
    EXPECT_EQ(viewModel().selectedPlaylistID(), playlistNamed(QStringLiteral("Selected")).id);

    chooseFromMenu(playlistNamed(QStringLiteral("Selected")), 3);
    EXPECT_EQ(rowTitles(), QStringList({ QStringLiteral("Kept") }));
    EXPECT_EQ(viewModel().selectedPlaylistID(), std::nullopt);
    // The one remaining row is the same widget that row(kept) returns, so rows() and the lookup by
    // id agree after the deletes.
    EXPECT_EQ(playlists().rows()[0], playlists().row(kept));
}

} // namespace
} // namespace quillmere::test
