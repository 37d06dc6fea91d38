// The fake engine keeps the real engine's contract where view-model tests
// lean on it: stale ends are dropped, a schedule at the end reports the end
// later, the failures land where the real ones do, a file opened in the
// background is loaded only while nothing dropped its load.

#include "FakePlaybackEngine.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quillmere::test {
namespace {

// Neither file has a set duration, so each lasts kDefaultDuration, 180 seconds, unless a test sets
// one.
const QUrl kFirst = QUrl::fromLocalFile(QStringLiteral("/music/first.flac"));
const QUrl kSecond = QUrl::fromLocalFile(QStringLiteral("/music/second.flac"));

TEST(FakePlaybackEngineTest, EndsOfOlderSchedulesAreDroppedAndPendingFilesAdopted)
{
    FakePlaybackEngine engine;
    QStringList heard;
    engine.onTrackEnd = [&] { heard << QStringLiteral("end"); };
    engine.onGraphRebuilt = [&] { heard << QStringLiteral("rebuilt"); };
    engine.onPlaybackInterrupted = [&](const QString& message) { heard << message; };

    ASSERT_TRUE(engine.load(kFirst));
    ASSERT_TRUE(engine.scheduleSegment(0, true));
    // The seek below raises the generation, so an end carrying this value is stale and endTrack
    // returns before calling onTrackEnd.
    const std::uint64_t first = engine.scheduleGeneration();
    ASSERT_TRUE(engine.scheduleSegment(30, true)); // a seek
    engine.endTrack(first);
    EXPECT_TRUE(heard.isEmpty()) << "the end of the schedule before the seek is stale";
    EXPECT_TRUE(engine.isPlaying());

    engine.acceptPreschedules(true);
    EXPECT_TRUE(engine.prescheduleNextIfCompatible(kSecond));
    // With a file pending, endTrack reports the end but leaves playback running; adopting then
    // moves the pending file to current.
    engine.endTrack();
    EXPECT_EQ(heard, QStringList { "end" });
    EXPECT_TRUE(engine.isPlaying()) << "the pending file sounds on";
    EXPECT_EQ(engine.adoptPrescheduledTrack(), kSecond);
    EXPECT_EQ(engine.currentURL(), kSecond);
    // With nothing pending, adopt returns nullopt but still records "adopt", as the list below
    // expects.
    EXPECT_EQ(engine.adoptPrescheduledTrack(), std::nullopt);

    engine.rebuildGraph();
    engine.interrupt(QStringLiteral("The sound server went away."));
    EXPECT_EQ(heard, (QStringList { "end", "rebuilt", "The sound server went away." }));
    EXPECT_FALSE(engine.isPlaying());
    // endTrack, rebuildGraph and interrupt record nothing in calls; they only run the handlers.
    EXPECT_EQ(engine.calls,
        (QStringList { "load /music/first.flac", "schedule 0 play", "schedule 30 play",
            "preschedule /music/second.flac", "adopt", "adopt" }));
}

TEST(FakePlaybackEngineTest, AScheduleAtTheEndReportsTheEndLaterUnlessANewerOneCame)
{
    FakePlaybackEngine engine;
    int ends = 0;
    engine.onTrackEnd = [&] { ++ends; };
    engine.setDuration(kFirst, 10);
    ASSERT_TRUE(engine.load(kFirst));

    // Scheduling from 10 of 10 seconds leaves nothing to play, so the end is queued on the
    // engine's context and the output is not started.
    ASSERT_TRUE(engine.scheduleSegment(10, true));
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(ends, 0) << "reported later, not inside the call";
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);

