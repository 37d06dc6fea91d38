// Play and pause, starting entries, next and previous, failures and the
// engine's reports, on the fake engine.

#include "PlaybackFixture.h"

#include <QCoreApplication>

#include <functional>

namespace quillmere::test {
namespace {

class LibraryViewModelPlaybackTest : public PlaybackFixture {
protected:
    // The status text expected whenever Play finds no playable entry, compared word for word.
    const QString kNothingToPlay = QStringLiteral("No playable tracks in the library yet");
};

TEST_F(LibraryViewModelPlaybackTest, PlayWithNothingPlayableSaysSoAndStartsNothing)
{
    LibraryViewModel& vm = launch();
    vm.togglePlayback();
    EXPECT_EQ(vm.lastImportMessage(), kNothingToPlay);
    EXPECT_TRUE(vm.statusIsError());

    QList<QueueItem> queue = queueOf({ QStringLiteral("a.flac"), QStringLiteral("b.flac") });
    // A third entry with no file at all.
    queue << queueEntry({}, QStringLiteral("no file"));
    vm.setPlaylist(queue);
    // Now the first entry is missing, the second is waiting in the cloud and the third has no
    // file, so none can be played.
    vm.setUnavailablePaths({ trackPath(*queue[0].sourceURL()) });
    vm.setCloudPendingPaths({ trackPath(*queue[1].sourceURL()) });
    // The status is cleared so that the second Play has to set the message again.
    vm.showStatus(QString(), false);
    vm.togglePlayback();
    EXPECT_EQ(vm.lastImportMessage(), kNothingToPlay);
    // Joined into the failure message to show any engine call that was made.
    EXPECT_TRUE(engine().calls.isEmpty()) << engine().calls.join(", ").toStdString();
    EXPECT_FALSE(vm.isPlaying());
}

TEST_F(LibraryViewModelPlaybackTest, PlayPicksTheCurrentPlayableEntryElseTheFirstPlayableOne)
{
    // For each case, flagged is the entry marked as playing, flaggedMissing also marks it
    // unavailable, and removing starts a removal that is not yet reflected in the queue. Example:
    // in the third case entry 2 is flagged but missing and entry 0 is always missing, so Play
    // picks b.flac.
    const struct {
        const char* name;
        int flagged; // -1: none
        bool flaggedMissing;
        int removing; // the entry whose removal is being made; -1: none
        const char* expected;
    } cases[] = {
        { "after the queue ended, the entry played last", 2, false, -1, "c.flac" },
        { "after a stop that cleared the flags", -1, false, -1, "b.flac" },
        { "the current entry went missing", 2, true, -1, "b.flac" },
        { "the current entry is being removed", 2, false, 2, "b.flac" },
        { "the first playable entry is being removed", -1, false, 1, "c.flac" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryViewModel& vm = launch();
        QList<QueueItem> queue = queueOf({ QStringLiteral("missing.flac"), QStringLiteral("b.flac"),
            QStringLiteral("c.flac"), QStringLiteral("d.flac") });
        if (c.flagged >= 0)
            queue[c.flagged].isPlaying = true;
        vm.setPlaylist(queue);
        // missing.flac is always unavailable, so without a usable flag the first playable entry is
        // b.flac.
        QSet<QString> unavailable { trackPath(*queue[0].sourceURL()) };
        if (c.flaggedMissing)
            unavailable.insert(trackPath(*queue[c.flagged].sourceURL()));
        vm.setUnavailablePaths(unavailable);
        if (c.removing >= 0)
            vm.removeTracks({ trackPath(*queue[c.removing].sourceURL()) }); // the removal shows later
        // Play counts carry over between launches, so the check compares against the count before
        // this Play.
        const qint64 playsBefore = plays(c.expected); // counts are kept from one launch to the next

        vm.togglePlayback();
        EXPECT_EQ(currentTitle(), QString::fromLatin1(c.expected));
        EXPECT_EQ(engine().calls.value(0), QStringLiteral("load ") + m_files.filePath(c.expected));
        // Offset 0: the chosen entry starts from its beginning, not from any earlier position.
        EXPECT_EQ(engine().calls.value(1), QStringLiteral("schedule 0 play")) << "from its beginning";
        EXPECT_TRUE(vm.isPlaying());
        EXPECT_EQ(plays(c.expected), playsBefore + 1);
    }
}

TEST_F(LibraryViewModelPlaybackTest, PauseAndResumeKeepThePlaceAndTheEntry)
{
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac"), QStringLiteral("b.flac") });
    engine().setElapsed(42);
    scheduler().advance(PlaybackController::kProgressInterval);
    ASSERT_EQ(vm.elapsedTime(), QStringLiteral("0:42"));
    // Cleared so transportCalls shows only the pause and the resume.
    engine().calls.clear();

    vm.togglePlayback();
    EXPECT_FALSE(vm.isPlaying());
    // Pausing stops the progress timer; no timer stays active.
    EXPECT_EQ(scheduler().activeTimerCount(), 0) << "no tick while paused";
    // Clicking the paused current entry resumes it rather than starting it again.
    vm.playItem(vm.playlist()[0].id(), true); // a click on the paused entry resumes it
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_EQ(transportCalls(), QStringList({ QStringLiteral("pause"), QStringLiteral("resume") }))
        << "nothing reloaded or scheduled";
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("0:42"));
    EXPECT_EQ(plays(QStringLiteral("a.flac")), 1);
    EXPECT_EQ(currentTitle(), QStringLiteral("a.flac"));
    scheduler().advance(PlaybackController::kProgressInterval);
    // The next tick after resuming reads the kept 42 s against the fake engine's default duration.
    EXPECT_EQ(vm.progress(), 42.0 / FakePlaybackEngine::kDefaultDuration);
}

// The file of a start is opened off the main thread. Play/Pause pressed meanwhile is kept: the state asked for
// last shows at once, and the file opens in it, paused at its start when that was a pause.
TEST_F(LibraryViewModelPlaybackTest, PlayAndPauseAskedForWhileTheFileOpensAreKept)
{
    // Each case says whether a was playing first, which action starts the entry, how many
    // Play/Pause presses happen during the open, and which entry ends up current.
    struct Case {
        const char* what;
        bool playingBefore; // a plays when the start is asked for
        std::function<void(LibraryViewModel&)> start;
        int presses; // of Play/Pause while the file opens
        QString current;
    };
    const auto play = [](LibraryViewModel& vm) { vm.togglePlayback(); };
    const auto next = [](LibraryViewModel& vm) { vm.playNext(true); };
    // The click targets the second row, b.flac.
    const auto click = [](LibraryViewModel& vm) { vm.playItem(vm.playlist()[1].id(), true); };
    const Case cases[] = {
        { "Play, then Pause", false, play, 1, QStringLiteral("a.flac") },
        { "Play, Pause and Play again", false, play, 2, QStringLiteral("a.flac") },
        { "a row clicked, then Pause", false, click, 1, QStringLiteral("b.flac") },
        { "Next while playing, then Pause", true, next, 1, QStringLiteral("b.flac") },
        { "Next while playing, Pause and Play again", true, next, 2, QStringLiteral("b.flac") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryViewModel& vm = launch();
        vm.setPlaylist(queueOf({ QStringLiteral("a.flac"), QStringLiteral("b.flac") }));
        if (c.playingBefore)
            vm.togglePlayback();
        // Loads are deferred from here on, so the start's file stays unopened while Play/Pause is
        // pressed.
        engine().deferLoads(true);
        c.start(vm);
        ASSERT_FALSE(engine().hasLoadedFile()) << "the file is still opening";
        EXPECT_TRUE(vm.isPlaying()) << "the start shows at once";
        for (int press = 0; press < c.presses; ++press)
            vm.togglePlayback();
        // An even number of presses ends on play and an odd number on pause: one press leaves it
        // paused, two leave it playing.
        const bool plays = c.presses % 2 == 0;
        EXPECT_EQ(vm.isPlaying(), plays);

        engine().calls.clear();
        // Finishing the open must load the file exactly once; the second openLoad finds nothing
        // pending.
        ASSERT_TRUE(engine().openLoad());
        EXPECT_FALSE(engine().openLoad()) << "the file was opened once";
        EXPECT_EQ(currentTitle(), c.current);
        EXPECT_TRUE(engine().hasLoadedFile());
        EXPECT_EQ(engine().isPlaying(), plays);
        EXPECT_EQ(vm.isPlaying(), plays);
        // The single schedule call carries the requested state: it starts at 0 either playing or
        // paused.
        EXPECT_EQ(transportCalls(),
            QStringList { plays ? QStringLiteral("schedule 0 play") : QStringLiteral("schedule 0 paused") });
        if (plays)
            continue;
        EXPECT_EQ(scheduler().activeTimerCount(), 0) << "no tick while paused";
        vm.togglePlayback();
        // A paused-at-open file resumes from its start with a plain resume, not a new schedule.
        EXPECT_EQ(transportCalls().last(), QStringLiteral("resume")) << "played on from its start";
        EXPECT_TRUE(engine().isPlaying());
        EXPECT_TRUE(vm.isPlaying());
    }
}

// Queue [a, b, c], b damaged: a ends, and Play/Pause is pressed while b opens. b fails to open and the automatic
// advance opens c in the state asked for last, not playing again of its own accord.
TEST_F(LibraryViewModelPlaybackTest, TheStateAskedForWhileAFailingFileOpensHoldsForTheNextOne)
{
    for (const int presses : { 1, 2 }) {
        SCOPED_TRACE(presses == 1 ? "Pause" : "Pause and Play again");
        // One press leaves the request at pause and two leave it at play.
        const bool playing = presses % 2 == 0;
        LibraryViewModel& vm = launchPlaying(
            { QStringLiteral("a.flac"), QStringLiteral("b.flac"), QStringLiteral("c.flac"), QStringLiteral("d.flac") });
        engine().failLoad(url(QStringLiteral("b.flac")), QStringLiteral("Not an audio file."));
        engine().deferLoads(true);
        // a ends while loads are deferred, so b becomes current but its failing open is still
        // pending.
        engine().endTrack();
        ASSERT_EQ(currentTitle(), QStringLiteral("b.flac"));
        for (int press = 0; press < presses; ++press)
            vm.togglePlayback();
        ASSERT_EQ(vm.isPlaying(), playing);

        // Finishing b's open fails, and the automatic advance moves to c, carrying over the state
        // asked for.
        ASSERT_TRUE(engine().openLoad()); // b fails
        EXPECT_EQ(currentTitle(), QStringLiteral("c.flac"));
        EXPECT_EQ(vm.isPlaying(), playing) << "shown as asked while c opens";
        engine().calls.clear();
        ASSERT_TRUE(engine().openLoad());
        EXPECT_EQ(transportCalls(),
            QStringList { playing ? QStringLiteral("schedule 0 play") : QStringLiteral("schedule 0 paused") });
        EXPECT_EQ(engine().isPlaying(), playing);
        EXPECT_EQ(vm.isPlaying(), playing);
        // A start that failed to open is not counted as a play.
        EXPECT_EQ(plays(QStringLiteral("b.flac")), 0);

        // The state asked for belonged to that advance: after c's end, d plays.
        if (!playing)
            vm.togglePlayback();
        ASSERT_TRUE(engine().isPlaying());
        // The carried-over state applied only to that advance: d starts playing on its own after c
        // ends.
        engine().endTrack();
        EXPECT_EQ(currentTitle(), QStringLiteral("d.flac"));
        EXPECT_TRUE(vm.isPlaying());
        ASSERT_TRUE(engine().openLoad());
        EXPECT_TRUE(engine().isPlaying());
    }
}

TEST_F(LibraryViewModelPlaybackTest, AStartMovesTheFlagAndAnnouncesTheQueueOnce)
{
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac"), QStringLiteral("b.flac"), QStringLiteral("c") });
    QSignalSpy queueChanges(&vm, &LibraryViewModel::playlistChanged);
    QSignalSpy availabilityChanges(&vm, &LibraryViewModel::unavailablePathsChanged);
    vm.playItem(vm.playlist()[2].id(), true);
    EXPECT_EQ(queueChanges.count(), 1);
    // Moving the playing flag emits one queue change and no availability change.
    EXPECT_EQ(availabilityChanges.count(), 0) << "the sets did not change";
    EXPECT_EQ(currentTitle(), QStringLiteral("c"));
    EXPECT_FALSE(vm.playlist()[0].isPlaying);

    // A fresh random id matches no entry, so nothing happens.
    vm.playItem(QUuid::createUuid(), true);
    EXPECT_EQ(currentTitle(), QStringLiteral("c")) << "an unknown id changes nothing";
}

// A file that cannot start: a click stays where it was and says why; the automatic advance passes over it.
TEST_F(LibraryViewModelPlaybackTest, AFileThatCannotStartIsReportedOrPassedOver)
{
    // userInitiated picks between a click on the bad entry and the automatic advance onto it. The
    // flags at the end say whether the path is marked missing or as waiting in the cloud.
    const struct {
        const char* name;
        bool userInitiated;
        const char* expectedCurrent;
        bool expectedPlaying;
        const char* expectedStatus;
        bool statusIsError;
        bool marksMissing, marksCloud;
    } cases[] = {
        { "deleted, clicked", true, "a.flac", true, "Can't play \"bad\"", true, true, false },
        { "deleted, automatic", false, "next.flac", true, "Can't play \"bad\"", true, true, false },
        { "in the cloud, clicked", true, "a.flac", true, "Couldn't download \"bad\" from the cloud drive", true, false,
            true },
        { "in the cloud, automatic", false, "next.flac", true, "", false, false, true },
        { "not audio, clicked", true, "bad", false, "Can't play \"bad\"", true, true, false },
        { "not audio, automatic", false, "next.flac", true, "Can't play \"bad\"", true, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString kind = QString::fromLatin1(c.name);
        LibraryViewModel& vm = launch();
        const QString bad = file(QStringLiteral("bad"), !kind.startsWith(QLatin1String("deleted")));
        // A .icloud placeholder beside the file marks the cloud cases. It is removed otherwise so
        // a leftover from an earlier case has no effect.
        if (kind.startsWith(QLatin1String("in the cloud")))
            file(QStringLiteral(".bad.icloud"));
        else
            QFile::remove(m_files.filePath(QStringLiteral(".bad.icloud")));
        if (kind.startsWith(QLatin1String("not audio")))
            engine().failLoad(QUrl::fromLocalFile(bad), QStringLiteral("Not an audio file."));
        QList<QueueItem> queue = queueOf({ QStringLiteral("a.flac") });
        queue << queueEntry(bad, QStringLiteral("bad")) << queueOf({ QStringLiteral("next.flac") });
        vm.setPlaylist(queue);
        // a is started first and the status is cleared, so each case starts from a playing a with
        // an empty status.
        vm.playItem(queue[0].id(), true);
        vm.showStatus(QString(), false);

        if (c.userInitiated)
            vm.playItem(queue[1].id(), true);
        else
            vm.playNext(false);
        EXPECT_EQ(currentTitle(), QString::fromLatin1(c.expectedCurrent));
        EXPECT_EQ(vm.isPlaying(), c.expectedPlaying);
        EXPECT_EQ(vm.lastImportMessage(), QString::fromLatin1(c.expectedStatus));
        EXPECT_EQ(vm.statusIsError(), c.statusIsError);
        EXPECT_EQ(vm.unavailablePaths().contains(bad), c.marksMissing);
        EXPECT_EQ(vm.cloudPendingPaths().contains(bad), c.marksCloud);
        EXPECT_FALSE(vm.cloudDownloadInFlight()) << "no download started";
        EXPECT_EQ(plays(QStringLiteral("bad")), 0) << "a failed start counts nothing";
        // A clicked file that is not audio leaves nothing loaded and the time at 0:00, even though
        // it stays the current entry.
        if (kind == QLatin1String("not audio, clicked")) {
            EXPECT_EQ(vm.elapsedTime(), QStringLiteral("0:00"));
            EXPECT_FALSE(engine().hasLoadedFile());
        }
    }
}

// The sound output failing is not the file's fault: playback stops with the
// failure shown, and no file is marked or passed over.
TEST_F(LibraryViewModelPlaybackTest, AnOutputFailureStopsWithoutMarkingOrSkipping)
{
    const QString failure = QStringLiteral("The sound server went away.");
    // Each case makes the sound output fail during a different action. failed names the entry that
    // must stay current afterwards.
    const struct {
        const char* name;
        bool pausedFirst;
        std::function<void(LibraryViewModel&)> act;
        const char* failed; // the entry that keeps the flag
    } cases[] = {
        { "automatic start", false, [](LibraryViewModel& vm) { vm.playNext(false); }, "b.flac" },
        { "clicked start", false, [](LibraryViewModel& vm) { vm.playItem(vm.playlist()[1].id(), true); }, "b.flac" },
        { "resume", true, [](LibraryViewModel& vm) { vm.togglePlayback(); }, "a.flac" },
        { "seek", false, [](LibraryViewModel& vm) { vm.seek(0.5); }, "a.flac" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryViewModel& vm = launchPlaying(
            { QStringLiteral("a.flac"), QStringLiteral("b.flac"), QStringLiteral("c.flac"), QStringLiteral("d.flac") });
        if (c.pausedFirst)
            vm.togglePlayback();
        engine().setOutputFailure(failure);
        c.act(vm);
        EXPECT_FALSE(vm.isPlaying());
        EXPECT_EQ(currentTitle(), QString::fromLatin1(c.failed)) << "nothing after it was tried";
        EXPECT_TRUE(vm.unavailablePaths().isEmpty());
        EXPECT_TRUE(vm.cloudPendingPaths().isEmpty());
        EXPECT_TRUE(vm.statusIsError());
        EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Can't play \"") + QString::fromLatin1(c.failed) + u'"');
        EXPECT_FALSE(engine().hasLoadedFile());
        // The single active timer is the one that clears the status line; the progress tick has
        // stopped.
        EXPECT_EQ(scheduler().activeTimerCount(), 1) << "only the status line's clearing waits";

        // Once the output works again, Play restarts the same entry.
        engine().setOutputFailure(std::nullopt);
        vm.togglePlayback();
        EXPECT_TRUE(vm.isPlaying()) << "play works again once the output is back";
        EXPECT_EQ(currentTitle(), QString::fromLatin1(c.failed));
    }
}

// A run of unplayable entries is passed over one by one in a loop, with the
// end state a chain of calls would reach.
TEST_F(LibraryViewModelPlaybackTest, ALongRunOfUnplayableEntriesIsPassedOver)
{
    // One playing entry, then 1000 missing files, one file that will not decode, and a last good
    // file. The advance has to pass over 1001 entries.
    QStringList names { QStringLiteral("first.flac") };
    for (int i = 0; i < 1000; ++i)
        names << QStringLiteral("missing-%1.flac").arg(i);
    names << QStringLiteral("undecodable.flac") << QStringLiteral("last.flac");
    LibraryViewModel& vm = launchPlaying(names);
    engine().failLoad(url(QStringLiteral("undecodable.flac")), QStringLiteral("Not an audio file."));

    engine().endTrack();
    EXPECT_EQ(currentTitle(), QStringLiteral("last.flac"));
    EXPECT_TRUE(vm.isPlaying());
    // 1001 is the 1000 missing files plus the undecodable one, which is also marked unavailable.
    EXPECT_EQ(vm.unavailablePaths().size(), 1001);
    EXPECT_EQ(plays(QStringLiteral("last.flac")), 1);
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Can't play \"undecodable.flac\""));

    // With no repeat, the end of last.flac stops playback at progress 1 with the file unloaded.
    engine().endTrack(); // the last entry ends: the end of the queue

    EXPECT_FALSE(vm.isPlaying());
    EXPECT_EQ(vm.progress(), 1);
    EXPECT_EQ(currentTitle(), QStringLiteral("last.flac"));
    EXPECT_FALSE(engine().hasLoadedFile());
}

TEST_F(LibraryViewModelPlaybackTest, RepeatOneReplaysOnlyAPlayableCurrentEntry)
{
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac"), QStringLiteral("b.flac") });
    // With repeat one, a's end restarts a from 0 and counts a second play.
    vm.setRepeatMode(PlaybackRepeatMode::one);
    engine().endTrack();
    EXPECT_EQ(currentTitle(), QStringLiteral("a.flac"));
    EXPECT_EQ(plays(QStringLiteral("a.flac")), 2) << "restarted from 0, counted again";
    EXPECT_EQ(engine().calls.last(), QStringLiteral("schedule 0 play"));

    vm.playNext(true);
    EXPECT_EQ(currentTitle(), QStringLiteral("b.flac")) << "a manual next moves on";

    // b is deleted and marked missing while it plays. Repeat one cannot replay it, so its end
    // finishes playback.
    QFile::remove(m_files.filePath(QStringLiteral("b.flac")));
    vm.setUnavailablePaths({ m_files.filePath(QStringLiteral("b.flac")) }); // found missing while playing
    engine().endTrack();
    EXPECT_FALSE(vm.isPlaying()) << "the last entry went missing: playback finishes";
    EXPECT_EQ(vm.progress(), 1);
    EXPECT_EQ(plays(QStringLiteral("b.flac")), 1);
}

// A file with nothing to play ends as it starts. Under repeat it is counted
// once and playback finishes, instead of going round for ever.
TEST_F(LibraryViewModelPlaybackTest, EmptyFilesUnderRepeatEndPlaybackAfterOnePlayEach)
{
    const struct {
        const char* name;
        PlaybackRepeatMode repeat;
        QStringList queue;
        QStringList empty;
        QStringList played; // counted once each
        // When set, the file is made to lack audio while stating a length. Otherwise its duration
        // is set to 0.
        bool statesALength = false; // its header states a length; only playing it shows there is no audio
    } cases[] = {
        { "repeat one", PlaybackRepeatMode::one, { "empty.flac", "b.flac" }, { "empty.flac" }, { "empty.flac" } },
        { "repeat all, one playable", PlaybackRepeatMode::all, { "empty.flac", "missing.flac" }, { "empty.flac" },
            { "empty.flac" } },
        { "repeat all, all empty", PlaybackRepeatMode::all, { "e1.flac", "e2.flac", "e3.flac" },
            { "e1.flac", "e2.flac", "e3.flac" }, { "e1.flac", "e2.flac", "e3.flac" } },
        { "repeat one, a stated length without audio", PlaybackRepeatMode::one, { "cut.flac", "b.flac" },
            { "cut.flac" }, { "cut.flac" }, true },
        { "repeat all, stated lengths without audio", PlaybackRepeatMode::all, { "cut1.flac", "cut2.flac" },
            { "cut1.flac", "cut2.flac" }, { "cut1.flac", "cut2.flac" }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryViewModel& vm = launch();
        for (const QString& name : c.empty) {
            if (c.statesALength)
                engine().setWithoutAudio(url(name));
            else
                engine().setDuration(url(name), 0);
        }
        vm.setPlaylist(queueOf(c.queue));
        // Counts are reset so that each name below must come out at exactly one play.
        vm.setPlayCounts({}); // counts are kept from one launch to the next
        vm.setRepeatMode(c.repeat);
        vm.playItem(vm.playlist()[0].id(), true);
        // An empty file reports its end at once. Twenty rounds of the event loop let those reports
        // run, and a file that went round repeatedly would count more than one play.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents(); // the ends the engine reports at once
        EXPECT_FALSE(vm.isPlaying());
        EXPECT_EQ(vm.progress(), 1);
        for (const QString& name : c.played)
            EXPECT_EQ(plays(name), 1) << name.toStdString();
        EXPECT_FALSE(engine().hasLoadedFile());
    }

    // A file with audio after an empty one plays on as usual.
    LibraryViewModel& vm = launch();
    engine().setDuration(url(QStringLiteral("empty.flac")), 0);
    vm.setPlaylist(queueOf({ QStringLiteral("empty.flac"), QStringLiteral("b.flac") }));
    vm.setPlayCounts({});
    vm.setRepeatMode(PlaybackRepeatMode::all);
    vm.playItem(vm.playlist()[0].id(), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(currentTitle(), QStringLiteral("b.flac"));
    engine().endTrack();
    QCoreApplication::processEvents();
    EXPECT_EQ(currentTitle(), QStringLiteral("b.flac")) << "each round plays the empty file once";
    // Two plays of the empty file: one at the first start and one when b's end wrapped round to
    // it.
    EXPECT_EQ(plays(QStringLiteral("empty.flac")), 2);
    EXPECT_TRUE(vm.isPlaying());
}

// A file that played out with nothing after it (no entry current, none
// playable) stays loaded; Play does not claim to play it again.
TEST_F(LibraryViewModelPlaybackTest, PlayAfterTheAudioRanOutWithoutAnEntryStartsAfreshOrSaysThereIsNothing)
{
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac") });
    QList<QueueItem> queue = vm.playlist();
    // The current entry is unflagged and marked missing, so after its end there is no current
    // entry and nothing is playable.
    queue[0].isPlaying = false;
    vm.setPlaylist(queue);
    vm.setUnavailablePaths({ m_files.filePath(QStringLiteral("a.flac")) });
    engine().endTrack();
    ASSERT_TRUE(engine().hasLoadedFile());
    ASSERT_FALSE(vm.isPlaying());

    // The file is still loaded, yet Play must not resume it; it reports that there is nothing to
    // play.
    vm.togglePlayback();
    EXPECT_FALSE(vm.isPlaying()) << "nothing is scheduled";
    EXPECT_FALSE(engine().isPlaying());
    EXPECT_EQ(vm.lastImportMessage(), kNothingToPlay);

    // Once the path is available again, Play starts the entry afresh with a load and a schedule at
    // 0.
    vm.setUnavailablePaths({});
    vm.togglePlayback();
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_TRUE(engine().isPlaying());
    EXPECT_EQ(currentTitle(), QStringLiteral("a.flac"));
    EXPECT_EQ(transportCalls().mid(transportCalls().size() - 2),
        QStringList({ QStringLiteral("load ") + m_files.filePath(QStringLiteral("a.flac")),
            QStringLiteral("schedule 0 play") }))
        << "from its beginning";
}

TEST_F(LibraryViewModelPlaybackTest, NextAndPreviousFollowTheQueue)
{
    LibraryViewModel& vm
        = launchPlaying({ QStringLiteral("a.flac"), QStringLiteral("missing.flac"), QStringLiteral("c.flac") });
    vm.setUnavailablePaths({ m_files.filePath(QStringLiteral("missing.flac")) });
    // The missing entry is skipped, so next from a lands on c.
    vm.playNext(true);
    EXPECT_EQ(currentTitle(), QStringLiteral("c.flac"));
    vm.playPrevious();
    EXPECT_EQ(currentTitle(), QStringLiteral("a.flac"));
    vm.playPrevious();
    EXPECT_EQ(currentTitle(), QStringLiteral("a.flac")) << "at the top without repeat all: nothing";
    EXPECT_TRUE(vm.isPlaying());
    vm.setRepeatMode(PlaybackRepeatMode::all);
    vm.playPrevious();
    EXPECT_EQ(currentTitle(), QStringLiteral("c.flac"));
    engine().endTrack();
    EXPECT_EQ(currentTitle(), QStringLiteral("a.flac")) << "repeat all wraps";
    vm.setRepeatMode(PlaybackRepeatMode::off);
    // From a, next skips the missing entry to c. c's end then stops playback with repeat off, and
    // the time shows c's full 180 s as 3:00.
    vm.playNext(false);
    engine().endTrack();
    EXPECT_FALSE(vm.isPlaying());
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("3:00")) << "the ended entry's duration";
    EXPECT_EQ(currentTitle(), QStringLiteral("c.flac"));
    vm.playNext(true);
    // A manual next at the end wraps to the top even without repeat.
    EXPECT_EQ(currentTitle(), QStringLiteral("a.flac")) << "a manual next at the end wraps";
}

TEST_F(LibraryViewModelPlaybackTest, ShuffleCyclesThroughThePlayableEntries)
{
    LibraryViewModel& vm = launch();
    // Five entries, one missing, leaves four that can be played.
    vm.setPlaylist(queueOf({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("missing"), QStringLiteral("d"),
        QStringLiteral("e") }));
    vm.setUnavailablePaths({ m_files.filePath(QStringLiteral("missing")) });
    vm.toggleShuffle();
    vm.playItem(vm.playlist()[0].id(), true);
    QSet<QString> heard { currentTitle() };
    // The first start plus three ends hear each of the four playable entries once.
    for (int i = 0; i < 3; ++i) {
        engine().endTrack();
        heard.insert(currentTitle());
    }
    EXPECT_EQ(heard, QSet<QString>({ "a", "b", "d", "e" }));
    const QString last = currentTitle();
    engine().endTrack();
    EXPECT_FALSE(vm.isPlaying()) << "end of the cycle without repeat all";
    EXPECT_EQ(currentTitle(), last);

    // Switching shuffle empties the history: a new cycle may begin.
    vm.toggleShuffle();
    vm.toggleShuffle();
    vm.togglePlayback(); // the entry played last, again
    engine().endTrack();
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_NE(currentTitle(), last);
}

TEST_F(LibraryViewModelPlaybackTest, EngineReportsOfAnOlderScheduleAreDropped)
{
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac"), QStringLiteral("b.flac"), QStringLiteral("c") });
    // The seek replaces the current schedule, so an end reported with the earlier generation must
    // be ignored.
    const std::uint64_t first = engine().scheduleGeneration();
    vm.seek(0.5);
    engine().endTrack(first); // the end of the schedule the seek replaced
    EXPECT_EQ(currentTitle(), QStringLiteral("a.flac"));
    EXPECT_TRUE(vm.isPlaying());
    const std::uint64_t second = engine().scheduleGeneration();
    vm.playItem(vm.playlist()[1].id(), true);
    // The click on b replaced the seek's schedule, so this stale end must not advance to c.
    engine().endTrack(second);
    EXPECT_EQ(currentTitle(), QStringLiteral("b.flac"));
    EXPECT_EQ(plays(QStringLiteral("c")), 0);
}

TEST_F(LibraryViewModelPlaybackTest, APreScheduledFileTakesOverWithoutAReload)
{
    engine().acceptPreschedules(true);
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac"), QStringLiteral("b.flac") });
    // After launch, b is already waiting in the engine to follow a.
    ASSERT_EQ(engine().pendingURL(), url(QStringLiteral("b.flac")));
    // A tick at 179 s, just before the end, shows that the hand-over resets progress and time to
    // 0.
    engine().setElapsed(179);
    scheduler().advance(PlaybackController::kProgressInterval);
    engine().calls.clear();

    engine().endTrack();
    EXPECT_EQ(currentTitle(), QStringLiteral("b.flac"));
    EXPECT_EQ(plays(QStringLiteral("b.flac")), 1);
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_EQ(vm.progress(), 0);
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("0:00"));
    EXPECT_FALSE(engine().calls.contains(QStringLiteral("load ") + m_files.filePath(QStringLiteral("b.flac"))));
    // The hand-over adopts the waiting file; b is never loaded.
    EXPECT_EQ(engine().calls.first(), QStringLiteral("adopt"));

    // The adopted file's entry left the queue meanwhile: the queue moves on the ordinary way.
    vm.setRepeatMode(PlaybackRepeatMode::all);
    // The waiting file belongs to no entry, so its end moves the queue on normally, and repeat all
    // wraps to a.
    ASSERT_TRUE(engine().prescheduleNextIfCompatible(url(QStringLiteral("elsewhere.flac"))));
    engine().endTrack();
    EXPECT_EQ(currentTitle(), QStringLiteral("a.flac"));
    EXPECT_EQ(plays(QStringLiteral("a.flac")), 2);
}

TEST_F(LibraryViewModelPlaybackTest, AnInterruptionPausesWithTheFailureShown)
{
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac"), QStringLiteral("b.flac") });
    engine().setElapsed(61);
    scheduler().advance(PlaybackController::kProgressInterval);
    // An interruption pauses with the file still loaded and the position kept at 61 s, which shows
    // as 1:01.
    engine().interrupt(QStringLiteral("The output could not be restarted."));
    EXPECT_FALSE(vm.isPlaying());
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Can't play \"a.flac\""));
    EXPECT_TRUE(vm.statusIsError());
    EXPECT_TRUE(engine().hasLoadedFile());
    EXPECT_EQ(currentTitle(), QStringLiteral("a.flac"));
    EXPECT_TRUE(vm.unavailablePaths().isEmpty());
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("1:01"));
    // One more second of scheduler time changes nothing, because the tick stopped with the
    // interruption.
    scheduler().advance(std::chrono::seconds(1));
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("1:01")) << "no tick after the interruption";

    vm.togglePlayback();
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_EQ(transportCalls().last(), QStringLiteral("resume"));
    EXPECT_EQ(plays(QStringLiteral("a.flac")), 1);

    // Without a current entry the failure names no file, in either language.
    QList<QueueItem> queue = vm.playlist();
    queue[0].isPlaying = false;
    vm.setPlaylist(queue);
    // The same interruption is checked in both languages, each against its own message.
    for (const auto& [language, text] : { std::pair { AppLanguage::english, QStringLiteral("Can't play this file") },
             std::pair { AppLanguage::simplifiedChinese, QStringLiteral("无法播放此文件") } }) {
        vm.setLanguageSetting(language);
        engine().interrupt(QStringLiteral("The output could not be restarted."));
        EXPECT_EQ(vm.lastImportMessage(), text);
        EXPECT_TRUE(vm.statusIsError());
        EXPECT_FALSE(vm.isPlaying());
    }
}

// An entry that came in by the gapless hand-over was not started by the user;
// when resuming it fails for the sound output, playback still stops there with
// the failure shown: nothing is marked missing and nothing else starts.
TEST_F(LibraryViewModelPlaybackTest, AResumeFailureOfAHandedOverEntryStopsThereWithoutSkipping)
{
    engine().acceptPreschedules(true);
    LibraryViewModel& vm
        = launchPlaying({ QStringLiteral("a.flac"), QStringLiteral("b.flac"), QStringLiteral("c.flac") });
    // With preschedules accepted, a's end hands over to b. b was not started by a click.
    engine().endTrack();
    ASSERT_EQ(currentTitle(), QStringLiteral("b.flac"));
    vm.togglePlayback();
    ASSERT_FALSE(vm.isPlaying());
    engine().calls.clear();

    engine().setOutputFailure(QStringLiteral("There is no sound output device."));
    vm.togglePlayback();
    EXPECT_FALSE(vm.isPlaying());
    EXPECT_FALSE(engine().isPlaying());
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Can't play \"b.flac\""));
    EXPECT_EQ(currentTitle(), QStringLiteral("b.flac"));
    EXPECT_TRUE(vm.unavailablePaths().isEmpty());
    // The failed resume is followed by an unload and nothing else: no skip to c and no new load.
    EXPECT_EQ(transportCalls(), QStringList({ QStringLiteral("resume"), QStringLiteral("unload") }))
        << "nothing else was started";
    EXPECT_EQ(plays(QStringLiteral("c.flac")), 0);

    engine().setOutputFailure(std::nullopt);
    vm.togglePlayback();
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_EQ(currentTitle(), QStringLiteral("b.flac"));
}

} // namespace
} // namespace quillmere::test
