#include "PlaybackFixture.h"

#include <algorithm>
#include <functional>

namespace quillmere::test {
namespace {

class LibraryViewModelGaplessTest : public PlaybackFixture {
protected:
    // The file the engine holds behind the current one, by name; empty without one.
    QString pending()
    {
        const std::optional<QUrl>& url = engine().pendingURL();
        return url ? url->fileName() : QString();
    }
    LibraryViewModel& play(const QStringList& names, qsizetype index = 0)
    {
        engine().acceptPreschedules(true);
        return launchPlaying(names, index);
    }
};

// Which entry is queued behind the current one, under the queue's settings.
TEST_F(LibraryViewModelGaplessTest, TheNextPlayableEntryIsQueuedUnderRepeatAndShuffleRules)
{
    struct Case {
        const char* name;
        QStringList queue;
        qsizetype current;
        PlaybackRepeatMode repeat;
        bool shuffle;
        QString expected;
    };
    const QString none;
    const Case cases[] = {
        { "next in order", { "a", "b", "c" }, 0, PlaybackRepeatMode::off, false, "b" },
        { "last, repeat off", { "a", "b" }, 1, PlaybackRepeatMode::off, false, none },
        { "last, repeat all: the top", { "a", "b" }, 1, PlaybackRepeatMode::all, false, "a" },
        { "missing ones are passed over", { "a", "missing1", "missing2", "d" }, 0, PlaybackRepeatMode::off, false,
            "d" },
        { "repeat one: never", { "a", "b" }, 0, PlaybackRepeatMode::one, false, none },
        { "shuffle: never", { "a", "b" }, 0, PlaybackRepeatMode::off, true, none },
        { "a single playable entry under repeat all", { "a", "missing" }, 0, PlaybackRepeatMode::all, false, none },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryViewModel& vm = launch();
        engine().acceptPreschedules(true);
        vm.setRepeatMode(c.repeat);
        vm.setShuffleEnabled(c.shuffle);
        vm.setPlaylist(queueOf(c.queue));
        // What a failed start of a missing file marks, a scan would mark too.
        QSet<QString> missing;
        for (const QString& name : c.queue) {
            if (name.startsWith(QLatin1String("missing")))
                missing.insert(m_files.filePath(name));
        }
        vm.setUnavailablePaths(missing);
        vm.playItem(vm.playlist()[c.current].id(), true);
        EXPECT_EQ(pending(), c.expected);
    }
}

TEST_F(LibraryViewModelGaplessTest, SoundCheckQueuesOnlyNeighboursWithinTwoDecibels)
{
    struct Case {
        std::optional<double> nextRms; // none: not measured (counts 0 dB)
        double currentRms;
        bool queued;
    };
    // Peaks low enough that the gain is -16 - rms. The gains compared are the ones heard, clamped to -18...+12:
    // two quiet tracks both lifted to the ceiling join however far apart their measured gains are.
    const Case cases[] = {
        { -9.5, -12, false }, { -10.1, -12, true }, { std::nullopt, -13, false }, { std::nullopt, -15, true },
        { -37, -33.5, true }, // +21 and +17.5: both +12
        { -40, -26, true }, // +24 (+12) and +10
        { -40, -25, false }, // +24 (+12) and +9
        { 3, 5, true }, // -19 and -21: both -18
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentRms);
        LibraryViewModel& vm = launch();
        engine().acceptPreschedules(true);
        vm.setPlaylist(queueOf({ QStringLiteral("a"), QStringLiteral("b") }));
        PathTable<QList<double>> table;
        table.insert(m_files.filePath(QStringLiteral("a")), { c.currentRms, -30 });
        if (c.nextRms)
            table.insert(m_files.filePath(QStringLiteral("b")), { *c.nextRms, -30 });
        vm.setTrackLoudness(table);
        vm.setSoundCheckEnabled(true);
        vm.playItem(vm.playlist()[0].id(), true);
        EXPECT_EQ(pending(), c.queued ? QStringLiteral("b") : QString());
        // The file queued is heard at its own gain from its first frame: the engine has it before it plays.
        if (c.queued) {
            ASSERT_FALSE(engine().nextTrackGains.isEmpty());
            EXPECT_DOUBLE_EQ(
                engine().nextTrackGains.last(), c.nextRms ? std::clamp(-16 - *c.nextRms, -18.0, 12.0) : 0.0);
        }
    }
}

// One file twice in the queue: the hand-over goes by the queued entry, so
// [A, B, A, C] plays A, B, A, C and ends instead of going round A, B.
TEST_F(LibraryViewModelGaplessTest, ARepeatedFileHandsOverToTheEntryThatWasQueued)
{
    LibraryViewModel& vm = play({ QStringLiteral("A"), QStringLiteral("B") });
    QList<QueueItem> queue = vm.playlist();
    queue << queueEntry(m_files.filePath(QStringLiteral("A")), QStringLiteral("A again"))
          << queueEntry(file(QStringLiteral("C")), QStringLiteral("C"));
    vm.setPlaylist(queue);
    QStringList heard { currentTitle() };
    for (int step = 0; step < 3; ++step) {
        ASSERT_FALSE(pending().isEmpty()) << step;
        engine().endTrack();
        heard << currentTitle();
    }
    EXPECT_EQ(heard, (QStringList { "A", "B", "A again", "C" }));
    EXPECT_EQ(currentIndex(), 3);
    EXPECT_EQ(plays(QStringLiteral("A")), 2);
    EXPECT_TRUE(pending().isEmpty());
}

TEST_F(LibraryViewModelGaplessTest, AHandOverMovesTheMarkCountsThePlayAndQueuesTheNext)
{
    LibraryViewModel& vm = play({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    engine().setElapsed(179);
    const int startsBefore = int(engine().calls.filter(QStringLiteral("load")).size());
    engine().endTrack();
    EXPECT_EQ(currentTitle(), QStringLiteral("b"));
    EXPECT_EQ(plays(QStringLiteral("b")), 1);
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("0:00"));
    EXPECT_EQ(vm.progress(), 0);
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_EQ(engine().calls.filter(QStringLiteral("load")).size(), startsBefore) << "no audio touched";
    EXPECT_EQ(pending(), QStringLiteral("c"));
}

TEST_F(LibraryViewModelGaplessTest, AQueuedEntryRemovedBeforeItsTurnFallsBackToTheOrdinaryAdvance)
{
    LibraryViewModel& vm = play({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    ASSERT_EQ(pending(), QStringLiteral("b"));
    // Dropped from the queue without the refresh a removal runs: the engine still holds b.
    QList<QueueItem> queue = vm.playlist();
    queue.removeAt(1);
    vm.setPlaylist(queue);
    engine().endTrack();
    EXPECT_EQ(currentTitle(), QStringLiteral("c"));
    EXPECT_EQ(engine().currentURL(), url(QStringLiteral("c")));
}

// The file to follow is opened off the main thread: it is queued once it is
// open, and only while its entry still follows the entry that plays.
TEST_F(LibraryViewModelGaplessTest, AFileOpenedInTheBackgroundIsQueuedOnlyWhileItsEntryStillFollows)
{
    struct Case {
        const char* what;
        std::function<void(LibraryViewModel&)> meanwhile;
        QString queued;
    };
    const Case cases[] = {
        { "nothing", [](LibraryViewModel&) {}, QStringLiteral("b") },
        { "its entry left the queue",
            [](LibraryViewModel& vm) {
                QList<QueueItem> queue = vm.playlist();
                queue.removeAt(1);
                vm.setPlaylist(queue);
            },
            QString() },
        { "an entry was put before it",
            [this](LibraryViewModel& vm) {
                QList<QueueItem> queue = vm.playlist();
                queue.insert(1, queueEntry(file(QStringLiteral("x")), QStringLiteral("x")));
                vm.setPlaylist(queue);
            },
            QString() },
        { "its file went missing",
            [this](LibraryViewModel& vm) { vm.setUnavailablePaths({ m_files.filePath(QStringLiteral("b")) }); },
            QString() },
        { "the last entry was started", [](LibraryViewModel& vm) { vm.playItem(vm.playlist()[2].id(), true); },
            QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryViewModel& vm = launch();
        engine().acceptPreschedules(true);
        engine().deferPreschedules(true);
        vm.setPlaylist(queueOf({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
        vm.playItem(vm.playlist()[0].id(), true);
        EXPECT_TRUE(pending().isEmpty()) << "queued before its file was open";
        c.meanwhile(vm);
        ASSERT_TRUE(engine().openPreschedule());
        EXPECT_EQ(pending(), c.queued);
        if (!c.queued.isEmpty()) {
            engine().endTrack();
            EXPECT_EQ(currentTitle(), c.queued) << "handed over to the entry that was queued";
        }
    }
}

// Queue [a playing, b, c] and b's removal asked for shortly before a ends, so that a ends before the removal is
// shown: b never starts, neither queued behind a (nor while its file is still opening for that) nor by the
// ordinary advance, and c plays on once the removal shows. Where b is queued already, it stays queued until c's
// file is open and c then takes its place in one step: a's end never finds nothing queued.
TEST_F(LibraryViewModelGaplessTest, AnEntryBeingRemovedNeverFollowsAndTheOneAfterItPlaysOn)
{
    struct Case {
        const char* what;
        bool accept; // the engine takes the file to follow
        bool defer; // that file is still opening when the removal is asked for
        bool deferNext; // b is queued, and c's file is still opening after the removal was asked for
    };
    const Case cases[] = {
        { "queued behind the playing file", true, false, false },
        { "queued, the file after it opening", true, false, true },
        { "its file still opening to be queued", true, true, false },
        { "started by the ordinary advance", false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryViewModel& vm = launch();
        engine().acceptPreschedules(c.accept);
        engine().deferPreschedules(c.defer);
        vm.setPlaylist(queueOf({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
        vm.playItem(vm.playlist()[0].id(), true);
        ASSERT_EQ(pending(), c.accept && !c.defer ? QStringLiteral("b") : QString());

        engine().deferPreschedules(c.defer || c.deferNext);
        vm.removeTracks({ m_files.filePath(QStringLiteral("b")) });
        if (c.deferNext) {
            EXPECT_EQ(pending(), QStringLiteral("b")) << "queued until c's file is open";
            tasks().runAll();
            ASSERT_EQ(vm.playlist().size(), 2) << "the removal shows meanwhile";
            EXPECT_EQ(pending(), QStringLiteral("b")) << "still queued until c's file is open";
            ASSERT_TRUE(engine().openPreschedule());
        }
        EXPECT_NE(pending(), QStringLiteral("b")) << "dropped when the removal is asked for, or once c is open";
        if (c.defer)
            engine().openPreschedule();
        EXPECT_EQ(pending(), c.accept ? QStringLiteral("c") : QString()) << "the entry after it follows instead";
        engine().endTrack();
        EXPECT_EQ(currentTitle(), QStringLiteral("c"));
        EXPECT_EQ(engine().currentURL(), url(QStringLiteral("c")));
        EXPECT_EQ(plays(QStringLiteral("b")), 0);

        tasks().runAll();
        ASSERT_EQ(vm.playlist().size(), 2);
        EXPECT_EQ(vm.playlist()[1].title, QStringLiteral("c"));
        EXPECT_EQ(currentTitle(), QStringLiteral("c"));
        EXPECT_TRUE(vm.isPlaying());
        EXPECT_TRUE(engine().isPlaying());
        EXPECT_EQ(engine().currentURL(), url(QStringLiteral("c")));
    }
}

TEST_F(LibraryViewModelGaplessTest, ChangesOfTheRulesInputsQueueAgain)
{
    LibraryViewModel& vm = play({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    ASSERT_EQ(pending(), QStringLiteral("b"));
    vm.moveQueueItem(vm.playlist()[2].id(), vm.playlist()[1].id());
    EXPECT_EQ(pending(), QStringLiteral("c"));
    vm.toggleShuffle();
    EXPECT_TRUE(pending().isEmpty());
}

} // namespace
} // namespace quillmere::test
