// The menu commands: titles, keys and enabling as the table says, in English
// whatever the language; each command through its action and its key, from
// any window; and text inputs keeping Space and Ctrl+Left/Right.

#include "AppFixture.h"

#include "library/ViewModelRecords.h"

#include "app/AppCommands.h"
#include "app/AppMenus.h"
#include "app/FileDialogOpenPanel.h"
#include "app/MainShellView.h"
#include "app/SettingsView.h"
#include "browser/LibraryContentView.h"
#include "browser/LibraryToolbar.h"
#include "player/FullScreenPlayerView.h"
#include "platform/DefaultsKeys.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace quillmere {
namespace {

using test::AppFixture;
using C = AppCommands::Command;

// Fixture for the command tests: the accessors used below (app(), viewModel(), windows(),
// scheduler(), panelsShown(), defaults()) come from AppFixture.
class AppCommandsTest : public AppFixture {
protected:
    // The one QAction the app keeps for each command; spies and triggers here act on the same
    // object that the menus and keys use.
    QAction* action(C command) { return app().commands().action(command); }

    // Presses the key in `window` (made active first); whether `command`'s action ran.
    bool pressRuns(QWidget* window, C command, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // The key is sent to the active window, so the test waits for activation first; a failed
        // wait is recorded but the press still happens.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        // The spy is made right before the press, so only this press counts; exactly one trigger
        // is required, so a key that ran the action twice also fails.
        QSignalSpy triggered(action(command), &QAction::triggered);
        QTest::keyClick(window, key, modifiers);
        return triggered.count() == 1;
    }
};

// One row of the expected command table. transport marks the commands that are disabled while a
// text field has the focus (see TheTransportKeysStandAside... and AnyFocusedTextInput...).
struct Entry {
    C command;
    const char* title;
    QList<QKeySequence> keys;
    bool transport;
};

const QList<Entry>& table()
{
    // The titles of the state-dependent commands are the ones they show at the start ("Shuffle
    // on", "Repeat off", "Mini Player").
    static const QList<Entry> entries {
        { C::addToLibrary, "Add to Library...", { QKeySequence("Ctrl+O") }, false },
        { C::importMusicFolder, "Import Music Folder...", { QKeySequence("Ctrl+I") }, false },
        { C::find, "Find", { QKeySequence("Ctrl+F") }, false },
        { C::toggleNowPlayingPanel, "Toggle Now Playing Panel", { QKeySequence("Ctrl+Alt+N") }, false },
        { C::playPause, "Play/Pause", { QKeySequence("Space") }, true },
        { C::nextTrack, "Next track", { QKeySequence("Ctrl+Right") }, true },
        { C::previousTrack, "Previous track", { QKeySequence("Ctrl+Left") }, true },
        { C::shuffle, "Shuffle on", { QKeySequence("Ctrl+Shift+S") }, false },
        { C::repeat, "Repeat off", { QKeySequence("Ctrl+Shift+R") }, false },
        { C::increaseVolume, "Increase Volume", { QKeySequence("Ctrl+Up") }, false },
        { C::decreaseVolume, "Decrease Volume", { QKeySequence("Ctrl+Down") }, false },
        { C::miniPlayer, "Mini Player", { QKeySequence("Ctrl+Alt+M") }, false },
        { C::fullScreenPlayer, "Full-Screen Player", { QKeySequence("Ctrl+Alt+F") }, false },
        { C::help, "Quillmere Help", { QKeySequence("Ctrl+?"), QKeySequence("F1") }, false },
        { C::settings, "Settings...", { QKeySequence("Ctrl+,") }, false },
        { C::closeWindow, "Close Window", { QKeySequence("Ctrl+W") }, false },
        { C::quit, "Quit Quillmere", { QKeySequence("Ctrl+Q") }, false },
    };
    return entries;
}

TEST_F(AppCommandsTest, EveryCommandHasItsEnglishTitleAndApplicationWideKeys)
{
    // The row count must equal kCommandCount, so adding a command without a row here fails this
    // test before any title is checked.
    ASSERT_EQ(table().size(), AppCommands::kCommandCount);
    // The UI language is switched to Chinese first: the command titles must stay English whatever
    // the language.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    for (const Entry& entry : table()) {
        SCOPED_TRACE(entry.title);
        QAction* command = action(entry.command);
        EXPECT_EQ(command->text(), QString::fromUtf8(entry.title));
        EXPECT_EQ(command->shortcuts(), entry.keys);
        // ApplicationShortcut lets a key run its command from any window of the app, which the
        // tests with the help, mini and settings windows rely on.
        EXPECT_EQ(command->shortcutContext(), Qt::ApplicationShortcut);
        EXPECT_TRUE(command->isEnabled());
    }
    // Menu titles stay English too.
    EXPECT_EQ(app().menus().playbackMenu()->title(), QStringLiteral("Playback"));
}

