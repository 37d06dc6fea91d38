// Device switches and output faults, played into memory: where playback goes
// on from, with which play state, and which callbacks say so.

#include "EngineTestSupport.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

using test::decodeFile;
using test::fixtureUrl;
using test::OfflineEngine;
using test::waitUntil;

const QString kTone = QStringLiteral("engine/tone1k_48k.flac"); // 1.5 s at 48 kHz

// Installs handlers on the engine that count graph rebuilds and collect every interruption message
// in order; the lambdas capture this, so the counts and messages live in this object.
struct Callbacks {
    explicit Callbacks(AudioPlaybackEngine& engine)
    {
        engine.onGraphRebuilt = [this] { ++rebuilds; };
        engine.onPlaybackInterrupted = [this](const QString& message) { interruptions.append(message); };
    }
    int rebuilds = 0;
    QStringList interruptions;
};

// Runs queued events, waits 5 ms so that work posted from other threads can arrive, and runs them
// again, so a late or duplicated callback is counted before the checks that follow.
void settle()
{
    QCoreApplication::processEvents();
    QThread::msleep(5);
    QCoreApplication::processEvents();
}

// Frames [from, from + count) of the tone, interleaved.
std::vector<float> toneFrames(std::size_t from, std::size_t count)
{
    // Decodes the whole file on every call; offsets are doubled because the samples are
    // interleaved stereo, e.g. from 36000 and count 4800 take samples 72000 to 81600.
    const std::vector<float> tone = decodeFile(kTone);
    return { tone.begin() + static_cast<std::ptrdiff_t>(from * 2),
        tone.begin() + static_cast<std::ptrdiff_t>((from + count) * 2) };
}

// What an output taken up again in the middle of the tone plays: the tone from the frame on, rising from
// silence over its first few milliseconds instead of setting in at full level, and then as it is.
void expectTakenUpAt(const std::vector<float>& heard, std::size_t from)
{
    // Frames of the take-up fade, at 48 frames per millisecond, which holds only for a 48 kHz
    // output.
    constexpr std::size_t kFadeFrames = 48 * AudioPlaybackEngine::kFadeMs;
    const std::vector<float> tone = toneFrames(from, heard.size() / 2);
    ASSERT_EQ(heard.size(), tone.size());
    // Past the fade the output must equal the tone bit for bit, so any shift in position or level
    // fails here.
    EXPECT_TRUE(std::equal(heard.begin() + kFadeFrames * 2, heard.end(), tone.begin() + kFadeFrames * 2))
        << "not the tone from frame " << from;
    std::vector<float> gains;
    // Gains are taken only where the tone's sample exceeds 0.05 in size, so that near-zero samples
    // do not turn into huge or undefined ratios.
    for (std::size_t i = 0; i < kFadeFrames * 2; ++i) {
        if (std::fabs(tone[i]) > 0.05f)
            gains.push_back(heard[i] / tone[i]);
    }
    // The ratios must begin near silence, end near full level, never fall and never exceed unity:
    // a rise, not a jump or an overshoot.
    ASSERT_FALSE(gains.empty());
    EXPECT_LT(gains.front(), 0.05f);
    EXPECT_GT(gains.back(), 0.95f);
    EXPECT_TRUE(std::is_sorted(gains.begin(), gains.end())) << "not a rise";
    EXPECT_LE(gains.back(), 1.0f);
}

TEST(AudioPlaybackEngineTest, ADeviceSwitchPlaysOnFromWhereItWasWithThePlayState)
{
    for (const bool playing : { true, false }) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        OfflineEngine offline;
        AudioPlaybackEngine& engine = *offline.engine;
        Callbacks callbacks(engine);
        ASSERT_TRUE(engine.load(fixtureUrl(kTone)).ok());
        ASSERT_TRUE(engine.scheduleSegment(0.5, true).ok());
        ASSERT_TRUE(engine.prescheduleNextIfCompatible(fixtureUrl(QStringLiteral("engine/tone440_48k.wav"))));
        // Starting at 0.5 s (frame 24000) and rendering 12000 frames puts the heard position at
        // frame 36000, which is where playback must resume after the switch.
        offline.sink->render(12000); // to 0.75 s
        if (!playing)
            engine.pause();

        // A switch rebuilds the graph once, keeps the heard position and the play state, and drops
        // the pre-scheduled follow-up.
        ASSERT_TRUE(engine.setOutputDevice(7).ok());
        EXPECT_EQ(offline.sink->device(), 7u);
        EXPECT_EQ(callbacks.rebuilds, 1);
        EXPECT_EQ(engine.isPlaying(), playing);
        EXPECT_EQ(engine.isEngineRunning(), playing);
        EXPECT_DOUBLE_EQ(engine.elapsedSeconds(), 0.75);
        EXPECT_FALSE(engine.pendingNextUrl().has_value());
        if (!playing) {
            // While paused the output renders nothing, so the resume below is what restarts the
            // audio.
            EXPECT_TRUE(offline.sink->render(480).empty());
            ASSERT_TRUE(engine.resume().ok());
        }
        expectTakenUpAt(offline.sink->render(4800), 36000);

        // Back to following the default.
        ASSERT_TRUE(engine.setOutputDevice(0).ok());
        EXPECT_EQ(offline.sink->device(), 0u);
        EXPECT_EQ(callbacks.rebuilds, 2);
        // The previous take-up rendered 4800 frames, so the second switch resumes at 36000 + 4800
        // = 40800.
        expectTakenUpAt(offline.sink->render(4800), 40800);
        EXPECT_TRUE(callbacks.interruptions.isEmpty());
    }
}

