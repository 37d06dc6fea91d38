/*
 * Runs a private pulseaudio daemon on a socket in a scratch folder, set up by a generated script,
 * plus an optional parec child whose raw float output a dedicated thread reads through a pipe.
 * start() writes the script, launches the daemon and polls pactl until it answers; startMonitor()
 * then spawns parec and waits for its first delivery. readMonitor() turns each read into
 * timestamps held in atomics (last sound, loud-run start and end, last read), gap counts and an
 * optional recording, which the wait functions poll from the caller's thread. The destructor stops
 * parec first, then joins the reader, then stops the daemon.
 */
#include "BenchPulseServer.h"

#include "BenchFigures.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace quillmere::bench {
namespace {

constexpr char kSink[] = "bench_sink";
constexpr int kMonitorRate = 48000;
// Loud samples closer together than this belong to one run of sound (a tone peaks every period).
constexpr std::int64_t kLoudRunGapNs = 5'000'000;
// 96 frames, that is 2 ms at 48 kHz: the shortest run of zeros that readMonitor counts as a gap.
constexpr std::int64_t kGapFrames = kMonitorRate / 500;

// Steady-clock time as a plain nanosecond count, the form in which the reader thread publishes
// times through atomics.
std::int64_t nanoseconds(BenchPulseServer::Clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

} // namespace

BenchPulseServer::~BenchPulseServer()
{
    // Killing parec first makes the reader's blocked read() return once the pipe closes, so the
    // join below does not hang; setting m_quit alone would not wake it.
    if (m_monitorPid > 0) {
        ::kill(m_monitorPid, SIGTERM);
        waitpid(m_monitorPid, nullptr, 0);
    }
    m_quit = true;
    if (m_reader.joinable())
        m_reader.join();
    // The daemon gets 3 s to stop on SIGTERM, then is killed and given 2 s more.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(2000);
        }
    }
}

