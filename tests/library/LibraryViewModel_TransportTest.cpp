// The position display, seeking and the seek bar, the duration label, and the
// repeat, shuffle and volume controls.

#include "PlaybackFixture.h"

namespace quillmere::test {
namespace {

using std::chrono::milliseconds;

// Drives the playback fixture's view model with the fake engine and the fake scheduler. A test
// plays a queue, sets the engine's elapsed seconds and advances the scheduler by tick intervals.
// It then reads the formatted texts, the slider value and the calls the engine recorded. The
// entries here are 180 seconds long, worked out from 45 s reading as 0.25 and the label's 3:00, so
// 135 s reads as 0.75. A drag is bracketed by setScrubbing(true) and setScrubbing(false), and its
// seek reaches the engine only at the release.
class LibraryViewModelTransportTest : public PlaybackFixture { };

TEST_F(LibraryViewModelTransportTest, TheTickCopiesThePositionAndAnnouncesNothingElse)
{
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac"), QStringLiteral("b.flac") });
    QSignalSpy queue(&vm, &LibraryViewModel::playlistChanged);
    QSignalSpy library(&vm, &LibraryViewModel::tracksChanged);
    QSignalSpy playing(&vm, &LibraryViewModel::isPlayingChanged);
    QSignalSpy progress(&vm, &LibraryViewModel::progressChanged);

    engine().setElapsed(45);
    // One millisecond short of the first 250 ms tick, so the elapsed text must still read as it
    // did at launch.
    scheduler().advance(milliseconds(249));
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("0:00"));
    scheduler().advance(milliseconds(1));
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("0:45"));
    EXPECT_EQ(vm.progress(), 0.25);
    scheduler().advance(milliseconds(1000));
    // The spies saw 250 + 1000 = 1250 ms, which is five ticks. Each tick emits progressChanged
    // even though the elapsed seconds stay at 45 after the first one.
    EXPECT_EQ(progress.count(), 5) << "four ticks a second";
    // The three counts are summed, so an emission of any of these signals from a tick fails the
    // check.
    EXPECT_EQ(queue.count() + library.count() + playing.count(), 0);
}

TEST_F(LibraryViewModelTransportTest, DraggingTheSeekBarHoldsTheDisplayAndSeeksOnRelease)
{
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac") });
    vm.setShowRemainingTime(true);
    engine().setElapsed(30);
    // One tick copies the 30 s, so before the drag the remaining text reads 180 − 30 = 150 s,
    // shown as -2:30.
    scheduler().advance(PlaybackController::kProgressInterval);
    vm.setScrubbing(true);
    // 0.75 of 180 s is 135 s, which the elapsed text shows at once as 2:15.
    vm.scrub(0.75);
    // The engine moves on to 31 s and four ticks pass during the drag, yet the slider keeps the
    // dragged value.
    engine().setElapsed(31);
    scheduler().advance(milliseconds(1000));
    EXPECT_EQ(vm.progress(), 0.75) << "the ticks leave the slider alone";
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("2:15")) << "the elapsed text follows the slider";
    EXPECT_EQ(vm.durationDisplay(), QStringLiteral("-2:30")) << "the remaining text waits for the seek";

    engine().calls.clear();
    vm.setScrubbing(false);
    // The release schedules the dragged 135 s and keeps playing, and the remaining text becomes
    // 180 − 135 = 45 s.
    EXPECT_EQ(engine().calls, QStringList({ QStringLiteral("schedule 135 play") }));
    EXPECT_EQ(vm.durationDisplay(), QStringLiteral("-0:45"));
    EXPECT_TRUE(vm.isPlaying());
    vm.setScrubbing(false);
    EXPECT_EQ(engine().calls.size(), 1) << "a release without a drag does nothing";

    vm.togglePlayback();
    // Playback was paused just before, so the seek to 0.5 (90 s) is scheduled paused and the
    // elapsed text follows without waiting for a tick.
    vm.seek(0.5);
    EXPECT_EQ(engine().calls.last(), QStringLiteral("schedule 90 paused"));
    EXPECT_FALSE(vm.isPlaying()) << "a seek while paused stays paused";
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("1:30"));
}

