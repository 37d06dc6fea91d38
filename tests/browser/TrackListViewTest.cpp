// The track rows: help texts by availability and over the quality cell, the
// playing bar, the dimming, and the context menu's items and their effects.

#include "BrowserTestSupport.h"

#include "browser/TrackListView.h"
#include "browser/TrackRow.h"
#include "browser/TrackRowMenu.h"
#include "browser/TrackTableModel.h"

#include <QApplication>
#include <QMenu>
#include <QToolTip>

namespace quillmere::test {
namespace {

// Shows the six-track fixture library plus a seventh track, at index 6, with no file, so every row
// state the tests need is available.
class TrackListViewTest : public ViewModelFixture {
protected:
    void SetUp() override
    {
        launch();
        QList<Track> library = fixtureLibrary();
        library.append(fixtureTrack({}, QStringLiteral("No File"), QStringLiteral("Nobody"), QStringLiteral("Lost")));
        viewModel().setTracks(library);
        m_model = std::make_unique<TrackTableModel>(viewModel());
        // The source reads the view model's tracks on each call, so the rows follow later
        // setTracks calls such as the one in the rendering test.
        m_model->setSource([this] { return TrackRows(viewModel().tracks()); });
        m_list = std::make_unique<TrackListView>(viewModel(), *m_model);
        m_list->resize(820, m_list->sizeHint().height());
        m_list->show();
        settle();
    }
    // Hides any tooltip left by a test, so it does not carry into the next one.
    void TearDown() override { QToolTip::hideText(); }

    TrackListView& list() { return *m_list; }
    const Track& track(int row) { return viewModel().tracks().at(row); }

    QString helpAt(const QPoint& point) { return toolTipAt(*m_list, point); }

    // A point on the row's title column and one on its quality cell.
    QPoint titlePoint(int row) { return m_list->rowRect(row).topLeft() + QPoint(120, 20); }
    QPoint qualityPoint(int row)
    {
        const QRect rect = m_list->rowRect(row);
        // The x position is found by stepping left from the row's right edge over fixed widths,
        // and y is the row's centre; for a right edge at 819 this gives x = 657.
        return QPoint(rect.right() - 12 - 58 - 12 - 80, rect.center().y());
    }

    // Each call builds a new menu from the current state, which is why tests call it again after a
    // change, for example to see Loved turn into unlove.
    QMenu* menuFor(int row) { return makeTrackRowMenu(viewModel(), track(row), m_list.get()); }

