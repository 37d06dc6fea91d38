// The full-screen player against a real view model (fake engine, manual
// clock): the column at several screen heights, what it shows for an empty
// queue and for an entry, its controls, the disc's turning on the clock, and
// pictures in both languages with and without artwork.

#include "player/FullScreenPlayerView.h"
#include "library/ViewModelFixture.h"
#include "library/ViewModelRecords.h"
#include "player/DiscStage.h"
#include "player/PlayerSlider.h"
#include "support/TestSupport.h"
#include "theme/AppTheme.h"
#include "theme/CapsuleLabel.h"
#include "theme/FittedLabel.h"
#include "theme/LinkText.h"
#include "theme/Motion.h"
#include "theme/SymbolButton.h"
#include "theme/ThemeTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace std::chrono_literals;

// Tests the full-screen player view, built over the fixture's view model and handed the fixture's
// manual scheduler, which is the clock that turns the disc. Each test sets state through the view
// model (albums, playlist, language, playing, ambient colour), lets the queued events run with
// settle(), then checks the view's widgets through its accessors or drives them with QTest clicks
// and keys. SetUp switches Motion off before the view exists, and TearDown destroys the view
// before switching it back on. keep() finishes any transitions and saves a grab of the view as a
// picture artifact under "player/".
class FullScreenPlayerViewTest : public test::ViewModelFixture {
protected:
    void SetUp() override
    {
        // Motion stays off for the whole test and is restored only in TearDown, after the view has
        // been destroyed.
        Motion::setEnabled(false);
        launch();
        // The scheduler passed here is the one the disc test moves with advance(); the view gets
        // no parent widget.
        m_view = std::make_unique<FullScreenPlayerView>(viewModel(), nullptr, &scheduler());
        // 1280 by 800 is the default size, and several tests rely on it: at 800 high the stage is
        // below its full side.
        m_view->resize(1280, 800);
    }
    void TearDown() override
    {
        // The view goes first, so it is already gone when Motion is re-enabled.
        m_view.reset();
        Motion::setEnabled(true);
    }

    FullScreenPlayerView& view() { return *m_view; }

    void show()
    {
        view().show();
        settle();
    }

