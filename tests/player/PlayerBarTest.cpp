// The player bar: the current entry it shows, each control's look, help text
// and effect on the view model in both languages, the transport driving
// playback, the position drag seeking once on release, the output menu's
// checks, the equalizer button and popover, and that the position tick
// repaints only the position.

#include "PlayerTestSupport.h"

#include "library/PlaybackFixture.h"

#include "player/EQPopover.h"
#include "player/OutputMenuButton.h"
#include "player/PlayerBar.h"
#include "player/PlayerSlider.h"
#include "player/SpectrumStrip.h"
#include "player/TransportButton.h"
#include "theme/AlbumArtwork.h"
#include "theme/ArtworkPlaceholder.h"
#include "theme/CapsuleLabel.h"
#include "theme/FittedLabel.h"
#include "theme/LinkText.h"

#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace quillmere::test {
namespace {

// Each test gets a PlayerBar over the PlaybackFixture's view model, with its fake engine and
// devices. Unlike the panel tests, Motion is left as it is.
class PlayerBarTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        launch();
        applyDarkStyle();
        m_bar = std::make_unique<PlayerBar>(viewModel());
        // At 1360 px the bar has room for the whole signal path. The least-width test shrinks the
        // bar and then restores this width.
        m_bar->resize(1360, 100);
        m_bar->show();
        settle();
    }
    void TearDown() override { m_bar.reset(); }

    PlayerBar& bar() { return *m_bar; }

    // The seconds of a time text such as "2:06"; -1 for anything else.
    static double seconds(const QString& text)
    {
        // "2:06" splits into two parts and gives 2 × 60 + 6 = 126. "1:02:03" has three parts and
        // gives -1, as does any text without a colon.
        const QStringList parts = text.split(QLatin1Char(':'));
        return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
    }

    void fillQueue()
    {
        // Both entries are from the same album and artist. Only the first gets a quality, which
        // the signal capsule shows before anything plays.
        QList<QueueItem> queue { queueEntry(QStringLiteral("/music/kob/01.flac"), QStringLiteral("So What"),
                                     QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")),
            queueEntry(QStringLiteral("/music/kob/02.flac"), QStringLiteral("Freddie Freeloader"),
                QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")) };
        queue[0].quality = QStringLiteral("FLAC 24-bit / 96 kHz");
        viewModel().setPlaylist(queue);
        settle();
    }

    // Returns the rendered image as well as keeping it, so a test can measure pixels in the very
    // picture it saved.
    QImage picture(const QString& name)
    {
        settle();
        const QImage image = renderView(bar());
        keepPlayerImage(image, QStringLiteral("bar-") + name);
        return image;
    }

private:
    std::unique_ptr<PlayerBar> m_bar;
};

TEST_F(PlayerBarTest, EmptyQueueSaysNotPlayingWithoutLinkOrLovedButton)
{
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        picture(QStringLiteral("empty-") + languageName(language));
        // English is checked against a fixed literal. Chinese is checked against L10n, so it
        // follows the translation.
        EXPECT_EQ(bar().titleLabel()->text(),
            language == AppLanguage::english ? QStringLiteral("Not Playing")
                                             : L10n::text(L10nKey::notPlaying, ResolvedLanguage::simplifiedChinese));
    }
    EXPECT_FALSE(bar().artistLink()->isVisible());
    EXPECT_FALSE(bar().lovedButton()->isVisible());
    EXPECT_FALSE(bar().signalCapsule()->isVisible());
    EXPECT_TRUE(bar().placeholder()->isVisible());
    EXPECT_FALSE(bar().artwork()->isVisible());
    // With an empty queue the play button still offers play, not pause.
    EXPECT_EQ(bar().playButton()->symbol(), QStringLiteral("play.fill"));
    // Every control stays usable; the view model answers an empty queue itself.
    for (QWidget* control : std::initializer_list<QWidget*> { bar().shuffleButton(), bar().previousButton(),
             bar().playButton(), bar().nextButton(), bar().repeatButton(), bar().progressSlider() })
        EXPECT_TRUE(control->isEnabled());
}

TEST_F(PlayerBarTest, ShowsTheFirstEntryBeforeAnythingPlays)
{
    // Albums are set before the queue, so the artwork can match the first entry's album as soon as
    // the queue arrives.
    viewModel().setAlbums({ albumTile(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")) });
    fillQueue();
    picture(QStringLiteral("first-entry-en"));
    EXPECT_EQ(bar().titleLabel()->text(), QStringLiteral("So What"));
    EXPECT_TRUE(bar().artistLink()->isVisible());
    EXPECT_EQ(bar().artistLink()->text(), QStringLiteral("Miles Davis"));
    EXPECT_EQ(bar().artistLink()->toolTip(), QStringLiteral("Go to artist"));
    EXPECT_TRUE(bar().artwork()->isVisible());
    EXPECT_EQ(bar().artwork()->album().title(), QStringLiteral("Kind of Blue"));
    EXPECT_EQ(bar().playButton()->symbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(bar().playButton()->toolTip(), QStringLiteral("Play"));
    // No signal path while nothing is loaded: the entry's quality stands in.
    EXPECT_TRUE(bar().signalCapsule()->isVisible());
    // The quality text shows exactly as the entry holds it, because no signal path exists yet.
    EXPECT_EQ(bar().signalCapsule()->text(), QStringLiteral("FLAC 24-bit / 96 kHz"));
}

TEST_F(PlayerBarTest, TheTransportStaysInPlaceFromTrackToTrack)
{
    // Capsules of every width, and none; the loved button with a track and without.
    const auto playX = [this] {
        // Settles before each reading, so the play button's position is measured after the layout
        // has caught up with the last change.
        settle();
        return bar().playButton()->mapTo(&bar(), QPoint()).x();
    };
    // The play button's x with an empty queue is the reference that every later state must match.
    const int empty = playX();
    fillQueue();
    for (const QString& quality : { QStringLiteral("MP3"), QStringLiteral("FLAC 24-bit / 96 kHz"),
             QStringLiteral("ALAC 24-bit / 192 kHz · 192 kHz → 48 kHz · a long device path"), QString() }) {
        // Only entry 0's quality changes before the queue is set again. The capsule must come and
        // go with the text, from a short one through a long path to none, while the transport
        // stays put.
        QList<QueueItem> queue = viewModel().playlist();
        queue[0].quality = quality;
        viewModel().setPlaylist(queue);
        EXPECT_EQ(playX(), empty) << quality.toStdString();
        EXPECT_EQ(bar().signalCapsule()->isVisible(), !quality.isEmpty());
    }
    // Chinese texts differ in width from English, yet the play button must not move.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    EXPECT_EQ(playX(), empty) << "in Chinese";
}

// The signal path follows the output: a switch to a device of another rate
// (or one that fails, leaving the output as the engine keeps it) shows the
// rate now in use without waiting for a change of the queue or the play state.
TEST_F(PlayerBarTest, TheSignalPathFollowsTheOutputRateAfterADeviceSwitch)
{
    // Three devices, of which switching to "Dock" is set to fail with a message.
    devices().addDevice(QStringLiteral("Speakers"));
    const auto usb = devices().addDevice(QStringLiteral("USB DAC"));
    const auto dock = devices().addDevice(QStringLiteral("Dock"));
    devices().failSwitchesTo(dock.id, QStringLiteral("device busy"));
    QList<QueueItem> queue = queueOf({ QStringLiteral("a.flac") });
    queue[0].quality = QStringLiteral("FLAC 16-bit / 44.1 kHz");
    queue[0].bitDepth = QStringLiteral("16-bit");
    viewModel().setPlaylist(queue);
    viewModel().playItem(queue[0].id(), true);
    settle();
    // The arrow marks resampling: the 44.1 kHz file goes out at 48 kHz, the rate the engine
    // reports here as the expected text shows. The bit depth comes from the entry's bitDepth,
    // separated by middle dots.
    EXPECT_EQ(bar().signalCapsule()->text(), QStringLiteral("FLAC · 16-bit · 44.1 kHz → 48 kHz"));

    // The output rate is set to the file's rate before the switch. Afterwards the arrow and its
    // target rate drop from the capsule.
    engine().setOutputSampleRate(44100); // the device runs at the file's rate
    viewModel().selectOutputDevice(usb);
    settle();
    picture(QStringLiteral("signal-path-after-switch"));
    EXPECT_EQ(bar().signalCapsule()->text(), QStringLiteral("FLAC · 16-bit · 44.1 kHz"));

    // The rate changes to 96 kHz and the switch to Dock then fails. The capsule still shows the
    // rate now in use, not the rate before.
    engine().setOutputSampleRate(96000);
    viewModel().selectOutputDevice(dock);
    settle();
    EXPECT_EQ(bar().signalCapsule()->text(), QStringLiteral("FLAC · 16-bit · 44.1 kHz → 96 kHz"));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    picture(QStringLiteral("signal-path-after-failed-switch-zh"));
    // The Chinese language setting leaves the signal path text unchanged.
    EXPECT_EQ(bar().signalCapsule()->text(), QStringLiteral("FLAC · 16-bit · 44.1 kHz → 96 kHz"));
}

// Where the bar has only its least width, the signal path takes its short
// form, whole; the whole text stays in the tool tip. Where it has room, the
// whole text shows.
TEST_F(PlayerBarTest, AtItsLeastWidthTheSignalPathTakesAShortFormThatReadsWhole)
{
    // Each case gives the entry's quality, whether to start playing, the whole text expected in
    // the capsule, and the short form expected at the least width.
    struct Case {
        QString quality;
        bool playing;
        QString whole, shortForm;
    };
    const Case cases[] = {
        { QStringLiteral("FLAC 44.1 kHz / 16-bit"), false, QStringLiteral("FLAC 44.1 kHz / 16-bit"),
            QStringLiteral("FLAC 44.1 kHz") },
        { QStringLiteral("MP3 320 kbps · 44.1 kHz"), false, QStringLiteral("MP3 320 kbps · 44.1 kHz"),
            QStringLiteral("MP3 320 kbps") },
        // A new queue flags no entry playing: the one before had the quality alone.
        { QStringLiteral("FLAC 44.1 kHz / 16-bit"), true, QStringLiteral("FLAC · 16-bit · 44.1 kHz → 48 kHz"),
            QStringLiteral("FLAC 44.1→48 kHz") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whole.toStdString());
        QList<QueueItem> queue = queueOf({ QStringLiteral("a.flac") });
        queue[0].quality = c.quality;
        queue[0].bitDepth = QStringLiteral("16-bit");
        // Every case sets a new queue. For the playing case the entry is played, so the resampled
        // signal path replaces the bare quality.
        viewModel().setPlaylist(queue);
        if (c.playing)
            viewModel().playItem(queue[0].id(), true);
        // minimumSizeHint's width is the least the bar takes, where the short form must appear.
        bar().resize(bar().minimumSizeHint().width(), 100);
        settle();
        CapsuleLabel* capsule = bar().signalCapsule();
        EXPECT_EQ(capsule->text(), c.whole);
        EXPECT_EQ(capsule->shownText(), c.shortForm);
        // The short form must fit whole, not be cut. The capsule's width is printed on failure.
        EXPECT_FALSE(capsule->isTruncated()) << capsule->width() << " px";
        // The tool tip keeps the whole text, even while the capsule shows the short form.
        EXPECT_TRUE(capsule->toolTip().contains(c.whole)) << capsule->toolTip().toStdString();
        if (c.playing)
            picture(QStringLiteral("least-width-resampled"));
        // Back at full width the whole text shows again, uncut, before the next case.
        bar().resize(1360, 100);
        settle();
        EXPECT_EQ(capsule->shownText(), c.whole);
        EXPECT_FALSE(capsule->isTruncated());
    }
}

TEST_F(PlayerBarTest, TransportLooksFollowTheStateInBothLanguages)
{
    // Each case gives repeat mode, shuffle and play state, the expected repeat symbol, and the
    // help keys for repeat, shuffle and play.
    struct Case {
        PlaybackRepeatMode repeat;
        bool shuffle, playing;
        QString repeatSymbol;
        L10nKey repeatHelp, shuffleHelp, playHelp;
    } const cases[] = {
        { PlaybackRepeatMode::off, false, false, QStringLiteral("repeat"), L10nKey::repeatOff, L10nKey::shuffleOff,
            L10nKey::play },
        { PlaybackRepeatMode::all, true, true, QStringLiteral("repeat"), L10nKey::repeatAll, L10nKey::shuffleOn,
            L10nKey::pause },
        { PlaybackRepeatMode::one, false, true, QStringLiteral("repeat.1"), L10nKey::repeatOne, L10nKey::shuffleOff,
            L10nKey::pause },
    };
    fillQueue();
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        // The texts are taken for the resolved language, so the same cases hold in both languages.
        const ResolvedLanguage resolved = viewModel().resolvedLanguage();
        for (const Case& c : cases) {
            // The trace shows the repeat mode as an integer, to tell the cases apart.
            SCOPED_TRACE(int(c.repeat));
            viewModel().setRepeatMode(c.repeat);
            viewModel().setShuffleEnabled(c.shuffle);
            viewModel().setPlaying(c.playing);
            EXPECT_EQ(bar().repeatButton()->symbol(), c.repeatSymbol);
            // The repeat button is lit for "all" and "one" and unlit only for "off". Only "one"
            // changes the symbol.
            EXPECT_EQ(bar().repeatButton()->isActive(), c.repeat != PlaybackRepeatMode::off);
            EXPECT_EQ(bar().repeatButton()->toolTip(), L10n::text(c.repeatHelp, resolved));
            EXPECT_EQ(bar().shuffleButton()->isActive(), c.shuffle);
            EXPECT_EQ(bar().shuffleButton()->toolTip(), L10n::text(c.shuffleHelp, resolved));
            EXPECT_EQ(
                bar().playButton()->symbol(), c.playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
            EXPECT_EQ(bar().playButton()->toolTip(), L10n::text(c.playHelp, resolved));
            // The spectrum strip moves only while playing.
            EXPECT_EQ(bar().spectrumStrip()->isPlaying(), c.playing);
            // Previous and next never have a lit state, whatever the other settings.
            EXPECT_FALSE(bar().previousButton()->isActive());
            EXPECT_FALSE(bar().nextButton()->isActive());
            EXPECT_EQ(bar().previousButton()->toolTip(), L10n::text(L10nKey::previousTrack, resolved));
            EXPECT_EQ(bar().nextButton()->toolTip(), L10n::text(L10nKey::nextTrack, resolved));
        }
        // Each language gets one picture, taken after the last case: repeat one, playing.
        picture(QStringLiteral("playing-repeat-one-") + languageName(language));
    }
}

TEST_F(PlayerBarTest, TransportButtonsDrivePlayback)
{
    // Play with an empty queue starts nothing, but a status message must be set.
    QTest::mouseClick(bar().playButton(), Qt::LeftButton);
    EXPECT_FALSE(viewModel().isPlaying());
    EXPECT_FALSE(viewModel().lastImportMessage().isEmpty()) << "an empty queue is reported, not ignored";

    viewModel().setPlaylist(queueOf({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") }));
    QTest::mouseClick(bar().playButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().isPlaying());
    EXPECT_EQ(currentTitle(), QStringLiteral("one"));
    // The fake engine records calls as text. Playing the first entry loads its file as "load
    // <path>".
    EXPECT_TRUE(engine().calls.contains(QStringLiteral("load ") + file(QStringLiteral("one"))));
    EXPECT_EQ(bar().playButton()->symbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(bar().playButton()->toolTip(), QStringLiteral("Pause"));

    QTest::mouseClick(bar().nextButton(), Qt::LeftButton);
    EXPECT_EQ(currentTitle(), QStringLiteral("two"));
    EXPECT_EQ(bar().titleLabel()->text(), QStringLiteral("two"));
    QTest::mouseClick(bar().nextButton(), Qt::LeftButton);
    // Next to three, then previous, lands back on two.
    QTest::mouseClick(bar().previousButton(), Qt::LeftButton);
    EXPECT_EQ(currentTitle(), QStringLiteral("two"));

    QTest::mouseClick(bar().playButton(), Qt::LeftButton);
    EXPECT_FALSE(viewModel().isPlaying());
    // Pausing reaches the engine as its last call.
    EXPECT_EQ(engine().calls.last(), QStringLiteral("pause"));
    EXPECT_EQ(bar().playButton()->symbol(), QStringLiteral("play.fill"));

    QTest::mouseClick(bar().shuffleButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().isShuffleEnabled());
    EXPECT_TRUE(bar().shuffleButton()->isActive());
    QTest::mouseClick(bar().shuffleButton(), Qt::LeftButton);
    EXPECT_FALSE(viewModel().isShuffleEnabled());

    // Each click moves one step: off to all, all to one, and one back to off. The first
    // expectation shows the fixture starts at off.
    const PlaybackRepeatMode cycle[] = { PlaybackRepeatMode::all, PlaybackRepeatMode::one, PlaybackRepeatMode::off };
    for (PlaybackRepeatMode expected : cycle) {
        QTest::mouseClick(bar().repeatButton(), Qt::LeftButton);
        EXPECT_EQ(viewModel().repeatMode(), expected);
    }
}

TEST_F(PlayerBarTest, DraggingThePositionShowsTheThumbAndSeeksOnceOnRelease)
{
    viewModel().setPlaylist(queueOf({ QStringLiteral("one") }));
    viewModel().playItem(viewModel().playlist().at(0).id(), true);
    viewModel().seek(0.2);
    settle();
    PlayerSlider& slider = *bar().progressSlider();
    // Each fraction of the groove maps to a point on the slider, so press, moves and release land
    // where the test means.
    const auto at = [&](double fraction) { return pointOnGroove(slider, fraction); };
    // The recorded calls are cleared, so only what the drag itself causes is counted.
    engine().calls.clear();
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(0.2));
    QTest::mouseMove(&slider, at(0.45));
    QTest::mouseMove(&slider, at(0.7));
    // During the drag the elapsed text follows the thumb: within 2 s of 0.7 of the engine's
    // default duration.
    EXPECT_NEAR(seconds(bar().elapsedLabel()->text()), 0.7 * FakePlaybackEngine::kDefaultDuration, 2)
        << "the elapsed text follows the thumb";
    EXPECT_EQ(engine().calls, QStringList()) << "no seek while the thumb is held";
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(0.7));

    // Exactly one call: a single seek on release, not one per move.
    ASSERT_EQ(engine().calls.size(), 1);
    // The call reads as words: "schedule", the seconds, then the state to resume in.
    const QStringList seek = engine().calls.at(0).split(QLatin1Char(' '));
    ASSERT_EQ(seek.value(0), QStringLiteral("schedule"));
    EXPECT_NEAR(seek.value(1).toDouble(), 0.7 * FakePlaybackEngine::kDefaultDuration, 2);
    // "play" as the third word: the track was playing, and the seek keeps it playing.
    EXPECT_EQ(seek.value(2), QStringLiteral("play"));
    EXPECT_NEAR(viewModel().progress(), 0.7, 0.01);
    EXPECT_NEAR(slider.fraction(), 0.7, 0.01);
    // The elapsed text shows the seconds actually seeked to, within 1 s.
    EXPECT_NEAR(seconds(bar().elapsedLabel()->text()), seek.value(1).toDouble(), 1);
    picture(QStringLiteral("seeked-en"));
}

TEST_F(PlayerBarTest, LovedButtonShowsAndFlipsTheCurrentEntrysMark)
{
    fillQueue();
    // Loved marks are kept by the path of the entry's source file, so the toggle uses that path.
    const QString path = trackPath(*viewModel().playlist().at(0).sourceURL());
    viewModel().toggleLoved(path);
    ASSERT_TRUE(bar().lovedButton()->isVisible());
    EXPECT_EQ(bar().lovedButton()->symbol(), QStringLiteral("heart.fill"));
    // Loved shows a filled heart in the warm accent. Not loved shows an outline in secondary text
    // colour. The tool tip reads "Loved" in both states.
    EXPECT_EQ(bar().lovedButton()->color().value(), AppTheme::warmAccent());
    EXPECT_EQ(bar().lovedButton()->toolTip(), QStringLiteral("Loved"));

    QTest::mouseClick(bar().lovedButton(), Qt::LeftButton);
    EXPECT_FALSE(viewModel().lovedPaths().contains(path));
    EXPECT_EQ(bar().lovedButton()->symbol(), QStringLiteral("heart"));
    EXPECT_EQ(bar().lovedButton()->color().value(), AppTheme::secondaryText());
    EXPECT_EQ(bar().lovedButton()->toolTip(), QStringLiteral("Loved"));

    // An entry without a file has no loved button.
    viewModel().setPlaylist({ queueEntry({}, QStringLiteral("Nowhere")) });
    // An entry with no file has no loved button.
    EXPECT_FALSE(bar().lovedButton()->isVisible());
    // The artist link still shows: only the loved button needs a file.
    EXPECT_TRUE(bar().artistLink()->isVisible());
}

TEST_F(PlayerBarTest, ButtonsWriteTheirSettings)
{
    fillQueue();
    QTest::mouseClick(bar().durationButton(), Qt::LeftButton);
    // The first click switches to remaining time and the second back to total.
    EXPECT_TRUE(viewModel().showRemainingTime());
    QTest::mouseClick(bar().durationButton(), Qt::LeftButton);
    EXPECT_FALSE(viewModel().showRemainingTime());
    EXPECT_EQ(bar().durationButton()->toolTip(), QStringLiteral("Switch between total and remaining time"));

    QTest::mouseClick(bar().fullScreenButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().showFullPlayer());
    QTest::mouseClick(bar().fullScreenButton(), Qt::LeftButton);
    // A second click leaves the full player on.
    EXPECT_TRUE(viewModel().showFullPlayer()) << "the bar never closes the full-screen player";

    // The mini player is asked for by a signal from the bar, not through a view model setting.
    QSignalSpy mini(&bar(), &PlayerBar::miniPlayerRequested);
    QTest::mouseClick(bar().miniPlayerButton(), Qt::LeftButton);
    EXPECT_EQ(mini.size(), 1);
    EXPECT_EQ(bar().miniPlayerButton()->toolTip(), QStringLiteral("Mini Player"));
    EXPECT_EQ(bar().fullScreenButton()->toolTip(), QStringLiteral("Full-Screen Player"));
}

TEST_F(PlayerBarTest, VolumeSliderFollowsAndWritesTheVolume)
{
    // 0.72 is the volume the fixture starts with, as this check shows.
    EXPECT_NEAR(bar().volumeSlider()->fraction(), 0.72, 0.001);
    viewModel().setVolume(0.25);
    EXPECT_NEAR(bar().volumeSlider()->fraction(), 0.25, 0.001);

    PlayerSlider& slider = *bar().volumeSlider();
    // A click 2 px from the slider's right end sets the volume near full, above 0.9.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(slider.width() - 2, slider.height() / 2));
    EXPECT_GT(viewModel().volume(), 0.9);
    ASSERT_FALSE(engine().volumes.isEmpty());
    // The engine's last volume must equal the view model's, which shows the click reached it
    // without delay.
    EXPECT_DOUBLE_EQ(engine().volumes.last(), viewModel().volume()) << "each move reaches the engine at once";
}

TEST_F(PlayerBarTest, OutputMenuChecksTheChosenNameOnly)
{
    // Two devices share the name "USB DAC", with ids 2 and 3, so checks go by name.
    const QList<AudioOutput::OutputDevice> devices { { 1, QStringLiteral("Speakers") },
        { 2, QStringLiteral("USB DAC") }, { 3, QStringLiteral("USB DAC") } };
    viewModel().setAvailableOutputDevices(devices);
    // The current output name is "Speakers", but the checks follow the selected name, not this
    // one.
    viewModel().setOutputDeviceName(QStringLiteral("Speakers"));
    struct Case {
        std::optional<QString> chosen;
        std::vector<bool> checks; // System Default, then each device
        bool accentSymbol;
    } const cases[] = {
        { std::nullopt, { true, false, false, false }, false },
        { QStringLiteral("USB DAC"), { false, false, true, true }, true },
        { QStringLiteral("Gone"), { false, false, false, false }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.value_or(QStringLiteral("none")).toStdString());
        // No selected name checks System Default. "USB DAC" checks both entries of that name.
        // "Gone" matches nothing and checks none.
        viewModel().setSelectedOutputDeviceName(c.chosen);
        // buildMenu hands over a menu the test owns. The unique_ptr deletes it after each case.
        std::unique_ptr<QMenu> menu(bar().outputButton()->buildMenu());
        QList<QAction*> items;
        // Separators are skipped, leaving System Default and then the three devices in order.
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items.append(action);
        ASSERT_EQ(items.size(), 4);
        EXPECT_EQ(items[0]->text(), QStringLiteral("System Default"));
        EXPECT_EQ(items[2]->text(), QStringLiteral("USB DAC"));
        // An item counts as checked when it has an icon.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(!items[i]->icon().isNull(), c.checks[size_t(i)]) << "entry " << i;
    }
    EXPECT_EQ(bar().outputButton()->toolTip(), QStringLiteral("Output"));
    // The picture is taken after the last case, with the chosen name "Gone".
    picture(QStringLiteral("output-chosen-en"));
}

TEST_F(PlayerBarTest, EqualizerButtonShowsTheSwitchAndOpensThePopover)
{
    // The glyph's colour role is fixed while the equalizer is off and litAccent while it is on.
    EXPECT_EQ(bar().equalizerButton()->color().role(), ThemeColor::Role::fixed);
    viewModel().setEqEnabled(true);
    EXPECT_EQ(bar().equalizerButton()->color().role(), ThemeColor::Role::litAccent);
    EXPECT_EQ(bar().equalizerButton()->toolTip(), QStringLiteral("Equalizer"));

    QTest::mouseClick(bar().equalizerButton(), Qt::LeftButton);
    ASSERT_TRUE(bar().isEqualizerShown());
    EQPopover* popover = bar().equalizerPopover();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(popover->width(), EQPopover::kWidth);
    // The colour follows the equalizer switch, not whether the popover is showing.
    EXPECT_EQ(bar().equalizerButton()->color().role(), ThemeColor::Role::litAccent) << "shown or not";

    // Watched, not compared by address: a new popover may take the place of a deleted one.
    const QPointer<EQPopover> first(popover);
    // Escape on the popover closes it, and it must then be deleted, which the QPointer reports as
    // null.
    QTest::keyClick(popover, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(bar().isEqualizerShown()) << "Esc closes it";
    EXPECT_TRUE(first.isNull()) << "a closed popover is gone";

    QTest::mouseClick(bar().equalizerButton(), Qt::LeftButton);
    ASSERT_TRUE(bar().isEqualizerShown());
    EXPECT_TRUE(first.isNull()) << "each opening is a new popover";
    EXPECT_TRUE(bar().equalizerPopover()->isVisible());
    // Closing through the setter works like Escape.
    bar().setEqualizerShown(false);
    settle();
    EXPECT_FALSE(bar().isEqualizerShown());
    viewModel().setEqEnabled(false);
    // Switching the equalizer off returns the glyph to the fixed role.
    EXPECT_EQ(bar().equalizerButton()->color().role(), ThemeColor::Role::fixed);
}

// The colour the equalizer button's glyph is drawn in, as painted: of the pixels inside the button, the one
// standing out most from the bar beneath it.
QColor drawnGlyphColor(const QImage& picture, const QRect& button)
{
    // The button's top-left pixel stands for the bar behind it. The loop keeps the pixel with the
    // highest contrast to it, and on a tie the earlier one stays. If nothing differs, the bar's
    // own colour is returned.
    const QColor beneath = picture.pixelColor(button.topLeft());
    QColor drawn = beneath;
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x)
            if (const QColor pixel = picture.pixelColor(x, y);
                AppTheme::contrastRatio(pixel, beneath) > AppTheme::contrastRatio(drawn, beneath))
                drawn = pixel;
    return drawn;
}

qreal chroma(const QColor& color)
{
    // Chroma is the largest RGB component minus the smallest, each from 0 to 1: 0 for any grey, 1
    // for pure red.
    return std::max({ color.redF(), color.greenF(), color.blueF() })
        - std::min({ color.redF(), color.greenF(), color.blueF() });
}

// However dark or grey the accent, the button lit (the equalizer on) never reads as off: it is lighter than
// the button unlit by a clear margin, or clearly coloured beside it. A grey accent has only its lightness to
// tell on from off; it keeps its hue.
TEST_F(PlayerBarTest, TheEqualizerButtonLitReadsAsOnWhateverTheAccent)
{
    const struct {
        const char* name;
        SpectrumTintMode mode;
        QColor accent;
    } cases[] = {
        { "black", SpectrumTintMode::custom, QColor(0x00, 0x00, 0x00) },
        { "dark grey", SpectrumTintMode::custom, QColor(0x38, 0x38, 0x38) },
        { "the unlit grey itself", SpectrumTintMode::custom, QColor(0xC0, 0xCC, 0xC8) },
        { "mint", SpectrumTintMode::mint, {} },
        { "sunset", SpectrumTintMode::sunset, {} },
        { "bright yellow", SpectrumTintMode::custom, QColor(0xFF, 0xE6, 0x40) },
    };
    SymbolButton* button = bar().equalizerButton();
    const QRect area(button->mapTo(&bar(), QPoint(0, 0)), button->size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Mint and sunset bring their own accents, so only custom cases set one.
        if (c.accent.isValid())
            viewModel().setCustomThemeAccent(c.accent);
        viewModel().setThemeAccentMode(c.mode);
        // The equalizer is turned off first, so the unlit glyph is always measured from the off
        // state.
        viewModel().setEqEnabled(false);
        const QColor unlit = drawnGlyphColor(picture(QStringLiteral("eq-off-%1").arg(c.name)), area);
        viewModel().setEqEnabled(true);
        const QColor lit = drawnGlyphColor(picture(QStringLiteral("eq-on-%1").arg(c.name)), area);
        // Signed contrast: the ratio stays positive when lit is at least as light as unlit and
        // turns negative when darker. A darker lit glyph with ratio 1.5 gives -1.5 and fails the
        // 1.2 check.
        const qreal lighter = AppTheme::contrastRatio(lit, unlit) * (lit.lightnessF() >= unlit.lightnessF() ? 1 : -1);
        const qreal moreColour = chroma(lit) - chroma(unlit);
        // Either lighter by a ratio of at least 1.2, or at least 0.25 more chroma than the unlit
        // glyph.
        EXPECT_TRUE(lighter >= 1.2 || moreColour >= 0.25)
            << "lit " << lit.name().toStdString() << " beside unlit " << unlit.name().toStdString();
        // Custom accents with chroma below 0.1 are greys. They can only tell on from off by
        // lightness, so they must pass the lighter check.
        if (c.mode == SpectrumTintMode::custom && chroma(c.accent) < 0.1) {
            EXPECT_GE(lighter, 1.2) << "lit " << lit.name().toStdString() << " beside unlit "
                                    << unlit.name().toStdString();
            // Hue is compared only when both the lit glyph and the accent as shown on dark have
            // some chroma, since Qt gives an achromatic colour a hue of -1.
            if (chroma(lit) > 0.02 && chroma(AppTheme::shownOnDark(c.accent)) > 0.02) {
                EXPECT_NEAR(lit.hslHueF(), AppTheme::shownOnDark(c.accent).hslHueF(), 0.05) << "its hue kept";
            }
        }
    }
}

TEST_F(PlayerBarTest, PositionTickRepaintsOnlyThePosition)
{
    fillQueue();
    viewModel().setPlaying(true);
    settle();
    // Each counter records the paints of its widget. The bar's counter also collects the region
    // painted.
    PaintCounter title(bar().titleLabel());
    PaintCounter strip(bar().spectrumStrip());
    PaintCounter play(bar().playButton());
    PaintCounter whole(&bar());
    PaintCounter slider(bar().progressSlider());
    PaintCounter elapsed(bar().elapsedLabel());
    // One position tick: progress and elapsed text change, nothing else.
    viewModel().setProgress(0.4);
    viewModel().setElapsedTime(QStringLiteral("1:12"));
    settle();
    EXPECT_GE(slider.count, 1);
    EXPECT_GE(elapsed.count, 1);
    EXPECT_EQ(title.count, 0);
    EXPECT_EQ(strip.count, 0);
    EXPECT_EQ(play.count, 0);
    // The backdrop is painted again only behind the position's widgets.
    QRegion position;
    for (QWidget* widget :
        std::initializer_list<QWidget*> { bar().progressSlider(), bar().elapsedLabel(), bar().durationButton() })
        position += QRect(widget->mapTo(&bar(), QPoint()), widget->size());
    // Any area repainted in the bar must lie within the slider, the elapsed label or the duration
    // button.
    EXPECT_TRUE((whole.region - position).isEmpty()) << "painted beyond the position";
    EXPECT_EQ(bar().elapsedLabel()->text(), QStringLiteral("1:12"));
    EXPECT_NEAR(bar().progressSlider()->fraction(), 0.4, 0.001);
}

TEST_F(PlayerBarTest, TagTextsAreNeverMarkup)
{
    QueueItem entry = queueEntry(
        QStringLiteral("/music/x.flac"), QStringLiteral("<b>Bold</b>"), {}, QStringLiteral("<i>Artist</i>"));
    // Markup is placed in the quality as well, to check the capsule's tool tip.
    entry.quality = QStringLiteral("<font color=red>FLAC</font>");
    viewModel().setPlaylist({ entry });
    // The title and artist show the markup as literal characters, not as bold or italics.
    EXPECT_EQ(bar().titleLabel()->text(), QStringLiteral("<b>Bold</b>"));
    EXPECT_EQ(bar().artistLink()->text(), QStringLiteral("<i>Artist</i>"));
    // The capsule's tool tip shows the text as written, not as markup.
    EXPECT_TRUE(bar().signalCapsule()->toolTip().contains(QStringLiteral("&lt;font color=red&gt;FLAC&lt;/font&gt;")));
    picture(QStringLiteral("markup-en"));
}

} // namespace
} // namespace quillmere::test
