// Device switches and output faults on real PulseAudio servers: the test
// server's null sinks (recorded from their monitors), a sink of our own that
// the test takes away, and a throw-away server that the test stops.

#include "EngineTestSupport.h"

#include "audio/AudioOutput.h"
#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutput.h"
#include "audio/SpscRing.h"
#include "platform/PulseConnection.h"
#include "support/PrivatePulse.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillmere {
namespace {

using test::deviceId;
using test::fixtureUrl;
using test::MonitorRecorder;
using test::runProcess;
using test::waitUntil;

// Every sample of the ramp tells its own time: 0.1 + 0.2 × t.
const QString kRamp = QStringLiteral("gapless/ramp_48k.wav");
constexpr double kRateHz = 48000;

bool pactl(const QStringList& arguments, QByteArray* output = nullptr)
{
    const test::ProcessResult result = runProcess(QStringLiteral("pactl"), arguments, 10000);
    if (output)
        *output = result.output.trimmed();
    return result.exitCode == 0;
}

using Run = std::pair<double, double>; // file frames [first, last] heard without a break

// Runs of the ramp in a recording. A jump of more than maxJumpSeconds, forwards or back, starts a
// new run; smaller ones are the monitor's own (a sink rewinds to let a stream start at once, and its
// monitor has already passed on what it then rewrites).
std::vector<Run> rampRuns(const std::vector<float>& recorded, double maxJumpSeconds = 0.05)
{
    std::vector<Run> runs;
    const std::size_t frames = recorded.size() / 2;
    const auto frameAt = [&](std::size_t i) { return (recorded[i * 2] - 0.1) / 0.2 * kRateHz; };
    const auto follows = [&](std::size_t before, std::size_t after) {
        return recorded[before * 2] != 0.0f && recorded[after * 2] != 0.0f
            && std::fabs(frameAt(after) - frameAt(before) - 1) < 0.5;
    };
    for (std::size_t i = 0; i < frames; ++i) {
        // A sample whose frame follows from neither neighbour's is none of the ramp: silence, or part of a
        // fade (a stop and a start take the sound out and bring it in over a few milliseconds).
        if (!(i > 0 && follows(i - 1, i)) && !(i + 1 < frames && follows(i, i + 1)))
            continue;
        const double frame = frameAt(i);
        if (runs.empty() || std::fabs(frame - runs.back().second) > maxJumpSeconds * kRateHz)
            runs.push_back({ frame, frame });
        else
            runs.back().second = std::max(runs.back().second, frame);
    }
    return runs;
}

// What several recordings heard together: their runs, joined wherever they meet within maxJumpSeconds.
std::vector<Run> heardTogether(const std::vector<std::vector<float>>& recordings, double maxJumpSeconds = 0.05)
{
    std::vector<Run> all;
    for (const auto& recording : recordings) {
        const auto runs = rampRuns(recording, maxJumpSeconds);
        all.insert(all.end(), runs.begin(), runs.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<Run> joined;
    for (const Run& run : all) {
        if (!joined.empty() && run.first <= joined.back().second + maxJumpSeconds * kRateHz)
            joined.back().second = std::max(joined.back().second, run.second);
        else
            joined.push_back(run);
    }
    return joined;
}

std::string describe(const std::vector<Run>& runs)
{
    std::string text;
    for (const auto& [first, last] : runs)
        text += " [" + std::to_string(first / kRateHz) + " s, " + std::to_string(last / kRateHz) + " s]";
    return text;
}

// A null sink of the test's own, removed again at the end.
class SpareSink {
public:
    SpareSink()
    {
        pactl({ QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=spare_c"),
                  QStringLiteral("format=float32le"), QStringLiteral("rate=48000"), QStringLiteral("channels=2"),
                  QStringLiteral("sink_properties=device.description=Spare") },
            &m_module);
    }
    ~SpareSink() { unload(); }
    bool isLoaded() const { return !m_module.isEmpty(); }
    bool unload()
    {
        return isLoaded() && pactl({ QStringLiteral("unload-module"), QString::fromUtf8(std::exchange(m_module, {})) });
    }
    // Starts a new stream at once (see scripts/lib/services.sh), once its monitor has a reader.
    void wake()
    {
        for (const char* state : { "1", "0" })
            pactl({ QStringLiteral("suspend-sink"), QStringLiteral("spare_c"), QString::fromLatin1(state) });
    }

private:
    QByteArray m_module;
};

struct RestoreDefaultSink {
    ~RestoreDefaultSink() { pactl({ QStringLiteral("set-default-sink"), QStringLiteral("speakers_a") }); }
};

struct PulseEngine {
    PulseEngine()
    {
        auto output = std::make_unique<PulseOutput>(PulseConnection::shared());
        pulse = output.get();
        engine = std::make_unique<AudioPlaybackEngine>(std::move(output));
        engine->setVolume(1.0);
        engine->onGraphRebuilt = [this] { ++rebuilds; };
        engine->onPlaybackInterrupted = [this](const QString& message) { interruptions.append(message); };
    }
    // Plays the fixture from its start.
    bool play(const QString& file)
    {
        return engine->load(fixtureUrl(file)).ok() && engine->scheduleSegment(0, true).ok();
    }
    // Plays on until the listener has heard the given seconds more.
    bool playFor(double seconds)
    {
        const double until = engine->elapsedSeconds() + seconds;
        return waitUntil([&] { return engine->elapsedSeconds() >= until; }, 5000);
    }

    PulseOutput* pulse;
    std::unique_ptr<AudioPlaybackEngine> engine;
    int rebuilds = 0;
    QStringList interruptions;
};

TEST(PulseOutputTest, SwitchingSinksWhilePlayingGoesOnFromWhatWasHeard)
{
    test::BothSinks sinks;
    QString error;
    ASSERT_TRUE(sinks.start(&error)) << error.toStdString();

    PulseEngine p;
    AudioPlaybackEngine& engine = *p.engine;
    ASSERT_TRUE(p.play(kRamp));
    ASSERT_TRUE(p.playFor(0.6));

    struct Step {
        quint32 device;
        const char* sink;
    };
    for (const Step& step : { Step { sinks.headphonesId, "headphones_b" }, Step { sinks.speakersId, "speakers_a" } }) {
        QElapsedTimer clock;
        clock.start();
        const double before = engine.elapsedSeconds();
        const EngineStatus status = engine.setOutputDevice(step.device);
        ASSERT_TRUE(status.ok()) << status.errorMessage().toStdString();
        EXPECT_EQ(p.pulse->sinkName(), QString::fromLatin1(step.sink));
        EXPECT_EQ(p.pulse->pinnedSink(), QString::fromLatin1(step.sink));
        EXPECT_TRUE(engine.isPlaying());
        // The clock goes on from where the listener was: never back, and never faster than time passes,
        // however long the switch took.
        const double after = engine.elapsedSeconds();
        EXPECT_GE(after, before - 0.005);
        EXPECT_LE(after, before + static_cast<double>(clock.nsecsElapsed()) / 1e9 + 0.005);
        ASSERT_TRUE(p.playFor(0.5)) << step.sink;
    }
    EXPECT_EQ(p.rebuilds, 2);
    const auto onSpeakers = rampRuns(sinks.speakers.stop());
    const auto onHeadphones = rampRuns(sinks.headphones.stop());

    // Speakers, headphones, speakers: each goes on within 50 ms of where the previous one fell silent.
    ASSERT_EQ(onSpeakers.size(), 2u) << describe(onSpeakers);
    ASSERT_EQ(onHeadphones.size(), 1u) << describe(onHeadphones);
    EXPECT_LT(onSpeakers[0].first, 0.05 * kRateHz);
    EXPECT_NEAR(onHeadphones[0].first, onSpeakers[0].second, 0.05 * kRateHz);
    EXPECT_NEAR(onSpeakers[1].first, onHeadphones[0].second, 0.05 * kRateHz);
    EXPECT_GT(onHeadphones[0].second - onHeadphones[0].first, 0.4 * kRateHz);
    EXPECT_TRUE(p.interruptions.isEmpty());
}

// A switch does not wait for the old device to play out its fade: it returns at once, while the old device
// still plays up to the fade, and that connection closes by itself once the fade has been played.
TEST(PulseOutputTest, ASwitchLeavesTheOldDeviceToPlayOutItsFadeWithoutWaitingForIt)
{
    test::BothSinks sinks;
    QString error;
    ASSERT_TRUE(sinks.start(&error)) << error.toStdString();

    PulseEngine p;
    AudioPlaybackEngine& engine = *p.engine;
    ASSERT_TRUE(p.play(kRamp));
    ASSERT_TRUE(p.playFor(0.6));
    ASSERT_TRUE(engine.setOutputDevice(sinks.headphonesId).ok());
    const double returnedAt = engine.elapsedSeconds();
    EXPECT_EQ(p.pulse->retiringStreamCount(), 1) << "the speakers' connection is still playing its fade";
    ASSERT_TRUE(waitUntil([&] { return p.pulse->retiringStreamCount() == 0; }, 5000));
    ASSERT_TRUE(p.playFor(0.3));
    const auto onSpeakers = rampRuns(sinks.speakers.stop());
    const auto onHeadphones = rampRuns(sinks.headphones.stop());

    // The speakers played on after the switch had returned, up to where the headphones took over.
    ASSERT_EQ(onSpeakers.size(), 1u) << describe(onSpeakers);
    ASSERT_EQ(onHeadphones.size(), 1u) << describe(onHeadphones);
    EXPECT_GT(onSpeakers[0].second, (returnedAt + 0.005) * kRateHz) << describe(onSpeakers);
    EXPECT_NEAR(onHeadphones[0].first, onSpeakers[0].second, 0.05 * kRateHz);
}

// A switch on a busy machine where the server's queue ran low: the engine's fade is still in the ring, not yet
// sent, when the old stream is let go of. The old device plays it all the same, up to the fade: it does not
// stop at full level where its queue ran out.
TEST(PulseOutputTest, ASwitchPlaysTheFadeStillInTheRingOnTheOldDevice)
{
    MonitorRecorder speakers;
    QString error;
    ASSERT_TRUE(speakers.start(&error)) << error.toStdString();
    const quint32 headphones = deviceId(QStringLiteral("Headphones B"));
    ASSERT_NE(headphones, 0u);

    PulseOutput output(PulseConnection::shared());
    ASSERT_TRUE(output.open().ok());
    ASSERT_EQ(output.format().sampleRate, 48000);
    // More of a tone than the server asks for at first (its queue), taken out over 5 ms, then silence.
    constexpr int kToneFrames = 48000 * 6 / 10;
    constexpr int kFadeFrames = 240;
    std::vector<float> audio(static_cast<std::size_t>(kToneFrames + 24000) * 2, 0.0f);
    for (int frame = 0; frame < kToneFrames; ++frame) {
        const float gain = frame < kToneFrames - kFadeFrames
            ? 1.0f
            : static_cast<float>(kToneFrames - frame) / static_cast<float>(kFadeFrames);
        const auto sample = static_cast<float>(0.25 * gain * std::sin(2 * M_PI * 437.0 * frame / kRateHz));
        audio[static_cast<std::size_t>(frame) * 2] = audio[static_cast<std::size_t>(frame) * 2 + 1] = sample;
    }
    const int total = static_cast<int>(audio.size() / 2);
    SpscRing ring(total, 2);
    output.attach(&ring, [] {});
    output.flush();
    ring.write(audio.data(), total);
    output.producerWrote();
    output.setRunning(true);
    // The server took what it asked for; the rest, the fade among it, waits in the ring.
    ASSERT_TRUE(waitUntil([&] { return ring.readableFrames() < total; }, 5000));
    ASSERT_GT(ring.readableFrames(), total - kToneFrames + kFadeFrames);
    ASSERT_TRUE(output.selectDevice(headphones).ok());
    output.setRunning(false);
    output.flush();
    ASSERT_TRUE(waitUntil([&] { return output.retiringStreamCount() == 0; }, 5000));
    const std::vector<float> recording = speakers.stopOnceQuiet();
    output.attach(nullptr, {});

    // The whole tone, then its fade: no step larger than the tone's own.
    const test::Stretches heard = test::soundingStretches(recording);
    ASSERT_EQ(heard.size(), 1u) << test::describe(heard);
    EXPECT_GT(heard[0].second - heard[0].first, static_cast<std::size_t>(kToneFrames - 2400)) << test::describe(heard);
    const float ownStep = static_cast<float>(0.25 * 2 * M_PI * 437.0 / kRateHz);
    const test::Step step = test::largestStep(recording);
    EXPECT_LE(step.size, 1.5f * ownStep) << "a click at " << step.frame / kRateHz << " s";
}

// The desktop's sound settings move the player's stream to another device, with the system default followed
// and with a device chosen: the move succeeds, the music goes on there, and that device counts as chosen.
TEST(PulseOutputTest, AMoveByTheDesktopsSoundSettingsPlaysOnThereAsTheChosenDevice)
{
    for (const bool chosenBefore : { false, true }) {
        SCOPED_TRACE(chosenBefore ? "a device chosen" : "the default followed");
        test::BothSinks sinks;
        QString error;
        ASSERT_TRUE(sinks.start(&error)) << error.toStdString();
        PulseEngine p;
        AudioPlaybackEngine& engine = *p.engine;
        std::optional<quint32> movedTo;
        engine.onOutputMoved = [&](quint32 device) { movedTo = device; };
        if (chosenBefore) {
            ASSERT_TRUE(engine.setOutputDevice(sinks.speakersId).ok());
        }
        ASSERT_TRUE(p.play(kRamp));
        ASSERT_TRUE(p.playFor(0.5));

        // The player's stream is the only one on the test server.
        QByteArray inputs;
        ASSERT_TRUE(pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") }, &inputs));
        const QList<QByteArray> lines = inputs.split('\n');
        ASSERT_EQ(lines.size(), 1) << inputs.toStdString();
        const QString input = QString::fromUtf8(lines.front().split('\t').front());
        QByteArray output;
        EXPECT_TRUE(pactl({ QStringLiteral("move-sink-input"), input, QStringLiteral("headphones_b") }, &output))
            << output.toStdString();

        ASSERT_TRUE(waitUntil([&] { return movedTo.has_value(); }, 5000));
        EXPECT_EQ(*movedTo, sinks.headphonesId);
        EXPECT_EQ(p.pulse->sinkName(), QStringLiteral("headphones_b"));
        EXPECT_EQ(p.pulse->pinnedSink(), QStringLiteral("headphones_b"));
        EXPECT_TRUE(engine.isPlaying());
        ASSERT_TRUE(p.playFor(0.5));
        engine.unload();
        const auto onSpeakers = rampRuns(sinks.speakers.stop());
        const auto onHeadphones = rampRuns(sinks.headphones.stop());
        ASSERT_EQ(onSpeakers.size(), 1u) << describe(onSpeakers);
        ASSERT_EQ(onHeadphones.size(), 1u) << describe(onHeadphones);
        EXPECT_NEAR(onHeadphones[0].first, onSpeakers[0].second, 0.05 * kRateHz);
        EXPECT_GT(onHeadphones[0].second - onHeadphones[0].first, 0.4 * kRateHz) << describe(onHeadphones);
    }
}

TEST(PulseOutputTest, UnloadingThePlayingSinkPlaysOnOnTheDefaultPinnedOrNot)
{
    for (const bool pinned : { true, false }) {
        SCOPED_TRACE(pinned ? "pinned" : "following the default");
        SpareSink spare;
        ASSERT_TRUE(spare.isLoaded());
        RestoreDefaultSink restore;
        MonitorRecorder onSpare(QStringLiteral("spare_c"));
        MonitorRecorder speakers(QStringLiteral("speakers_a"));
        MonitorRecorder headphones(QStringLiteral("headphones_b"));
        QString error;
        ASSERT_TRUE(onSpare.start(&error)) << error.toStdString();
        ASSERT_TRUE(speakers.start(&error)) << error.toStdString();
        ASSERT_TRUE(headphones.start(&error)) << error.toStdString();
        spare.wake();

        PulseEngine p;
        AudioPlaybackEngine& engine = *p.engine;
        if (pinned) {
            ASSERT_TRUE(engine.setOutputDevice(deviceId(QStringLiteral("Spare"))).ok());
            p.rebuilds = 0;
        } else {
            ASSERT_TRUE(pactl({ QStringLiteral("set-default-sink"), QStringLiteral("spare_c") }));
        }
        ASSERT_TRUE(p.play(kRamp));
        ASSERT_TRUE(p.playFor(0.5));
        EXPECT_EQ(p.pulse->sinkName(), QStringLiteral("spare_c"));

        const double unloadedAt = engine.elapsedSeconds();
        ASSERT_TRUE(spare.unload());
        // The server moves the stream off the sink that goes onto its default, and the output plays on there,
        // on the same connection (no switch of its own), following the default from then on.
        ASSERT_TRUE(waitUntil([&] { return p.pulse->sinkName() != QStringLiteral("spare_c"); }, 5000));
        ASSERT_TRUE(p.playFor(0.4));
        const QString now = p.pulse->sinkName();
        EXPECT_TRUE(now == QStringLiteral("speakers_a") || now == QStringLiteral("headphones_b")) << now.toStdString();
        EXPECT_FALSE(p.pulse->pinnedSink().has_value());
        EXPECT_TRUE(engine.isPlaying());
        EXPECT_EQ(p.rebuilds, 0);
        EXPECT_TRUE(p.interruptions.isEmpty());

        // Heard on the spare sink and then on the default, with nothing skipped in between (a recording
        // whose source goes follows it elsewhere, so the recordings overlap).
        const auto heard = heardTogether({ onSpare.stop(), speakers.stop(), headphones.stop() });
        ASSERT_EQ(heard.size(), 1u) << describe(heard);
        EXPECT_LT(heard[0].first, 0.05 * kRateHz);
        EXPECT_GT(heard[0].second, (unloadedAt + 0.3) * kRateHz) << describe(heard);
    }
}

TEST(PulseOutputTest, ASwitchToASinkThatVanishesMidwayFailsAndPlaysOnWhereItWas)
{
    SpareSink spare;
    ASSERT_TRUE(spare.isLoaded());
    const quint32 spareId = deviceId(QStringLiteral("Spare"));
    ASSERT_NE(spareId, 0u);
    MonitorRecorder speakers(QStringLiteral("speakers_a"));
    QString error;
    ASSERT_TRUE(speakers.start(&error)) << error.toStdString();

    PulseEngine p;
    AudioPlaybackEngine& engine = *p.engine;
    ASSERT_TRUE(p.play(kRamp));
    ASSERT_TRUE(p.playFor(0.5));

    p.pulse->beforeDeviceConnect = [&spare] { spare.unload(); };
    QElapsedTimer clock;
    clock.start();
    const double before = engine.elapsedSeconds();
    const EngineStatus status = engine.setOutputDevice(spareId);
    EXPECT_EQ(status.errorMessage(), QStringLiteral("The sound output device is not available."));
    EXPECT_EQ(p.rebuilds, 0);
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_EQ(p.pulse->sinkName(), QStringLiteral("speakers_a"));
    EXPECT_FALSE(p.pulse->pinnedSink().has_value());
    // On from what was heard, the old output's fade included: never back, never faster than time passes.
    EXPECT_GE(engine.elapsedSeconds(), before - 0.005);
    EXPECT_LE(engine.elapsedSeconds(), before + static_cast<double>(clock.nsecsElapsed()) / 1e9 + 0.005);
    ASSERT_TRUE(p.playFor(0.4));

    // On the speakers throughout, without a jump.
    const auto runs = rampRuns(speakers.stop());
    ASSERT_EQ(runs.size(), 1u) << describe(runs);
    EXPECT_LT(runs[0].first, 0.05 * kRateHz);
    EXPECT_GT(runs[0].second, (before + 0.3) * kRateHz) << describe(runs);
    EXPECT_TRUE(p.interruptions.isEmpty());
}

TEST(PulseOutputTest, ASinkSuspendedWhilePlayingHoldsThePositionUntilItResumes)
{
    struct ResumeSink {
        ~ResumeSink() { pactl({ QStringLiteral("suspend-sink"), QStringLiteral("speakers_a"), QStringLiteral("0") }); }
    } resumeSink;
    MonitorRecorder speakers(QStringLiteral("speakers_a"));
    QString error;
    ASSERT_TRUE(speakers.start(&error)) << error.toStdString();

    PulseEngine p;
    AudioPlaybackEngine& engine = *p.engine;
    ASSERT_TRUE(p.play(kRamp));
    ASSERT_TRUE(p.playFor(0.4));

    ASSERT_TRUE(pactl({ QStringLiteral("suspend-sink"), QStringLiteral("speakers_a"), QStringLiteral("1") }));
    ASSERT_TRUE(waitUntil([&] { return p.rebuilds == 1; }, 3000));
    const double held = engine.elapsedSeconds();
    QThread::msleep(300);
    EXPECT_NEAR(engine.elapsedSeconds(), held, 0.02);
    EXPECT_TRUE(engine.isPlaying());

    ASSERT_TRUE(pactl({ QStringLiteral("suspend-sink"), QStringLiteral("speakers_a"), QStringLiteral("0") }));
    ASSERT_TRUE(p.playFor(0.3));
    EXPECT_EQ(p.rebuilds, 1);
    // It went on from where it was held, without a jump.
    const auto runs = rampRuns(speakers.stop());
    ASSERT_EQ(runs.size(), 1u) << describe(runs);
    EXPECT_LT(runs[0].first, 0.05 * kRateHz);
    EXPECT_GT(runs[0].second, (held + 0.25) * kRateHz) << describe(runs);
    EXPECT_TRUE(p.interruptions.isEmpty());
}

TEST(PulseOutputTest, AServerThatStopsInterruptsPlaybackAndPlayingAgainWorksOnceItIsBack)
{
    test::PrivatePulse server(true);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    PulseConnection connection(server.serverString());
    AudioPlaybackEngine engine(std::make_unique<PulseOutput>(connection));
    QStringList interruptions;
    int trackEnds = 0;
    engine.onPlaybackInterrupted = [&](const QString& message) { interruptions.append(message); };
    engine.onTrackEnd = [&] { ++trackEnds; };

    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone1k_48k.flac"))).ok());
    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    ASSERT_TRUE(waitUntil([&] { return engine.elapsedSeconds() >= 0.3; }, 5000));

    server.stop();
    ASSERT_TRUE(waitUntil([&] { return !interruptions.isEmpty(); }, 8000));
    EXPECT_EQ(interruptions, QStringList { QStringLiteral("The sound server is not running.") });
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_FALSE(engine.resume().ok());
    EXPECT_EQ(trackEnds, 0);

    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    const EngineStatus status = engine.scheduleSegment(1.0, true);
    ASSERT_TRUE(status.ok()) << status.errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return trackEnds == 1; }, 5000));
    EXPECT_DOUBLE_EQ(engine.elapsedSeconds(), 1.5);
    EXPECT_EQ(interruptions.size(), 1);
}

// A dropout is counted once, when the audio really runs out; the stream emptied by a stop or a seek is none.
TEST(PulseOutputTest, CountsADropoutWhenTheAudioRunsOutButNotWhenItIsFlushed)
{
    PulseOutput output(PulseConnection::shared());
    ASSERT_TRUE(output.open().ok());
    const int rate = output.format().sampleRate;
    SpscRing ring(rate * 2, 2);
    output.attach(&ring, [] {});
    output.flush();
    const auto fill = [&] {
        std::vector<float> tone(static_cast<std::size_t>(rate) * 2 * 6 / 10);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.25f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i / 2) / rate));
        ring.write(tone.data(), static_cast<int>(tone.size() / 2));
        output.producerWrote();
    };
    fill();
    output.setRunning(true);
    for (int seek = 0; seek < 3; ++seek) {
        ASSERT_TRUE(waitUntil([&] { return output.playedFrames().value_or(0) > rate / 10; }, 5000));
        output.flush();
        // The sink finds the flushed stream empty before the new audio arrives, as after a slow seek.
        QThread::msleep(50);
        fill();
    }
    EXPECT_EQ(output.underflowCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return output.underflowCount() > 0; }, 5000)) << "the end of the audio went unnoticed";
    QThread::msleep(300);
    EXPECT_EQ(output.underflowCount(), 1);
    output.setRunning(false);
    output.attach(nullptr, {});
}

