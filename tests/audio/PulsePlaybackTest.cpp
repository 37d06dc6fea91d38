#include "EngineTestSupport.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutput.h"
#include "support/PrivatePipeWire.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quillmere {
namespace {

using test::channelOf;
using test::fixtureUrl;
using test::MonitorRecorder;
using test::sineLevelDb;
using test::toneFrequency;
using test::waitUntil;

// The frames of the recording where the tone sounds: from the first to the last sample above the threshold.
std::pair<std::size_t, std::size_t> soundingRange(const std::vector<float>& left, float threshold = 1e-3f)
{
    std::size_t first = left.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::fabs(left[i]) > threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    return { first, last + 1 };
}

// The longest run of exact zeros between first and last: a gap in the sound.
std::size_t longestSilence(const std::vector<float>& left, std::size_t first, std::size_t last)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    for (std::size_t i = first; i < last; ++i) {
        run = left[i] == 0.0f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(PulsePlaybackTest, PlaysAOneKilohertzToneAtTheLevelVolumeAndGainPredict)
{
    MonitorRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.start(&error)) << error.toStdString();

    AudioPlaybackEngine engine;
    int trackEnds = 0;
    engine.onTrackEnd = [&] { ++trackEnds; };
    engine.setVolume(0.5);
    engine.setTrackGain(-6);
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone1k_48k.flac"))).ok());
    EXPECT_EQ(engine.outputSampleRate(), 48000);
    QElapsedTimer clock;
    clock.start();
    const EngineStatus status = engine.scheduleSegment(0, true);
    ASSERT_TRUE(status.ok()) << status.errorMessage().toStdString();
    EXPECT_TRUE(engine.isPlaying());

    // The player's clock follows what was heard: never ahead of the time since the start.
    ASSERT_TRUE(waitUntil([&] { return clock.elapsed() >= 700; }, 3000));
    const double elapsed = engine.elapsedSeconds();
    const double wallSeconds = static_cast<double>(clock.elapsed()) / 1000.0;
    EXPECT_GT(elapsed, 0.05);
    EXPECT_LE(elapsed, wallSeconds + 0.005);

    ASSERT_TRUE(waitUntil([&] { return trackEnds > 0; }, 5000)) << "no end of track";
    const qint64 endedAfterMs = clock.elapsed();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(engine.elapsedSeconds(), 1.5);
    const std::vector<float> recorded = recorder.stopOnceQuiet();
    EXPECT_EQ(trackEnds, 1);

    const std::vector<float> left = channelOf(recorded, 2, 0);
    const auto [first, last] = soundingRange(left);
    ASSERT_LT(first, last) << "nothing was heard";
    // The whole file once; the monitor may miss the first milliseconds, which the sink
    // rewrote after it had already passed them on (it rewinds to let a new stream in at once).
    ASSERT_LE(last - first, 72000u);
    EXPECT_GE(last - first, 72000u - 1200u);
    EXPECT_LT(longestSilence(left, first, last), 4u);
    // What was heard is bit for bit the file through the track gain and the volume.
    const std::vector<float> reference = test::decodeFile(QStringLiteral("engine/tone1k_48k.flac"));
    const float trackGain = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    std::size_t mismatches = 0;
    for (std::size_t k = 1; k + 1024 < last - first; ++k) {
        for (int channel = 0; channel < 2; ++channel) {
            const float expected = reference[(72000 - k) * 2 + channel] * trackGain * 0.5f;
            mismatches += recorded[(last - k) * 2 + channel] != expected;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // The end was reported once the last frame had been played (and not only when the output went idle).
    EXPECT_GE(endedAfterMs, 1500);
    EXPECT_LT(endedAfterMs, 1500 + AudioPlaybackEngine::kIdleSuspendMs);

    const std::vector<float> steadyLeft(left.begin() + first + 4800, left.begin() + last - 4800);
    const std::vector<float> steadyRight = channelOf(recorded, 2, 1, first + 4800, last - 4800);
    const double expectedDb = -6.0206 + 20 * std::log10(0.5) - 6.0;
    EXPECT_NEAR(sineLevelDb(steadyLeft), expectedDb, 0.1);
    EXPECT_NEAR(sineLevelDb(steadyRight), expectedDb, 0.1);
    EXPECT_NEAR(toneFrequency(steadyLeft, 48000), 1000.0, 0.5);
}

TEST(PulsePlaybackTest, PlaysEveryAcceptedFormat)
{
    const char* files[] = { "sine.mp3", "sine.m4a", "sine_alac.m4a", "sine.m4b", "sine.aac", "sine.wav", "sine.aif",
        "sine.aiff", "sine.aifc", "sine.flac", "sine.alac", "sine.caf" };
    AudioPlaybackEngine engine;
    int trackEnds = 0;
    engine.onTrackEnd = [&] { ++trackEnds; };
    engine.setVolume(1.0);
    for (const char* file : files) {
        MonitorRecorder recorder;
        QString error;
        ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
        const EngineStatus loaded = engine.load(fixtureUrl(QStringLiteral("tagged/") + QString::fromLatin1(file)));
        ASSERT_TRUE(loaded.ok()) << file << ": " << loaded.errorMessage().toStdString();
        const int endsBefore = trackEnds;
        // The last 0.3 s of the file.
        ASSERT_TRUE(engine.scheduleSegment(engine.duration() - 0.3, true).ok()) << file;
        ASSERT_TRUE(waitUntil([&] { return trackEnds > endsBefore; }, 5000)) << file << ": no end of track";
        const std::vector<float> left = channelOf(recorder.stopOnceQuiet(), 2, 0);
        const auto [first, last] = soundingRange(left);
        ASSERT_LT(first + 4800, last) << file << ": not heard";
        EXPECT_LT(longestSilence(left, first, last), 4u) << file << ": a gap";
        const std::vector<float> steady(left.begin() + first + 1200, left.begin() + last - 1200);
        EXPECT_NEAR(toneFrequency(steady, 48000), 1000.0, 1.0) << file;
        // The fixtures' sine has an amplitude of 1/8; their stereo files carry it 3 dB lower.
        EXPECT_NEAR(sineLevelDb(steady), 20 * std::log10(0.125), 3.5) << file;
    }
}

// A volume change does not wait for the audio the server has queued: that is replaced, from just
// ahead of the listener, by the same audio at the new volume, without a gap or a jump, played again
// through the controls once. A change while paused is heard as soon as playing goes on.
TEST(PulsePlaybackTest, AVolumeChangeReplacesTheQueuedAudioWithoutABreak)
{
    MonitorRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
    AudioPlaybackEngine engine;
    engine.setVolume(1.0);
    // Every sample of the ramp tells its own time: 0.1 + 0.2 × t.
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("gapless/ramp_48k.wav"))).ok());
    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    const auto playOn = [&](double seconds) {
        const double until = engine.elapsedSeconds() + seconds;
        return waitUntil([&] { return engine.elapsedSeconds() >= until; }, 5000);
    };
    ASSERT_TRUE(playOn(0.8));
    const double changedPlaying = engine.elapsedSeconds();
    const std::int64_t replayedBefore = engine.replayedFrames();
    engine.setVolume(0.5);
    // At most the queue: the render thread's ring and the output's.
    const std::int64_t replayed = engine.replayedFrames() - replayedBefore;
    EXPECT_GT(replayed, 0);
    EXPECT_LE(replayed, 48 * (AudioPlaybackEngine::kRingFillMs + PulseOutput::kQueueMs + PulseOutput::kDeviceMs));
    ASSERT_TRUE(playOn(0.6));
    engine.pause();
    QThread::msleep(200);
    const double changedPaused = engine.elapsedSeconds();
    engine.setVolume(0.25);
    ASSERT_TRUE(engine.resume().ok());
    ASSERT_TRUE(playOn(0.6));
    engine.unload();
    const std::vector<float> left = channelOf(recorder.stopOnceQuiet(), 2, 0);

