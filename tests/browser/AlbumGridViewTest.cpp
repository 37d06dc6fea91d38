// The album grid: tile texts, selection, playing by double click and by the
// tile's menu, the tile's tool tip, the no-results panel, and painting only
// the tiles that show with each cover decoded once; pictures with and without
// covers.

#include "BrowserTestSupport.h"
#include "UserInput.h"

#include "browser/AlbumGridView.h"
#include "browser/BrowserText.h"
#include "browser/TileGridView.h"
#include "theme/CoverCache.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

namespace quillmere::test {
namespace {

class AlbumGridViewTest : public ViewModelFixture {
protected:
    void SetUp() override
    {
        launch();
        viewModel().setTracks(playableLibrary(m_files.path()));
        viewModel().setAlbums({
            fixtureAlbum(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"), 1959,
                QStringLiteral("FLAC 24-bit / 96 kHz"), coverBytes(QColor(30, 70, 150), QColor(220, 220, 230))),
            fixtureAlbum(QStringLiteral("Sketches of Spain"), QStringLiteral("Miles Davis"), 0,
                QStringLiteral("ALAC 16-bit / 44.1 kHz")),
            fixtureAlbum(QStringLiteral("Blue Train"), QStringLiteral("John Coltrane"), 1957, QStringLiteral("MP3"),
                coverBytes(QColor(20, 110, 160), QColor(240, 240, 240))),
            fixtureAlbum(QStringLiteral("A Love Supreme: The Complete Masters Deluxe Edition Remastered"),
                QStringLiteral("John Coltrane Quartet and Friends of the Van Gelder Studio"), 1965,
                QStringLiteral("FLAC 24-bit / 192 kHz, remastered from the original analogue tapes")),
        });
        m_grid = std::make_unique<AlbumGridView>(viewModel());
        // The whole album list: the search's own filtering belongs to the view model.
        m_grid->setSource([this] { return viewModel().albums(); });
        m_grid->resize(800, 600);
        m_grid->show();
        settle();
    }

