#include "PlaybackFixture.h"

#include <QMutex>
#include <QTest>
#include <QThread>

#include <atomic>

namespace quillmere::test {
namespace {

using Measurement = LoudnessAnalyzer::Measurement;

// Loudness "measured" from a table by file name; files not in it cannot be measured.
class LibraryViewModelSoundCheckTest : public PlaybackFixture {
protected:
    void customize(LibraryViewModel::Services& services) override
    {
        services.measureLoudness = [this](const QUrl& url) -> std::optional<Measurement> {
            const QMutexLocker lock(&m_mutex);
            m_measured.append(url.fileName());
            if (!m_levels.contains(url.fileName()))
                return std::nullopt;
            return m_levels.value(url.fileName());
        };
    }
    void level(const QString& name, double rms, double peak)
    {
        const QMutexLocker lock(&m_mutex);
        m_levels.insert(name, { rms, peak });
    }
    QStringList measured()
    {
        const QMutexLocker lock(&m_mutex);
        return m_measured;
    }
    void setLoudness(LibraryViewModel& vm, const QString& name, QList<double> values)
    {
        PathTable<QList<double>> table = vm.trackLoudness();
        table.insert(m_files.filePath(name), std::move(values));
        vm.setTrackLoudness(std::move(table));
    }

private:
    QMutex m_mutex;
    QHash<QString, Measurement> m_levels;
    QStringList m_measured;
};

TEST_F(LibraryViewModelSoundCheckTest, GainAimsAtTheTargetLevelWithoutLiftingThePeakTooHigh)
{
    struct Case {
        double rms, peak, gain;
    };
    const Case cases[] = { { -20, -6, 4 }, { -20, -2, 1 }, { -10, -0.1, -6 }, { -40, -20, 19 }, { -5, 0, -11 } };
    LibraryViewModel& vm = launch();
    vm.setSoundCheckEnabled(true);
    for (const Case& c : cases) {
        setLoudness(vm, QStringLiteral("a.flac"), { c.rms, c.peak });
        const std::optional<double> gain = vm.soundCheckGain(m_files.filePath(QStringLiteral("a.flac")));
        ASSERT_TRUE(gain.has_value());
        EXPECT_NEAR(*gain, c.gain, 1e-9) << c.rms << " " << c.peak;
    }

    setLoudness(vm, QStringLiteral("a.flac"), { -20, -6, 0 });
    EXPECT_FALSE(vm.soundCheckGain(m_files.filePath(QStringLiteral("a.flac")))) << "three values: no gain";
    vm.setSoundCheckEnabled(false);
    setLoudness(vm, QStringLiteral("a.flac"), { -20, -6 });
    EXPECT_FALSE(vm.soundCheckGain(m_files.filePath(QStringLiteral("a.flac")))) << "off: no gain";
}

TEST_F(LibraryViewModelSoundCheckTest, SwitchingReachesThePlayingTrackAtOnce)
{
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac") });
    setLoudness(vm, QStringLiteral("a.flac"), { -20, -6 });
    engine().trackGains.clear();

    vm.setSoundCheckEnabled(true);
    vm.setSoundCheckEnabled(false);
    EXPECT_EQ(engine().trackGains, (QList<double> { 4, 0 }));

    // A track started while on plays with its own gain.
    vm.setSoundCheckEnabled(true);
    engine().trackGains.clear();
    vm.playItem(vm.playlist()[0].id(), false);
    EXPECT_EQ(engine().trackGains, QList<double> { 4 });
}

// The scan measures the library's unmeasured files that are there, stores
// the results in batches (each one write of the table), and the playing track's
// result is heard as soon as it is stored. A file that cannot be measured gets
// no entry and is tried again by the next scan.
TEST_F(LibraryViewModelSoundCheckTest, TheScanMeasuresWhatIsMissingAndStoresBatches)
{
    const QStringList names { QStringLiteral("a.flac"), QStringLiteral("b.flac"), QStringLiteral("c.flac"),
        QStringLiteral("gone.flac"), QStringLiteral("broken.flac"), QStringLiteral("known.flac") };
    level(QStringLiteral("a.flac"), -20, -6);
    level(QStringLiteral("b.flac"), -10, -0.1);
    level(QStringLiteral("c.flac"), -16, -3);
    LibraryViewModel& vm = launchPlaying(names);
    QList<Track> tracks;
    for (const QString& name : names)
        tracks << libraryTrack(m_files.filePath(name), name);
    tracks << libraryTrack(QString(), QStringLiteral("no file"));
    vm.setTracks(tracks);
    vm.setUnavailablePaths({ m_files.filePath(QStringLiteral("gone.flac")) });
    setLoudness(vm, QStringLiteral("known.flac"), { -1, -1, -1 });
    engine().trackGains.clear();

    auto writes = spyWrites();
    vm.setSoundCheckEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return vm.trackLoudness().size() == 4 && measured().size() == 4; }));
    EXPECT_EQ(vm.trackLoudness().value(m_files.filePath(QStringLiteral("b.flac"))), (QList<double> { -10, -0.1 }));
    EXPECT_FALSE(vm.trackLoudness().contains(m_files.filePath(QStringLiteral("broken.flac"))));
    QStringList scanned = measured();
    scanned.sort();
    EXPECT_EQ(scanned,
        (QStringList { QStringLiteral("a.flac"), QStringLiteral("b.flac"), QStringLiteral("broken.flac"),
            QStringLiteral("c.flac") }));
    EXPECT_LE(writesOf(*writes, DefaultsKeys::trackLoudness), 3) << "once per batch, not per file";
    EXPECT_EQ(engine().trackGains.last(), 4) << "the playing track's result is applied";

    // Only the file that could not be measured is tried again.
    vm.setSoundCheckEnabled(false);
    vm.setSoundCheckEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return measured().size() == 5; }));
    EXPECT_EQ(measured().last(), QStringLiteral("broken.flac"));
}