    // Each sample heard is the next frame of the file at the volume of the moment, or at the next one;
    // only the samples of the volume's ramps are neither. Silence is the pause.
    const double gains[] = { 1.0, 0.5, 0.25 };
    const auto frameAt = [](float sample, double gain) { return (sample / gain - 0.1) / 0.2 * 48000; };
    const auto [first, last] = soundingRange(left);
    ASSERT_LT(first, last) << "nothing was heard";
    std::vector<double> changedAt; // the file frame from which each new volume was heard
    std::size_t neither = 0;
    std::size_t gain = 0;
    double expected = frameAt(left[first], gains[0]);
    for (std::size_t i = first; i < last; ++i) {
        if (left[i] == 0.0f)
            continue;
        if (gain + 1 < std::size(gains) && std::fabs(frameAt(left[i], gains[gain + 1]) - expected) < 2) {
            changedAt.push_back(expected);
            ++gain;
        } else if (std::fabs(frameAt(left[i], gains[gain]) - expected) >= 2) {
            ++neither;
        }
        expected += 1;
    }
    ASSERT_EQ(changedAt.size(), 2u) << "not every volume change was heard";
    EXPECT_LT(neither, 2 * 1000u);
    // Heard well before the queued half second had played out.
    EXPECT_GT(changedAt[0] / 48000, changedPlaying);
    EXPECT_LT(changedAt[0] / 48000, changedPlaying + 0.4);
    EXPECT_GT(changedAt[1] / 48000, changedPaused);
    EXPECT_LT(changedAt[1] / 48000, changedPaused + 0.4);
}