TEST_F(AppCommandsTest, EveryKeyRunsItsCommandFromTheMainWindow)
{
    struct Press {
        C command;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Each press is the key form of a table entry; Ctrl+? is sent as Ctrl with Key_Question.
    const Press presses[] = {
        { C::addToLibrary, Qt::Key_O, Qt::ControlModifier }, { C::importMusicFolder, Qt::Key_I, Qt::ControlModifier },
        { C::toggleNowPlayingPanel, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier },
        { C::playPause, Qt::Key_Space, Qt::NoModifier }, { C::nextTrack, Qt::Key_Right, Qt::ControlModifier },
        { C::previousTrack, Qt::Key_Left, Qt::ControlModifier },
        { C::shuffle, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier },
        { C::repeat, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier },
        { C::increaseVolume, Qt::Key_Up, Qt::ControlModifier },
        { C::decreaseVolume, Qt::Key_Down, Qt::ControlModifier },
        { C::fullScreenPlayer, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier },
        { C::fullScreenPlayer, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier },
        { C::help, Qt::Key_F1, Qt::NoModifier }, { C::help, Qt::Key_Question, Qt::ControlModifier },
        { C::settings, Qt::Key_Comma, Qt::ControlModifier },
        { C::find, Qt::Key_F, Qt::ControlModifier }, // last: the search field keeps the focus
    };
    SceneWindow* main = showMain();
    for (const Press& press : presses) {
        SCOPED_TRACE(action(press.command)->text().toStdString());
        // Re-opened before every press, since earlier commands open other windows or the
        // full-screen player; pressRuns then waits for main to be active again.
        main->open();
        EXPECT_TRUE(pressRuns(main, press.command, press.key, press.modifiers));
    }
}

TEST_F(AppCommandsTest, KeysWorkFromTheMiniAndTheHelpWindowToo)
{
    showMain();
    // The help window is opened over main and takes the keys for the first press.
    windows().open(Scene::help);
    EXPECT_TRUE(pressRuns(
        windows().window(Scene::help), C::toggleNowPlayingPanel, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier));
    // The command acted on the shared view model although the key went to the help window: the
    // panel ends up hidden.
    EXPECT_FALSE(viewModel().showNowPlayingPanel());

    // Ctrl+Alt+F while only the mini window is open: the main window opens, the mini closes, the player covers it.
    windows().dismiss(Scene::help);
    windows().open(Scene::mini);
    // Main is dismissed after the mini window opened, so mini is the only scene window left when
    // the key is pressed.
    windows().dismiss(Scene::main);
    ASSERT_FALSE(windows().isOpen(Scene::main));
    EXPECT_TRUE(pressRuns(
        windows().window(Scene::mini), C::fullScreenPlayer, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_TRUE(windows().isOpen(Scene::main));
    EXPECT_FALSE(windows().isOpen(Scene::mini));
    EXPECT_TRUE(viewModel().showFullPlayer());

    // Again: the player goes, the main window stays.
    action(C::fullScreenPlayer)->trigger();
    EXPECT_FALSE(viewModel().showFullPlayer());
    EXPECT_TRUE(windows().isOpen(Scene::main));
}

TEST_F(AppCommandsTest, ThePlaybackKeysPlayPauseSkipShuffleRepeatAndStepTheVolume)
{
    QTemporaryDir music;
    QList<QueueItem> queue;
    for (const char* name : { "a.flac", "b.flac", "c.flac" }) {
        const QString path = music.filePath(QString::fromLatin1(name));
        // An empty file is enough for the fake engine; three entries are enough to wrap round
        // a->b->c->a.
        QFile(path).open(QIODevice::WriteOnly); // the fake engine plays whatever file is there
        queue << test::queueEntry(path, QString::fromLatin1(name));
    }
    viewModel().setPlaylist(queue);
    SceneWindow* main = showMain();
    // The title of the current track, or an empty string when there is none.
    const auto current = [this] {
        const std::optional<QueueItem> entry = viewModel().currentTrack();
        return entry ? entry->title : QString();
    };

    // Space plays the first entry and pauses it again.
    EXPECT_TRUE(pressRuns(main, C::playPause, Qt::Key_Space, Qt::NoModifier));
    EXPECT_TRUE(viewModel().isPlaying());
    EXPECT_EQ(current(), QStringLiteral("a.flac"));
    EXPECT_TRUE(pressRuns(main, C::playPause, Qt::Key_Space, Qt::NoModifier));
    EXPECT_FALSE(viewModel().isPlaying());

    // Next, and from the last entry round to the first (a user's request wraps); previous goes back.
    EXPECT_TRUE(pressRuns(main, C::nextTrack, Qt::Key_Right, Qt::ControlModifier));
    EXPECT_EQ(current(), QStringLiteral("b.flac"));
    // Next also starts playing from the paused state that the second Space left.
    EXPECT_TRUE(viewModel().isPlaying());
    EXPECT_TRUE(pressRuns(main, C::nextTrack, Qt::Key_Right, Qt::ControlModifier));
    // From b: the first press goes to c, the second wraps round to a.
    EXPECT_TRUE(pressRuns(main, C::nextTrack, Qt::Key_Right, Qt::ControlModifier));
    EXPECT_EQ(current(), QStringLiteral("a.flac"));
    // a -> b by next, then previous -> a, so previous goes back one entry rather than restarting.
    EXPECT_TRUE(pressRuns(main, C::nextTrack, Qt::Key_Right, Qt::ControlModifier));
    EXPECT_TRUE(pressRuns(main, C::previousTrack, Qt::Key_Left, Qt::ControlModifier));
    EXPECT_EQ(current(), QStringLiteral("a.flac"));

    // Shuffle: the title names the change it makes.
    EXPECT_TRUE(pressRuns(main, C::shuffle, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(viewModel().isShuffleEnabled());
    // The title names the change the next trigger makes, so with shuffle on it reads "Shuffle
    // off".
    EXPECT_EQ(action(C::shuffle)->text(), QStringLiteral("Shuffle off"));
    action(C::shuffle)->trigger();
    EXPECT_FALSE(viewModel().isShuffleEnabled());

    // Three presses of repeat go round: playlist, one, off.
    QStringList repeats;
    // Starting from off, the cycle runs all ("Repeat playlist"), one ("Repeat one"), off ("Repeat
    // off"); each title is read after its press.
    for (int press = 0; press < 3; ++press) {
        EXPECT_TRUE(pressRuns(main, C::repeat, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier));
        repeats << action(C::repeat)->text();
    }
    EXPECT_EQ(repeats, (QStringList { "Repeat playlist", "Repeat one", "Repeat off" }));

    // The volume moves by sixteenths and stays within 0...1.
    viewModel().setVolume(0.97);
    // 0.97 + 1/16 = 1.0325, clamped to 1.0.
    EXPECT_TRUE(pressRuns(main, C::increaseVolume, Qt::Key_Up, Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(viewModel().volume(), 1.0);
    // Sixteen steps of 1/16 down from 1.0 reach 0.
    for (int press = 0; press < 16; ++press)
        action(C::decreaseVolume)->trigger();
    // Near rather than equal, to allow for rounding in the sixteen steps.
    EXPECT_NEAR(viewModel().volume(), 0.0, 1e-12);
    EXPECT_TRUE(pressRuns(main, C::decreaseVolume, Qt::Key_Down, Qt::ControlModifier));
    // A further step below 0 stays at 0.
    EXPECT_DOUBLE_EQ(viewModel().volume(), 0.0);
}

// The full-screen player, opened with its key and left with the keyboard in
// it: Tab finds no control there to take Space, and Space plays and pauses as
// in every window (the time beside the position stays as it was).
TEST_F(AppCommandsTest, SpaceInTheFullScreenPlayerPlaysAndPausesAsInEveryWindow)
{
    QTemporaryDir music;
    const QString path = music.filePath(QStringLiteral("a.flac"));
    QFile(path).open(QIODevice::WriteOnly); // the fake engine plays whatever file is there
    viewModel().setPlaylist({ test::queueEntry(path, QStringLiteral("a.flac")) });
    SceneWindow* main = showMain();
    // The full-screen player is opened through its key, as a user would open it.
    ASSERT_TRUE(pressRuns(main, C::fullScreenPlayer, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier));
    FullScreenPlayerView* player = app().mainShell()->fullScreenPlayer();
    ASSERT_TRUE(QTest::qWaitForWindowActive(player));
    // Tab goes to the player's window handle; if any control took the focus, Space would press
    // that control instead of playing.
    QTest::keyClick(player->windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << "a control took the keys";

    // Starting paused: play, pause, play; each Space must fire the action exactly once.
    for (const bool playing : { true, false, true }) {
        QSignalSpy triggered(action(C::playPause), &QAction::triggered);
        QTest::keyClick(player->windowHandle(), Qt::Key_Space);
        EXPECT_EQ(triggered.count(), 1);
        EXPECT_EQ(viewModel().isPlaying(), playing);
    }
    EXPECT_FALSE(viewModel().showRemainingTime());
    EXPECT_TRUE(player->isVisible());
}

TEST_F(AppCommandsTest, StateDependentTitlesFollowTheViewModelAtOnce)
{
    // Titles change synchronously on each view model change, without a turn of the event loop.
    viewModel().setShuffleEnabled(true);
    EXPECT_EQ(action(C::shuffle)->text(), QStringLiteral("Shuffle off"));
    viewModel().setShuffleEnabled(false);
    EXPECT_EQ(action(C::shuffle)->text(), QStringLiteral("Shuffle on"));

    // The order all, one, off returns the mode to where the other tests expect it.
    const std::pair<PlaybackRepeatMode, const char*> repeats[] = { { PlaybackRepeatMode::all, "Repeat playlist" },
        { PlaybackRepeatMode::one, "Repeat one" }, { PlaybackRepeatMode::off, "Repeat off" } };
    for (const auto& [mode, title] : repeats) {
        viewModel().setRepeatMode(mode);
        EXPECT_EQ(action(C::repeat)->text(), QString::fromUtf8(title));
    }

    // While the mini player is open, the command's title offers the way back.
    viewModel().setMiniPlayerOpen(true);
    EXPECT_EQ(action(C::miniPlayer)->text(), QStringLiteral("Back to Main Window"));
    viewModel().setMiniPlayerOpen(false);
    EXPECT_EQ(action(C::miniPlayer)->text(), QStringLiteral("Mini Player"));
}

TEST_F(AppCommandsTest, TheTransportKeysStandAsideWhileTheSearchFieldHasTheFocus)
{
    // The view model's flag alone, without any real focus, disables exactly the rows marked
    // transport.
    viewModel().setSearchFieldFocused(true);
    for (const Entry& entry : table())
        EXPECT_EQ(action(entry.command)->isEnabled(), !entry.transport) << entry.title;
    viewModel().setSearchFieldFocused(false);
    // Clearing the flag enables every command again.
    for (const Entry& entry : table())
        EXPECT_TRUE(action(entry.command)->isEnabled()) << entry.title;
}

TEST_F(AppCommandsTest, AnyFocusedTextInputKeepsSpaceAndCtrlArrowsAsTextKeys)
{
    // A text field of another window than the browser's search field, as the
    // settings window or a rename field has.
    windows().open(Scene::settings);
    SceneWindow* settings = windows().window(Scene::settings);
    // The field is parented to the settings window's content, so it belongs to another window than
    // the browser's search field.
    auto* field = new QLineEdit(settings->content());
    field->setGeometry(10, 10, 200, 24);
    field->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    field->setFocus();
    // Focus arrives asynchronously, so the test waits for it.
    ASSERT_TRUE(test::waitUntil([field] { return field->hasFocus(); }));

    // Any focused editable text input disables the transport commands, while the view model's
    // search-focus flag stays false.
    EXPECT_FALSE(action(C::playPause)->isEnabled());
    EXPECT_FALSE(action(C::nextTrack)->isEnabled());
    EXPECT_FALSE(action(C::previousTrack)->isEnabled());
    EXPECT_FALSE(viewModel().isSearchFieldFocused());

    QSignalSpy played(action(C::playPause), &QAction::triggered);
    QTest::keyClicks(field, QStringLiteral("ab"));
    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClick(field, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("c"));
    // "ab", then Space makes "ab "; Ctrl+Left moves the cursor to the start of the word "ab";
    // typing "c" there gives "cab ".
    EXPECT_EQ(field->text(), QStringLiteral("cab "));
    EXPECT_EQ(played.count(), 0);

    // Other commands still work from the field.
    QSignalSpy toggled(action(C::toggleNowPlayingPanel), &QAction::triggered);
    // Commands that are not transport keys stay enabled and run from the field.
    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(toggled.count(), 1);

    // The field loses the focus: the transport keys are back.
    field->clearFocus();
    // Losing the focus re-enables the transport commands at once, with no wait.
    EXPECT_TRUE(action(C::playPause)->isEnabled());
    EXPECT_TRUE(action(C::nextTrack)->isEnabled());
}

TEST_F(AppCommandsTest, SpacePressesAFocusedControlAndPlaysOrPausesEverywhereElse)
{
    // The settings window's switches and radio buttons take the focus from Tab.
    showMain();
    windows().open(Scene::settings);
    SceneWindow* settings = windows().window(Scene::settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    // A checkbox is one of the controls that Space presses, unlike a text input.
    auto* control = new QCheckBox(QStringLiteral("switch"), settings->content());
    control->move(10, 10);
    control->show();
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([control] { return control->hasFocus(); }));

    QSignalSpy played(action(C::playPause), &QAction::triggered);
    QTest::keyClick(control, Qt::Key_Space);
    // Space toggles the focused checkbox on and does not reach play/pause.
    EXPECT_TRUE(control->isChecked()) << "Space presses the focused control";
    EXPECT_EQ(played.count(), 0);
    // Other keys still reach the commands, and the menu item stays usable.
    EXPECT_TRUE(action(C::playPause)->isEnabled());
    QSignalSpy toggled(action(C::toggleNowPlayingPanel), &QAction::triggered);
    QTest::keyClick(control, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(toggled.count(), 1);

    // Without a focused control, Space plays or pauses.
    control->clearFocus();
    // With no focused control in the settings window, Space reaches the action and leaves the
    // checkbox as it was.
    QTest::keyClick(settings, Qt::Key_Space);
    EXPECT_EQ(played.count(), 1);
    EXPECT_TRUE(control->isChecked());
}

TEST_F(AppCommandsTest, ControlsThatSpacePressesAreRecognised)
{
    QWidget window;
    QPushButton button(&window);
    QRadioButton radio(&window);
    QComboBox list(&window);
    QComboBox editable(&window);
    editable.setEditable(true);
    QPushButton disabled(&window);
    disabled.setEnabled(false);
    EXPECT_TRUE(AppCommands::isPressedBySpace(&button));
    EXPECT_TRUE(AppCommands::isPressedBySpace(&radio));
    // A combo box that only offers a list is pressed by Space; an editable one takes typed text,
    // so it is not.
    EXPECT_TRUE(AppCommands::isPressedBySpace(&list));
    EXPECT_FALSE(AppCommands::isPressedBySpace(&editable));
    // A disabled button cannot be pressed; a plain widget and null are not controls at all.
    EXPECT_FALSE(AppCommands::isPressedBySpace(&disabled));
    EXPECT_FALSE(AppCommands::isPressedBySpace(&window));
    EXPECT_FALSE(AppCommands::isPressedBySpace(nullptr));
}

TEST_F(AppCommandsTest, TextInputsAreRecognisedByWhatTheyTake)
{
    QWidget window;
    QLineEdit editable(&window);
    QLineEdit readOnly(&window);
    // Read-only and disabled fields take no typing, so neither counts as a text input.
    readOnly.setReadOnly(true);
    QLineEdit disabled(&window);
    disabled.setEnabled(false);
    EXPECT_TRUE(AppCommands::isTextInput(&editable));
    EXPECT_FALSE(AppCommands::isTextInput(&readOnly));
    EXPECT_FALSE(AppCommands::isTextInput(&disabled));
    EXPECT_FALSE(AppCommands::isTextInput(&window));
    EXPECT_FALSE(AppCommands::isTextInput(nullptr));
}

TEST_F(AppCommandsTest, FindOpensTheMainWindowBesideAnOpenMiniWindowAndAsksForTheSearchField)
{
    // Only the mini window is open at the start.
    windows().open(Scene::mini);
    ASSERT_FALSE(windows().isOpen(Scene::main));
    const int request = viewModel().searchFocusRequest();
    action(C::find)->trigger();
    EXPECT_TRUE(windows().isOpen(Scene::main));
    EXPECT_TRUE(windows().isOpen(Scene::mini));
    EXPECT_TRUE(viewModel().isMiniPlayerOpen());
    EXPECT_EQ(action(C::miniPlayer)->text(), QStringLiteral("Back to Main Window"));
    // Find opens main beside the mini window, which stays open, and asks for the search field by
    // adding one to the request counter rather than by focusing the field itself.
    EXPECT_EQ(viewModel().searchFocusRequest(), request + 1);
}

TEST_F(AppCommandsTest, AddAndImportShowTheFileChooserForFilesOrFoldersAndImportTheChoice)
{
    QTemporaryDir music;
    const QString song = music.filePath(QStringLiteral("chosen.flac"));
    QString error;
    // The arguments describe a one-second sine source in ffmpeg's lavfi syntax, so the import
    // finds one real playable file.
    ASSERT_TRUE(test::makeAudioFile(song,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1") },
        &error))
        << error.toStdString();
    SceneWindow* main = showMain();
    ASSERT_TRUE(pressRuns(main, C::addToLibrary, Qt::Key_O, Qt::ControlModifier));
    ASSERT_TRUE(pressRuns(main, C::importMusicFolder, Qt::Key_I, Qt::ControlModifier));
    // Each press records one panel request, in order: [0] from add, [1] from import.
    ASSERT_EQ(panelsShown().size(), 2u);
    const OpenPanel::Request& files = panelsShown()[0].request;
    EXPECT_TRUE(files.canChooseFiles);
    EXPECT_FALSE(files.canChooseDirectories);
    // Files are added to the library.
    EXPECT_EQ(files.title, QStringLiteral("Add to Library"));
    const OpenPanel::Request& folders = panelsShown()[1].request;
    EXPECT_FALSE(folders.canChooseFiles);
    EXPECT_TRUE(folders.canChooseDirectories);
    EXPECT_EQ(folders.title, QStringLiteral("Import Music Folder"));
    // The panel's title follows the language setting, unlike the action titles; the last request
    // is the Chinese title for Add to Library.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    ASSERT_TRUE(pressRuns(main, C::addToLibrary, Qt::Key_O, Qt::ControlModifier));
    EXPECT_EQ(panelsShown().back().request.title, QStringLiteral("添加到资料库"));
    // Set back to English, so the later steps of this test run in English.
    viewModel().setLanguageSetting(AppLanguage::english);

    // The folder chosen is imported.
    panelsShown()[1].chosen({ QUrl::fromLocalFile(music.path()) });
    EXPECT_TRUE(test::waitUntil([this] { return viewModel().tracks().size() == 1; }, 20000));
}

TEST_F(AppCommandsTest, TheFileChooserShowsOnlyPlayableFilesWhereFilesCanBeChosen)
{
    FileDialogOpenPanel chooser;
    const struct {
        bool files;
        bool folders;
        bool filtered;
    } cases[] = { { true, false, true }, { true, true, true }, { false, true, false } };
    for (const auto& c : cases) {
        chooser.open({ QStringLiteral("Title"), QStringLiteral("Add"), QString(), c.files, c.folders }, [](auto&&) {});
        ImportFileDialog* dialog = chooser.lastDialog();
        ASSERT_TRUE(dialog);
        const QString filter = dialog->selectedNameFilter();
        SCOPED_TRACE(filter.toStdString());
        // Where filtered, the selected filter begins with "*.mp3 " and also lists the other audio
        // patterns.
        EXPECT_EQ(filter.startsWith(QStringLiteral("*.mp3 ")), c.filtered);
        for (const char* pattern : { "*.flac", "*.m4a", "*.wav", "*.aiff", "*.caf" })
            EXPECT_EQ(filter.contains(QLatin1String(pattern)), c.filtered) << pattern;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Title"));
        // The dialog is closed before the next case opens a new one.
        dialog->reject();
    }
}

TEST_F(AppCommandsTest, FindFocusesTheSearchFieldAlsoRightAfterTheMainWindowCameBack)
{
    // The search field is taken before main is shown; the same field must get the focus after main
    // comes back.
    QLineEdit* field = app().mainShell()->contentView()->toolbar()->searchField();
    showMain();
    // Ctrl+F in the mini window while the main window is closed.
    windows().open(Scene::mini);
    windows().dismiss(Scene::main);
    SceneWindow* mini = windows().window(Scene::mini);
    mini->activateWindow();
    EXPECT_TRUE(pressRuns(mini, C::find, Qt::Key_F, Qt::ControlModifier));
    EXPECT_TRUE(windows().isOpen(Scene::main));
    // Focus reaches the field only after main is back, so it is waited for.
    EXPECT_TRUE(test::waitUntil([field] { return field->hasFocus(); }));
    EXPECT_TRUE(viewModel().isSearchFieldFocused());
    EXPECT_FALSE(action(C::playPause)->isEnabled());

    // Space types into the field.
    QTest::keyClicks(field, QStringLiteral("a b"));
    // Space goes into the search text instead of playing, since the transport keys are disabled.
    EXPECT_EQ(viewModel().searchText(), QStringLiteral("a b"));

    // Closing the main window with the field focused leaves no focus behind.
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(windows().isOpen(Scene::main));
    EXPECT_FALSE(viewModel().isSearchFieldFocused());
    EXPECT_TRUE(action(C::playPause)->isEnabled());
}

TEST_F(AppCommandsTest, TogglingTheNowPlayingPanelTwiceReturnsItAndStoresEachChange)
{
    const bool first = viewModel().showNowPlayingPanel();
    action(C::toggleNowPlayingPanel)->trigger();
    EXPECT_EQ(viewModel().showNowPlayingPanel(), !first);
    // Each toggle is written to the stored defaults at once, not only at quit.
    EXPECT_EQ(defaults().value(DefaultsKeys::showNowPlayingPanel).toBool(), !first);
    action(C::toggleNowPlayingPanel)->trigger();
    EXPECT_EQ(viewModel().showNowPlayingPanel(), first);
    EXPECT_EQ(defaults().value(DefaultsKeys::showNowPlayingPanel).toBool(), first);
}

TEST_F(AppCommandsTest, TheMiniPlayerSwitchGoesThereCentredAndComesBackWithoutPlacing)
{
    SceneWindow* main = showMain();
    // Half of it beyond the screen's right edge.
    main->move(main->screen()->availableGeometry().right() + 1 - main->width() / 2, 150);
    const QPoint mainCentre = main->frameGeometry().center();

    action(C::miniPlayer)->trigger();
    EXPECT_TRUE(windows().isOpen(Scene::mini));
    EXPECT_FALSE(windows().isOpen(Scene::main));
    EXPECT_TRUE(viewModel().isMiniPlayerOpen());
    EXPECT_EQ(action(C::miniPlayer)->text(), QStringLiteral("Back to Main Window"));
    // The placement runs on a zero-delay timer of the test scheduler; advancing by 0 fires it.
    scheduler().advance(std::chrono::milliseconds(0));
    // Centred on the main window, then pushed back inside the screen where the main window reaches beyond it.
    SceneWindow* mini = windows().window(Scene::mini);
    const QRect screen = mini->screen()->availableGeometry();
    ASSERT_GT(main->frameGeometry().right(), screen.right());
    // The mini window is pushed back until its right edge is the screen's; its vertical centre
    // stays within 1 px of main's, allowing for the rounding of halves.
    EXPECT_EQ(mini->frameGeometry().right(), screen.right());
    EXPECT_LE(std::abs(mini->frameGeometry().center().y() - mainCentre.y()), 1);

    const QPoint placed = mini->pos();
    action(C::miniPlayer)->trigger();
    EXPECT_TRUE(windows().isOpen(Scene::main));
    EXPECT_FALSE(windows().isOpen(Scene::mini));
    EXPECT_FALSE(viewModel().isMiniPlayerOpen());
    // No timer is scheduled on the way back, and the mini window keeps the position it was given.
    EXPECT_EQ(scheduler().activeTimerCount(), 0); // no placement on the way back
    EXPECT_EQ(mini->pos(), placed);
}

TEST_F(AppCommandsTest, HelpAndSettingsOpenTheirWindowsAndCloseWindowClosesTheActiveOne)
{
    showMain();
    action(C::help)->trigger();
    SceneWindow* help = windows().window(Scene::help);
    EXPECT_TRUE(help->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    // Ctrl+W closes only the active window (help); main stays open.
    QTest::keyClick(help, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(windows().isOpen(Scene::main));

    action(C::settings)->trigger();
    EXPECT_TRUE(windows().isOpen(Scene::settings));
}

TEST_F(AppCommandsTest, QuitMarksTheViewModelAndEndsTheRun)
{
    showMain();
    windows().open(Scene::mini);
    // The trigger is queued so that it runs inside exec(); exec() returns only once the run has
    // ended, so reaching the next line shows that quit ended it.
    QMetaObject::invokeMethod(
        &app(), [this] { action(C::quit)->trigger(); }, Qt::QueuedConnection);
    QApplication::exec();
    EXPECT_TRUE(viewModel().isQuitting());
    // Windows closing now do not bring the main window back.
    windows().dismiss(Scene::mini);
    EXPECT_FALSE(windows().isOpen(Scene::main));
}

TEST_F(AppCommandsTest, TheMenusHoldTheCommandsInTheirPlaces)
{
    const QList<QMenu*> menus = app().menus().menus();
    ASSERT_EQ(menus.size(), 5);
    QStringList titles;
    for (QMenu* menu : menus)
        titles << menu->title();
    EXPECT_EQ(titles, (QStringList { "File", "Edit", "View", "Playback", "Help" }));
    QStringList playback;
    for (QAction* item : app().menus().playbackMenu()->actions())
        playback << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(playback,
        (QStringList { "Play/Pause", "Next track", "Previous track", "-", "Shuffle on", "Repeat off", "-",
            "Increase Volume", "Decrease Volume", "-", "Mini Player", "Full-Screen Player" }));
    // The chrome's menu button opens the same five menus.
    QStringList entries;
    for (QAction* entry : app().menus().menuButtonMenu()->actions())
        entries << entry->text();
    // The menu button's entries are the five menus, by title and in the same order.
    EXPECT_EQ(entries, titles);
}

} // namespace
} // namespace quillmere