// The server goes quiet while the output plays (a busy machine holding it back): the timing request under way
// is taken for lost and asked again, and the output closes with a request open. Once the server answers after
// all, nothing reaches the output that is gone (the sanitizers of the test build would tell).
TEST(PulseOutputTest, AnOutputClosedWithItsTimingRequestsUnansweredHearsNothingOfThemAfterwards)
{
    test::PrivatePulse server(true);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    PulseConnection connection(server.serverString());
    {
        PulseOutput output(connection);
        ASSERT_TRUE(output.open().ok());
        const int rate = output.format().sampleRate;
        SpscRing ring(rate, 2);
        output.attach(&ring, [] {});
        output.flush();
        const std::vector<float> silence(static_cast<std::size_t>(rate) / 10 * 2, 0.0f);
        ring.write(silence.data(), rate / 10);
        output.producerWrote();
        output.setRunning(true);
        ASSERT_TRUE(waitUntil([&] { return output.playedFrames().value_or(0) > 0; }, 5000));
        // Run dry, the stream has been asked for more than it got.
        QThread::msleep(500);
        server.hold();
        // Given a little twice, further apart than a request is waited for: the request under way is taken for
        // lost and another asked for.
        for (int more = 0; more < 2; ++more) {
            ring.write(silence.data(), rate / 100);
            output.producerWrote();
            QThread::msleep(2100);
        }
        output.setRunning(false);
        output.attach(nullptr, {});
    }
    server.release();
    // The server answers what it was asked before the output went.
    ASSERT_TRUE(waitUntil(
        [&] {
            return pactl({ QStringLiteral("--server=%1").arg(server.serverString()), QStringLiteral("info") });
        },
        5000));
    QThread::msleep(200);
}

} // namespace
} // namespace quillmere
