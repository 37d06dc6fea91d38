// How soon a change of course is heard, on a server of the benchmark's own whose sink is armed as the test
// server's are (its monitor adds its own 10 ms), at whatever load the machine has; the heard_* figures on sinks
// that do not rewind, and the heard_rewinding_* ones on sinks that rewind, as those of sound cards do.
//
// heard_pause_ms: from pause() on a playing 1 kHz tone to the last loud sample the monitor hears (the fade
// falls through half the tone's level half-way).
// heard_resume_ms: from resume() after that pause to the first loud sample heard.
// heard_seek_ms: from a seek while playing, between a loud and a quiet stretch of one file, to the change heard
// (the last loud sample of a seek into the quiet, the first of a seek back).
// heard_next_ms: from the start of a change of track while playing, made as the player makes it (the next file
// opened in the background, then scheduled from its start), from a loud file to a quiet one, to the last loud
// sample heard; it includes the opening of the file.
// Each is the median of eight; the goal is under 50 ms at low load.
// switch_main_block_ms: the longest the main thread is held by a switch of the output from one sink to another
// while playing, the largest of four (goal: no wait for the fade to be heard).
// heard_pause_media_controls_ms: the real program, started with a stored library of the loud file on a session
// bus of the benchmark's own, paused from the desktop's media controls (`playerctl pause`) while it plays: from
// the call, playerctl's own start included, to the last loud sample heard. The median of eight; the goal is
// under 60 ms at low load.

#include "BenchFigures.h"
#include "BenchPulseServer.h"
#include "EngineBench.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutput.h"
#include "platform/DefaultsKeys.h"
#include "platform/PulseConnection.h"
#include "platform/PulseSinks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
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

// A session bus of the benchmark's own, stopped when it goes.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:path=") + scratchPath(QStringLiteral("media-controls/bus")) });
        if (m_daemon.waitForStarted(10000) && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    // The address for DBUS_SESSION_BUS_ADDRESS; empty when the daemon did not start.
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// Runs playerctl against the player "quillmere"; whether it succeeded.
bool playerctl(const QProcessEnvironment& environment, const QString& command)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("playerctl"), { QStringLiteral("--player=quillmere"), command });
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The heard_* figures on the kind of sink given, each named after the prefix.
void reportChangesOfCourse(BenchPulseServer::Sinks sinks, const char* prefix)
{
    const QString loud = loudThenQuietFile();
    const QString quiet = quietFile();
    require(!loud.isEmpty() && !quiet.isEmpty(), QStringLiteral("ffmpeg could not make the files"));
    BenchPulseServer server;
    require(server.start(true, sinks), QStringLiteral("the sound server did not start"));
    server.setLoudThreshold(0.25f);
    Player player(server);

    std::vector<double> pauses;
    std::vector<double> resumes;
    std::vector<double> seeks;
    std::vector<double> nexts;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        player.playLoud(loud);
        spin(sized(1500ms, 600ms)); // past the first second: the stream's timing has settled
        pauses.push_back(untilLoudEnds(server, [&] { player.engine.pause(); }));
        const auto resumed = Clock::now();
        require(player.engine.resume().ok(), QStringLiteral("playing could not be resumed"));
        const std::optional<Clock::time_point> loudAgain = server.waitForLoudStart(resumed, 3s);
        require(loudAgain.has_value(), QStringLiteral("the resume was not heard"));
        resumes.push_back(std::max(0.0, milliseconds(*loudAgain - resumed)));
        spin(sized(600ms, 300ms));
        seeks.push_back(untilLoudEnds(server, [&] { require(player.engine.scheduleSegment(20, true).ok(), {}); }));
        spin(300ms);
        const auto back = Clock::now();
        require(player.engine.scheduleSegment(2, true).ok(), QStringLiteral("the seek failed"));
        const std::optional<Clock::time_point> seekHeard = server.waitForLoudStart(back, 3s);
        require(seekHeard.has_value(), QStringLiteral("the seek back was not heard"));
        seeks.push_back(std::max(0.0, milliseconds(*seekHeard - back)));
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
    const QString name = QStringLiteral("heard_%1%2_ms").arg(QLatin1String(prefix));
    report(qUtf8Printable(name.arg(QStringLiteral("pause"))), median(pauses), "ms");
    report(qUtf8Printable(name.arg(QStringLiteral("resume"))), median(resumes), "ms");
    report(qUtf8Printable(name.arg(QStringLiteral("seek"))), median(seeks), "ms");
    report(qUtf8Printable(name.arg(QStringLiteral("next"))), median(nexts), "ms");
}

} // namespace

