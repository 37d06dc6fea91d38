// The track table: the header's title forms and buttons, the tidy-up button,
// the count and the no-results line, and how its rows follow the view model
// (one read per turn for the list, new data without a new list for marks).

#include "BrowserTestSupport.h"

#include "browser/TrackListView.h"
#include "browser/TrackRow.h"
#include "browser/TrackTableView.h"
#include "theme/BorderedButton.h"

#include <QSignalSpy>

namespace quillmere::test {
namespace {

// Checks a TrackTableView built over the fixture view model: its header title forms and buttons,
// the tidy-up button, the count and no-results state, the spacing of its rows, and how model
// resets and dataChanged signals follow view-model writes. gtest runs SetUp before each test.
// SetUp loads the fixture library and two album tiles, builds the table, points its model at the
// current track list and shows it. Every test drives state only through viewModel(). It calls
// settle() before reading anything that updates on a later turn, such as model resets, the
// translated count text and rendered images.
class TrackTableViewTest : public ViewModelFixture {
protected:
    void SetUp() override
    {
        launch();
        // The library is set before the table exists, so the table's first read already sees the
        // full list; the count test expects it to show six rows.
        viewModel().setTracks(fixtureLibrary());
        // Album indexes used by albumID follow this order: 0 is Kind of Blue, 1 is Blue Train.
        viewModel().setAlbums({ albumTile(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")),
            albumTile(QStringLiteral("Blue Train"), QStringLiteral("John Coltrane")) });
        m_table = std::make_unique<TrackTableView>(viewModel());
        // The table over the whole library; the browse filters are the view model's own.
        m_table->model().setSource([this] { return TrackRows(viewModel().tracks()); });
        m_table->resize(820, 600);
        m_table->show();
        // Settling here lets the first list read finish, so the reset spy in the list test starts
        // counting from zero.
        settle();
    }

    TrackTableView& table() { return *m_table; }
    // QList::at asserts that the index is in range; passing -1 is the caller's job to avoid, which
    // the header test does by mapping -1 to an unknown id first.
    QString albumID(int index) { return viewModel().albums().at(index).id(); }

private:
    std::unique_ptr<TrackTableView> m_table;
};

TEST_F(TrackTableViewTest, HeaderNamesTheFocusedAlbumOrArtistElseTracks)
{
    using Form = TrackTableView::TitleForm;
    // Each case writes mode, selection and artist focus, so no case depends on the one before it.
    // The cases show an album form only in albums mode with an id that matches a tile. They show
    // an artist form only in artists mode. In albums mode a selected album wins over a focused
    // artist, as the last case shows.
    struct Case {
        const char* name;
        LibraryMode mode;
        std::optional<int> album; // index into the albums, or -1 for an id that names none
        std::optional<QString> artist;
        Form form;
        QString heading, play;
    } const cases[] = {
        { "nothing focused", LibraryMode::albums, std::nullopt, std::nullopt, Form::tracks, QStringLiteral("Tracks"),
            {} },
        { "album selected", LibraryMode::albums, 0, std::nullopt, Form::focusedAlbum, QStringLiteral("Kind of Blue"),
            QStringLiteral("Play Album") },
        { "album id naming no album", LibraryMode::albums, -1, std::nullopt, Form::tracks, QStringLiteral("Tracks"),
            {} },
        { "album selected, artists mode", LibraryMode::artists, 1, std::nullopt, Form::tracks, QStringLiteral("Tracks"),
            {} },
        { "artist focused", LibraryMode::artists, 1, QStringLiteral("John Coltrane"), Form::focusedArtist,
            QStringLiteral("John Coltrane"), QStringLiteral("Play All") },
        { "artist focused, songs mode", LibraryMode::songs, std::nullopt, QStringLiteral("John Coltrane"), Form::tracks,
            QStringLiteral("Tracks"), {} },
        { "artist focused, albums mode with an album", LibraryMode::albums, 1, QStringLiteral("Miles Davis"),
            Form::focusedAlbum, QStringLiteral("Blue Train"), QStringLiteral("Play Album") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewModel().setMode(c.mode);
        // No index clears the selection, and -1 becomes an id in the local|artist|title shape that
        // matches neither tile, so the header falls back to Tracks.
        viewModel().setSelectedAlbumID(!c.album ? std::nullopt
                : *c.album < 0                  ? std::optional(QStringLiteral("local|nobody|nothing"))
                                                : std::optional(albumID(*c.album)));
        viewModel().setFocusedArtist(c.artist);
        EXPECT_EQ(table().titleForm(), c.form);
        EXPECT_EQ(table().heading(), c.heading);
        // Both buttons are shown exactly when a play label is expected; an empty label means
        // neither button may be visible.
        EXPECT_EQ(table().playButton()->isVisible(), !c.play.isEmpty());
        EXPECT_EQ(table().showAllButton()->isVisible(), !c.play.isEmpty());
        if (!c.play.isEmpty()) {
            EXPECT_EQ(table().playButton()->text(), c.play);
            EXPECT_EQ(table().showAllButton()->text(), QStringLiteral("Show All Tracks"));
        }
    }
}

TEST_F(TrackTableViewTest, ShowAllClearsOnlyTheFocus)
{
    // Selection, mode and search are all set so the click can be shown to clear only the focus and
    // leave the other two as they were.
    viewModel().setMode(LibraryMode::albums);
    viewModel().setSelectedAlbumID(albumID(0));
    viewModel().setSearchText(QStringLiteral("blue"));
    table().showAllButton()->click();
    EXPECT_EQ(viewModel().selectedAlbumID(), std::nullopt);
    EXPECT_EQ(viewModel().mode(), LibraryMode::albums);
    EXPECT_EQ(viewModel().searchText(), QStringLiteral("blue"));

    viewModel().setMode(LibraryMode::artists);
    viewModel().setFocusedArtist(QStringLiteral("Miles Davis"));
    table().showAllButton()->click();
    EXPECT_EQ(viewModel().focusedArtist(), std::nullopt);
    EXPECT_EQ(viewModel().mode(), LibraryMode::artists);
    // With the artist focus gone the header goes back to the plain Tracks form.
    EXPECT_EQ(table().heading(), QStringLiteral("Tracks"));
}

TEST_F(TrackTableViewTest, TidyUpButtonShowsWhileSomethingNeedsAttention)
{
    EXPECT_FALSE(table().maintenanceButton()->isVisible());
    // The button's number counts unavailable paths plus duplicate groups: one path gives 1 item,
    // and adding 2 groups gives 3.
    viewModel().setUnavailablePaths({ pathOf(viewModel().tracks()[0]) });
    ASSERT_TRUE(table().maintenanceButton()->isVisible());
    EXPECT_EQ(table().maintenanceButton()->text(), QStringLiteral("1 item needs attention"));
    viewModel().setDuplicateGroupCount(2);
    EXPECT_EQ(table().maintenanceButton()->text(), QStringLiteral("3 items need attention"));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    // The text follows the language setting without a settle, unlike the count text in the next
    // test.
    EXPECT_EQ(table().maintenanceButton()->text(), QStringLiteral("3 项待整理"));

    table().maintenanceButton()->click();
    EXPECT_TRUE(viewModel().showMaintenance());
    EXPECT_EQ(viewModel().unavailablePaths().size(), 1) << "the button only opens the sheet";
}

TEST_F(TrackTableViewTest, CountsTheVisibleRowsAndSaysWhenThereAreNone)
{
    // The six fixture tracks pass the whole-library source, so the list shows six rows.
    EXPECT_EQ(table().countText(), QStringLiteral("6 visible"));
    EXPECT_FALSE(table().isShowingNoResults());
    EXPECT_EQ(table().listView()->model().rowCount(), 6);

    // An empty source makes the list collapse to zero height and brings up the no-results line.
    table().model().setSource([] { return TrackRows(); });
    EXPECT_EQ(table().countText(), QStringLiteral("0 visible"));
    EXPECT_TRUE(table().isShowingNoResults());
    EXPECT_EQ(table().listView()->sizeHint().height(), 0);
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    // The Chinese count text is read only after settling; the language change reaches it on a
    // later turn.
    settle();
    EXPECT_EQ(table().countText(), QStringLiteral("显示 0 首"));
    keepBrowserImage(renderView(table()), QStringLiteral("table-no-results-zh"));
}

TEST_F(TrackTableViewTest, RowsAreEvenlySpacedWithAHairlineBetweenNeighboursOnly)
{
    // Rows are stacked with a 1 px hairline between neighbours: n rows take n × rowHeight + (n −
    // 1), so six rows take 6 × rowHeight + 5.
    const int rowHeight = int(TrackRow::height());
    struct Case {
        int rows;
        int height;
    } const cases[] = { { 1, rowHeight }, { 2, 2 * rowHeight + 1 }, { 6, 6 * rowHeight + 5 } };
    for (const Case& c : cases) {
        const QList<Track> rows = viewModel().tracks().mid(0, c.rows);
        table().model().setSource([rows] { return TrackRows(rows); });
        settle();
        EXPECT_EQ(table().listView()->sizeHint().height(), c.height) << c.rows << " rows";
    }
    // The hairline runs from 12 px in to the trailing edge, under every row but the last.
    TrackListView& list = *table().listView();
    const QImage image = renderView(list);
    const QColor background = AppTheme::windowBackground();
    // x = 40 lies past the 12 px inset, so this pixel is on the hairline and must differ from the
    // background. x = 6 lies inside the inset and must match the background within 2.
    EXPECT_GT(colorDistance(image.pixelColor(40, rowHeight), background), 8);
    EXPECT_LE(colorDistance(image.pixelColor(6, rowHeight), background), 2);
    // Two pixels below the hairline (rowHeight + 1 + 2) already belongs to the second row, so the
    // hairline takes no hit-test row of its own.
    EXPECT_EQ(list.rowAt(QPoint(40, rowHeight + 1 + 2)), 1);
}

TEST_F(TrackTableViewTest, ListChangesAreReadOncePerTurnAndMarksKeepTheList)
{
    TrackTableModel& model = table().model();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy marks(&model, &QAbstractItemModel::dataChanged);

    // A browse-mode change writes several properties in one go.
    viewModel().setSelectedPlaylistID(std::nullopt);
    viewModel().setShowLovedOnly(false);
    viewModel().setMode(LibraryMode::songs);
    viewModel().setSelectedSidebar(SidebarItem::tracks);
    viewModel().setSearchText(QStringLiteral("b"));
    // None of the five writes resets the model at once; they are gathered and read as one reset
    // once the turn ends.
    EXPECT_EQ(resets.size(), 0);
    settle();
    EXPECT_EQ(resets.size(), 1);

    const QString first = pathOf(viewModel().tracks()[0]);
    // Loving, rating, marking unavailable and making a row the playing one are four changes, each
    // expected to give one dataChanged and no reset.
    viewModel().toggleLoved(first);
    viewModel().setRating(3, first);
    viewModel().setUnavailablePaths({ first });
    // The queue entry for the first path is marked with true, which is what makes
    // rowState(0).playing hold below.
    viewModel().setPlaylist({ queueEntry(first, QStringLiteral("So What"), {}, {}, true) });
    settle();
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(marks.size(), 4);
    const TrackTableModel::RowState state = model.rowState(0);
    EXPECT_TRUE(state.loved);
    EXPECT_EQ(state.rating, 3);
    EXPECT_EQ(state.availability, TrackTableModel::Availability::missing);
    EXPECT_TRUE(state.playing);

    // While only the loved tracks are listed, loving one changes the list.
    viewModel().setShowLovedOnly(true);
    settle();
    viewModel().toggleLoved(pathOf(viewModel().tracks()[1]));
    settle();
    EXPECT_EQ(resets.size(), 3);

    // The progress tick leaves the rows alone.
    const qsizetype marksBefore = marks.size();
    // Progress and elapsed time change on every tick; they must neither reset the list nor mark
    // any row.
    viewModel().setProgress(0.5);
    viewModel().setElapsedTime(QStringLiteral("2:06"));
    settle();
    EXPECT_EQ(resets.size(), 3);
    EXPECT_EQ(marks.size(), marksBefore);
}

TEST_F(TrackTableViewTest, RendersFocusedHeadersInBothLanguages)
{
    // An unavailable first row keeps that row's mark in the saved images of both header forms.
    viewModel().setUnavailablePaths({ pathOf(viewModel().tracks()[0]) });
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        // Mode and selection are set again on each pass because the artist step below changes the
        // mode.
        viewModel().setMode(LibraryMode::albums);
        viewModel().setSelectedAlbumID(albumID(0));
        settle();
        keepBrowserImage(renderView(table()), QStringLiteral("table-album-") + languageName(language));
        viewModel().setMode(LibraryMode::artists);
        viewModel().setFocusedArtist(QStringLiteral("John Coltrane"));
        settle();
        keepBrowserImage(renderView(table()), QStringLiteral("table-artist-") + languageName(language));
    }
}

} // namespace
} // namespace quillmere::test