    static void settle()
    {
        // Three passes, so that events posted while an earlier pass is handled are also delivered
        // before the checks run.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // A queue of two entries of one album, the first playing, the album in the library.
    void loadAlbum(bool withArtwork)
    {
        QueueItem first = test::queueEntry(QStringLiteral("/music/a.flac"), QStringLiteral("Blue in Green"),
            QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"), true);
        // This quality text is what the signal capsule shows; clearing it is how other tests hide
        // the capsule.
        first.quality = QStringLiteral("FLAC 24-bit / 96 kHz");
        QueueItem second = test::queueEntry(QStringLiteral("/music/b.flac"), QStringLiteral("So What"),
            QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"));
        // Stays empty without artwork, so the album then carries only its two colours.
        std::optional<QByteArray> cover;
        if (withArtwork) {
            QImage image(256, 256, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 256, 256);
            gradient.setColorAt(0, QColor(30, 80, 200));
            gradient.setColorAt(1, QColor(240, 190, 60));
            painter.fillRect(image.rect(), gradient);
            painter.setBrush(QColor(250, 250, 250));
            painter.drawEllipse(QPointF(128, 128), 50, 50);
            cover = test::encodedImage(image);
        }
        // The ID is built from the entry's own album and artist with "local";
        // EveryWayOutSetsShowFullPlayerFalse expects exactly this ID to be selected after a link
        // is clicked.
        viewModel().setAlbums({ Album(Album::makeID(first.album, first.artist, QStringLiteral("local")), first.album,
            first.artist, 1959, QStringLiteral("Jazz"), 2, QStringLiteral("15:00"), 900, first.quality,
            { QColor(40, 70, 160), QColor(200, 120, 60) }, cover, std::nullopt) });
        viewModel().setPlaylist({ first, second });
        // A different ambient colour for each case, so the two kinds of picture differ in their
        // background as well.
        viewModel().setAmbientColor(withArtwork ? QColor(60, 110, 220) : QColor(200, 120, 60));
    }

    void keep(const QString& name)
    {
        // Transitions are finished first, so the saved picture shows the settled state rather than
        // one partway through.
        view().finishTransitions();
        view().grab().save(test::artifactPath(QStringLiteral("player/") + name + QStringLiteral(".png")));
    }

    std::unique_ptr<FullScreenPlayerView> m_view;
};

// Checks the column at four heights with a 1280 width, then calls the static column rule directly.
TEST_F(FullScreenPlayerViewTest, ColumnFitsEveryScreenFromSixHundredHigh)
{
    loadAlbum(false);
    struct Case {
        int height;
        int stageSide; // 0: smaller than the full 470, whatever fits
    };
    // The two short screens expect a squeezed stage; at 1080 and 1440 the full 470 side fits.
    const Case cases[] = { { 600, 0 }, { 800, 0 }, { 1080, 470 }, { 1440, 470 } };
    for (const Case& c : cases) {
        view().resize(1280, c.height);
        show();
        const int side = view().stage()->width();
        if (c.stageSide) {
            EXPECT_EQ(side, c.stageSide) << c.height;
        } else {
            EXPECT_LT(side, 470) << c.height;
        }
        // Even at 600 high the stage must stay larger than 150.
        EXPECT_GT(side, 150) << c.height;
        // The stage is square: its height equals its width at every height.
        EXPECT_EQ(view().stage()->height(), side);

        // Stage, title block and the three rows, 26 apart, centred, between the two flexible spaces.
        QWidget* column[]
            = { view().stage(), view().titleBlock(), view().progressRow(), view().transportRow(), view().volumeRow() };
        // The stage must begin at or below the top spacer's minimum.
        EXPECT_GE(column[0]->y(), FullScreenPlayerView::kTopSpacerMinimum) << c.height;
        for (size_t i = 0; i < std::size(column); ++i) {
            // 640 is half of 1280; the one-pixel tolerance allows for blocks of odd width.
            EXPECT_NEAR(column[i]->geometry().center().x(), 640, 1) << c.height << " block " << i;
            if (i > 0) {
                // QRect::bottom() is the last row inside the rectangle, so bottom() + 1 is the
                // first row below it; the gap up to the next block's top must be exactly kSpacing.
                EXPECT_EQ(column[i]->y() - column[i - 1]->geometry().bottom() - 1, FullScreenPlayerView::kSpacing)
                    << c.height << " block " << i;
            }
        }
        // The volume row's first row below it, plus the bottom spacer's minimum, must still fit
        // inside the screen height.
        EXPECT_LE(view().volumeRow()->geometry().bottom() + 1 + FullScreenPlayerView::kBottomSpacerMinimum, c.height)
            << c.height;
        EXPECT_LE(view().titleBlock()->width(), FullScreenPlayerView::kTitleBlockMaxWidth);
        // The close button sits 18 from the top right corner.
        EXPECT_EQ(view().closeButton()->geometry().topRight(), QPoint(1280 - 18 - 1, 18));
        // One picture per height, for example "layout-1280x600".
        keep(QStringLiteral("layout-1280x%1").arg(c.height));
    }

    // The column rule itself: the stage gives way first, the spaces keep their minimums.
    EXPECT_EQ(FullScreenPlayerView::column(1080, 200).stageSide, 470);
    // With 600 and 200 the expected side is 600 - 200 - 156 - 44 = 200, well under 470, while the
    // top stays at its minimum.
    const FullScreenPlayerView::Column tight = FullScreenPlayerView::column(600, 200);
    EXPECT_EQ(tight.stageSide, 600 - 200 - 6 * 26 - 44);
    EXPECT_EQ(tight.top, FullScreenPlayerView::kTopSpacerMinimum);
}

// Runs in both languages at the default 800 height, comparing the stage's geometry for an empty
// queue, for an entry with a capsule, and for one without.
TEST_F(FullScreenPlayerViewTest, TheDiscKeepsItsSizeWhateverTheTextUnderIt)
{
    // 800 high: the stage is smaller than its full size, so the text under it could squeeze it.
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        viewModel().setPlaylist({});
        show();
        // The geometry with an empty queue is the reference for both later checks.
        const QRect empty = view().stage()->geometry();
        // An assertion, because at full size there would be no squeezing to test.
        ASSERT_LT(empty.width(), DiscStage::kRingSide);
        loadAlbum(false);
        settle();
        ASSERT_TRUE(view().signalCapsule()->isVisible());
        EXPECT_EQ(view().stage()->geometry(), empty) << "a track started";
        QList<QueueItem> queue = viewModel().playlist();
        // Clearing the quality hides the capsule, so the second check covers the case of a shorter
        // text block.
        queue[0].quality.clear();
        viewModel().setPlaylist(queue);
        settle();
        EXPECT_EQ(view().stage()->geometry(), empty) << "no capsule";
        // The blocks under it still follow 26 apart, and the last keeps its margin.
        EXPECT_EQ(view().titleBlock()->y(), empty.bottom() + 1 + FullScreenPlayerView::kSpacing);
        EXPECT_LE(view().volumeRow()->geometry().bottom() + 1 + FullScreenPlayerView::kBottomSpacerMinimum, 800);
    }
}

TEST_F(FullScreenPlayerViewTest, EmptyQueueShowsNotPlayingWithoutLinksOrCapsule)
{
    // Each pair holds a language and its expected title; the Chinese title comes from L10n rather
    // than being written out here.
    for (const auto& [language, title] : { std::pair { AppLanguage::english, QStringLiteral("Not Playing") },
             std::pair { AppLanguage::simplifiedChinese,
                 L10n::text(L10nKey::notPlaying, ResolvedLanguage::simplifiedChinese) } }) {
        viewModel().setLanguageSetting(language);
        show();
        EXPECT_EQ(view().titleLabel()->text(), title);
        EXPECT_FALSE(view().linksRow()->isVisible());
        EXPECT_FALSE(view().signalCapsule()->isVisible());
        // With no entry there is no duration, and the button shows "--:--".
        EXPECT_EQ(view().durationButton()->text(), QStringLiteral("--:--"));
        // An empty queue gives the disc an empty identity.
        EXPECT_EQ(view().stage()->discIdentity(), QString());
        keep(QStringLiteral("empty-") + (language == AppLanguage::english ? "en" : "zh"));
    }
    // Guards the loop: if the two titles were equal, the Chinese case would test nothing new.
    EXPECT_NE(L10n::text(L10nKey::notPlaying, ResolvedLanguage::simplifiedChinese), QStringLiteral("Not Playing"));
}

TEST_F(FullScreenPlayerViewTest, EntryShowsTitleLinksAndTheQualityCapsuleOnlyWhenThereIsOne)
{
    loadAlbum(false);
    show();
    EXPECT_EQ(view().titleLabel()->text(), QStringLiteral("Blue in Green"));
    EXPECT_TRUE(view().linksRow()->isVisible());
    EXPECT_EQ(view().artistLink()->text(), QStringLiteral("Miles Davis"));
    EXPECT_EQ(view().albumLink()->text(), QStringLiteral("Kind of Blue"));
    ASSERT_TRUE(view().signalCapsule()->isVisible());
    EXPECT_EQ(view().signalCapsule()->text(), QStringLiteral("FLAC 24-bit / 96 kHz"));
    // The disc's identity is the playing entry's title.
    EXPECT_EQ(view().stage()->discIdentity(), QStringLiteral("Blue in Green"));
    // The vinyl finds its album because the entry's album and artist match the album that
    // loadAlbum put in the library.
    EXPECT_TRUE(view().stage()->vinyl().album().has_value());

    QList<QueueItem> queue = viewModel().playlist();
    queue[0].quality.clear();
    viewModel().setPlaylist(queue);
    // Checked without settle(), so the capsule must hide as soon as the playlist is set.
    EXPECT_FALSE(view().signalCapsule()->isVisible());
}

// Long names beside each other: they give way, the dash between them stays
// whole, and a cut artist keeps to the dash as the album does.
TEST_F(FullScreenPlayerViewTest, TheDashBetweenALongArtistAndALongAlbumStaysWholeWithEvenRoomOnBothSides)
{
    const QString album = QStringLiteral("Complete Recordings of the Late Symphonies and Concertos, Volume Two");
    // Three artists: a long English name, a run of wide letters, and a long Chinese name.
    const QString artists[] = {
        QStringLiteral("The Orchestra and Chorus of a Very Long Named Festival Ensemble"),
        QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
        QStringLiteral("维也纳爱乐乐团与维也纳国家歌剧院合唱团及独唱家们联合演出"),
    };
    // Counts the rounds, so only the first artist's two languages are saved as pictures.
    int picture = 0;
    for (const QString& artist : artists) {
        viewModel().setPlaylist(
            { test::queueEntry(QStringLiteral("/music/long.flac"), QStringLiteral("Adagio"), album, artist, true) });
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
            // Puts the artist into every failure message inside this round.
            SCOPED_TRACE(artist.toStdString());
            viewModel().setLanguageSetting(language);
            show();
            EXPECT_TRUE(test::labelShowsWhole(*view().linksRow(), QStringLiteral("—")));
            // The artist link must be narrower than its size hint, which shows that it really was
            // cut.
            EXPECT_LT(view().artistLink()->width(), view().artistLink()->sizeHint().width()) << "the names gave way";
            // The gaps are measured between the dash and the labels on either side; a negative gap
            // fails the next assertion.
            const auto [before, after] = test::gapsAroundLabel(*view().linksRow(), QStringLiteral("—"));
            ASSERT_GE(before, 0);
            // The two gaps may differ by at most 3 px.
            EXPECT_LE(std::abs(before - after), 3) << before << " px before the dash, " << after << " after";
            if (picture++ < 2)
                keep(QStringLiteral("long-names-") + (language == AppLanguage::english ? "en" : "zh"));
        }
    }
}

TEST_F(FullScreenPlayerViewTest, ControlsCallTheViewModelAndShowItsModes)
{
    loadAlbum(false);
    show();

    struct RepeatCase {
        PlaybackRepeatMode mode;
        const char* symbol;
        bool accent;
        L10nKey help;
    };
    // Listed in the order the clicks go through: off, then all, then one; each click moves to the
    // next.
    const RepeatCase repeats[] = {
        { PlaybackRepeatMode::off, "repeat", false, L10nKey::repeatOff },
        { PlaybackRepeatMode::all, "repeat", true, L10nKey::repeatAll },
        { PlaybackRepeatMode::one, "repeat.1", true, L10nKey::repeatOne },
    };
    for (const RepeatCase& c : repeats) {
        // An assertion, because every later row assumes the previous click moved to this mode.
        ASSERT_EQ(viewModel().repeatMode(), c.mode);
        EXPECT_EQ(view().repeatButton()->symbol(), QLatin1String(c.symbol));
        // Only all and one light the button in the accent colour.
        EXPECT_EQ(view().repeatButton()->color().role() == ThemeColor::Role::litAccent, c.accent);
        EXPECT_EQ(view().repeatButton()->toolTip(), L10n::text(c.help, ResolvedLanguage::english));
        QTest::mouseClick(view().repeatButton(), Qt::LeftButton);
    }
    // A third click from one wraps the mode back to off.
    EXPECT_EQ(viewModel().repeatMode(), PlaybackRepeatMode::off);

    QTest::mouseClick(view().shuffleButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().isShuffleEnabled());
    EXPECT_EQ(view().shuffleButton()->color().role(), ThemeColor::Role::litAccent);
    // The tooltip is English because the language setting has not been changed in this test.
    EXPECT_EQ(view().shuffleButton()->toolTip(), QStringLiteral("Shuffle on"));

    viewModel().setPlaying(true);
    EXPECT_EQ(view().playButton()->symbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(view().playButton()->toolTip(), QStringLiteral("Pause"));
    viewModel().setPlaying(false);
    EXPECT_EQ(view().playButton()->symbol(), QStringLiteral("play.fill"));

    QTest::mouseClick(view().durationButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().showRemainingTime());

    view().volumeSlider()->setSliderPosition(250);
    // The slider's position 250 gives a volume of 0.25, so the slider runs from 0 to 1000 for
    // volumes 0 to 1.
    EXPECT_DOUBLE_EQ(viewModel().volume(), 0.25);
    viewModel().setVolume(0.8);
    // The reverse mapping: a volume of 0.8 puts the slider at 800.
    EXPECT_EQ(view().volumeSlider()->value(), 800);

    // A drag on the position scrubs without seeking; the thumb stays under the pointer until the release.
    view().resize(800, 600); // inside the offscreen screen, so the pointer lands
    settle();
    PlayerSlider* progress = view().progressSlider();
    const QPoint middle = progress->rect().center();
    QTest::mousePress(progress, Qt::LeftButton, {}, middle);
    // Pressing at the centre moves the model's progress to about 0.5, within 0.05.
    EXPECT_NEAR(viewModel().progress(), 0.5, 0.05);
    // The thumb's value at the press; while the button is down, a change in the model must not
    // move it.
    const int held = progress->value();
    viewModel().setProgress(0.1);
    EXPECT_EQ(progress->value(), held);
    QTest::mouseRelease(progress, Qt::LeftButton, {}, middle);
    viewModel().setProgress(0.3);
    // After the release the slider follows the model again: 0.3 becomes 300 on the 0 to 1000
    // scale.
    EXPECT_EQ(progress->value(), 300);
}

TEST_F(FullScreenPlayerViewTest, EveryWayOutSetsShowFullPlayerFalse)
{
    loadAlbum(false);
    view().resize(800, 600); // inside the offscreen screen, so every click lands
    // Five ways out: the close button, Escape, close(), and the two links.
    const std::function<void()> ways[] = {
        [this] { QTest::mouseClick(view().closeButton(), Qt::LeftButton); },
        [this] { QTest::keyClick(&view(), Qt::Key_Escape); },
        [this] { view().close(); },
        [this] { QTest::mouseClick(view().artistLink(), Qt::LeftButton); },
        [this] { QTest::mouseClick(view().albumLink(), Qt::LeftButton); },
    };
    for (size_t way = 0; way < std::size(ways); ++way) {
        // Set to true again before each way, so every way has an open player to close.
        viewModel().setShowFullPlayer(true);
        show();
        // Activated so that the Escape key reaches the view.
        view().activateWindow();
        ways[way]();
        // A key press clicks the close button the way a shortcut does: shown pressed, released a moment later.
        EXPECT_TRUE(test::waitUntil([this] { return !viewModel().showFullPlayer(); }, 2000)) << "way " << way;
    }
    // The links also show the artist and the album in the main window.
    EXPECT_EQ(viewModel().mode(), LibraryMode::albums);
    EXPECT_EQ(viewModel().selectedSidebar(), SidebarItem::albums);
    EXPECT_EQ(viewModel().selectedAlbumID(),
        Album::makeID(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"), QStringLiteral("local")));
}

TEST_F(FullScreenPlayerViewTest, EscapeInTheMiddleOfADragLetsThePositionGo)
{
    loadAlbum(false);
    view().resize(800, 600); // inside the offscreen screen, so the pointer lands
    viewModel().setShowFullPlayer(true);
    show();
    view().activateWindow();
    PlayerSlider* progress = view().progressSlider();
    // The press starts at the centre, and a move of a quarter of the width to the right turns it
    // into a drag.
    QTest::mousePress(progress, Qt::LeftButton, {}, progress->rect().center());
    QTest::mouseMove(progress, progress->rect().center() + QPoint(progress->width() / 4, 0));
    ASSERT_TRUE(progress->isEditing());
    // Escape closes the player while the button stays down.
    QTest::keyClick(&view(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([this] { return !viewModel().showFullPlayer(); }, 2000));
    // Closing ends the drag even though the mouse button has not been released.
    EXPECT_FALSE(progress->isEditing());
    viewModel().setProgress(0.3);
    EXPECT_EQ(progress->value(), 300) << "the position shows the model again";
    // The release comes only after the player has closed.
    QTest::mouseRelease(progress, Qt::LeftButton, {}, progress->rect().center());
}

TEST_F(FullScreenPlayerViewTest, DiscTurnsOnlyWhilePlayingAndShownAndNeverJumps)
{
    loadAlbum(false);
    viewModel().setPlaying(true);
    show();
    // The timeline's first date causes nothing, the second records it, the third turns.
    EXPECT_TRUE(view().isAnimating());
    EXPECT_FALSE(view().rotation().lastTick());
    scheduler().advance(33ms);
    EXPECT_TRUE(view().rotation().lastTick());
    EXPECT_EQ(view().stage()->angle(), 0);
    scheduler().advance(33ms);
    // The second step turns the disc by 33 ms at 18 degrees a second, that is 0.594 degrees.
    EXPECT_NEAR(view().stage()->angle(), 0.033 * 18, 1e-9);

    // Paused: no timer runs, the disc stands.
    viewModel().setPlaying(false);
    EXPECT_FALSE(view().isAnimating());
    // Pausing also stops every timer on the scheduler, not just the turning.
    EXPECT_EQ(scheduler().activeTimerCount(), 0);
    const double paused = view().stage()->angle();
    scheduler().advance(10s);
    // Ten seconds on the clock leave the angle exactly where it stood.
    EXPECT_EQ(view().stage()->angle(), paused);

    // Resumed after ten seconds: the first turning step is clamped to 1.8 degrees.
    viewModel().setPlaying(true);
    scheduler().advance(33ms);
    // 1.8 degrees is 0.1 s at 18 degrees a second, so the ten-second gap does not make the disc
    // jump.
    EXPECT_NEAR(view().stage()->angle(), paused + 1.8, 1e-9);

    // A new track keeps the angle; the same title keeps the disc.
    const double before = view().stage()->angle();
    QList<QueueItem> queue = viewModel().playlist();
    // The playing flag moves from the first entry to the second, which starts a new track.
    queue[0].isPlaying = false;
    queue[1].isPlaying = true;
    viewModel().setPlaylist(queue);
    EXPECT_EQ(view().stage()->discIdentity(), QStringLiteral("So What"));
    // The angle does not go back to zero when the track changes.
    EXPECT_GE(view().stage()->angle(), before);

    // Hidden: nothing animates; shown again, the disc starts afresh.
    view().hide();
    EXPECT_FALSE(view().isAnimating());
    view().show();
    // After hide() and show() the angle is back at zero, and the animation runs again.
    EXPECT_EQ(view().stage()->angle(), 0);
    EXPECT_TRUE(view().isAnimating());
}

TEST_F(FullScreenPlayerViewTest, PicturesWithAndWithoutArtworkInBothLanguages)
{
    // Zero-initialised, then each band is filled with 0.15 + 0.7 * |sin(0.37 * i)|, a value
    // between 0.15 and 0.85.
    SpectrumBands bands {};
    for (size_t i = 0; i < bands.size(); ++i)
        bands[i] = float(0.15 + 0.7 * std::abs(std::sin(double(i) * 0.37)));
    for (const bool artwork : { true, false }) {
        loadAlbum(artwork);
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
            viewModel().setLanguageSetting(language);
            viewModel().setPlaying(true);
            show();
            viewModel().spectrum()->publish(bands, bands, 0.6f);
            // 100 ms on the clock lets the published spectrum and the disc's turning reach the
            // picture.
            scheduler().advance(100ms);
            // Names such as "artwork-en" or "colours-zh"; the paused shot adds "-paused".
            const QString name
                = QStringLiteral("%1-%2").arg(artwork ? QStringLiteral("artwork") : QStringLiteral("colours"),
                    language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh"));
            keep(name);
            viewModel().setPlaying(false);
            keep(name + QStringLiteral("-paused"));
        }
    }
    // The loops end without artwork and in Chinese, so this last shot shows that state at 600
    // high, as its name says.
    view().resize(1280, 600);
    viewModel().setPlaying(true);
    keep(QStringLiteral("colours-zh-600"));
}

} // namespace
} // namespace quillmere