QUILLMERE_FIGURE(heardChangesOfCourse, "heard_pause_ms", "heard_resume_ms", "heard_seek_ms", "heard_next_ms")
{
    reportChangesOfCourse(BenchPulseServer::Sinks::noRewinds, "");
}

QUILLMERE_FIGURE(heardChangesOfCourseOnRewindingSinks, "heard_rewinding_pause_ms", "heard_rewinding_resume_ms",
    "heard_rewinding_seek_ms", "heard_rewinding_next_ms")
{
    reportChangesOfCourse(BenchPulseServer::Sinks::rewinding, "rewinding_");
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

QUILLMERE_FIGURE(heardPauseFromMediaControls, "heard_pause_media_controls_ms")
{
    const QString loud = loudThenQuietFile();
    require(!loud.isEmpty(), QStringLiteral("ffmpeg could not make the file"));
    BenchPulseServer server;
    require(server.start(), QStringLiteral("the sound server did not start"));
    server.setLoudThreshold(0.25f);
    PrivateBus bus;
    require(!bus.address().isEmpty(), QStringLiteral("the session bus did not start"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PULSE_SERVER"), server.serverString());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    for (const char* folder : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        environment.insert(QString::fromLatin1(folder), scratchPath(QStringLiteral("media-controls/%1/").arg(folder)));
    // A library stored by an earlier run: the loud file alone, at full volume, as it is.
    QFile defaults(scratchPath(QStringLiteral("media-controls/XDG_CONFIG_HOME/Quillmere/defaults.json")));
    require(defaults.open(QIODevice::WriteOnly), QStringLiteral("the stored defaults could not be written"));
    defaults.write(QJsonDocument(QJsonObject {
                                     { DefaultsKeys::importedAudioPaths.name(), QJsonArray { loud } },
                                     { DefaultsKeys::volume.name(), 1.0 },
                                     { DefaultsKeys::eqEnabled.name(), false },
                                     { DefaultsKeys::soundCheckEnabled.name(), false },
                                 })
                       .toJson());
    defaults.close();

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(QStringLiteral(QUILLMERE_APP_PATH), {});
    // Should it not be heard, the program goes with its QProcess, killed.
    require(program.waitForStarted(10000), QStringLiteral("the program did not start"));
    QElapsedTimer waited;
    waited.start();
    while (!playerctl(environment, QStringLiteral("status")) && waited.elapsed() < 30000)
        QThread::msleep(100);
    const auto played = Clock::now();
    require(playerctl(environment, QStringLiteral("play")) && server.waitForLoudStart(played, 10s),
        QStringLiteral("the program did not play from the media controls"));
    spin(sized(1500ms, 600ms));

    std::vector<double> pauses;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        const auto at = Clock::now();
        const bool paused = playerctl(environment, QStringLiteral("pause"));
        const std::optional<Clock::time_point> heard = server.waitForLoudEnd(300ms, 3s);
        const auto resumed = Clock::now();
        require(paused && heard && *heard >= at - 50ms && playerctl(environment, QStringLiteral("play"))
                && server.waitForLoudStart(resumed, 3s),
            QStringLiteral("a pause or play from the media controls was not heard"));
        pauses.push_back(std::max(0.0, milliseconds(*heard - at)));
        spin(sized(1200ms, 300ms));
    }
    program.terminate();
    program.waitForFinished(10000);
    report("heard_pause_media_controls_ms", median(pauses), "ms");
}

} // namespace quillmere::bench