TEST_F(LibraryViewModelTransportTest, WithoutAFileOrADurationASeekOnlyMovesTheSlider)
{
    LibraryViewModel& vm = launch();
    // The queue is set but nothing is played, so no entry is flagged and there is no file to seek
    // in.
    vm.setPlaylist(queueOf({ QStringLiteral("a.flac") }));
    vm.setScrubbing(true);
    vm.scrub(0.4);
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("0:00")) << "nothing flagged: the elapsed text stays";
    vm.setScrubbing(false);
    EXPECT_EQ(vm.progress(), 0.4);
    EXPECT_TRUE(engine().calls.isEmpty());

    // The engine reports a length of 0 s for the file, so the 3 s elapsed below cannot become a
    // fraction of it.
    engine().setDuration(url(QStringLiteral("a.flac")), 0);
    vm.playItem(vm.playlist()[0].id(), true); // its end is reported later, after the events here
    engine().setElapsed(3);
    scheduler().advance(PlaybackController::kProgressInterval);
    EXPECT_EQ(vm.progress(), 0) << "a file of no length moves no progress";
    // Counted before the seek, so only a call made by the seek would change the count.
    const qsizetype calls = engine().calls.size();
    vm.seek(0.6);
    EXPECT_EQ(vm.progress(), 0.6);
    EXPECT_EQ(engine().calls.size(), calls);
}

TEST_F(LibraryViewModelTransportTest, TheDurationLabelShowsTheLengthOrWhatIsLeft)
{
    LibraryViewModel& vm = launch();
    // Right after launch the queue is empty and the label shows the placeholder.
    EXPECT_EQ(vm.durationDisplay(), QStringLiteral("--:--"));

    QList<QueueItem> queue = queueOf({ QStringLiteral("a.flac"), QStringLiteral("unknown.flac") });
    // The second entry gets no known length and the placeholder as its stored text.
    queue[1].durationSeconds.reset();
    queue[1].duration = QStringLiteral("--:--");
    vm.setPlaylist(queue);
    EXPECT_EQ(vm.durationDisplay(), QStringLiteral("3:00")) << "nothing flagged: the first entry";
    vm.setShowRemainingTime(true);
    EXPECT_EQ(vm.durationDisplay(), QStringLiteral("-3:00"));

    vm.playItem(queue[0].id(), true);
    engine().setElapsed(13);
    scheduler().advance(PlaybackController::kProgressInterval);
    // 180 − 13 = 167 s left, shown as -2:47.
    EXPECT_EQ(vm.durationDisplay(), QStringLiteral("-2:47"));
    queue = vm.playlist();
    queue[0].durationSeconds = 10; // shorter than what played
    // The stored length is now 10 s while 13 s have played, so the remaining time is held at zero
    // instead of going negative.
    vm.setPlaylist(queue);
    EXPECT_EQ(vm.durationDisplay(), QStringLiteral("-0:00"));

    // Playing the entry with no length switches the label to that entry's stored text, even with
    // remaining time turned on.
    vm.playItem(queue[1].id(), true);
    EXPECT_EQ(vm.durationDisplay(), QStringLiteral("--:--")) << "no known length: the stored text, no minus";
}

TEST_F(LibraryViewModelTransportTest, RepeatShuffleAndVolumeStepsAreStored)
{
    LibraryViewModel& vm = launch();
    const auto writes = spyWrites();
    const PlaybackRepeatMode expected[] = { PlaybackRepeatMode::all, PlaybackRepeatMode::one, PlaybackRepeatMode::off };
    for (const PlaybackRepeatMode mode : expected) {
        // Three advances visit all, one and off in that order, and each is written to the defaults
        // as the mode's raw text.
        vm.advanceRepeatMode();
        EXPECT_EQ(vm.repeatMode(), mode);
        EXPECT_EQ(defaults().value(DefaultsKeys::repeatMode), DefaultsValue::text(rawValue(mode)));
    }
    // Exactly one defaults write per advance.
    EXPECT_EQ(writesOf(*writes, DefaultsKeys::repeatMode), 3);
    vm.toggleShuffle();
    EXPECT_EQ(defaults().value(DefaultsKeys::shuffleEnabled), DefaultsValue::boolean(true));

    const struct {
        double from, step, to;
    } steps[] = { { 1.0, 0.0625, 1.0 }, { 0.03, -0.0625, 0.0 }, { 0.5, 0.0625, 0.5625 } };
    for (const auto& s : steps) {
        vm.setVolume(s.from);
        vm.stepVolume(s.step);
        EXPECT_EQ(vm.volume(), s.to);
        // The engine must receive the clamped value, not the requested sum.
        EXPECT_EQ(engine().volume(), s.to);
    }
}

} // namespace
} // namespace quillmere::test
