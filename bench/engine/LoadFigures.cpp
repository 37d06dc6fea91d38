// Playing on a busy machine, how soon the controls are heard, and what
// playing costs.
//
// underflows_under_load_60s: a minute of 44.1 kHz FLAC played through a server
// of the benchmark's own (48 kHz sink, armed as the test server is) while
// 4 x the core count of busy processes spin at normal priority in the
// benchmark's own session; the times the server ran out of audio (goal 0).
// silent_gaps_under_load_60s counts the gaps the monitor heard in the same
// minute, longest_gap_under_load_ms the longest, and load_average_1min is the
// machine's load at the end.
//
// control_latency_ms: from a volume or equalizer change to the change arriving
// from the monitor, on a 1 kHz tone: a step up (first loud sample) and a step
// down (last loud sample), three of each, for the volume and for a deep cut of
// the band at 1 kHz with the preamp. The larger of the two medians (goal under
// 150 ms); the _volume and _eq figures give each, the _under_load figure the
// same under the busy processes.
//
// playing_cpu_percent: processor time of the whole process, in percent of one
// core, over a minute of 44.1 kHz FLAC played through a server whose sink runs
// at the latency the stream asks for (no monitor), with no window (goal under 1).
// It depends on the machine's speed and clock (a busy machine, or one that
// lowers its clock while idle, makes each wake-up dearer), on the file (the
// decoder's cost, and the resampler's where the file's rate is not the sink's,
// as here: 44.1 kHz to 48 kHz), on how often the server asks for audio (every
// 200 ms; each request wakes the PulseAudio thread, as do the stream's own
// timing requests, ten a second), on how often the
// render thread refills its ring (every 200 ms while nothing draws the
// spectrum, as here; every 100 ms while a window does), on the spectrum (its
// analysis runs all the time, but its results wake the main thread only while
// something listens to the model: nothing does here; a window that draws it
// adds ten wake-ups a second) and on the build (Release). Wake-ups, not the
// audio work, are most of the figure. playing_cpu_percent_mpv
// is mpv (when installed) playing the same file the same way right after, with
// its own defaults and no video; playing_cpu_ratio_to_mpv is the first over the
// second (goal under 0.5).

#include "BenchFigures.h"
#include "BenchPulseServer.h"
#include "EngineBench.h"
#include "support/BusyLoad.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutput.h"
#include "platform/PulseConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace quillmere::bench {
namespace {

using test::BusyLoad;

using namespace std::chrono_literals;

const int kPlaySeconds = sized(60, 3);

QString flacFile()
{
    return musicFile(QStringLiteral("music.flac"), { QStringLiteral("-c:a"), QStringLiteral("flac") });
}

QString toneFile()
{
    return benchAudioFile(QStringLiteral("tone_1k_30s.wav"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=exprs='0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t)':s=48000:d=30"),
            QStringLiteral("-c:a"), QStringLiteral("pcm_s16le") });
}

// A quick run loads the machine with one: it shares the machine with other work.
int busyProcessCount()
{
    return sized(4 * QThread::idealThreadCount(), 1);
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double milliseconds(BenchPulseServer::Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Processor time of a running process so far, in seconds, from /proc; negative when it cannot be read.
double childCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's name (which is in parentheses and may hold spaces): utime is the 12th.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// mpv playing the file as playingCpu plays it, in percent of one core; negative without mpv.
double mpvCpuPercent(const QString& path)
{
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    BenchPulseServer server;
    if (mpv.isEmpty() || !server.start(false))
        return -1;
    QProcess player;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), server.serverString());
    player.setProcessEnvironment(environment);
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(QProcess::nullDevice());
    player.start(mpv,
        { QStringLiteral("--no-config"), QStringLiteral("--no-video"), QStringLiteral("--no-terminal"),
            QStringLiteral("--ao=pulse"), QStringLiteral("--volume=80"), path });
    if (!player.waitForStarted(5000))
        return -1;
    spin(1s);
    const double before = childCpuSeconds(player.processId());
    QElapsedTimer wall;
    wall.start();
    spin(std::chrono::seconds(kPlaySeconds - 2));
    const double after = childCpuSeconds(player.processId());
    const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    player.kill();
    player.waitForFinished(3000);
    if (before < 0 || after < 0)
        return -1;
    return 100.0 * (after - before) / seconds;
}

struct ControlLatency {
    double volume = -1;
    double equalizer = -1;
};

// Steps the control each way three times on a playing tone; the median of the six delays, or -1.
template <typename Loud, typename Quiet> double stepLatency(BenchPulseServer& server, Loud makeLoud, Quiet makeQuiet)
{
    std::vector<double> delays;
    for (int step = 0; step < sized(3, 1); ++step) {
        makeQuiet();
        if (!server.waitForLoudEnd(300ms, 3s))
            return -1;
        const auto up = BenchPulseServer::Clock::now();
        makeLoud();
        const auto heardUp = server.waitForLoudStart(up, 3s);
        if (!heardUp)
            return -1;
        delays.push_back(milliseconds(*heardUp - up));
        spin(300ms);
        const auto down = BenchPulseServer::Clock::now();
        makeQuiet();
        const auto heardDown = server.waitForLoudEnd(300ms, 3s);
        if (!heardDown || *heardDown < down - 50ms)
            return -1;
        delays.push_back(std::max(0.0, milliseconds(*heardDown - down)));
    }
    return median(delays);
}

ControlLatency measureControlLatency()
{
    const QString path = toneFile();
    require(!path.isEmpty(), QStringLiteral("ffmpeg could not make the tone"));
    BenchPulseServer server;
    require(server.start(), QStringLiteral("the sound server did not start"));
    server.setLoudThreshold(0.25f);
    PulseConnection connection(server.serverString());
    AudioPlaybackEngine engine(std::make_unique<PulseOutput>(connection));
    engine.setVolume(1.0);
    require(engine.load(QUrl::fromLocalFile(path)).ok() && engine.scheduleSegment(0, true).ok(),
        QStringLiteral("the tone could not be played"));
    spin(500ms);

    ControlLatency latency;
    // 0.5 at full volume is loud; at 0.1 it is 0.05.
    latency.volume = stepLatency(
        server, [&] { engine.setVolume(1.0); }, [&] { engine.setVolume(0.1); });
    // 12 dB off the band at 1 kHz and 12 dB of preamp leave the tone near 0.03.
    engine.setVolume(1.0);
    const QList<double> flat(10, 0.0);
    QList<double> cut = flat;
    cut[5] = -12;
    latency.equalizer = stepLatency(
        server, [&] { engine.setEQ(false, flat, 0); }, [&] { engine.setEQ(true, cut, -12); });
    engine.unload();
    require(latency.volume >= 0, QStringLiteral("a volume step was not heard"));
    require(latency.equalizer >= 0, QStringLiteral("an equalizer step was not heard"));
    return latency;
}

} // namespace