bool BenchPulseServer::pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), QStringList { QStringLiteral("-s"), m_server } + arguments);
    // Success needs a finish within 3 s, a normal exit and exit code 0; a timeout counts as
    // failure.
    return process.waitForFinished(3000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool BenchPulseServer::start(bool monitor, Sinks sinks)
{
    // The directory part of the scratch path: everything before its last slash.
    m_folder = scratchPath(QStringLiteral("pulse/config.pa")).section(QLatin1Char('/'), 0, -2);
    m_server = QStringLiteral("unix:") + m_folder + QStringLiteral("/native");
    QFile config(m_folder + QStringLiteral("/config.pa"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // The same placeholder fills both null-sink lines, so either both sinks rewind or neither
    // does.
    const QString rewinds = sinks == Sinks::rewinding ? QString() : QStringLiteral("norewinds=1");
    // .fail makes pulseaudio stop at the first failing line of the script rather than run half set
    // up.
    config.write(
        QStringLiteral(".fail\n"
                       "load-module module-null-sink sink_name=%1 format=float32le rate=48000 channels=2 %3\n"
                       "load-module module-null-sink sink_name=%1_b format=float32le rate=48000 channels=2 %3\n"
                       "load-module module-native-protocol-unix socket=%2/native auth-anonymous=1\n"
                       "set-default-sink %1\n")
            .arg(QLatin1String(kSink), m_folder, rewinds)
            .toUtf8());
    config.close();

    // HOME, the runtime path and a bus address naming a path in the folder that this code never
    // creates keep the daemon's files and lookups inside the scratch folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_folder);
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_folder);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=%1/no-bus").arg(m_folder));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_daemon.setProcessEnvironment(environment);
    // A session of its own, as the test server has: the benchmark's busy processes load the machine,
    // not the server's own share of it.
    m_daemon.setChildProcessModifier([] { setsid(); });
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.start(QStringLiteral("pulseaudio"),
        { QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--system=false"),
            QStringLiteral("-n"), QStringLiteral("-F"), config.fileName(), QStringLiteral("--use-pid-file=no"),
            QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=file:%1/pulse.log").arg(m_folder) });
    if (!m_daemon.waitForStarted(5000)) {
        std::fprintf(stderr, "pulseaudio did not start: %s\n", qPrintable(m_daemon.errorString()));
        return false;
    }
    // Up to 10 s of pactl info every 20 ms; giving up as soon as the daemon has exited avoids
    // waiting out the deadline on a failed start.
    QDeadlineTimer deadline(10000);
    while (!pactl({ QStringLiteral("info") })) {
        if (deadline.hasExpired() || m_daemon.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "pulseaudio is not answering (see %s/pulse.log)\n", qPrintable(m_folder));
            return false;
        }
        QThread::msleep(20);
    }

    if (!monitor)
        return true;
    // The reader keeps the sink at 10 ms; a suspend and resume makes it take that at once.
    if (!startMonitor())
        return false;
    pactl({ QStringLiteral("suspend-sink"), QLatin1String(kSink), QStringLiteral("1") });
    pactl({ QStringLiteral("suspend-sink"), QLatin1String(kSink), QStringLiteral("0") });
    return true;
}

bool BenchPulseServer::startMonitor()
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const QByteArray server = "--server=" + m_server.toUtf8();
    const QByteArray device = QByteArray("--device=") + kSink + ".monitor";
    // posix_spawnp takes mutable char pointers; the two QByteArrays stay alive as locals for as
    // long as the spawn needs them.
    std::vector<char*> argv { const_cast<char*>("parec"), const_cast<char*>("--raw"),
        const_cast<char*>("--format=float32le"), const_cast<char*>("--rate=48000"), const_cast<char*>("--channels=2"),
        const_cast<char*>("--latency-msec=10"), const_cast<char*>(server.constData()),
        const_cast<char*>(device.constData()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, parec's stdout becomes the pipe's write end and its copy of the read end is
    // closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const int spawned = posix_spawnp(&m_monitorPid, "parec", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end at once, so the pipe reports end of file as soon as parec
    // exits.
    close(pipeFds[1]);
    if (spawned != 0) {
        m_monitorPid = -1;
        close(pipeFds[0]);
        std::fprintf(stderr, "parec did not start\n");
        return false;
    }
    // The read end passes to the reader thread, which closes it when its loop ends.
    m_reader = std::thread([this, fd = pipeFds[0]] { readMonitor(fd); });
    // The reader is attached once the monitor delivers.
    QDeadlineTimer deadline(5000);
    // m_lastReadNs leaves 0 only after the first read of parec's output; polled every 5 ms for up
    // to 5 s.
    while (m_lastReadNs.load() == 0) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "the monitor delivers nothing\n");
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

void BenchPulseServer::readMonitor(int fd)
{
    // 64 KiB per read: at 8 bytes a frame, up to 8192 frames.
    std::vector<char> buffer(1 << 16);
    std::size_t carried = 0; // bytes of an incomplete sample left from the last read
    bool soundSeen = false; // since the last reset of the gap count
    std::int64_t zeroRun = 0; // frames of exact zeros up to now
    while (!m_quit) {
        // Each read appends after the carried bytes; 0 (parec gone, pipe closed) or an error ends
        // the loop.
        const ssize_t got = read(fd, buffer.data() + carried, buffer.size() - carried);
        if (got <= 0)
            break;
        // One arrival time for the whole piece; the time of each sample is derived from it below.
        const std::int64_t now = nanoseconds(Clock::now());
        const std::size_t bytes = carried + static_cast<std::size_t>(got);
        // Whole frames only: a frame cut in two is finished by the next read.
        const std::size_t whole = bytes / (2 * sizeof(float)) * (2 * sizeof(float));
        // Any nonzero sample in either channel marks the piece as sound at its arrival time; the
        // scan stops at the first one.
        for (std::size_t offset = 0; offset < whole; offset += sizeof(float)) {
            float sample = 0;
            std::memcpy(&sample, buffer.data() + offset, sizeof(float));
            if (sample != 0.0f) {
                m_lastSoundNs = now;
                break;
            }
        }
        // The last frame of the piece arrived now; each earlier one a frame's time before.
        const std::size_t frameBytes = 2 * sizeof(float);
        const std::size_t frames = bytes / frameBytes;
        const float threshold = m_loudThreshold.load();
        std::int64_t lastLoud = m_lastLoudNs.load();
        std::int64_t loudSince = m_loudSinceNs.load();
        // The reset flag is consumed here, so m_gaps and m_longestGapFrames are only ever written
        // by this thread.
        if (m_gapsReset.exchange(false)) {
            m_gaps = 0;
            m_longestGapFrames = 0;
        }
        {
            std::lock_guard<std::mutex> lock(m_recordingMutex);
            // Only whole frames are copied, from the start of the buffer, so the recording stays
            // aligned at 2 floats per frame.
            if (m_recording) {
                const std::size_t size = m_recorded.size();
                m_recorded.resize(size + frames * 2);
                std::memcpy(m_recorded.data() + size, buffer.data(), frames * frameBytes);
            }
        }
        // Gap and loudness tracking look at the left channel only.
        for (std::size_t frame = 0; frame < frames; ++frame) {
            float left = 0;
            std::memcpy(&left, buffer.data() + frame * frameBytes, sizeof(float));
            if (left == 0.0f) {
                ++zeroRun;
                continue;
            }
            // A zero run is counted as a gap only when sound came before it and sound has now
            // resumed; zeroRun carries across reads, so a gap split between two pieces still
            // counts whole. For example, 100 zero frames between two tones make one gap of 100
            // frames.
            if (soundSeen && zeroRun >= kGapFrames) {
                ++m_gaps;
                m_longestGapFrames = std::max(m_longestGapFrames.load(), zeroRun);
            }
            soundSeen = true;
            zeroRun = 0;
            if (std::fabs(left) <= threshold)
                continue;
            // Frame i of n is dated (n-1-i)/48000 s before arrival: with n = 480, frame 0 lies
            // 479·10⁹/48000 ≈ 9.98 ms earlier, and the last frame is exactly now.
            const std::int64_t at = now - static_cast<std::int64_t>(frames - 1 - frame) * 1'000'000'000 / kMonitorRate;
            // A loud sample more than 5 ms after the previous one starts a new run; the local
            // copies are published once, after the loop.
            if (at - lastLoud > kLoudRunGapNs)
                loudSince = at;
            lastLoud = at;
        }
        m_loudSinceNs = loudSince;
        m_lastLoudNs = lastLoud;
        // Example: 1001 bytes give whole = 1000, or 125 frames, and 1 byte is moved to the front
        // of the buffer for the next read.
        carried = bytes - whole;
        std::memmove(buffer.data(), buffer.data() + whole, carried);
        // Set last, after the other values from this piece.
        m_lastReadNs = now;
    }
    close(fd);
}

bool BenchPulseServer::waitForSilence(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        // Silence counts from the arrival of the latest piece holding any nonzero sample; if no
        // sound has ever been seen, this holds at once.
        if (nanoseconds(Clock::now()) - m_lastSoundNs.load() > std::chrono::nanoseconds(quiet).count())
            return true;
        QThread::msleep(5);
    }
    return false;
}

std::optional<BenchPulseServer::Clock::time_point> BenchPulseServer::waitForSound(
    Clock::time_point since, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const std::int64_t heard = m_lastSoundNs.load();
        // Polls every 200 µs; the time returned is the arrival of the piece, not that of the
        // sample itself.
        if (heard > nanoseconds(since))
            return Clock::time_point(std::chrono::nanoseconds(heard));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::nullopt;
}

void BenchPulseServer::startRecording()
{
    std::lock_guard<std::mutex> lock(m_recordingMutex);
    // Clearing under the lock drops anything left from an earlier recording that was never taken.
    m_recorded.clear();
    m_recording = true;
}

std::vector<float> BenchPulseServer::takeRecording()
{
    std::lock_guard<std::mutex> lock(m_recordingMutex);
    m_recording = false;
    // Hands the buffer over and leaves the member empty, under the same lock the reader appends
    // with.
    return std::exchange(m_recorded, {});
}

} // namespace quillmere::bench

namespace quillmere::bench {

std::optional<BenchPulseServer::Clock::time_point> BenchPulseServer::waitForLoudStart(
    Clock::time_point since, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const std::int64_t start = m_loudSinceNs.load();
        // Only a run that began after since counts; a run already going at since keeps its older
        // start and is not returned.
        if (start > nanoseconds(since))
            return Clock::time_point(std::chrono::nanoseconds(start));
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return std::nullopt;
}

std::optional<BenchPulseServer::Clock::time_point> BenchPulseServer::waitForLoudEnd(
    std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const std::int64_t last = m_lastLoudNs.load();
        // Quiet is measured against the latest read rather than the current time, so a monitor
        // that stops delivering is never taken for silence.
        if (m_lastReadNs.load() - last > std::chrono::nanoseconds(quiet).count())
            return Clock::time_point(std::chrono::nanoseconds(last));
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return std::nullopt;
}

} // namespace quillmere::bench
