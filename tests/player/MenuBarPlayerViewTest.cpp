// The tray player: what it shows with nothing to play and on an entry, in
// both languages and at once on a language change; its compact transport and
// the main-window button.

#include "PlayerTestSupport.h"

#include "library/PlaybackFixture.h"

#include "player/MenuBarPlayerView.h"
#include "player/PlayerSurfaceParts.h"
#include "player/SpectrumStrip.h"
#include "theme/AlbumArtwork.h"
#include "theme/ArtworkPlaceholder.h"
#include "theme/FittedLabel.h"
#include "theme/SymbolButton.h"

#include <QSignalSpy>
#include <QTest>

namespace quillmere::test {
namespace {

// Tests the tray player view over the view model from the playback fixture. SetUp launches the
// fixture, applies the dark style, and builds and shows the view at its size hint. The tests set
// the queue, the albums and the language through the view model, then check the player's shared
// controls, reached through parts(), together with the view's own main-window button. picture()
// settles and saves a render laid over the panel colour under a "tray-" name.
class MenuBarPlayerViewTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        launch();
        applyDarkStyle();
        m_view = std::make_unique<MenuBarPlayerView>(viewModel());
        m_view->resize(m_view->sizeHint());
        m_view->show();
        settle();
    }
    // Only the view is released; the fixture takes care of the rest.
    void TearDown() override { m_view.reset(); }

    MenuBarPlayerView& view() { return *m_view; }
    const PlayerSurfaceParts& parts() { return m_view->parts(); }

    void picture(const QString& name)
    {
        // Settled first, so a language change or a new entry is already shown when the render is
        // taken.
        settle();
        // The popup lays the panel colour behind the view.
        keepPlayerImage(renderWidget(view(), AppTheme::panel()), QStringLiteral("tray-") + name);
    }

private:
    std::unique_ptr<MenuBarPlayerView> m_view;
};

TEST_F(MenuBarPlayerViewTest, WithNothingToPlayItReadsNotPlayingAndPlayReportsOnTheStatusLine)
{
    // The size hint gives the tray a width of 280.
    EXPECT_EQ(view().width(), 280);
    picture(QStringLiteral("empty-en"));
    EXPECT_EQ(parts().title()->text(), QStringLiteral("Not Playing"));
    EXPECT_EQ(parts().artist()->text(), QString());
    // With no entry and no selected album, the placeholder stands in for the artwork.
    EXPECT_TRUE(parts().placeholder()->isVisible());
    EXPECT_EQ(parts().playButton()->symbol(), QStringLiteral("play.fill"));
    EXPECT_FALSE(parts().strip()->isPlaying());
    // In order: previous, play, next, then the main-window button.
    const QStringList tips { parts().previousButton()->toolTip(), parts().playButton()->toolTip(),
        parts().nextButton()->toolTip(), view().mainWindowButton()->toolTip() };
    EXPECT_EQ(tips, (QStringList { "Previous track", "Play", "Next track", "Back to Main Window" }));

    // A change of the language relabels it at once.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    picture(QStringLiteral("empty-zh"));
    // Looks up the expected Chinese text for a key, so the test does not write those strings out.
    const auto zh = [](L10nKey key) { return L10n::text(key, ResolvedLanguage::simplifiedChinese); };
    EXPECT_EQ(parts().title()->text(), zh(L10nKey::notPlaying));
    EXPECT_EQ(parts().playButton()->toolTip(), zh(L10nKey::play));
    EXPECT_EQ(view().mainWindowButton()->toolTip(), zh(L10nKey::backToMainWindow));

    // Play with an empty queue does not start; it reports on the status line, in Chinese because
    // the language was just changed.
    QTest::mouseClick(parts().playButton(), Qt::LeftButton);
    EXPECT_FALSE(viewModel().isPlaying());
    EXPECT_TRUE(viewModel().statusIsError());
    EXPECT_EQ(viewModel().lastImportMessage(), zh(L10nKey::nothingToPlay));
}

TEST_F(MenuBarPlayerViewTest, TheSelectedAlbumsArtworkStandsInWithAnEmptyQueue)
{
    const Album album = albumTile(QStringLiteral("Blue Train"), QStringLiteral("John Coltrane"));
    viewModel().setAlbums({ album });
    viewModel().setSelectedAlbumID(album.id());
    settle();
    // With an empty queue, the selected album's artwork is shown while the title still reads Not
    // Playing.
    EXPECT_TRUE(parts().artwork()->isVisible());
    EXPECT_EQ(parts().artwork()->album().title(), QStringLiteral("Blue Train"));
    EXPECT_EQ(parts().title()->text(), QStringLiteral("Not Playing"));
}