TEST(AudioPlaybackEngineTest, AFailedDeviceSwitchSaysWhyAndPlaysOnWithoutARebuild)
{
    OfflineEngine offline;
    AudioPlaybackEngine& engine = *offline.engine;
    Callbacks callbacks(engine);
    ASSERT_TRUE(engine.load(fixtureUrl(kTone)).ok());
    // Starting at 0.25 s (frame 12000) plus 4800 rendered frames gives 16800, the frame the failed
    // switch must resume from.
    ASSERT_TRUE(engine.scheduleSegment(0.25, true).ok());
    offline.sink->render(4800);

    offline.sink->failNextDeviceSwitch(QStringLiteral("The sound output device is not available."));
    // The failure message from the output is passed through unchanged, the device stays at 0, and
    // no rebuild is reported.
    const EngineStatus status = engine.setOutputDevice(3);
    EXPECT_EQ(status.errorMessage(), QStringLiteral("The sound output device is not available."));
    EXPECT_EQ(offline.sink->device(), 0u);
    EXPECT_EQ(callbacks.rebuilds, 0);
    EXPECT_TRUE(engine.isPlaying());
    expectTakenUpAt(offline.sink->render(4800), 16800);

    // Nothing loaded: the device changes and the graph counts as rebuilt.
    engine.unload();
    ASSERT_TRUE(engine.setOutputDevice(3).ok());
    EXPECT_EQ(callbacks.rebuilds, 1);
    EXPECT_FALSE(engine.isPlaying());
}

TEST(AudioPlaybackEngineTest, AnOutputFaultReschedulesFromTheHeardPosition)
{
    for (const bool playing : { true, false }) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        OfflineEngine offline;
        AudioPlaybackEngine& engine = *offline.engine;
        Callbacks callbacks(engine);

        offline.sink->raiseFault(); // nothing loaded: nothing happens
        settle();
        EXPECT_EQ(callbacks.rebuilds, 0);

        ASSERT_TRUE(engine.load(fixtureUrl(kTone)).ok());
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        // 9600 frames at 48 kHz are 0.2 s, the position that is expected after recovery.
        offline.sink->render(9600);
        if (!playing)
            engine.pause();
        offline.sink->raiseFault();
        // Two faults in a row must still produce exactly one rebuild, which is checked after
        // settle lets any second recovery show up.
        offline.sink->raiseFault(); // one failure may be reported twice
        EXPECT_FALSE(offline.sink->isOpen());
        ASSERT_TRUE(waitUntil([&] { return callbacks.rebuilds > 0; }, 2000));
        settle();
        EXPECT_EQ(callbacks.rebuilds, 1);
        EXPECT_EQ(engine.isPlaying(), playing);
        // The output opens again only if playback was running, so a paused engine stays closed
        // until resume.
        EXPECT_EQ(offline.sink->isOpen(), playing);
        EXPECT_DOUBLE_EQ(engine.elapsedSeconds(), 0.2);
        if (!playing) {
            ASSERT_TRUE(engine.resume().ok());
        }
        expectTakenUpAt(offline.sink->render(4800), 9600);
        EXPECT_TRUE(callbacks.interruptions.isEmpty());
    }
}

TEST(AudioPlaybackEngineTest, AnOutputThatStaysAwayInterruptsPlaybackAfterTheRetries)
{
    struct Case {
        int failedOpens;
        bool interrupted;
    };
    // Exactly kRecoveryRetries failed opens still recover; one more exhausts the retries and
    // interrupts playback with the output's message.
    for (const Case c : { Case { AudioPlaybackEngine::kRecoveryRetries, false },
             Case { AudioPlaybackEngine::kRecoveryRetries + 1, true } }) {
        SCOPED_TRACE(c.failedOpens);
        OfflineEngine offline;
        AudioPlaybackEngine& engine = *offline.engine;
        Callbacks callbacks(engine);
        ASSERT_TRUE(engine.load(fixtureUrl(kTone)).ok());
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        offline.sink->render(4800);

        offline.sink->failNextOpen(QStringLiteral("The sound server is not running."), c.failedOpens);
        offline.sink->raiseFault();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(waitUntil([&] { return callbacks.rebuilds + callbacks.interruptions.size() > 0; }, 5000));
        // Tried again after 0.2, 0.4 and 0.8 s: a server that restarts within that time is waited for.
        constexpr int kRetryMs
            = AudioPlaybackEngine::kRecoveryFirstDelayMs * ((1 << AudioPlaybackEngine::kRecoveryRetries) - 1);
        // The retry delays double from the first one, summing to first × (2^retries − 1); with
        // delays of 0.2, 0.4 and 0.8 s that is 1.4 s, and the check allows 10 % less.
        EXPECT_GE(clock.elapsed(), kRetryMs * 9 / 10);
        if (c.interrupted) {
            EXPECT_EQ(callbacks.interruptions, QStringList { QStringLiteral("The sound server is not running.") });
            EXPECT_EQ(callbacks.rebuilds, 0);
            EXPECT_FALSE(engine.isPlaying());
            // A later play opens the output again and starts where playback stopped.
            ASSERT_TRUE(engine.resume().ok());
        } else {
            EXPECT_EQ(callbacks.rebuilds, 1);
            EXPECT_TRUE(callbacks.interruptions.isEmpty());
            EXPECT_TRUE(engine.isPlaying());
        }
        // Both cases, recovered and resumed after the interruption, continue at frame 4800, which
        // is where rendering stopped before the fault.
        expectTakenUpAt(offline.sink->render(4800), 4800);
    }
}

} // namespace
} // namespace quillmere
