// The library browser's column: which parts show for the library, the browse
// mode and the status line; the heading; its scroll bar and keys; and
// pictures of its states in both languages.

#include "BrowserTestSupport.h"
#include "UserInput.h"

#include "browser/AlbumGridView.h"
#include "browser/ArtistGridView.h"
#include "browser/EmptyLibraryView.h"
#include "browser/HeroPlaybackView.h"
#include "browser/ImportStatusView.h"
#include "browser/LibraryContentView.h"
#include "browser/LibraryToolbar.h"
#include "browser/TrackTableView.h"
#include "model/LocalizationStorage.h"
#include "platform/PreferredLanguages.h"
#include "theme/BorderedButton.h"
#include "theme/DarkStyle.h"

#include <QDir>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace quillmere::test {
namespace {

// Checks LibraryContentView by driving the launched view model and reading which of its parts are
// visible (empty-library card, now-playing card, status banner, album and artist grids, track
// table), the toolbar's title and summary, the banner's look and the scroll area. makeView builds
// the view at 860 by 720 with its track table fed from the model's whole track list, shows it and
// settles; tests that need a model started from stored defaults call relaunch and build the view
// themselves. A status line is cleared by advancing the fixture's manual scheduler by
// kStatusClearDelay rather than by waiting. TearDown clears the preferred-language provider that
// one test replaces.
class LibraryContentViewTest : public ViewModelFixture {
protected:
    void SetUp() override { launch(); }
    void TearDown() override { PreferredLanguages::setProvider({}); }

    // The view at the main window's first size, its track table listing the whole library.
    std::unique_ptr<LibraryContentView> makeView()
    {
        auto view = std::make_unique<LibraryContentView>(viewModel());
        // The lambda reads viewModel().tracks() when it is called, not when it is set, so tracks
        // set later are what it lists.
        view->trackTable()->model().setSource([this] { return TrackRows(viewModel().tracks()); });
        view->resize(860, 720);
        view->show();
        settle();
        return view;
    }
};

// One row of expectations: whether the library has tracks, the mode and a status message, then
// whether each of the six parts shows.
struct PartsCase {
    const char* name;
    bool hasTracks;
    LibraryMode mode;
    QString message;
    bool empty, hero, status, albumGrid, artistGrid, table;
};

TEST_F(LibraryContentViewTest, ShowsThePartsTheLibraryModeAndStatusCallFor)
{
    const PartsCase cases[] = {
        { "empty library", false, LibraryMode::albums, {}, true, false, false, false, false, false },
        { "empty library, import found nothing", false, LibraryMode::artists, QStringLiteral("No supported audio"),
            true, false, true, false, false, false },
        { "albums", true, LibraryMode::albums, {}, false, true, false, true, false, true },
        { "songs", true, LibraryMode::songs, {}, false, true, false, false, false, true },
        { "artists with a status", true, LibraryMode::artists, QStringLiteral("Added 3 to playlist"), false, true, true,
            false, true, true },
    };
    // A single view serves all cases, so each case fully sets tracks, mode and status before
    // checking.
    auto view = makeView();
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.name);
        viewModel().setTracks(c.hasTracks ? fixtureLibrary() : QList<Track>());
        viewModel().setMode(c.mode);
        // An empty message clears any banner left by the previous case by running the clear delay
        // on the manual scheduler; otherwise the message is shown as a non-error.
        if (c.message.isEmpty())
            scheduler().advance(LibraryViewModel::kStatusClearDelay);
        else
            viewModel().showStatus(c.message, false);
        // Read without settling: the parts' visibility must follow the model as soon as it
        // changes.
        EXPECT_EQ(view->emptyLibraryView()->isVisible(), c.empty);
        EXPECT_EQ(view->heroView()->isVisible(), c.hero);
        EXPECT_EQ(view->statusView()->isVisible(), c.status);
        EXPECT_EQ(view->albumGrid()->isVisible(), c.albumGrid);
        EXPECT_EQ(view->artistGrid()->isVisible(), c.artistGrid);
        EXPECT_EQ(view->trackTable()->isVisible(), c.table);
    }
}

