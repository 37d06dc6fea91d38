// The artist grid: summaries over the whole library, the badge's character,
// focusing and releasing by click, playing by double click (or reporting
// nothing to play), and pictures in both languages.

#include "BrowserTestSupport.h"
#include "UserInput.h"

#include "browser/ArtistGridView.h"
#include "browser/TileGridView.h"

#include <QTest>

namespace quillmere::test {
namespace {

// Each test starts with a grid over exactly two artists, on top of a playable library built under
// a temporary directory.
class ArtistGridViewTest : public ViewModelFixture {
protected:
    void SetUp() override
    {
        launch();
        viewModel().setTracks(playableLibrary(m_files.path()));
        m_grid = std::make_unique<ArtistGridView>(viewModel());
        // The source only chooses which tiles show; summaries count the whole library, not this
        // list.
        m_grid->setSource([] {
            return QStringList { QStringLiteral("John Coltrane"), QStringLiteral("Miles Davis") };
        });
        m_grid->resize(760, 300);
        m_grid->show();
        settle();
    }

    ArtistGridView& section() { return *m_grid; }
    TileGridView& tiles() { return *m_grid->grid(); }
    QPoint tileCentre(int index) { return tiles().tileRect(index).center(); }
    void click(const QPoint& point) { clickTile(tiles(), point); }
    void doubleClick(const QPoint& point) { doubleClickTile(tiles(), point); }

private:
    // The temporary directory lives as long as the fixture and is declared before the grid, so it
    // is destroyed after it.
    QTemporaryDir m_files;
    std::unique_ptr<ArtistGridView> m_grid;
};

TEST_F(ArtistGridViewTest, SummaryCountsTheWholeLibraryCaseSensitively)
{
    QList<Track> library = fixtureLibrary();
    auto track = [](const QString& path, const QString& artist, const QString& album) {
        return fixtureTrack(path, QStringLiteral("Song"), artist, album);
    };
    library.append(track(QStringLiteral("/music/solo/01.flac"), QStringLiteral("Solo"), QStringLiteral("One")));
    library.append(track(QStringLiteral("/music/band/01.flac"), QStringLiteral("Band"), QStringLiteral("Live")));
    // Same artist, album differing only in case: "Band" counts two albums, and "band" is a
    // separate artist.
    library.append(track(QStringLiteral("/music/band/02.flac"), QStringLiteral("Band"), QStringLiteral("live")));
    library.append(track(QStringLiteral("/music/band/03.flac"), QStringLiteral("band"), QStringLiteral("Live")));
    // A track with an empty path still counts, for "Gone".
    library.append(track({}, QStringLiteral("Gone"), QStringLiteral("Lost")));
    viewModel().setTracks(library);
    viewModel().setUnavailablePaths({ pathOf(library.at(0)) });
    viewModel().setCloudPendingPaths({ pathOf(library.at(1)) });
    // An unavailable path, a cloud-pending path and a search that matches only Coltrane; the table
    // expects none of them to lower any count.
    viewModel().setSearchText(QStringLiteral("Coltrane"));
    settle();

    struct Case {
        QString artist, english, chinese;
    } const cases[] = {
        // Missing, cloud and search-hidden tracks all count.
        { QStringLiteral("Miles Davis"), QStringLiteral("2 albums - 4 tracks"), QStringLiteral("2 张专辑 - 4 首歌曲") },
        { QStringLiteral("Solo"), QStringLiteral("1 albums - 1 tracks"), QStringLiteral("1 张专辑 - 1 首歌曲") },
        { QStringLiteral("Band"), QStringLiteral("2 albums - 2 tracks"), QStringLiteral("2 张专辑 - 2 首歌曲") },
        { QStringLiteral("band"), QStringLiteral("1 albums - 1 tracks"), QStringLiteral("1 张专辑 - 1 首歌曲") },
        { QStringLiteral("Gone"), QStringLiteral("1 albums - 1 tracks"), QStringLiteral("1 张专辑 - 1 首歌曲") },
        { QStringLiteral("Nobody"), QStringLiteral("0 albums - 0 tracks"), QStringLiteral("0 张专辑 - 0 首歌曲") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.artist.toStdString());
        // Both languages are read for each row, so the two strings come from the same counts.
        viewModel().setLanguageSetting(AppLanguage::english);
        EXPECT_EQ(section().summary(c.artist), c.english);
        viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
        EXPECT_EQ(section().summary(c.artist), c.chinese);
    }

    // A library change is counted again.
    library.removeLast();
    library.append(track(QStringLiteral("/music/solo/02.flac"), QStringLiteral("Solo"), QStringLiteral("Two")));
    viewModel().setTracks(library);
    viewModel().setLanguageSetting(AppLanguage::english);
    EXPECT_EQ(section().summary(QStringLiteral("Solo")), QStringLiteral("2 albums - 2 tracks"));
    EXPECT_EQ(section().summary(QStringLiteral("Gone")), QStringLiteral("0 albums - 0 tracks"));
}

// The first character as written, with no case change; one made of two UTF-16 units, like the
// emoji, comes whole, and an empty name gives an empty initial.
TEST(ArtistGridInitialTest, IsTheNamesFirstCharacterAsWritten)
{
    struct Case {
        QString name, initial;
    } const cases[] = {
        { QStringLiteral("miles"), QStringLiteral("m") },
        { QStringLiteral("Miles"), QStringLiteral("M") },
        { QStringLiteral("王菲"), QStringLiteral("王") },
        { QStringLiteral("🎷 Sax Trio"), QStringLiteral("🎷") },
        { QStringLiteral("Éric"), QStringLiteral("É") },
        { QString(), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArtistGridView::initial(c.name), c.initial) << c.name.toStdString();
}

TEST_F(ArtistGridViewTest, ClickFocusesMovesAndReleasesTheFocus)
{
    // At 760 pixels wide three columns fit, so both tiles sit on the first row.
    ASSERT_EQ(tiles().gridLayout().columns, 3);
    click(tileCentre(1));
    EXPECT_EQ(viewModel().focusedArtist(), QStringLiteral("Miles Davis"));
    keepBrowserImage(renderView(section()), QStringLiteral("artists-focused-en"));
    click(tileCentre(0));
    EXPECT_EQ(viewModel().focusedArtist(), QStringLiteral("John Coltrane"));
    // Clicking the focused artist again releases the focus.
    click(tileCentre(0));
    EXPECT_EQ(viewModel().focusedArtist(), std::nullopt);
}

TEST_F(ArtistGridViewTest, DoubleClickPlaysTheArtistOrSaysThereIsNothingToPlay)
{
    // The double click queues and plays Coltrane's two tracks and also focuses him.
    doubleClick(tileCentre(0));
    ASSERT_EQ(viewModel().playlist().size(), 2);
    EXPECT_TRUE(viewModel().isPlaying());
    EXPECT_EQ(viewModel().focusedArtist(), QStringLiteral("John Coltrane"));

    // Every file of Miles Davis missing or in the cloud: queue and playback stay.
    const QList<Track>& library = viewModel().tracks();
    viewModel().setUnavailablePaths({ pathOf(library.at(0)), pathOf(library.at(1)), pathOf(library.at(2)) });
    viewModel().setCloudPendingPaths({ pathOf(library.at(3)) });
    // Copied so the comparison proves the failed double click left the queue as it was.
    const QList<QueueItem> queue = viewModel().playlist();
    doubleClick(tileCentre(1));
    EXPECT_EQ(viewModel().playlist(), queue);
    EXPECT_TRUE(viewModel().isPlaying());
    EXPECT_EQ(viewModel().focusedArtist(), QStringLiteral("John Coltrane")) << "the first click moved no focus";
    // The first click's selection, held while a double click might follow, is dropped as well.
    EXPECT_EQ(tiles().pendingClick(), std::nullopt) << "nor will it later";
    EXPECT_EQ(viewModel().lastImportMessage(), QStringLiteral("No playable tracks in the library yet"));
    EXPECT_TRUE(viewModel().statusIsError());
}

TEST_F(ArtistGridViewTest, RendersTilesAndNoResultsInBothLanguages)
{
    // Names that differ only in case, one in Chinese and one too long for its tile.
    section().setSource([] {
        return QStringList { QStringLiteral("John Coltrane"), QStringLiteral("Miles Davis"), QStringLiteral("miles"),
            QStringLiteral("王菲"),
            QStringLiteral("An Artist Whose Name Is Far Too Long For The Tile It Sits In, On And On") };
    });
    viewModel().setFocusedArtist(QStringLiteral("Miles Davis"));
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        settle();
        EXPECT_EQ(section().headerText(),
            language == AppLanguage::english ? QStringLiteral("Artists") : QStringLiteral("艺人"));
        const QImage image = renderView(section());
        // All five tiles fit in view and are painted.
        EXPECT_EQ(tiles().paintedTileCount(), 5);
        keepBrowserImage(image, QStringLiteral("artists-") + languageName(language));
    }
    // With no names the no-results panel shows; the image is named "zh" because the loop left the
    // language on Chinese.
    section().setSource([] { return QStringList {}; });
    settle();
    EXPECT_TRUE(section().isShowingNoResults());
    EXPECT_EQ(tiles().count(), 0);
    keepBrowserImage(renderView(section()), QStringLiteral("artists-no-results-zh"));
}

} // namespace
} // namespace quillmere::test