    AlbumGridView& section() { return *m_grid; }
    TileGridView& tiles() { return *m_grid->grid(); }
    QPoint tileCentre(int index) { return tiles().tileRect(index).center(); }
    void click(const QPoint& point) { clickTile(tiles(), point); }
    void doubleClick(const QPoint& point) { doubleClickTile(tiles(), point); }
    QString albumID(int index) { return viewModel().albums().at(index).id(); }

private:
    QTemporaryDir m_files;
    std::unique_ptr<AlbumGridView> m_grid;
};

TEST(AlbumGridDetailLineTest, ShowsTheYearBeforeTheQualityOnlyFromYearOne)
{
    struct Case {
        qint64 year;
        QString quality, line;
    } const cases[] = {
        { 2019, QStringLiteral("FLAC"), QStringLiteral("2019 - FLAC") },
        { 1, QStringLiteral("MP3"), QStringLiteral("1 - MP3") },
        { 0, QStringLiteral("FLAC"), QStringLiteral("FLAC") },
        { -5, QStringLiteral("AAC"), QStringLiteral("AAC") },
        { 0, QString(), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlbumGridView::detailLine(fixtureAlbum(QStringLiteral("A"), QStringLiteral("B"), c.year, c.quality)),
            c.line);
}

TEST_F(AlbumGridViewTest, ClickSelectsAndMovesTheSelectionWithoutEverClearingIt)
{
    ASSERT_EQ(tiles().gridLayout().columns, 4);
    click(tileCentre(1));
    EXPECT_EQ(viewModel().selectedAlbumID(), albumID(1));
    click(tileCentre(2));
    EXPECT_EQ(viewModel().selectedAlbumID(), albumID(2));
    click(tileCentre(2));
    EXPECT_EQ(viewModel().selectedAlbumID(), albumID(2));
    // A press in the gap between tiles selects nothing.
    const QRect first = tiles().tileRect(0);
    click(QPoint(first.right() + 8, first.center().y()));
    EXPECT_EQ(viewModel().selectedAlbumID(), albumID(2));
    keepBrowserImage(renderView(section()), QStringLiteral("albums-selected-en"));
}

TEST_F(AlbumGridViewTest, DoubleClickAndTheMenuPlayTheAlbumWhetherSelectedOrNot)
{
    doubleClick(tileCentre(2));
    ASSERT_EQ(viewModel().playlist().size(), 2);
    EXPECT_EQ(viewModel().playlist().at(0).title, QStringLiteral("Blue Train"));
    EXPECT_TRUE(viewModel().isPlaying());

    QContextMenuEvent event(QContextMenuEvent::Mouse, tileCentre(0), tiles().mapToGlobal(tileCentre(0)));
    QCoreApplication::sendEvent(&tiles(), &event);
    auto* menu = tiles().findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Play Album"));
    menu->actions().at(0)->trigger();
    menu->close();
    ASSERT_EQ(viewModel().playlist().size(), 3);
    EXPECT_EQ(viewModel().playlist().at(0).title, QStringLiteral("So What"));
}

TEST_F(AlbumGridViewTest, DoubleClickWithNothingToPlayLeavesTheSelectionAlone)
{
    click(tileCentre(0));
    ASSERT_EQ(viewModel().selectedAlbumID(), albumID(0));
    // The one track of "Sketches of Spain" is missing.
    viewModel().setUnavailablePaths({ pathOf(viewModel().tracks().at(3)) });
    doubleClick(tileCentre(1));
    EXPECT_EQ(viewModel().lastImportMessage(), QStringLiteral("No playable tracks in the library yet"));
    EXPECT_EQ(viewModel().selectedAlbumID(), albumID(0)) << "the double click's first click selects nothing";
    EXPECT_EQ(tiles().pendingClick(), std::nullopt) << "and nothing is left to select later";
    EXPECT_TRUE(viewModel().playlist().isEmpty());
}

TEST_F(AlbumGridViewTest, NoMatchesShowsTheHeaderThePanelAndAnEmptyGridInBothLanguages)
{
    EXPECT_FALSE(section().isShowingNoResults());
    section().setSource([] { return QList<Album> {}; });
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        settle();
        EXPECT_TRUE(section().isShowingNoResults());
        EXPECT_EQ(tiles().count(), 0);
        EXPECT_EQ(section().headerText(),
            language == AppLanguage::english ? QStringLiteral("Albums") : QStringLiteral("专辑"));
        EXPECT_EQ(section().noResultsText(),
            language == AppLanguage::english ? QStringLiteral("No matches for your search")
                                             : QStringLiteral("没有匹配的搜索结果"));
        keepBrowserImage(renderView(section()), QStringLiteral("albums-no-results-") + languageName(language));
    }
}

// The tile's tool tip names the play action; a format line the tile cuts is
// read whole below it, in either language.
TEST_F(AlbumGridViewTest, ToolTipNamesThePlayActionAndReadsACutFormatLineWhole)
{
    const QString cut = AlbumGridView::detailLine(viewModel().albums().at(3));
    ASSERT_EQ(cut, QStringLiteral("1965 - FLAC 24-bit / 192 kHz, remastered from the original analogue tapes"));
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        SCOPED_TRACE(languageName(language).toStdString());
        viewModel().setLanguageSetting(language);
        settle();
        const QString action = uiText(viewModel(), L10nKey::playAlbum);
        EXPECT_EQ(toolTipAt(tiles(), tileCentre(0)), action) << "the whole line shows on the tile";

        const QString tip = toolTipAt(tiles(), tileCentre(3));
        EXPECT_TRUE(tip.contains(action)) << tip.toStdString();
        EXPECT_TRUE(tip.contains(cut)) << tip.toStdString();
        keepToolTipImage(QStringLiteral("albums-cut-format-tip-") + languageName(language));
    }
    QToolTip::hideText();
}

TEST_F(AlbumGridViewTest, RendersTilesWithAndWithoutCoversInBothLanguages)
{
    viewModel().setSelectedAlbumID(albumID(0));
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        settle();
        const QImage image = renderWithCovers(section());
        EXPECT_EQ(tiles().paintedTileCount(), 4);
        keepBrowserImage(image, QStringLiteral("albums-") + languageName(language));
    }
    section().resize(360, 600);
    settle();
    EXPECT_EQ(tiles().gridLayout().columns, 2);
    keepBrowserImage(renderWithCovers(section()), QStringLiteral("albums-narrow-en"));
}

