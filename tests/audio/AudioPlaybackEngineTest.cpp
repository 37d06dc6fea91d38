#include "EngineTestSupport.h"

#include "audio/AudioTap.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>

namespace quillmere {
namespace {

using test::channelOf;
using test::decodeFile;
using test::fixtureUrl;
using test::OfflineEngine;
using test::sineLevelDb;
using test::toneFrequency;
using test::waitUntil;

constexpr double kToneLevelDb = -6.0206; // the fixtures' tones are at half full scale

void settle()
{
    QCoreApplication::processEvents();
    QThread::msleep(5);
    QCoreApplication::processEvents();
}

// The level of a stereo output after the settings took hold: the ring holds
// what was rendered before, and the filters need a moment to settle.
double levelAfterChange(OfflineEngine& offline)
{
    offline.sink->render(9600);
    return sineLevelDb(channelOf(offline.sink->render(9600), 2, 0));
}

TEST(AudioPlaybackEngineTest, PlaysTheFileBitForBitWhenNothingChangesIt)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    const std::vector<float> reference = decodeFile(QStringLiteral("engine/tone1k_48k.flac"));
    ASSERT_EQ(reference.size(), 72000u * 2);

    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone1k_48k.flac"))).ok());
    EXPECT_TRUE(engine.hasLoadedFile());
    EXPECT_DOUBLE_EQ(engine.duration(), 1.5);
    EXPECT_EQ(engine.fileSampleRate(), 48000);
    ASSERT_TRUE(engine.scheduleSegment(0.5, true).ok());
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_TRUE(engine.isEngineRunning());
    EXPECT_EQ(engine.outputSampleRate(), 48000);

    const std::vector<float> played = offline.sink->render(48000);
    ASSERT_EQ(played.size(), 48000u * 2);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), reference.begin() + 24000 * 2));

    // After the file: silence, one end of track, and the engine keeps running.
    const std::vector<float> after = offline.sink->render(4800);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float s) { return s == 0.0f; }));
    EXPECT_TRUE(waitUntil([&] { return offline.trackEnds > 0; }, 2000));
    settle();
    EXPECT_EQ(offline.trackEnds, 1);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_TRUE(engine.isEngineRunning());
    EXPECT_DOUBLE_EQ(engine.elapsedSeconds(), 1.5);
}

TEST(AudioPlaybackEngineTest, ConvertsRatesAndSpreadsMonoAtFullLevel)
{
    struct Case {
        const char* file;
        double frequency;
    };
    const Case cases[]
        = { { "engine/mono_22k.wav", 500.0 }, { "engine/tone1k_48k.flac", 1000.0 }, { "tagged/sine.flac", 1000.0 } };
    OfflineEngine offline;
    for (const Case& c : cases) {
        ASSERT_TRUE(offline.engine->load(fixtureUrl(QString::fromLatin1(c.file))).ok()) << c.file;
        ASSERT_TRUE(offline.engine->scheduleSegment(0, true).ok()) << c.file;
        const std::vector<float> played = offline.sink->render(24000);
        const std::vector<float> left = channelOf(played, 2, 0, 4800);
        const std::vector<float> right = channelOf(played, 2, 1, 4800);
        EXPECT_EQ(left, right) << c.file;
        EXPECT_NEAR(toneFrequency(left, 48000), c.frequency, 0.5) << c.file;
        const double expected = QByteArray(c.file).startsWith("tagged") ? 20 * std::log10(0.125) : kToneLevelDb;
        EXPECT_NEAR(sineLevelDb(left), expected, 0.05) << c.file;
    }
}