    static QAction* item(QMenu* menu, const QString& text)
    {
        // Only top-level actions with exactly this text are matched, and the first one wins;
        // submenu entries must be searched through the submenu, and a missing item gives nullptr.
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

private:
    std::unique_ptr<TrackTableModel> m_model;
    std::unique_ptr<TrackListView> m_list;
};

TEST_F(TrackListViewTest, HelpTellsWhatAClickDoesAndTheQualityCellShowsItsWholeText)
{
    // Row 1 is only in the cloud and row 2 is unavailable, while row 6 has no file at all and is
    // expected to share row 2's help text.
    viewModel().setCloudPendingPaths({ pathOf(track(1)) });
    viewModel().setUnavailablePaths({ pathOf(track(2)) });
    struct Case {
        int row;
        AppLanguage language;
        QString help;
    } const cases[] = {
        { 0, AppLanguage::english, QStringLiteral("Play this track") },
        { 1, AppLanguage::english, QStringLiteral("In the cloud drive — not downloaded") },
        { 2, AppLanguage::english, QStringLiteral("File unavailable (moved or deleted)") },
        { 6, AppLanguage::english, QStringLiteral("File unavailable (moved or deleted)") }, // no file at all
        { 0, AppLanguage::simplifiedChinese, L10n::text(L10nKey::playThisTrack, ResolvedLanguage::simplifiedChinese) },
        { 2, AppLanguage::simplifiedChinese,
            L10n::text(L10nKey::unavailableFile, ResolvedLanguage::simplifiedChinese) },
    };
    for (const Case& c : cases) {
        viewModel().setLanguageSetting(c.language);
        // The tooltip is hidden before each read, so every case starts with no tooltip showing.
        QToolTip::hideText();
        EXPECT_EQ(helpAt(titlePoint(c.row)), c.help) << "row " << c.row;
    }
    QToolTip::hideText();
    // Track 3's quality cell is expected to show its whole format text as help.
    EXPECT_EQ(helpAt(qualityPoint(3)), QStringLiteral("ALAC 16-bit / 44.1 kHz"));
}

TEST_F(TrackListViewTest, PlayingBarMarksTheFlaggedEntrysFileAlsoWhilePaused)
{
    const QColor accent = AppTheme::accent();
    // The bar is sampled at x = 0 halfway down the row; the distance limits are 2 for the bar and
    // more than 40 for a row without it.
    auto barAt = [this](int row) { return renderView(list()).pixelColor(0, list().rowRect(row).center().y()); };

    // The second entry carries the playing flag, so the bar must mark track 2's row, not row 0 of
    // the first entry, even with playback paused.
    viewModel().setPlaylist(
        { queueEntry(pathOf(track(0)), track(0).title), queueEntry(pathOf(track(2)), track(2).title, {}, {}, true) });
    viewModel().setPlaying(false);
    EXPECT_LE(colorDistance(barAt(2), accent), 2);
    EXPECT_GT(colorDistance(barAt(0), accent), 40) << "the first entry is not the playing one";

    // An unflagged queue plays nothing, though its first entry is the current track.
    viewModel().setPlaylist({ queueEntry(pathOf(track(0)), track(0).title) });
    EXPECT_GT(colorDistance(barAt(0), accent), 40);
}

TEST_F(TrackListViewTest, RowsDimByAvailability)
{
    viewModel().setPlaylist({ queueEntry(pathOf(track(0)), track(0).title, {}, {}, true),
        queueEntry(pathOf(track(1)), track(1).title), queueEntry(pathOf(track(2)), track(2).title) });
    // The playing bar is the one solid accent area of a row: its strength shows the row's opacity.
    auto barStrength = [this](int row) {
        // The playing flag is moved to the entry whose file belongs to the row, so the bar is
        // drawn on that row; entries with no URL are never flagged.
        QList<QueueItem> queue = viewModel().playlist();
        for (QueueItem& entry : queue)
            entry.isPlaying = entry.sourceURL() && trackPath(*entry.sourceURL()) == pathOf(track(row));
        viewModel().setPlaylist(queue);
        const QColor bar = renderView(list()).pixelColor(0, list().rowRect(row).center().y());
        const QColor background = AppTheme::windowBackground();
        // The green channel's share of the distance from background to accent gives the opacity;
        // for a background green of 30 and an accent green of 130, a bar green of 102 gives 72 /
        // 100 = 0.72.
        return qreal(bar.green() - background.green()) / (AppTheme::accent().green() - background.green());
    };
    viewModel().setCloudPendingPaths({ pathOf(track(1)) });
    viewModel().setUnavailablePaths({ pathOf(track(2)) });
    // An available row draws at full strength, a cloud-pending one at about 0.72 and an
    // unavailable one at about 0.45.
    EXPECT_NEAR(barStrength(0), 1.0, 0.02);
    EXPECT_NEAR(barStrength(1), 0.72, 0.02);
    EXPECT_NEAR(barStrength(2), 0.45, 0.02);
}

TEST_F(TrackListViewTest, MenuLovesRatesAndFilesTheTrack)
{
    const QString path = pathOf(track(0));
    QMenu* menu = menuFor(0);
    item(menu, QStringLiteral("Loved"))->trigger();
    EXPECT_TRUE(viewModel().lovedPaths().contains(path));

    QMenu* rating = item(menuFor(0), QStringLiteral("Rating"))->menu();
    ASSERT_NE(rating, nullptr);
    QStringList ratingItems;
    for (QAction* action : rating->actions())
        ratingItems.append(action->text());
    // The rating submenu offers None and then one to five stars, in that order.
    EXPECT_EQ(ratingItems,
        QStringList({ QStringLiteral("None"), QStringLiteral("★"), QStringLiteral("★★"), QStringLiteral("★★★"),
            QStringLiteral("★★★★"), QStringLiteral("★★★★★") }));
    item(rating, QStringLiteral("★★★"))->trigger();
    // Three stars store the value 3, and None removes the entry instead of storing zero.
    EXPECT_EQ(viewModel().trackRatings().value(path), 3);
    item(rating, QStringLiteral("None"))->trigger();
    EXPECT_EQ(viewModel().trackRatings().value(path), std::nullopt);

    // Loved again: the item offers to unlove.
    item(menuFor(0), QStringLiteral("Loved"))->trigger();
    EXPECT_FALSE(viewModel().lovedPaths().contains(path));
}

TEST_F(TrackListViewTest, MenuAddsToPlaylistsAndRemovesFromTheSelectedOne)
{
    // Without any playlist, the add item is there but disabled; with no playlist selected, there
    // is no remove item at all.
    EXPECT_FALSE(item(menuFor(0), QStringLiteral("Add to Playlist"))->isEnabled()) << "no playlists yet";
    EXPECT_EQ(item(menuFor(0), QStringLiteral("Remove from Playlist")), nullptr);

    const QUuid road = *viewModel().createPlaylist(QStringLiteral("Rock & Road"));
    const QUuid night = *viewModel().createPlaylist(QStringLiteral("Night"));
    QAction* add = item(menuFor(0), QStringLiteral("Add to Playlist"));
    ASSERT_TRUE(add->isEnabled());
    const QList<QAction*> playlists = add->menu()->actions();
    ASSERT_EQ(playlists.size(), 2);
    // Names are shown as written: "&" is no mnemonic.
    EXPECT_EQ(playlists[0]->text(), QStringLiteral("Rock && Road"));
    // The doubled "&" shown in the action text must give no keyboard mnemonic.
    EXPECT_TRUE(QKeySequence::mnemonic(playlists[0]->text()).isEmpty());
    playlists[0]->trigger();
    // Only the triggered playlist gains the track's path; the other stays empty.
    EXPECT_EQ(viewModel().playlists()[0].trackPaths, QStringList({ pathOf(track(0)) }));
    EXPECT_TRUE(viewModel().playlists()[1].trackPaths.isEmpty());

    // The remove item appears only once a playlist is selected, and it removes the track from that
    // playlist.
    viewModel().setSelectedPlaylistID(road);
    QAction* remove = item(menuFor(0), QStringLiteral("Remove from Playlist"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_TRUE(viewModel().playlists()[0].trackPaths.isEmpty());
    Q_UNUSED(night);
}

TEST_F(TrackListViewTest, MenuOfATrackWithoutAFileChangesNothing)
{
    const QUuid mix = *viewModel().createPlaylist(QStringLiteral("Mix"));
    viewModel().setSelectedPlaylistID(mix);
    const PathSet loved = viewModel().lovedPaths();
    const PathTable<qint64> ratings = viewModel().trackRatings();
    const QList<Playlist> playlists = viewModel().playlists();
    // Index 6 is the track without a file that SetUp appends.
    const int noFile = 6;

    // Every item of one menu is triggered, each of which would change some state for a track with
    // a file; the loved set, the ratings, the playlists and the seven tracks must all stay as they
    // were.
    QMenu* menu = menuFor(noFile);
    item(menu, QStringLiteral("Loved"))->trigger();
    for (QAction* stars : item(menu, QStringLiteral("Rating"))->menu()->actions())
        stars->trigger();
    item(menu, QStringLiteral("Add to Playlist"))->menu()->actions().first()->trigger();
    item(menu, QStringLiteral("Remove from Playlist"))->trigger();
    item(menu, QStringLiteral("Remove from Library"))->trigger();

    EXPECT_EQ(viewModel().lovedPaths(), loved);
    // The rating tables are compared through toHash().
    EXPECT_TRUE(viewModel().trackRatings().toHash() == ratings.toHash());
    EXPECT_EQ(viewModel().playlists(), playlists);
    EXPECT_EQ(viewModel().tracks().size(), 7);
}

TEST_F(TrackListViewTest, MenuTextsFollowTheLanguage)
{
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    const auto zh = [](L10nKey key) { return L10n::text(key, ResolvedLanguage::simplifiedChinese); };
    QStringList texts;
    for (QAction* action : menuFor(0)->actions())
        texts.append(action->text());
    // The empty string is the separator before the remove item; with no playlist selected there is
    // no item for removing from a playlist.
    EXPECT_EQ(texts,
        QStringList({ zh(L10nKey::loved), zh(L10nKey::rating), zh(L10nKey::addToPlaylist), QString(),
            zh(L10nKey::removeFromLibrary) }));
}

TEST_F(TrackListViewTest, RightClickOpensTheRowsMenu)
{
    const QPoint point = titlePoint(1);
    // A mouse context-menu event at row 1's title opens that row's menu as the active popup, and
    // the popup is closed after it is used.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, list().mapToGlobal(point));
    QCoreApplication::sendEvent(&list(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    item(menu, QStringLiteral("Loved"))->trigger();
    menu->close();
    EXPECT_TRUE(viewModel().lovedPaths().contains(pathOf(track(1))));
}

TEST_F(TrackListViewTest, RendersMarksAndStatesOfRows)
{
    QList<Track> tracks = viewModel().tracks();
    // The long title and format, together with the loved, rated, cloud-pending, unavailable and
    // playing rows, put every row mark into one rendering.
    tracks[2].title = QStringLiteral("A title long enough that it has to lose its middle to fit into the column");
    tracks[2].format = QStringLiteral("FLAC 24-bit / 192 kHz, a quality label that will not fit");
    viewModel().setTracks(tracks);
    viewModel().setLovedPaths(PathSet::fromList({ pathOf(track(0)), pathOf(track(2)) }));
    PathTable<qint64> ratings;
    ratings.insert(pathOf(track(0)), 5);
    ratings.insert(pathOf(track(1)), 1);
    viewModel().setTrackRatings(ratings);
    viewModel().setCloudPendingPaths({ pathOf(track(4)) });
    viewModel().setUnavailablePaths({ pathOf(track(5)) });
    viewModel().setPlaylist({ queueEntry(pathOf(track(1)), track(1).title, {}, {}, true) });
    settle();
    keepBrowserImage(renderView(list()), QStringLiteral("rows"));
}

} // namespace
} // namespace quillmere::test