TEST_F(LibraryContentViewTest, EmptinessIsTheLibrarysNotTheQueues)
{
    auto view = makeView();
    // A queued entry while the library has no tracks still counts as an empty library, so the card
    // shows.
    viewModel().setPlaylist({ queueEntry(QStringLiteral("/music/a.flac"), QStringLiteral("Queued")) });
    EXPECT_TRUE(view->emptyLibraryView()->isVisible());
    viewModel().setTracks(fixtureLibrary());
    // With tracks and an empty queue the card goes and the now-playing card shows, so that card
    // does not depend on a queue.
    viewModel().setPlaylist({});
    EXPECT_FALSE(view->emptyLibraryView()->isVisible());
    EXPECT_TRUE(view->heroView()->isVisible());
}

TEST_F(LibraryContentViewTest, ShowsNoEmptyCardOrZeroCountsWhileTheStoredLibraryIsRestored)
{
    QTemporaryDir folder;
    QStringList stored;
    for (const Track& track : playableLibrary(folder.path()))
        stored.append(pathOf(track));
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        SCOPED_TRACE(languageName(language).toStdString());
        viewModel().setLanguageSetting(language);
        // Stored paths point at real empty files, so the relaunched model has a library to
        // restore.
        defaults().set(DefaultsKeys::importedAudioPaths, DefaultsValue::textList(stored));
        // The relaunched model this pass uses; its restore does not land until events are handled,
        // as the view is built and shown before any event loop runs.
        LibraryViewModel& vm = relaunch();
        // No event is handled before the first look: the restore cannot have landed.
        LibraryContentView view(vm);
        view.resize(860, 720);
        view.show();
        // Asserted so the hidden-part checks below are made while the restore is still running.
        ASSERT_TRUE(vm.isRestoringLibrary());
        EXPECT_FALSE(view.emptyLibraryView()->isVisible()) << "the library is not empty, only not there yet";
        EXPECT_FALSE(view.heroView()->isVisible());
        EXPECT_FALSE(view.albumGrid()->isVisible());
        EXPECT_FALSE(view.trackTable()->isVisible());
        // An empty summary while restoring means no zero counts are shown.
        EXPECT_EQ(view.toolbar()->summary(), QString());
        keepBrowserImage(renderView(view), QStringLiteral("content-restoring-") + languageName(language));

        // The test stops here if the imports never finish.
        ASSERT_TRUE(waitForImports());
        EXPECT_FALSE(vm.isRestoringLibrary());
        EXPECT_FALSE(view.emptyLibraryView()->isVisible());
        EXPECT_TRUE(view.heroView()->isVisible());
        EXPECT_TRUE(view.albumGrid()->isVisible());
        EXPECT_TRUE(view.trackTable()->isVisible());
        EXPECT_EQ(view.toolbar()->summary(), vm.librarySummary());
        // The summary counts the six fixture tracks.
        EXPECT_TRUE(vm.librarySummary().contains(QLatin1Char('6')));
    }
}

TEST_F(LibraryContentViewTest, NothingStoredShowsTheEmptyCardAtOnce)
{
    LibraryViewModel& vm = relaunch();
    LibraryContentView view(vm);
    view.resize(860, 720);
    view.show();
    // Nothing stored means no restore is running, so the card shows at once and the summary is
    // filled rather than empty.
    EXPECT_FALSE(vm.isRestoringLibrary());
    EXPECT_TRUE(view.emptyLibraryView()->isVisible());
    EXPECT_FALSE(view.toolbar()->summary().isEmpty());
}