TEST(AudioPlaybackEngineTest, SetEqClampsGainsAndKeepsBandsBeyondTheList)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone1k_48k.flac"))).ok());
    // Band 5 is the 1 kHz band: the tone's level shows band 5's gain plus the preamp.
    struct Step {
        bool enabled;
        QList<double> gains;
        double preamp;
        double expectedDb; // change of the tone's level
        double band5; // band 5's stored gain
    };
    const Step steps[] = {
        { true, { 0, 0, 0, 0, 0, 20 }, 0, 12, 12 }, // 20 dB applied as 12
        { true, { 0, 0, 0, 0, 0 }, -30, 0, 12 }, // five gains leave band 5; preamp -30 → -12
        { false, {}, 6, 0, 12 }, // disabled: bypassed, settings kept
        { true, {}, 6, 18, 12 }, // enabled again without new gains
        { true, { 0, 0, 0, 0, 0, -6, 0, 0, 0, 0, 12, 12 }, 0, -6, -6 }, // gains past the tenth are ignored
    };
    for (const Step& step : steps) {
        engine.setEQ(step.enabled, step.gains, step.preamp);
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        EXPECT_NEAR(levelAfterChange(offline) - kToneLevelDb, step.expectedDb, 0.1)
            << "gains " << step.gains.size() << " preamp " << step.preamp;
        EXPECT_EQ(engine.equalizerSettings().gainsDb[5], step.band5);
        EXPECT_EQ(engine.equalizerSettings().enabled, step.enabled);
    }
    EXPECT_EQ(engine.equalizerSettings().preampDb, 0);
    EXPECT_EQ(engine.equalizerSettings().gainsDb[9], 0);
}

TEST(AudioPlaybackEngineTest, VolumeAndTrackGainAreClampedWhereTheyApply)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone1k_48k.flac"))).ok());
    struct Step {
        double volume;
        double trackGain;
        double expectedDb; // change of the tone's level; -inf for silence
    };
    const Step steps[] = {
        { 1.4, 0, 0 },
        { -0.2, 0, -INFINITY },
        { 0.5, 0, 20 * std::log10(0.5) },
        { 1, -25, -18 },
        { 1, 15, 12 },
        { 1, -6, -6 },
    };
    for (const Step& step : steps) {
        engine.setVolume(step.volume);
        engine.setTrackGain(step.trackGain);
        EXPECT_EQ(engine.volume(), step.volume);
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        const double level = levelAfterChange(offline);
        if (std::isinf(step.expectedDb))
            EXPECT_TRUE(std::isinf(level)) << "volume " << step.volume;
        else
            EXPECT_NEAR(level - kToneLevelDb, step.expectedDb, 0.01)
                << "volume " << step.volume << ", track gain " << step.trackGain;
    }
    EXPECT_EQ(engine.trackGainDecibels(), -6);
}

TEST(AudioPlaybackEngineTest, LoadKeepsTheGraphForTheSameFormatAndRebuildsItForAnother)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    struct Step {
        const char* file;
        AudioFormat graph;
        int rebuilds;
    };
    const Step steps[] = {
        { "engine/tone1k_48k.flac", { 48000, 2 }, 1 },
        { "engine/tone440_48k.wav", { 48000, 2 }, 1 },
        { "engine/mono_22k.wav", { 22050, 1 }, 2 },
        { "engine/sweep.flac", { 44100, 2 }, 3 },
        { "engine/sweep.wav", { 44100, 2 }, 3 },
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok() || !engine.hasLoadedFile());
        const bool wasRunning = engine.isEngineRunning();
        ASSERT_TRUE(engine.load(fixtureUrl(QString::fromLatin1(step.file))).ok()) << step.file;
        EXPECT_EQ(engine.graphFormat(), step.graph) << step.file;
        EXPECT_EQ(engine.graphRebuildCount(), step.rebuilds) << step.file;
        EXPECT_FALSE(engine.isEngineRunning()) << step.file << (wasRunning ? " (was running)" : "");
        EXPECT_FALSE(engine.isPlaying());
        EXPECT_EQ(engine.elapsedSeconds(), 0.0);
        // Nothing plays after a load until something is scheduled.
        EXPECT_TRUE(offline.sink->render(480).empty());
    }
}