// The tray's artwork is the smallest: a Chinese artist's two initials still
// both show on it, as they do on the larger views.
TEST_F(MenuBarPlayerViewTest, ItsSmallArtworkShowsBothInitialsOfAChineseArtist)
{
    // Built with no artwork data, so the artwork draws the artist's initials over the two colours.
    const Album album(Album::makeID(QStringLiteral("红豆"), QStringLiteral("王菲"), QStringLiteral("local")),
        QStringLiteral("红豆"), QStringLiteral("王菲"), 1998, {}, 1, {}, 0, {},
        { QColor(40, 60, 150), QColor(90, 40, 120) }, std::nullopt, std::nullopt);
    viewModel().setAlbums({ album });
    viewModel().setSelectedAlbumID(album.id());
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    settle();
    AlbumArtwork* artwork = parts().artwork();
    ASSERT_TRUE(artwork->isVisible());
    // An assertion, because the cell bounds used below assume a 44 px artwork.
    ASSERT_EQ(artwork->width(), 44);
    const QImage image = renderWidget(*artwork);
    // The saved image is enlarged four times for viewing; the pixel checks use the image at its
    // real size.
    keepPlayerImage(image.scaled(image.size() * 4), QStringLiteral("tray-artwork-chinese-initials"));
    picture(QStringLiteral("chinese-artist-zh"));

    // The initials' bright strokes, in the cell of each character: the second as full as the first, no ellipsis.
    const auto strokes = [&](int left, int right) {
        int count = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = left; x < right; ++x)
                count += luminance(pixelAt(image, x, y)) >= 170;
        return count;
    };
    // Two cells of 12 columns each, 10 to 22 and 22 to 34, one for each character.
    const int first = strokes(10, 22);
    const int second = strokes(22, 34);
    EXPECT_GT(first, 10) << "the first character shows";
    // The second cell must reach three quarters of the first; with 40 bright pixels in the first,
    // the second needs at least 30.
    EXPECT_GE(second, first * 3 / 4) << first << " bright pixels in the first character, " << second
                                     << " in the second";
}

TEST_F(MenuBarPlayerViewTest, ItsTransportDrivesPlaybackAndTheWindowButtonAsksForTheMainWindow)
{
    viewModel().setAlbums({ albumTile(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")) });
    QList<QueueItem> queue = queueOf({ QStringLiteral("So What"), QStringLiteral("Freddie Freeloader") });
    // Each entry gets the album tile's album and artist, so the tray finds its artwork.
    for (QueueItem& entry : queue) {
        entry.album = QStringLiteral("Kind of Blue");
        entry.artist = QStringLiteral("Miles Davis");
    }
    viewModel().setPlaylist(queue);
    settle();

    QTest::mouseClick(parts().playButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().isPlaying());
    EXPECT_EQ(parts().playButton()->symbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(parts().playButton()->toolTip(), QStringLiteral("Pause"));
    // The spectrum strip follows the playing state as well.
    EXPECT_TRUE(parts().strip()->isPlaying());
    EXPECT_EQ(parts().artist()->text(), QStringLiteral("Miles Davis"));
    EXPECT_TRUE(parts().artwork()->isVisible());
    picture(QStringLiteral("playing-en"));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    picture(QStringLiteral("playing-zh"));

    QTest::mouseClick(parts().nextButton(), Qt::LeftButton);
    EXPECT_EQ(currentTitle(), QStringLiteral("Freddie Freeloader"));
    EXPECT_EQ(parts().title()->text(), QStringLiteral("Freddie Freeloader"));
    QTest::mouseClick(parts().nextButton(), Qt::LeftButton);
    // Next on the last entry wraps round to the first.
    EXPECT_EQ(currentTitle(), QStringLiteral("So What")) << "next wraps round as a user's request";
    QTest::mouseClick(parts().previousButton(), Qt::LeftButton);
    // Previous on the first entry leaves it on "So What".
    EXPECT_EQ(currentTitle(), QStringLiteral("So What"));

    // Paused: the entry stays and the button offers play.
    QTest::mouseClick(parts().playButton(), Qt::LeftButton);
    EXPECT_FALSE(viewModel().isPlaying());
    EXPECT_EQ(parts().title()->text(), QStringLiteral("So What"));
    EXPECT_EQ(parts().playButton()->symbol(), QStringLiteral("play.fill"));

    // The spy counts emissions of mainWindowRequested; one click must give exactly one.
    QSignalSpy requested(&view(), &MenuBarPlayerView::mainWindowRequested);
    QTest::mouseClick(view().mainWindowButton(), Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);
}

} // namespace
} // namespace quillmere::test
