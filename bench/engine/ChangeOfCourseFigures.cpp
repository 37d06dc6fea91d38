// How soon a change of course is heard, on a server of the benchmark's own whose sink is armed as the test
// server's are (its monitor adds its own 10 ms), at whatever load the machine has.
//
// heard_pause_ms: from pause() on a playing 1 kHz tone to the last loud sample the monitor hears (the fade
// falls through half the tone's level half-way).
// heard_seek_ms: from a seek while playing, between a loud and a quiet stretch of one file, to the change heard
// (the last loud sample of a seek into the quiet, the first of a seek back).
// heard_next_ms: from the start of a change of track while playing, made as the player makes it (the next file
// opened in the background, then scheduled from its start), from a loud file to a quiet one, to the last loud
// sample heard; it includes the opening of the file.
// Each is the median of eight; the goal is under 50 ms at low load.
// switch_main_block_ms: the longest the main thread is held by a switch of the output from one sink to another
// while playing, the largest of four (goal: no wait for the fade to be heard).

#include "BenchFigures.h"
#include "BenchPulseServer.h"
#include "EngineBench.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutput.h"
#include "platform/PulseConnection.h"
#include "platform/PulseSinks.h"

#include <QElapsedTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere::bench {
namespace {

using namespace std::chrono_literals;
using Clock = BenchPulseServer::Clock;

const int kRepeats = sized(8, 1);

// 15 s of a loud 1 kHz tone, then 15 s of a quiet one (loud: 0.5; quiet: 0.05; the threshold lies between).
QString loudThenQuietFile()
{
    return benchAudioFile(QStringLiteral("loud_then_quiet_30s.wav"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral(
                "aevalsrc=exprs='if(lt(t\\,15)\\,0.5\\,0.05)*sin(2*PI*1000*t)|if(lt(t\\,15)\\,0.5\\,0.05)*sin(2*PI*"
                "1000*t)':s=48000:d=30"),
            QStringLiteral("-c:a"), QStringLiteral("pcm_s16le") });
}

QString quietFile()
{
    return benchAudioFile(QStringLiteral("quiet_10s.wav"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=exprs='0.05*sin(2*PI*1000*t)|0.05*sin(2*PI*1000*t)':s=48000:d=10"),
            QStringLiteral("-c:a"), QStringLiteral("pcm_s16le") });
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The engine on the benchmark's server, playing the loud stretch of the file.
struct Player {
    explicit Player(BenchPulseServer& server)
        : connection(server.serverString())
        , engine(std::make_unique<PulseOutput>(connection))
    {
        engine.setVolume(1.0);
    }
    void playLoud(const QString& path)
    {
        require(engine.load(QUrl::fromLocalFile(path)).ok() && engine.scheduleSegment(1, true).ok(),
            QStringLiteral("the file could not be played"));
    }
    PulseConnection connection;
    AudioPlaybackEngine engine;
};

// From the call to the last loud sample heard after it.
double untilLoudEnds(BenchPulseServer& server, const std::function<void()>& change)
{
    const auto at = Clock::now();
    change();
    const std::optional<Clock::time_point> heard = server.waitForLoudEnd(300ms, 3s);
    require(heard && *heard >= at - 50ms, QStringLiteral("the change was not heard"));
    return std::max(0.0, milliseconds(*heard - at));
}

} // namespace

QUILLMERE_FIGURE(heardChangesOfCourse, "heard_pause_ms", "heard_seek_ms", "heard_next_ms")
{
    const QString loud = loudThenQuietFile();
    const QString quiet = quietFile();
    require(!loud.isEmpty() && !quiet.isEmpty(), QStringLiteral("ffmpeg could not make the files"));
    BenchPulseServer server;
    require(server.start(), QStringLiteral("the sound server did not start"));
    server.setLoudThreshold(0.25f);
    Player player(server);

    std::vector<double> pauses;
    std::vector<double> seeks;
    std::vector<double> nexts;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        player.playLoud(loud);
        spin(sized(1500ms, 600ms)); // past the first second: the stream's timing has settled
        pauses.push_back(untilLoudEnds(server, [&] { player.engine.pause(); }));
        require(player.engine.resume().ok(), QStringLiteral("playing could not be resumed"));
        spin(sized(600ms, 300ms));
        seeks.push_back(untilLoudEnds(server, [&] { require(player.engine.scheduleSegment(20, true).ok(), {}); }));
        spin(300ms);
        const auto back = Clock::now();
        require(player.engine.scheduleSegment(2, true).ok(), QStringLiteral("the seek failed"));
        const std::optional<Clock::time_point> loudAgain = server.waitForLoudStart(back, 3s);
        require(loudAgain.has_value(), QStringLiteral("the seek back was not heard"));
        seeks.push_back(std::max(0.0, milliseconds(*loudAgain - back)));
        spin(sized(600ms, 300ms));
        nexts.push_back(untilLoudEnds(server, [&] {
            player.engine.loadInBackground(QUrl::fromLocalFile(quiet), [&](const EngineStatus& loaded) {
                require(loaded.ok() && player.engine.scheduleSegment(0, true).ok(),
                    QStringLiteral("the next file could not be played"));
            });
        }));
        player.engine.unload();
        spin(200ms);
    }
    report("heard_pause_ms", median(pauses), "ms");
    report("heard_seek_ms", median(seeks), "ms");
    report("heard_next_ms", median(nexts), "ms");
}

QUILLMERE_FIGURE(switchMainBlock, "switch_main_block_ms")
{
    const QString loud = loudThenQuietFile();
    require(!loud.isEmpty(), QStringLiteral("ffmpeg could not make the file"));
    BenchPulseServer server;
    require(server.start(), QStringLiteral("the sound server did not start"));
    Player player(server);
    const std::optional<std::vector<PulseSinkInfo>> sinks = queryPulseSinks(player.connection);
    require(sinks && sinks->size() >= 2, QStringLiteral("the server has fewer than two sinks"));
    player.playLoud(loud);
    spin(sized(1500ms, 600ms));
    double longest = 0;
    for (int repeat = 0; repeat < sized(4, 1); ++repeat) {
        QElapsedTimer held;
        held.start();
        // Device ids are sink indexes plus one; the second sink first.
        const PulseSinkInfo& sink = (*sinks)[static_cast<std::size_t>(1 - repeat % 2)];
        require(player.engine.setOutputDevice(sink.index + 1).ok(), QStringLiteral("the switch failed"));
        longest = std::max(longest, static_cast<double>(held.nsecsElapsed()) / 1e6);
        spin(sized(700ms, 300ms));
    }
    player.engine.unload();
    report("switch_main_block_ms", longest, "ms");
}

} // namespace quillmere::bench