TEST(AudioPlaybackEngineTest, LoadOfAFileThatCannotBeOpenedFailsAndLeavesNothingLoaded)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    const QUrl cases[] = { fixtureUrl(QStringLiteral("engine/missing.flac")),
        fixtureUrl(QStringLiteral("engine/notaudio.mp3")), QUrl(QStringLiteral("https://example.org/song.mp3")) };
    for (const QUrl& url : cases) {
        ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone1k_48k.flac"))).ok());
        ASSERT_TRUE(engine.scheduleSegment(0.5, true).ok());
        offline.sink->render(4800);
        const EngineStatus status = engine.load(url);
        EXPECT_FALSE(status.ok()) << url.toString().toStdString();
        EXPECT_FALSE(status.errorMessage().isEmpty());
        EXPECT_FALSE(engine.hasLoadedFile());
        EXPECT_FALSE(engine.isPlaying());
        EXPECT_EQ(engine.elapsedSeconds(), 0.0);
        EXPECT_EQ(engine.duration(), 0.0);
        EXPECT_EQ(engine.fileSampleRate(), 0.0);
        EXPECT_TRUE(engine.scheduleSegment(0, true).ok()); // a no-op without a file
        EXPECT_FALSE(engine.isPlaying());
    }
    settle();
    EXPECT_EQ(offline.trackEnds, 0);
}

// A track start must not hold up the main thread, however large or slow the
// file: loadInBackground() opens it elsewhere. Counted by the kernel, the
// calling thread reads none of the file, neither of a playable one nor of
// 4 GiB of zeros named like FLAC (sparse: no disk is used).
TEST(AudioPlaybackEngineTest, LoadingInTheBackgroundOpensTheFileOffTheCallingThread)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    QTemporaryDir dir;
    const QString zeros = dir.filePath(QStringLiteral("zeros.flac"));
    {
        QFile file(zeros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(4) << 30));
    }
    const struct {
        QUrl url;
        bool opens;
    } cases[]
        = { { fixtureUrl(QStringLiteral("engine/tone1k_48k.flac")), true }, { QUrl::fromLocalFile(zeros), false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        const qint64 readBefore = test::bytesReadByThisThread();
        ASSERT_GE(readBefore, 0);
        std::optional<EngineStatus> loaded;
        engine.loadInBackground(c.url, [&](const EngineStatus& status) { loaded = status; });
        EXPECT_FALSE(loaded) << "reported before the file was opened elsewhere";
        EXPECT_FALSE(engine.hasLoadedFile());
        ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 60000));
        // The event loop's own reads (wake-ups) are a few bytes each.
        EXPECT_LT(test::bytesReadByThisThread() - readBefore, 64 * 1024) << "the calling thread read the file";
        EXPECT_EQ(loaded->ok(), c.opens) << loaded->errorMessage().toStdString();
        EXPECT_EQ(engine.hasLoadedFile(), c.opens);
    }
    EXPECT_DOUBLE_EQ(engine.duration(), 0.0);

    // A later load or an unload drops a load that is still opening.
    std::optional<EngineStatus> dropped;
    std::optional<EngineStatus> unloaded;
    std::optional<EngineStatus> kept;
    engine.loadInBackground(
        fixtureUrl(QStringLiteral("engine/tone440_48k.wav")), [&](const EngineStatus& status) { dropped = status; });
    engine.loadInBackground(
        fixtureUrl(QStringLiteral("engine/tone440_48k.wav")), [&](const EngineStatus& status) { unloaded = status; });
    engine.unload();
    engine.loadInBackground(
        fixtureUrl(QStringLiteral("engine/tone1k_48k.flac")), [&](const EngineStatus& status) { kept = status; });
    ASSERT_TRUE(waitUntil([&] { return kept.has_value(); }, 60000));
    EXPECT_TRUE(kept->ok());
    ASSERT_TRUE(waitUntil([&] { return engine.filesOpening() == 0; }, 60000));
    EXPECT_FALSE(dropped);
    EXPECT_FALSE(unloaded);
    EXPECT_DOUBLE_EQ(engine.duration(), 1.5) << "the file of the last load is the current one";
}