// A seek while playing goes on from the target frame as soon as the audio in the device's buffer has
// played out: the audio queued after that is written over, the old position going out and the new one
// coming in over a fade each, right after one another, however long the new position took to render.
TEST(PulsePlaybackTest, ASeekWhilePlayingGoesOnFromTheTargetOverAFade)
{
    struct Case {
        const char* file;
        double seeks[2];
    };
    // The ramp tells its own time in every sample: 0.1 + 0.2 × t.
    const QString ramp = QStringLiteral("gapless/ramp_48k.wav");
    const Case cases[] = {
        { "gapless/ramp_48k.wav", { 2.345, 0.777 } },
        { "tagged/sine.mp3", { 1.234, 0.531 } },
        { "tagged/sine.m4a", { 0.7, 1.3 } },
    };
    const double fadeFrames = 48000.0 * AudioPlaybackEngine::kFadeMs / 1000;
    AudioPlaybackEngine engine;
    engine.setVolume(1.0);
    int trackEnds = 0;
    engine.onTrackEnd = [&] { ++trackEnds; };
    for (const Case& c : cases) {
        const QString file = QString::fromLatin1(c.file);
        SCOPED_TRACE(c.file);
        MonitorRecorder recorder;
        QString error;
        ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
        ASSERT_TRUE(engine.load(fixtureUrl(file)).ok());
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        const int endsBefore = trackEnds;
        for (const double target : c.seeks) {
            const double until = engine.elapsedSeconds() + 0.3;
            ASSERT_TRUE(waitUntil([&] { return engine.elapsedSeconds() >= until; }, 5000));
            ASSERT_TRUE(engine.scheduleSegment(target, true).ok());
            EXPECT_TRUE(engine.isPlaying());
        }
        ASSERT_TRUE(waitUntil([&] { return trackEnds > endsBefore; }, 5000)) << "no end of track";
        const std::vector<float> left = channelOf(recorder.stopOnceQuiet(), 2, 0);
        const auto [first, last] = soundingRange(left);
        ASSERT_LT(first, last) << "nothing was heard";
        // No silence at all: the runs of exact zeros are the music's own crossings.
        EXPECT_LT(longestSilence(left, first, last), 4u) << "silence at a seek";
        EXPECT_EQ(trackEnds, endsBefore + 1);
        if (file != ramp)
            continue;
        // Three runs of the ramp played as it is, each frame following the one before (a fade scales the ramp
        // off its course); after each seek the ramp plays as it is from the target frame plus the fade in.
        std::vector<std::pair<double, double>> runs;
        double previous = -10;
        for (std::size_t i = first; i < last; ++i) {
            const double frame = (left[i] - 0.1) / 0.2 * 48000;
            if (left[i] != 0.0f && std::fabs(frame - previous - 1) < 0.5)
                runs.back().second = frame;
            else if (left[i] != 0.0f)
                runs.push_back({ frame, frame });
            previous = frame;
        }
        std::erase_if(runs, [](const auto& run) { return run.second - run.first < 480; });
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_NEAR(runs[1].first, std::floor(c.seeks[0] * 48000) + fadeFrames, 1.5);
        EXPECT_NEAR(runs[2].first, std::floor(c.seeks[1] * 48000) + fadeFrames, 1.5);
    }
}

