// The sound server going away underneath the engine and its PulseAudio output: killed outright (a crash, a
// desktop restarting its sound service) or asked to quit (pulseaudio -k), while the engine plays, stands paused
// or stopped, and in the middle of an output switch. Every control the player has keeps the process running and
// says why nothing plays; once the server is started again at the same address, Play is heard on its monitor.
// On a throw-away PulseAudio server and, where it is installed, on PipeWire's pulse server.

#include "EngineTestSupport.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutput.h"
#include "platform/PulseConnection.h"
#include "platform/PulseSinks.h"
#include "support/PrivatePipeWire.h"
#include "support/PrivatePulse.h"
#include "support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

namespace quillmere {
namespace {

using test::fixtureUrl;
using test::kToneRamp;
using test::MonitorRecorder;
using test::waitUntil;

// The id the engine knows a sink of this server by; 0 where it has none so named.
quint32 sinkId(PulseConnection& connection, const QString& name)
{
    const auto sinks = queryPulseSinks(connection);
    if (!sinks)
        return 0;
    const auto found
        = std::find_if(sinks->begin(), sinks->end(), [&](const PulseSinkInfo& sink) { return sink.name == name; });
    return found == sinks->end() ? 0 : found->index + 1;
}

// Whatever server it is: the test takes it away (killed, or asked to quit) and brings it back at the same address.
struct Server {
    std::function<QString()> address;
    std::function<void(bool killed)> takeAway;
    std::function<bool(QString*)> bringBack;
};

enum class State { playing, playingOnAChosenDevice, paused, stopped, switching };

struct Loss {
    const char* name;
    State state;
    bool killed; // outright, as a crash; otherwise asked to quit
};

const Loss kPipeWireLosses[] = {
    { "killed while playing", State::playing, true },
    { "killed while paused", State::paused, true },
    { "killed while stopped", State::stopped, true },
    { "killed in the middle of a switch", State::switching, true },
    { "killed while playing on a chosen device", State::playingOnAChosenDevice, true },
};

const Loss kLosses[] = {
    { "killed while playing", State::playing, true },
    { "killed while playing on a chosen device", State::playingOnAChosenDevice, true },
    { "quit while playing", State::playing, false },
    { "killed while paused", State::paused, true },
    { "quit while paused", State::paused, false },
    { "killed while stopped", State::stopped, true },
    { "quit while stopped", State::stopped, false },
    { "killed in the middle of a switch", State::switching, true },
    { "quit in the middle of a switch", State::switching, false },
};

void PrintTo(const Loss& loss, std::ostream* out)
{
    *out << loss.name;
}

// The engine on the server, in the state given, loses its server; every control is used while it is away (and
// some time is let pass, as a user would, for whatever the engine tries by itself meanwhile); then the server comes
// back and Play is heard on the sink the sound should go to.
void loseTheServerAndPlayAgain(const Server& server, State state, bool killed)
{
    PulseConnection connection(server.address());
    auto owned = std::make_unique<PulseOutput>(connection);
    PulseOutput* output = owned.get();
    AudioPlaybackEngine engine(std::move(owned));
    QStringList interruptions;
    engine.onPlaybackInterrupted = [&](const QString& message) { interruptions.append(message); };
    const quint32 headphones = sinkId(connection, QStringLiteral("headphones_b"));
    ASSERT_NE(headphones, 0u);
    const auto takeAway = [&] {
        server.takeAway(killed);
        ASSERT_TRUE(waitUntil([&] { return !connection.ensureReady(); }, 5000));
    };

    ASSERT_TRUE(engine.load(fixtureUrl(kToneRamp)).ok());
    const EngineStatus started = engine.scheduleSegment(0, true);
    ASSERT_TRUE(started.ok()) << started.errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return engine.elapsedSeconds() >= 0.5; }, 5000));
    switch (state) {
    case State::playing:
        takeAway();
        break;
    case State::playingOnAChosenDevice: {
        const EngineStatus chosen = engine.setOutputDevice(headphones);
        ASSERT_TRUE(chosen.ok()) << chosen.errorMessage().toStdString();
        QTest::qWait(300);
        takeAway();
        break;
    }
    case State::paused:
        engine.pause();
        takeAway();
        break;
    case State::stopped:
        engine.pause();
        ASSERT_TRUE(engine.scheduleSegment(0, false).ok());
        takeAway();
        break;
    case State::switching:
        // Once the chosen sink was looked up, before the stream connects to it.
        output->beforeDeviceConnect = [&] { takeAway(); };
        EXPECT_FALSE(engine.setOutputDevice(headphones).ok());
        output->beforeDeviceConnect = {};
        break;
    }
    if (::testing::Test::HasFatalFailure())
        return;

    // Whatever the engine does by itself once its output failed: tries to play on, and gives up.
    QTest::qWait(3000);
    // Each control, as the user reaches for it. A control that cannot play says why.
    QStringList refusals;
    const auto tried = [&](const EngineStatus& status) {
        if (!status)
            refusals.append(status.errorMessage());
    };
    tried(engine.resume());
    engine.pause();
    tried(engine.scheduleSegment(0, false)); // Stop
    tried(engine.scheduleSegment(0, true)); // Play
    tried(engine.scheduleSegment(8, engine.isPlaying())); // a seek
    engine.setVolume(0.5);
    tried(engine.setOutputDevice(headphones)); // a device chosen
    tried(engine.setOutputDevice(0)); // System Default
    tried(engine.load(fixtureUrl(kToneRamp))); // Next, Previous
    tried(engine.scheduleSegment(0, true));
    QTest::qWait(1000);
    EXPECT_FALSE(engine.isPlaying());
    // Playing failed, and the listener is told why: by the play refused or by the playing interrupted.
    const QStringList told = refusals + interruptions;
    ASSERT_FALSE(told.isEmpty());
    for (const QString& reason : told)
        EXPECT_FALSE(reason.isEmpty());

    QString error;
    ASSERT_TRUE(server.bringBack(&error)) << error.toStdString();
    // Played on the device chosen before the server went (a choice made while it was away was refused), else
    // on the server's default.
    MonitorRecorder speakers(
        state == State::playingOnAChosenDevice ? QStringLiteral("headphones_b") : QStringLiteral("speakers_a"),
        server.address());
    ASSERT_TRUE(speakers.start(&error)) << error.toStdString();
    engine.setVolume(1.0);
    const EngineStatus played = engine.scheduleSegment(2, true);
    ASSERT_TRUE(played.ok()) << played.errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return engine.elapsedSeconds() >= 3.0; }, 5000));
    engine.pause();
    const std::vector<test::RampRun> heard = test::rampRuns(speakers.stopOnceQuiet());
    ASSERT_FALSE(heard.empty()) << "nothing was heard after the server came back";
    EXPECT_NEAR(heard.front().first, 2 * 48000.0, 0.1 * 48000) << test::describe(heard);
    // (What this looks at is that it plays, not how smoothly: a lost quantum of PipeWire's splits the runs.)
    double heardFrames = 0;
    for (const test::RampRun& run : heard)
        heardFrames += run.last - run.first;
    EXPECT_GT(heardFrames, 0.5 * 48000) << test::describe(heard);
}