TEST(AudioPlaybackEngineTest, ElapsedSecondsStartsAtTheSegmentAndStaysWithinTheFile)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/sweep.wav"))).ok()); // 1.5 s at 44.1 kHz
    struct Case {
        double from;
        double expected;
    };
    const Case cases[]
        = { { 1.0, 1.0 }, { -5, 0.0 }, { 0, 0.0 }, { 0.99999, 44099.0 / 44100.0 }, { 1.5, 1.5 }, { 9, 1.5 } };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine.scheduleSegment(c.from, false).ok());
        EXPECT_EQ(engine.elapsedSeconds(), c.expected) << "from " << c.from;
    }

    // While playing, the clock is what the output consumed (48 kHz here), from the segment's start.
    ASSERT_TRUE(engine.scheduleSegment(0.5, true).ok());
    EXPECT_EQ(engine.elapsedSeconds(), 0.5);
    offline.sink->render(12000);
    EXPECT_NEAR(engine.elapsedSeconds(), 0.75, 0.001);
    engine.pause();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_TRUE(offline.sink->render(4800).empty());
    EXPECT_NEAR(engine.elapsedSeconds(), 0.75, 0.001);
    offline.sink->render(48000 * 2); // paused: nothing moves
    ASSERT_TRUE(engine.resume().ok());
    offline.sink->render(48000 * 2);
    EXPECT_EQ(engine.elapsedSeconds(), 1.5); // never past the end
}

TEST(AudioPlaybackEngineTest, SchedulingAtTheEndEndsTheTrackOnceUnlessScheduledAgain)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/short.wav"))).ok());

    ASSERT_TRUE(engine.scheduleSegment(5, false).ok());
    EXPECT_FALSE(engine.isPlaying());
    settle();
    EXPECT_EQ(offline.trackEnds, 0);

    ASSERT_TRUE(engine.scheduleSegment(0.05, true).ok());
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_FALSE(engine.isEngineRunning()); // not started for nothing
    EXPECT_EQ(offline.trackEnds, 0); // later, on the main thread
    settle();
    EXPECT_EQ(offline.trackEnds, 1);

    ASSERT_TRUE(engine.scheduleSegment(5, true).ok());
    ASSERT_TRUE(engine.scheduleSegment(0.01, false).ok()); // before the first could be delivered
    settle();
    EXPECT_EQ(offline.trackEnds, 1);
}

TEST(AudioPlaybackEngineTest, AnEndFromBeforeANewScheduleIsDropped)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/short.wav"))).ok()); // 50 ms
    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    offline.sink->render(9600); // the whole file and more has been heard
    // Let the render thread's report of the end arrive, but not the completion it triggers.
    QThread::msleep(20);
    QCoreApplication::processEvents();
    ASSERT_TRUE(engine.scheduleSegment(0.01, true).ok()); // a seek
    QCoreApplication::processEvents();
    EXPECT_EQ(offline.trackEnds, 0);
    EXPECT_TRUE(engine.isPlaying());

    // The new segment's own end counts.
    offline.sink->render(4800);
    EXPECT_TRUE(waitUntil([&] { return offline.trackEnds == 1; }, 2000));
    EXPECT_FALSE(engine.isPlaying());
}