TEST_F(LibraryContentViewTest, BannerFollowsTheStatusLineAndItsStyle)
{
    auto view = makeView();
    // true marks an error: a warning triangle in the warm accent; the false below gives a
    // checkmark in the plain accent.
    viewModel().showStatus(QStringLiteral("Can't play \"x\""), true);
    ASSERT_TRUE(view->statusView()->isVisible());
    EXPECT_EQ(view->statusView()->message(), QStringLiteral("Can't play \"x\""));
    EXPECT_EQ(view->statusView()->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(view->statusView()->styleColor(), AppTheme::warmAccent());

    viewModel().showStatus(QStringLiteral("Added 2 to playlist"), false);
    EXPECT_EQ(view->statusView()->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(view->statusView()->styleColor(), AppTheme::accent());

    // Running the clear delay on the manual scheduler hides the banner.
    scheduler().advance(LibraryViewModel::kStatusClearDelay);
    EXPECT_FALSE(view->statusView()->isVisible());
}

TEST_F(LibraryContentViewTest, HeadingIsThePlaylistsNameElseTheSidebarItemsText)
{
    auto view = makeView();
    // Dereferenced directly: the test relies on creation returning an ID for this new name.
    const QUuid mix = *viewModel().createPlaylist(QStringLiteral("<b>Late</b> & Loud"));
    struct Case {
        std::optional<QUuid> playlist;
        SidebarItem sidebar;
        AppLanguage language;
        QString heading;
    } const cases[] = {
        { std::nullopt, SidebarItem::library, AppLanguage::english, QStringLiteral("Library") },
        { std::nullopt, SidebarItem::loved, AppLanguage::english, QStringLiteral("Loved") },
        { std::nullopt, SidebarItem::artists, AppLanguage::simplifiedChinese, QStringLiteral("艺人") },
        // Shown as written: markup in a name is no markup.
        { mix, SidebarItem::loved, AppLanguage::english, QStringLiteral("<b>Late</b> & Loud") },
        { mix, SidebarItem::tracks, AppLanguage::simplifiedChinese, QStringLiteral("<b>Late</b> & Loud") },
        { std::nullopt, SidebarItem::tracks, AppLanguage::simplifiedChinese, QStringLiteral("歌曲") },
    };
    // Whenever a playlist is selected its name wins over the sidebar item in either language; with
    // none, the heading is the sidebar item's localized text.
    for (const Case& c : cases) {
        viewModel().setLanguageSetting(c.language);
        viewModel().setSelectedSidebar(c.sidebar);
        viewModel().setSelectedPlaylistID(c.playlist);
        EXPECT_EQ(view->toolbar()->title(), c.heading);
    }

    viewModel().setSelectedPlaylistID(mix);
    // The heading follows a rename of the selected playlist without selecting it again.
    viewModel().renamePlaylist(mix, QStringLiteral("Evening"));
    EXPECT_EQ(view->toolbar()->title(), QStringLiteral("Evening"));
}

TEST_F(LibraryContentViewTest, SystemLanguageIsAskedAgainAtEachHeading)
{
    QStringList preferred { QStringLiteral("en-GB") };
    // The list is captured by reference, so reassigning it below changes what the provider
    // returns.
    PreferredLanguages::setProvider([&preferred] { return preferred; });
    auto view = makeView();
    viewModel().setLanguageSetting(AppLanguage::system);
    EXPECT_EQ(view->title(), QStringLiteral("Library"));
    preferred = { QStringLiteral("zh-Hans-CN") };
    // Only the provider's answer changed, not the setting, so the new Chinese title shows the
    // system language is resolved at each read.
    EXPECT_EQ(view->title(), QStringLiteral("资料库"));
}

TEST_F(LibraryContentViewTest, ColumnShowsItsScrollBarAndMovesWithTheKeysOfAList)
{
    auto view = makeView();
    QScrollArea* scroll = view->scrollArea();
    QScrollBar* bar = scroll->verticalScrollBar();
    // Before tracks are set the content fits the 720 px height.
    EXPECT_FALSE(bar->isVisible()) << "an empty library fits";
    QList<Track> many;
    for (int i = 0; i < 200; ++i)
        many.append(fixtureTrack(QStringLiteral("/music/many/%1.flac").arg(i), QStringLiteral("Track %1").arg(i),
            QStringLiteral("Artist"), QStringLiteral("Album")));
    viewModel().setTracks(many);
    settle();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    // 200 rows make the content far taller than the view; the ASSERT ensures there is range left
    // for the wheel and key checks.
    ASSERT_GT(bar->maximum(), 5000);
    keepBrowserImage(renderView(*view), QStringLiteral("content-scroll-bar"));

    const QPointF inside(200, 300);
    // One wheel notch down (angle delta -120 in y) at a point inside the viewport.
    QWheelEvent wheel(inside, scroll->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    // The bar started at the top, so any wheel scroll raises its value above 0.
    EXPECT_GT(bar->value(), 0);

    // A click in the column's margin gives it the keys.
    view->activateWindow();
    // Waits for the window to become active, since only an active window receives key presses.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTest::mouseClick(scroll->viewport(), Qt::LeftButton, {}, QPoint(5, 300));
    expectListKeysMove(*bar);
}

TEST_F(LibraryContentViewTest, EmptyLibraryOffersTheImportInBothLanguages)
{
    auto view = makeView();
    EmptyLibraryView* card = view->emptyLibraryView();
    EXPECT_EQ(card->titleText(), QStringLiteral("Add music to your library"));
    EXPECT_EQ(card->importButton()->text(), QStringLiteral("Import Music Folder"));
    // The same card updates in place when the language changes; no new view is made.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    EXPECT_EQ(card->titleText(), QStringLiteral("将音乐加入资料库"));
    EXPECT_EQ(card->messageText(), QStringLiteral("把音频文件或文件夹拖进窗口，或导入音乐文件夹开始使用。"));
    EXPECT_EQ(card->importButton()->text(), QStringLiteral("导入音乐文件夹"));
}

TEST_F(LibraryContentViewTest, CancellingTheEmptyLibrarysChooserLeavesTheCard)
{
    auto view = makeView();
    // The click asks the test's open panel to show; shown records what it was asked for, which
    // must allow both files and folders.
    view->emptyLibraryView()->importButton()->click();
    ASSERT_TRUE(openPanel().shown.has_value());
    EXPECT_TRUE(openPanel().shown->canChooseFiles);
    EXPECT_TRUE(openPanel().shown->canChooseDirectories);
    // Cancelling imports nothing, so the card stays and no status banner appears.
    openPanel().cancel();
    settle();
    EXPECT_TRUE(view->emptyLibraryView()->isVisible());
    EXPECT_FALSE(view->statusView()->isVisible());
}

// The filled buttons a keyboard user reaches with Tab: the empty library's
// import, the now-playing card's Play/Pause and the track list's Play All.
// The ring Tab brings shows on every side, clearly apart from the fill, in
// the default accent and in a dark and a light one of the user's.
TEST_F(LibraryContentViewTest, TabShowsARingClearlyApartFromTheFillOfEveryButton)
{
    // Applied before the view is built so the buttons are drawn over the dark background.
    applyDarkStyle(); // the window's dark background behind the buttons, as the program has it
    auto view = makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    struct Case {
        const char* name;
        bool emptyLibrary;
        std::function<BorderedButton*()> button;
    };
    const Case cases[] = {
        { "import", true, [&] { return view->emptyLibraryView()->importButton(); } },
        { "hero-play", false, [&] { return view->heroView()->playButton(); } },
        { "play-all", false, [&] { return view->trackTable()->playButton(); } },
        { "show-all", false, [&] { return view->trackTable()->showAllButton(); } },
    };
    // Puts the default accent back when the test ends, even if an ASSERT ends it early inside the
    // loops.
    const auto restoreAccent = qScopeGuard([] { AppTheme::setAccent(AppTheme::defaultAccent()); });
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        // The default accent, a dark one and a light one, so the ring must stand apart from both
        // dark and pale fills.
        for (const QColor accent : { AppTheme::defaultAccent(), QColor(40, 60, 150), QColor(250, 240, 200) }) {
            AppTheme::setAccent(accent);
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << " accent " << accent.name().toStdString() << " "
                                                << languageName(language).toStdString());
                // The import button shows only for an empty library; the other three need the
                // fixture tracks.
                viewModel().setTracks(c.emptyLibrary ? QList<Track>() : fixtureLibrary());
                // An artist's tracks: the list offers to play them all.
                viewModel().setMode(LibraryMode::artists);
                // Cleared in the empty case so no focused artist carries over into it.
                viewModel().setFocusedArtist(
                    c.emptyLibrary ? std::nullopt : std::optional(QStringLiteral("Miles Davis")));
                settle();
                // Focus moves to the view first so the unfocused grab shows no ring.
                view->setFocus(); // away from the button
                BorderedButton* button = c.button();
                ASSERT_TRUE(button->isVisible());
                // The button's rectangle in the view's coordinates, so both grabs cover the same
                // pixels.
                const QRect place(button->mapTo(view.get(), QPoint()), button->size());
                const QImage unfocused = view->grab(place).toImage();
                ASSERT_TRUE(tabTo(button)) << "Tab never reaches the button";
                const QImage focused = view->grab(place).toImage();
                keepBrowserImage(focused,
                    QStringLiteral("focus-%1-%2-%3")
                        .arg(QLatin1String(c.name), accent.name().mid(1), languageName(language)));

                // The fill beside the content, where no ring lies.
                const int w = place.width();
                const int h = place.height();
                // Sampled 5 px in from the left at mid-height in the unfocused grab as the fill
                // colour.
                const QColor fill = pixelAt(unfocused, 5, h / 2);
                // Four strips, 5 px long, at the middle of each edge, where a ring runs: for a 120
                // by 32 button, x 0 to 4 and 115 to 119 at y 16, and y 0 to 4 and 27 to 31 at x
                // 60.
                const QRect sides[] = { QRect(0, h / 2, 5, 1), QRect(w - 5, h / 2, 5, 1), QRect(w / 2, 0, 1, 5),
                    QRect(w / 2, h - 5, 1, 5) };
                for (const QRect& side : sides) {
                    // Each side must reach at least 3.0 against the fill, comparing the unfocused
                    // and focused grabs there.
                    EXPECT_GE(focusRingContrast(unfocused, focused, side, fill), 3.0)
                        << "at " << side.x() << "," << side.y() << " against the fill " << fill.name().toStdString();
                }
            }
        }
    }
}