// A next file queued in the last half second of the current one, long after the current file's end was
// rendered, follows it without a sample gained or lost: three files, each queued 0.5 s before the end of
// the one before it is heard. So does one queued early and then dropped and queued again at that point,
// as a change of the queue does.
TEST(PulsePlaybackTest, ANextFileQueuedLateFollowsSampleExact)
{
    const QString files[] = { QStringLiteral("gapless/late_a.flac"), QStringLiteral("gapless/late_b.flac"),
        QStringLiteral("gapless/late_c.flac") };
    std::vector<float> chain;
    for (const QString& file : files) {
        const std::vector<float> decoded = test::decodeFile(file);
        chain.insert(chain.end(), decoded.begin(), decoded.end());
    }
    for (const bool requeued : { false, true }) {
        SCOPED_TRACE(requeued ? "queued early, dropped and queued again late" : "queued late");
        MonitorRecorder recorder;
        QString error;
        ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
        AudioPlaybackEngine engine;
        engine.setVolume(1.0);
        int trackEnds = 0;
        QList<QUrl> adopted;
        const auto queueEarly = [&] {
            if (requeued && adopted.size() < 2) {
                EXPECT_TRUE(engine.prescheduleNextIfCompatible(fixtureUrl(files[adopted.size() + 1])));
            }
        };
        engine.onTrackEnd = [&] {
            ++trackEnds;
            if (const auto url = engine.adoptPrescheduledTrack()) {
                adopted.append(*url);
                queueEarly();
            }
        };
        ASSERT_TRUE(engine.load(fixtureUrl(files[0])).ok());
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        queueEarly();
        for (qsizetype next = 1; next < 3; ++next) {
            ASSERT_TRUE(waitUntil(
                [&] { return adopted.size() == next - 1 && engine.elapsedSeconds() >= engine.duration() - 0.5; },
                5000));
            if (requeued) {
                engine.invalidatePreschedule();
                EXPECT_FALSE(engine.pendingNextUrl().has_value());
            }
            EXPECT_TRUE(engine.prescheduleNextIfCompatible(fixtureUrl(files[next]))) << "file " << next;
        }
        ASSERT_TRUE(waitUntil([&] { return trackEnds == 3; }, 5000));
        EXPECT_EQ(adopted, (QList<QUrl> { fixtureUrl(files[1]), fixtureUrl(files[2]) }));
        EXPECT_FALSE(engine.isPlaying());
        const std::vector<float> recorded = recorder.stopOnceQuiet();

        // From the first sample heard (the monitor may miss the first milliseconds) the recording is the
        // three files one after the other, bit for bit, and then silence.
        const std::vector<float> left = channelOf(recorded, 2, 0);
        const auto [first, last] = soundingRange(left);
        ASSERT_LT(first, last) << "nothing was heard";
        const auto heardFrom
            = static_cast<std::size_t>(std::find(chain.begin(), chain.end(), left[first]) - chain.begin());
        ASSERT_LT(heardFrom, 4800u) << "the start was not heard";
        const std::size_t chainFrames = chain.size() / 2 - heardFrom / 2;
        ASSERT_GE(recorded.size() / 2, first + chainFrames);
        std::size_t mismatches = 0;
        std::size_t firstMismatch = 0;
        for (std::size_t k = 0; k < chainFrames * 2; ++k) {
            if (recorded[first * 2 + k] != chain[heardFrom + k] && mismatches++ == 0)
                firstMismatch = k / 2 + heardFrom / 2;
        }
        EXPECT_EQ(mismatches, 0u) << "from frame " << firstMismatch << " of the chain";
        EXPECT_EQ(last, first + chainFrames);
    }
}

// PipeWire's pulse server passes the stream on to PipeWire a quantum at a time, on PipeWire's clock: plain
// playback of a steady file goes on without a quantum of silence anywhere. The graph runs in quanta as short
// as the shortest latency any of its clients asks for; a quantum a busy machine makes late is lost, whoever
// played it (PipeWire's own pw-play too). So the recording asks for longer pieces than the output does and
// leaves the quantum to the output's device buffer, whose length this tells.
TEST(PulsePlaybackTest, PlaysOnPipeWireThroughItsPulseServer)
{
    test::PrivatePipeWire session;
    bool started = false;
    test::startOrSkip(session, &started);
    if (!started)
        return;
    QString error;
    // The engine and the recorder talk to PipeWire (each test runs in a process of its own).
    const QByteArray previousServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", session.serverString().toUtf8());
    struct RestoreServer {
        QByteArray value;
        ~RestoreServer() { qputenv("PULSE_SERVER", value); }
    } restore { previousServer };

    MonitorRecorder recorder(QStringLiteral("speakers_a"), session.serverString(), 4 * PulseOutput::kDeviceMs);
    ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
    AudioPlaybackEngine engine;
    engine.setVolume(1.0);
    int trackEnds = 0;
    engine.onTrackEnd = [&] { ++trackEnds; };
    // 20 s; on the right a ramp that is nowhere silent.
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone_ramp_48k.wav"))).ok());
    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    ASSERT_TRUE(waitUntil([&] { return trackEnds > 0; }, 30000)) << "no end of track";
    const std::vector<float> right = channelOf(recorder.stopOnceQuiet(), 2, 1);

    const auto [first, last] = soundingRange(right);
    ASSERT_GT(last, first + 18 * 48000) << "not heard through";
    // Every gap: where it began (in the recording, seconds from the first sound) and how many frames it lasted.
    std::string gaps;
    int gapCount = 0;
    for (std::size_t i = first; i < last;) {
        std::size_t end = i;
        while (end < last && right[end] == 0.0f)
            ++end;
        if (end > i) {
            ++gapCount;
            gaps += " " + std::to_string(static_cast<double>(i - first) / 48000) + " s (" + std::to_string(end - i)
                + " frames)";
            i = end;
        } else {
            ++i;
        }
    }
    EXPECT_EQ(gapCount, 0) << "gaps at" << gaps;
}

} // namespace
} // namespace quillmere
