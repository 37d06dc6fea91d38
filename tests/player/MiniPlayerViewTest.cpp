// The mini player: what it shows with an empty queue and on an entry, in both
// languages; its transport, the position drag seeking once on release, the
// total and remaining time, the back button that hovering reveals, and files
// dropped on it.

#include "PlayerTestSupport.h"

#include "library/PlaybackFixture.h"

#include "platform/DefaultsKeys.h"
#include "player/MiniPlayerView.h"
#include "player/PlayerSlider.h"
#include "player/PlayerSurfaceParts.h"
#include "player/SpectrumStrip.h"
#include "theme/AlbumArtwork.h"
#include "theme/ArtworkPlaceholder.h"
#include "theme/FittedLabel.h"
#include "theme/Motion.h"
#include "theme/SymbolButton.h"
#include "theme/ThemeTestSupport.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace quillmere::test {
namespace {

class MiniPlayerViewTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        Motion::setEnabled(false);
        launch();
        applyDarkStyle();
        m_view = std::make_unique<MiniPlayerView>(viewModel());
        m_view->show();
        settle();
    }
    void TearDown() override
    {
        m_view.reset();
        Motion::setEnabled(true);
    }

    MiniPlayerView& view() { return *m_view; }
    const PlayerSurfaceParts& parts() { return m_view->parts(); }

    // The resting look, without the back button that the offscreen pointer's whereabouts may bring up.
    void picture(const QString& name)
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(m_view.get(), &leave);
        settle();
        keepPlayerImage(renderView(view()), QStringLiteral("mini-") + name);
    }

    // Two entries of an album the library knows, by an artist.
    void fillQueue()
    {
        viewModel().setAlbums({ albumTile(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")) });
        QList<QueueItem> queue = queueOf({ QStringLiteral("So What"), QStringLiteral("Freddie Freeloader") });
        for (QueueItem& entry : queue) {
            entry.album = QStringLiteral("Kind of Blue");
            entry.artist = QStringLiteral("Miles Davis");
        }
        viewModel().setPlaylist(queue);
        settle();
    }

    static QString zh(L10nKey key) { return L10n::text(key, ResolvedLanguage::simplifiedChinese); }

private:
    std::unique_ptr<MiniPlayerView> m_view;
};

TEST_F(MiniPlayerViewTest, AnEmptyQueueReadsNotPlayingInTheLanguageSetting)
{
    EXPECT_EQ(view().size(), QSize(480, 128));
    struct Case {
        AppLanguage language;
        QString notPlaying, play, back, toggle;
    };
    const Case cases[] = {
        { AppLanguage::english, "Not Playing", "Play", "Back to Main Window",
            "Switch between total and remaining time" },
        { AppLanguage::simplifiedChinese, zh(L10nKey::notPlaying), zh(L10nKey::play), zh(L10nKey::backToMainWindow),
            zh(L10nKey::toggleRemainingTime) },
    };
    for (const Case& c : cases) {
        viewModel().setLanguageSetting(c.language);
        picture(QStringLiteral("empty-") + languageName(c.language));
        EXPECT_EQ(parts().title()->text(), c.notPlaying);
        EXPECT_EQ(parts().artist()->text(), QString());
        EXPECT_EQ(parts().playButton()->symbol(), QStringLiteral("play.fill"));
        EXPECT_EQ(parts().playButton()->toolTip(), c.play);
        EXPECT_EQ(view().backButton()->toolTip(), c.back);
        EXPECT_EQ(view().durationButton()->toolTip(), c.toggle);
    }
    EXPECT_TRUE(parts().placeholder()->isVisible());
    EXPECT_FALSE(parts().artwork()->isVisible());
    EXPECT_EQ(view().durationButton()->text(), QStringLiteral("--:--"));
    EXPECT_FALSE(parts().strip()->isPlaying());
}

TEST_F(MiniPlayerViewTest, ShowsTheEntryPlayingAndPausedWithItsAlbumsArtwork)
{
    fillQueue();
    EXPECT_EQ(parts().title()->text(), QStringLiteral("So What"));
    EXPECT_EQ(parts().artist()->text(), QStringLiteral("Miles Davis"));
    EXPECT_TRUE(parts().artwork()->isVisible());
    EXPECT_EQ(parts().artwork()->album().title(), QStringLiteral("Kind of Blue"));

    QTest::mouseClick(parts().playButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().isPlaying());
    EXPECT_EQ(parts().playButton()->symbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(parts().playButton()->toolTip(), QStringLiteral("Pause"));
    EXPECT_TRUE(parts().strip()->isPlaying());
    viewModel().seek(0.35);
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        picture(QStringLiteral("playing-") + languageName(language));
    }
    EXPECT_EQ(parts().playButton()->toolTip(), zh(L10nKey::pause));

    // Paused: the entry stays, the button offers play, the strip lies low.
    QTest::mouseClick(parts().playButton(), Qt::LeftButton);
    EXPECT_FALSE(viewModel().isPlaying());
    EXPECT_EQ(parts().title()->text(), QStringLiteral("So What"));
    EXPECT_EQ(parts().playButton()->symbol(), QStringLiteral("play.fill"));
    EXPECT_FALSE(parts().strip()->isPlaying());
    picture(QStringLiteral("paused-zh"));
}

TEST_F(MiniPlayerViewTest, PreviousAndNextSkipAsAUsersRequest)
{
    fillQueue();
    QTest::mouseClick(parts().playButton(), Qt::LeftButton);
    QTest::mouseClick(parts().nextButton(), Qt::LeftButton);
    EXPECT_EQ(currentTitle(), QStringLiteral("Freddie Freeloader"));
    EXPECT_EQ(parts().title()->text(), QStringLiteral("Freddie Freeloader"));
    QTest::mouseClick(parts().previousButton(), Qt::LeftButton);
    EXPECT_EQ(currentTitle(), QStringLiteral("So What"));
    // From the last entry next wraps round, with repeat off.
    QTest::mouseClick(parts().nextButton(), Qt::LeftButton);
    QTest::mouseClick(parts().nextButton(), Qt::LeftButton);
    EXPECT_EQ(currentTitle(), QStringLiteral("So What"));
    EXPECT_TRUE(viewModel().isPlaying());
}

TEST_F(MiniPlayerViewTest, DraggingThePositionMovesTheTimeAndSeeksOnceOnRelease)
{
    fillQueue();
    viewModel().playItem(viewModel().playlist().at(0).id(), true);
    viewModel().seek(0.1);
    settle();
    PlayerSlider& slider = *view().progressSlider();
    const auto at = [&](double fraction) { return pointOnGroove(slider, fraction); };
    const QString before = view().elapsedLabel()->text();
    engine().calls.clear();
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(0.1));
    QTest::mouseMove(&slider, at(0.5));
    QTest::mouseMove(&slider, at(0.8));
    EXPECT_NE(view().elapsedLabel()->text(), before) << "the elapsed time follows the thumb";
    EXPECT_EQ(transportCalls(), QStringList()) << "no seek while the thumb is held";
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(0.8));
    const QStringList calls = transportCalls();
    ASSERT_EQ(calls.size(), 1) << calls.join(u", ").toStdString();
    const QStringList seek = calls.at(0).split(QLatin1Char(' '));
    EXPECT_EQ(seek.value(0), QStringLiteral("schedule"));
    // Where the thumb was let go: near 0.8 of the groove, to the step the slider has.
    EXPECT_NEAR(slider.fraction(), 0.8, 0.03);
    EXPECT_NEAR(seek.value(1).toDouble(), slider.fraction() * FakePlaybackEngine::kDefaultDuration, 1);
    EXPECT_NEAR(viewModel().progress(), slider.fraction(), 0.001);
}