QUILLMERE_FIGURE(underflowsUnderLoad, "underflows_under_load_60s", "silent_gaps_under_load_60s",
    "longest_gap_under_load_ms", "load_average_1min")
{
    const QString path = flacFile();
    require(!path.isEmpty(), QStringLiteral("ffmpeg could not make the file"));
    BenchPulseServer server;
    require(server.start(), QStringLiteral("the sound server did not start"));
    PulseConnection connection(server.serverString());
    auto output = std::make_unique<PulseOutput>(connection);
    PulseOutput* pulse = output.get();
    AudioPlaybackEngine engine(std::move(output));
    engine.setVolume(1.0);
    require(engine.load(QUrl::fromLocalFile(path)).ok(), QStringLiteral("the file could not be loaded"));

    BusyLoad load(busyProcessCount(), kPlaySeconds + 60);
    spin(sized(2000ms, 200ms)); // the busy processes take the machine before the music starts
    require(engine.scheduleSegment(0, true).ok(), QStringLiteral("the file could not be played"));
    spin(500ms);
    server.resetGaps();
    spin(std::chrono::seconds(kPlaySeconds) - 1s);
    const double loadAverage = BusyLoad::loadAverage();
    const int underflows = pulse->underflowCount();
    const int gaps = server.gaps();
    const double longestGap = server.longestGapMs();
    engine.unload();

    report("underflows_under_load_60s", underflows, "underflows");
    report("silent_gaps_under_load_60s", gaps, "gaps");
    report("longest_gap_under_load_ms", longestGap, "ms");
    report("load_average_1min", loadAverage, "");
}

QUILLMERE_FIGURE(controlLatency, "control_latency_ms", "control_latency_ms_volume", "control_latency_ms_eq",
    "control_latency_ms_under_load")
{
    const ControlLatency idle = measureControlLatency();
    report("control_latency_ms", std::max(idle.volume, idle.equalizer), "ms");
    report("control_latency_ms_volume", idle.volume, "ms");
    report("control_latency_ms_eq", idle.equalizer, "ms");
    BusyLoad load(busyProcessCount(), 120);
    spin(sized(2000ms, 200ms));
    const ControlLatency loaded = measureControlLatency();
    report("control_latency_ms_under_load", std::max(loaded.volume, loaded.equalizer), "ms");
}

QUILLMERE_FIGURE(playingCpu, "playing_cpu_percent", optionalFigure("playing_cpu_percent_mpv"),
    optionalFigure("playing_cpu_ratio_to_mpv"))
{
    const QString path = flacFile();
    require(!path.isEmpty(), QStringLiteral("ffmpeg could not make the file"));
    BenchPulseServer server;
    require(server.start(false), QStringLiteral("the sound server did not start"));
    PulseConnection connection(server.serverString());
    AudioPlaybackEngine engine(std::make_unique<PulseOutput>(connection));
    engine.setVolume(0.8);
    require(engine.load(QUrl::fromLocalFile(path)).ok() && engine.scheduleSegment(0, true).ok(),
        QStringLiteral("the file could not be played"));
    spin(1s); // past the start, when the lead is decoded
    const double before = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(std::chrono::seconds(kPlaySeconds - 2));
    const double cpu = processCpuSeconds() - before;
    const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    engine.unload();
    report("playing_cpu_percent", 100.0 * cpu / seconds, "%");
    const double mpv = mpvCpuPercent(path);
    require(mpv > 0, QStringLiteral("mpv is not installed, or did not play the file"));
    report("playing_cpu_percent_mpv", mpv, "%");
    report("playing_cpu_ratio_to_mpv", 100.0 * cpu / seconds / mpv, "");
}

} // namespace quillmere::bench