// A cover is decoded off the main thread: the tile shows the placeholder until
// it lands, then only that tile's artwork paints again, with the cover.
TEST_F(AlbumGridViewTest, ShowsThePlaceholderUntilTheCoverLandsAndThenRepaintsOnlyThatArtwork)
{
    waitForCovers(); // the first showing's
    CoverCache::shared().clear();
    struct PaintedAreas : QObject {
        QList<QRect> areas;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                for (const QRect& area : static_cast<QPaintEvent*>(event)->region())
                    areas.append(area);
            }
            return false;
        }
    } painted;
    tiles().installEventFilter(&painted);
    tiles().repaint();
    const QRect tile = tiles().tileRect(0);
    const QRect artwork = tile.marginsRemoved(QMargins(8, 8, 8, 8));
    const QPoint top = tiles().mapTo(&section(), artwork.topLeft() + QPoint(artwork.width() / 2, artwork.width() / 4));
    const QRgb placeholder = renderView(section()).pixel(top);
    EXPECT_TRUE(CoverCache::shared().isDecoding());

    painted.areas.clear();
    waitForCovers();
    // The cover's top half (blue) where the placeholder was.
    const QColor shown = renderView(section()).pixelColor(top);
    EXPECT_NE(shown.rgb(), placeholder);
    EXPECT_LT(shown.red(), 60);
    EXPECT_GT(shown.blue(), 120);
    // The tile painted again only where its artwork is (a library change meanwhile may repaint everything).
    EXPECT_TRUE(std::any_of(painted.areas.cbegin(), painted.areas.cend(),
        [&](const QRect& area) { return area.intersects(artwork) && tile.contains(area); }));
}

// Four thousand albums with covers in a scrolling column: a paint draws the
// tiles in view and then fetches the covers of a screenful above and below,
// each cover decoded once; scrolling within them decodes nothing again.
TEST_F(AlbumGridViewTest, PaintsOnlyTheTilesInViewAndDecodesEachCoverOnce)
{
    QList<Album> many;
    for (int i = 0; i < 4000; ++i)
        many.append(fixtureAlbum(QStringLiteral("Album %1").arg(i), QStringLiteral("Artist %1").arg(i / 10), 2000,
            QStringLiteral("FLAC"), coverBytes(QColor::fromHsv(i % 360, 150, 200), Qt::black, 64)));
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto* grid = new AlbumGridView(viewModel());
    grid->setSource([&many] { return many; });
    scroll.setWidget(grid);
    scroll.resize(840, 700);
    scroll.show();
    settle();
    ASSERT_EQ(grid->grid()->count(), 4000);
    ASSERT_GT(grid->grid()->height(), 100000);
    waitForCovers();

    scroll.verticalScrollBar()->setValue(50000);
    const int before = CoverCache::shared().decodeCount();
    renderWithCovers(*scroll.viewport());
    const int painted = grid->grid()->paintedTileCount();
    EXPECT_GT(painted, 0);
    EXPECT_LE(painted, 32);
    // The tiles in view and the rows of a screenful either side, each decoded once.
    const int decoded = CoverCache::shared().decodeCount() - before;
    EXPECT_GT(decoded, painted + grid->grid()->gridLayout().columns);
    EXPECT_LE(decoded, 3 * painted + 4 * grid->grid()->gridLayout().columns);

    // Half a screenful down was fetched ahead: it paints with nothing left to decode.
    const int afterFirst = CoverCache::shared().decodeCount();
    scroll.verticalScrollBar()->setValue(50000 + scroll.viewport()->height() / 2);
    renderView(*scroll.viewport());
    EXPECT_FALSE(CoverCache::shared().isDecoding());
    EXPECT_EQ(CoverCache::shared().decodeCount(), afterFirst);
}

} // namespace
} // namespace quillmere::test