// The played part of the position is drawn in the artwork's colour, which a dark cover makes near black: it is
// shown as the accent is, standing out by 3 : 1 from the window around it, and a colour that already does so
// is drawn as it is.
TEST_F(MiniPlayerViewTest, ThePlayedPartOfThePositionShowsWhateverTheArtworksColour)
{
    fillQueue();
    viewModel().playItem(viewModel().playlist().at(0).id(), true);
    viewModel().seek(0.6);
    PlayerSlider& slider = *view().progressSlider();
    for (const QColor& ambient :
        { QColor(0x0F, 0x0F, 0x14), QColor(0x1A, 0x1A, 0x1A), QColor(0x2B, 0x3A, 0x5A), QColor(0x3D, 0xDC, 0x97) }) {
        SCOPED_TRACE(ambient.name().toStdString());
        viewModel().setAmbientColor(ambient);
        settle();
        const QImage image = renderView(view());
        const QPoint origin = slider.mapTo(&view(), QPoint());
        const QPoint start = pointOnGroove(slider, 0.05) + origin;
        const QPoint end = pointOnGroove(slider, 0.4) + origin;
        const QColor around = logicalPixel(image, QPoint(start.x(), origin.y() + 1));
        EXPECT_GE(strongestContrast(image, QRect(start - QPoint(0, 1), end + QPoint(0, 1)), around), 3.0)
            << "beside " << around.name().toStdString();
        if (contrastRatio(ambient, AppTheme::windowBackground()) >= 3.0) {
            EXPECT_EQ(slider.palette().color(QPalette::Highlight), ambient);
        }
    }
}