// What was played is judged at the end: a file that states five seconds but
// holds no audio ends with nothing decoded; a file with audio, or a schedule
// from a later position, does not count as such. Once the audio has played out
// nothing is scheduled, and a resume does not claim to play.
TEST(AudioPlaybackEngineTest, AnEndSaysWhetherAnyAudioCameOutAndNothingResumesAfterIt)
{
    QTemporaryDir folder;
    const QString cut = folder.filePath(QStringLiteral("cut.flac"));
    QString error;
    ASSERT_TRUE(test::makeHeaderOnlyFlac(cut, &error)) << error.toStdString();

    struct Case {
        const char* what;
        QUrl url;
        double from;
        bool withoutAudio;
    };
    const Case cases[] = {
        { "a header without audio", QUrl::fromLocalFile(cut), 0, true },
        { "a file with audio", fixtureUrl(QStringLiteral("engine/short.wav")), 0, false },
        { "a schedule at the end", fixtureUrl(QStringLiteral("engine/short.wav")), 5, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OfflineEngine offline;
        AudioPlaybackEngine& engine = *offline.engine;
        ASSERT_TRUE(engine.load(c.url).ok());
        ASSERT_GT(engine.duration(), 0);
        ASSERT_TRUE(engine.scheduleSegment(c.from, true).ok());
        EXPECT_FALSE(engine.endedWithoutAudio()) << "not before the end";
        offline.sink->render(9600);
        ASSERT_TRUE(waitUntil([&] { return offline.trackEnds == 1; }, 2000));
        EXPECT_EQ(engine.endedWithoutAudio(), c.withoutAudio);
        EXPECT_FALSE(engine.isPlaying());

        ASSERT_TRUE(engine.resume().ok()) << "nothing to play is no failure";
        EXPECT_FALSE(engine.isPlaying()) << "nothing is scheduled";
        offline.sink->render(4800);
        settle();
        EXPECT_EQ(offline.trackEnds, 1);
    }

    // Loaded, nothing scheduled yet: nothing to resume either.
    OfflineEngine offline;
    ASSERT_TRUE(offline.engine->load(fixtureUrl(QStringLiteral("engine/short.wav"))).ok());
    ASSERT_TRUE(offline.engine->resume().ok());
    EXPECT_FALSE(offline.engine->isPlaying());
}

// A broken download whose missing part was left as zeros states 6 s (or lets them be estimated from its bit
// rate) and holds 3 s; only reading to the end tells. FLAC's zeros hold no frame; an MP4's sample table
// still hands them out as packets, which fail to decode until the decoder gives the rest up; ADTS's zeros
// stop the frame headers' walk, and its length is FFmpeg's estimate. The length found at the end is reported
// once, and the engine's length is that from then on.
TEST(AudioPlaybackEngineTest, AFileEndingBeforeItsStatedLengthReportsWhatItHoldsOnce)
{
    QTemporaryDir folder;
    for (const char* name : { "broken.flac", "broken.m4a", "broken.aac" }) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(QLatin1String(name));
        QString error;
        ASSERT_TRUE(test::makeHalfZeroedTone(path, 6, { QStringLiteral("-ar"), QStringLiteral("48000") }, &error))
            << error.toStdString();
        const QUrl url = QUrl::fromLocalFile(path);

        OfflineEngine offline;
        AudioPlaybackEngine& engine = *offline.engine;
        QList<std::pair<QUrl, double>> found;
        engine.onLengthFound = [&](const QUrl& file, double seconds) { found.append({ file, seconds }); };
        ASSERT_TRUE(engine.load(url).ok());
        EXPECT_NEAR(engine.duration(), 6.0, 0.1) << "nothing before the end tells";
        for (int pass = 1; pass <= 2; ++pass) {
            ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
            for (int block = 0; block < 80 && offline.trackEnds < pass; ++block) {
                offline.sink->render(4800);
                settle();
            }
            ASSERT_EQ(offline.trackEnds, pass);
        }
        ASSERT_EQ(found.size(), 1) << "once for the file, however often it plays";
        EXPECT_EQ(found[0].first, url);
        EXPECT_GT(found[0].second, 2.5);
        EXPECT_LT(found[0].second, 3.1);
        EXPECT_DOUBLE_EQ(engine.duration(), found[0].second);
    }
}

TEST(AudioPlaybackEngineTest, PauseAndResumeContinueSeamlessly)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    const std::vector<float> reference = decodeFile(QStringLiteral("engine/tone1k_48k.flac"));
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone1k_48k.flac"))).ok());
    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    std::vector<float> heard = offline.sink->render(7000);
    engine.pause();
    EXPECT_FALSE(engine.isEngineRunning());
    EXPECT_TRUE(offline.sink->render(100).empty());
    ASSERT_TRUE(engine.resume().ok());
    EXPECT_TRUE(engine.isPlaying());
    const std::vector<float> rest = offline.sink->render(20000);
    heard.insert(heard.end(), rest.begin(), rest.end());
    ASSERT_EQ(heard.size(), 27000u * 2);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), reference.begin()));
}