// The files to measure are listed off the main thread; a track that leaves
// the library before the list is back is not measured, and a switch off
// before then starts nothing.
TEST_F(LibraryViewModelSoundCheckTest, TheScanListsTheLibraryAsItIsWhenItStarts)
{
    level(QStringLiteral("a.flac"), -20, -6);
    level(QStringLiteral("b.flac"), -10, -0.1);
    LibraryViewModel& vm = launch();
    vm.setTracks({ libraryTrack(file(QStringLiteral("a.flac"))), libraryTrack(file(QStringLiteral("b.flac"))) });

    vm.setSoundCheckEnabled(true);
    vm.setSoundCheckEnabled(false);
    QTest::qWait(LoudnessScanner::kBatchInterval.count() * 2);
    EXPECT_TRUE(measured().isEmpty());

    vm.setSoundCheckEnabled(true);
    vm.removeTracks({ m_files.filePath(QStringLiteral("a.flac")) });
    ASSERT_TRUE(waitUntil([&] { return vm.trackLoudness().size() == 1; }));
    QTest::qWait(LoudnessScanner::kBatchInterval.count() * 2);
    EXPECT_EQ(measured(), QStringList { QStringLiteral("b.flac") });
    EXPECT_FALSE(vm.trackLoudness().contains(m_files.filePath(QStringLiteral("a.flac"))));
}

TEST_F(LibraryViewModelSoundCheckTest, SwitchingOffDropsTheResultsOfTheRunningScan)
{
    std::atomic<bool> release = false;
    LibraryViewModel& vm = launch();
    vm.setTracks({ libraryTrack(file(QStringLiteral("a.flac"))) });
    level(QStringLiteral("a.flac"), -20, -6);
    // The measurement waits until the switch is off again.
    LoudnessScanner slow(
        [&](const QUrl&) {
            while (!release)
                QThread::msleep(1);
            return std::optional(Measurement { -20, -6 });
        },
        [&](const QList<LoudnessScanner::Result>&) { ADD_FAILURE() << "a cancelled scan delivered"; }, 1);
    slow.scan({ { m_files.filePath(QStringLiteral("a.flac")), url(QStringLiteral("a.flac")) } });
    slow.cancel();
    release = true;
    EXPECT_FALSE(slow.isRunning());
    QCoreApplication::processEvents();

    // The view model's scan, switched off before its result is in.
    vm.setSoundCheckEnabled(true);
    vm.setSoundCheckEnabled(false);
    QTest::qWait(LoudnessScanner::kBatchInterval.count() * 2);
    EXPECT_TRUE(vm.trackLoudness().isEmpty());
}

} // namespace
} // namespace quillmere::test