// Pictures of each state for a person to look at, beside the layout they should have.
TEST_F(LibraryContentViewTest, RendersEachStateInBothLanguages)
{
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        const QString suffix = QLatin1Char('-') + languageName(language);
        // Each language pass starts from an empty library in albums mode with no unavailable
        // paths, no search and no status, whatever the last pass left.
        viewModel().setTracks({});
        viewModel().setMode(LibraryMode::albums);
        viewModel().setUnavailablePaths({});
        viewModel().setSearchText({});
        scheduler().advance(LibraryViewModel::kStatusClearDelay);
        {
            auto view = makeView();
            keepBrowserImage(renderView(*view), QStringLiteral("content-empty") + suffix);
            // The error kind puts the warning style on the empty library's banner.
            viewModel().showStatus(L10n::text(L10nKey::noSupportedAudio, viewModel().resolvedLanguage()), true);
            settle();
            keepBrowserImage(renderView(*view), QStringLiteral("content-empty-error") + suffix);
            // A damaged settings file leaves the library empty; the line says where the old file is.
            viewModel().showStatus(
                L10n::settingsUnreadable(
                    QDir::homePath() + QStringLiteral("/.config/Quillmere/defaults.json.unreadable-20261215-141500"),
                    viewModel().resolvedLanguage()),
                true);
            settle();
            keepBrowserImage(renderView(*view), QStringLiteral("content-empty-settings-unreadable") + suffix);
        }
        // Clears the settings message before the songs pictures.
        scheduler().advance(LibraryViewModel::kStatusClearDelay);

        QList<Track> library = fixtureLibrary();
        // A title with markup and too long for its column, so the picture shows it drawn as text
        // and cut.
        library[1].title
            = QStringLiteral("<b>Freddie</b> Freeloader, an uncommonly long title that has to lose its middle");
        viewModel().setTracks(library);
        viewModel().setMode(LibraryMode::songs);
        // Each row of the picture carries a different state: the first loved and rated, the fifth
        // rated, the fourth unavailable, the sixth waiting on the cloud and the third queued and
        // flagged.
        viewModel().setLovedPaths(PathSet::fromList({ pathOf(library[0]) }));
        PathTable<qint64> ratings;
        ratings.insert(pathOf(library[0]), 4);
        ratings.insert(pathOf(library[4]), 2);
        viewModel().setTrackRatings(ratings);
        viewModel().setUnavailablePaths({ pathOf(library[3]) });
        viewModel().setCloudPendingPaths({ pathOf(library[5]) });
        viewModel().setPlaylist({ queueEntry(pathOf(library[2]), library[2].title, {}, {}, true) });
        viewModel().showStatus(QStringLiteral("Added 6 to playlist"), false);
        {
            auto view = makeView();
            keepBrowserImage(renderView(*view), QStringLiteral("content-songs") + suffix);
            // A click on the cloud row: the drive refused the download.
            viewModel().showStatus(L10n::cloudDownloadRefused(library[5].title, viewModel().resolvedLanguage()), true);
            settle();
            keepBrowserImage(renderView(*view), QStringLiteral("content-cloud-refused") + suffix);
            viewModel().setSearchText(QStringLiteral("zzz"));
            // The table is emptied directly alongside the search text so the picture has no rows
            // to list.
            view->trackTable()->model().setSource([] { return TrackRows(); });
            settle();
            keepBrowserImage(renderView(*view), QStringLiteral("content-no-results") + suffix);
        }
        // Resets the search, cloud, unavailable and queue state and clears the banner before the
        // next language.
        viewModel().setSearchText({});
        viewModel().setCloudPendingPaths({});
        viewModel().setUnavailablePaths({});
        viewModel().setPlaylist({});
        scheduler().advance(LibraryViewModel::kStatusClearDelay);
    }
}

} // namespace
} // namespace quillmere::test