TEST_F(MiniPlayerViewTest, TheTimeButtonSwitchesToTheRemainingTimeAndStoresTheChoice)
{
    fillQueue();
    viewModel().playItem(viewModel().playlist().at(0).id(), true);
    EXPECT_EQ(view().durationButton()->text(), QStringLiteral("3:00"));
    QTest::mouseClick(view().durationButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().showRemainingTime());
    EXPECT_TRUE(view().durationButton()->text().startsWith(QLatin1Char('-')))
        << view().durationButton()->text().toStdString();
    EXPECT_TRUE(defaults().value(DefaultsKeys::showRemainingTime).toBool());
    QTest::mouseClick(view().durationButton(), Qt::LeftButton);
    EXPECT_EQ(view().durationButton()->text(), QStringLiteral("3:00"));
}

TEST_F(MiniPlayerViewTest, HoveringRevealsTheBackButtonWhichAsksForTheMainWindow)
{
    const auto opacity
        = [this] { return static_cast<QGraphicsOpacityEffect*>(view().backButton()->graphicsEffect())->opacity(); };
    // The pointer starts outside (where an earlier test left it counts for nothing).
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view(), &leave);
    EXPECT_FALSE(view().backButton()->isVisible());
    QEnterEvent enter(QPointF(100, 60), QPointF(100, 60), view().mapToGlobal(QPointF(100, 60)));
    QCoreApplication::sendEvent(&view(), &enter);
    settle();
    EXPECT_TRUE(view().isHovering());
    EXPECT_TRUE(view().backButton()->isVisible());
    EXPECT_DOUBLE_EQ(opacity(), 1.0);
    // At the top right, inside the view.
    const QRect back = view().backButton()->geometry();
    EXPECT_EQ(back.size(), QSize(24, 24));
    EXPECT_EQ(back.topRight(), QPoint(view().width() - 8 - 1, 8));
    // Pictured at once: the offscreen pointer's own whereabouts would end the hover on the next turn.
    keepPlayerImage(renderView(view()), QStringLiteral("mini-hover-en"));
    // The title gives way to it, and to the window's own buttons beside it, and takes the room back after.
    // Laid out at once: a turn of the event loop would let the offscreen pointer end the hover.
    const auto titleArea = [this] {
        const FittedLabel* title = parts().title();
        title->parentWidget()->layout()->activate();
        return QRect(title->mapTo(&view(), QPoint(0, 0)), title->size());
    };
    const int widthAtRest = view().width() - 14 - titleArea().left();
    EXPECT_FALSE(titleArea().intersects(back));
    view().setTopTrailingReserve(60);
    EXPECT_FALSE(titleArea().intersects(view().backButton()->geometry()));
    EXPECT_LT(titleArea().right(), view().width() - 8 - 60 - 24);

    QCoreApplication::sendEvent(&view(), &leave);
    EXPECT_FALSE(view().isHovering());
    EXPECT_FALSE(view().backButton()->isVisible());
    EXPECT_EQ(titleArea().width(), widthAtRest);

    QCoreApplication::sendEvent(&view(), &enter);
    QSignalSpy requested(&view(), &MiniPlayerView::backToMainRequested);
    QTest::mouseClick(view().backButton(), Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);
}

TEST_F(MiniPlayerViewTest, DroppedFilesAreImportedAndOtherDragsRefused)
{
    // A drag is taken only when it carries a file; the drop then goes to the import.
    const auto drag = [this](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(200, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(200, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view(), &drop);
        return drop.isAccepted();
    };
    QSignalSpy importing(&viewModel(), &LibraryViewModel::importProgressChanged);
    EXPECT_FALSE(drag({ QUrl(QStringLiteral("https://example.com/song.mp3")) }));
    EXPECT_EQ(importing.count(), 0);
    EXPECT_TRUE(drag({ QUrl::fromLocalFile(file(QStringLiteral("dropped.flac"))) }));
    EXPECT_TRUE(waitUntil([&] { return importing.count() > 0; })) << "the drop went to the import";
}

} // namespace
} // namespace quillmere::test