    // 12 is clamped to 10 and queues another end; the schedule from 2 raises the generation before
    // events run, so that queued end is dropped.
    ASSERT_TRUE(engine.scheduleSegment(12, true));
    ASSERT_TRUE(engine.scheduleSegment(2, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1) << "the newer schedule made the reported end stale";
    EXPECT_EQ(engine.elapsedSeconds(), 2);
}

TEST(FakePlaybackEngineTest, FilesFailToLoadTheOutputFailsToPlayDevicesFailToSwitch)
{
    FakePlaybackEngine engine;
    FakeOutputDevices devices;
    engine.attachDevices(&devices);
    const auto speakers = devices.addDevice(QStringLiteral("Speakers"));
    const auto headphones = devices.addDevice(QStringLiteral("Headphones"));

    engine.failLoad(kFirst, QStringLiteral("The file does not exist."));
    // load resets the file before opening, so a failed load leaves nothing loaded.
    const EngineStatus load = engine.load(kFirst);
    EXPECT_EQ(load.errorMessage(), QStringLiteral("The file does not exist."));
    EXPECT_FALSE(engine.hasLoadedFile());

    engine.setOutputFailure(QStringLiteral("There is no sound output device."));
    ASSERT_TRUE(engine.load(kSecond)) << "loading needs no output";
    EXPECT_FALSE(engine.scheduleSegment(0, true));
    // Output failures reach only playing schedules, starts and resumes.
    EXPECT_TRUE(engine.scheduleSegment(0, false)) << "a paused schedule needs no output";
    EXPECT_FALSE(engine.resume());
    EXPECT_FALSE(engine.isPlaying());
    engine.setOutputFailure(std::nullopt);
    // The paused schedule from 0 left audio to come, so this resume sets playing.
    EXPECT_TRUE(engine.resume());

    int rebuilt = 0;
    engine.onGraphRebuilt = [&] { ++rebuilt; };
    devices.failSwitchesTo(headphones.id, QStringLiteral("busy"));
    // A failed switch raises the generation and clears any pending file, but keeps the device and
    // does not run onGraphRebuilt.
    EXPECT_EQ(engine.setOutputDevice(headphones.id).errorMessage(), QStringLiteral("busy"));
    devices.removeDevice(speakers.id);
    EXPECT_FALSE(engine.setOutputDevice(speakers.id)) << "an unplugged device";
    EXPECT_EQ(rebuilt, 0);
    // Device 0 always succeeds and runs onGraphRebuilt.
    EXPECT_TRUE(engine.setOutputDevice(0));
    EXPECT_EQ(rebuilt, 1);
    EXPECT_TRUE(engine.isPlaying()) << "a switch keeps the play state";
}

TEST(FakePlaybackEngineTest, ALoadInTheBackgroundUnloadsAtOnceAndGoesThroughUnlessDropped)
{
    FakePlaybackEngine engine;
    engine.deferLoads(true);
    QList<bool> reports;
    const auto report = [&](const EngineStatus& status) { reports.append(status.ok()); };

    ASSERT_TRUE(engine.load(kFirst));
    // With loads deferred, the current file is dropped at once and the load waits with the request
    // count taken now.
    engine.loadInBackground(kSecond, report);
    EXPECT_FALSE(engine.hasLoadedFile()) << "unloaded while the file opens";
    EXPECT_TRUE(engine.openLoad());
    EXPECT_EQ(engine.currentURL(), kSecond);
    EXPECT_EQ(reports, QList { true });
    EXPECT_FALSE(engine.openLoad()) << "nothing left to open";

    engine.loadInBackground(kFirst, report);
    engine.unload();
    // The unload raised the request count, so openLoad finds a waiting load but neither loads it
    // nor reports.
    EXPECT_TRUE(engine.openLoad());
    EXPECT_FALSE(engine.hasLoadedFile()) << "dropped by the unload";
    engine.loadInBackground(kFirst, report);
    // Only one load waits at a time: the second replaces the first, which never opens.
    engine.loadInBackground(kSecond, report);
    EXPECT_TRUE(engine.openLoad());
    EXPECT_EQ(reports, (QList { true, true })) << "only the later of two loads reports";

    engine.failLoad(kFirst, QStringLiteral("gone"));
    engine.loadInBackground(kFirst, report);
    // A failing file is reported as not ok and leaves nothing loaded.
    EXPECT_TRUE(engine.openLoad());
    EXPECT_EQ(reports.last(), false);
    EXPECT_FALSE(engine.hasLoadedFile());
}

} // namespace
} // namespace quillmere::test