std::string caseName(const ::testing::TestParamInfo<Loss>& info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

class PulseServerLossTest : public ::testing::TestWithParam<Loss> { };

TEST_P(PulseServerLossTest, EveryControlKeepsThePlayerRunningAndPlayPlaysOnceTheServerIsBack)
{
    test::PrivatePulse pulse(true);
    QString error;
    ASSERT_TRUE(pulse.start(&error)) << error.toStdString();
    const Server server { [&] { return pulse.serverString(); },
        [&](bool killed) {
            if (killed)
                pulse.kill();
            else
                pulse.stop();
        },
        [&](QString* why) { return pulse.start(why); } };
    loseTheServerAndPlayAgain(server, GetParam().state, GetParam().killed);
}

INSTANTIATE_TEST_SUITE_P(Losses, PulseServerLossTest, ::testing::ValuesIn(kLosses), caseName);

// PipeWire's pulse server, restarted as a desktop's sound service is: killed, and started again by the session.
class PipeWireServerLossTest : public ::testing::TestWithParam<Loss> { };

TEST_P(PipeWireServerLossTest, EveryControlKeepsThePlayerRunningAndPlayPlaysOnceThePulseServerIsBack)
{
    test::PrivatePipeWire pipewire;
    bool started = false;
    test::startOrSkip(pipewire, &started);
    if (!started)
        return;
    const Server server { [&] { return pipewire.serverString(); }, [&](bool) { pipewire.kill(); },
        [&](QString* why) { return pipewire.start(why); } };
    loseTheServerAndPlayAgain(server, GetParam().state, GetParam().killed);
}

INSTANTIATE_TEST_SUITE_P(Losses, PipeWireServerLossTest, ::testing::ValuesIn(kPipeWireLosses), caseName);

} // namespace
} // namespace quillmere