TEST(AudioPlaybackEngineTest, OutputErrorsAreReportedAndTheSegmentWaits)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone1k_48k.flac"))).ok());
    offline.sink->failNextOpen(QStringLiteral("The sound server is not running."));
    const EngineStatus status = engine.scheduleSegment(1.0, true);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.errorMessage(), QStringLiteral("The sound server is not running."));
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_FALSE(engine.isEngineRunning());

    offline.sink->failNextOpen(QStringLiteral("The sound output device is not available."));
    EXPECT_FALSE(engine.resume().ok());
    EXPECT_FALSE(engine.isPlaying());
    offline.sink->failNextOpen(QStringLiteral("The sound output device is not available."));
    EXPECT_EQ(engine.startEngineIfNeeded().errorMessage(), QStringLiteral("The sound output device is not available."));

    // The segment stayed queued: resuming plays it from where it was scheduled, rising from silence over the
    // fade (it starts in the middle of the file).
    ASSERT_TRUE(engine.resume().ok());
    const std::vector<float> reference = decodeFile(QStringLiteral("engine/tone1k_48k.flac"));
    const std::vector<float> played = offline.sink->render(4800);
    ASSERT_EQ(played.size(), 4800u * 2);
    const std::size_t fade = 48000 * AudioPlaybackEngine::kFadeMs / 1000;
    EXPECT_EQ(played[0], 0.0f);
    EXPECT_TRUE(std::equal(played.begin() + fade * 2, played.end(), reference.begin() + (48000 + fade) * 2));
}

TEST(AudioPlaybackEngineTest, AnIdleOutputIsPausedUntilTheNextPlay)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    engine.setIdleSuspendDelay(200);
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/short.wav"))).ok());
    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    offline.sink->render(4800);
    ASSERT_TRUE(waitUntil([&] { return offline.trackEnds == 1; }, 2000));
    // Silence keeps flowing for a while, then the output rests.
    EXPECT_EQ(offline.sink->render(480).size(), 480u * 2);
    ASSERT_TRUE(waitUntil([&] { return !offline.sink->isRunning(); }, 2000));
    EXPECT_TRUE(engine.isEngineRunning());
    EXPECT_TRUE(offline.sink->render(480).empty());

    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    EXPECT_TRUE(offline.sink->isRunning());
    const std::vector<float> reference = decodeFile(QStringLiteral("engine/short.wav"));
    const std::vector<float> played = offline.sink->render(2400);
    EXPECT_EQ(played, reference);
}

class RecordingTap final : public AudioTap {
public:
    void process(const float* interleaved, int frameCount, int channelCount, int sampleRate) override
    {
        for (int i = 0; i < frameCount * channelCount; ++i)
            samples.push_back(interleaved[i]);
        rate = sampleRate;
        channels = channelCount;
    }
    void reset() override { ++resets; }

    std::vector<float> samples;
    int rate = 0;
    int channels = 0;
    std::atomic<int> resets { 0 };
};

TEST(AudioPlaybackEngineTest, TheTapHearsTheFinalOutputInOrder)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    auto tap = std::make_unique<RecordingTap>();
    engine.setOutputTap(tap.get());
    engine.setVolume(0.5);
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/mono_22k.wav"))).ok());
    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    const int resetsAfterSchedule = tap->resets;
    EXPECT_GE(resetsAfterSchedule, 1); // every stop tells the tap
    const std::vector<float> played = offline.sink->render(24000);
    engine.setOutputTap(nullptr);
    const std::size_t tapped = tap->samples.size();
    EXPECT_EQ(tap->rate, 48000);
    EXPECT_EQ(tap->channels, 2);
    // The tap has seen what was heard, and at most the ring's worth more.
    ASSERT_GE(tapped, played.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), tap->samples.begin()));
    EXPECT_NEAR(sineLevelDb(channelOf(played, 2, 0, 4800)), kToneLevelDb - 6.0206, 0.05);
    // Once removed, it is no longer called and may go.
    offline.sink->render(9600);
    EXPECT_EQ(tap->samples.size(), tapped);
    tap.reset();
    offline.sink->render(9600);
}

} // namespace
} // namespace quillmere
