#pragma once

// A throw-away PulseAudio server for the benchmark: a float32 stereo 48 kHz
// null sink, set up as the test server's are (and a second one, unheard, to
// switch to), in a session of its own, on a
// socket in the run's scratch folder. With a monitor, the sink is armed the way the test server is (a
// low-latency reader on its monitor and one suspend and resume), and a thread
// of its own reads the monitor all the time, so that what the sink plays is
// seen the moment it arrives, never from a backlog. Without one, the sink runs
// at the latency its streams ask for, as a sound card would, and nothing of
// the benchmark's own process runs beside the player.
//
// Thread: the public functions on the main thread; the monitor is read on the
// reader thread, which shares only atomics with them.

#include <QProcess>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillmere::bench {

class BenchPulseServer {
public:
    BenchPulseServer() = default;
    ~BenchPulseServer();
    BenchPulseServer(const BenchPulseServer&) = delete;
    BenchPulseServer& operator=(const BenchPulseServer&) = delete;

    // Whether the sinks take back what they read ahead (rewind), as those of sound cards do, or not.
    enum class Sinks { noRewinds, rewinding };
    // Starts the server and (with monitor) its monitor reader; false (with a message on stderr) when it cannot.
    bool start(bool monitor = true, Sinks sinks = Sinks::noRewinds);
    // The address for PulseConnection: "unix:<folder>/native".
    QString serverString() const { return m_server; }

    using Clock = std::chrono::steady_clock;

    // Waits until the sink has played nothing but silence for the given time.
    bool waitForSilence(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);
    // Waits until the sink plays a sample that is not zero and arrived at the
    // reader after since; returns when it arrived, or none after the timeout.
    std::optional<Clock::time_point> waitForSound(Clock::time_point since, std::chrono::milliseconds timeout);

    // Loudness steps, for how soon a control is heard: a sample is loud above the threshold (of the
    // first channel). Times are those of the samples themselves, counted back from the arrival of the
    // piece of the monitor that carried them.
    void setLoudThreshold(float threshold) { m_loudThreshold = threshold; }
    // Waits until loud samples start again after since (after at least 5 ms without); returns the first one's time.
    std::optional<Clock::time_point> waitForLoudStart(Clock::time_point since, std::chrono::milliseconds timeout);
    // Waits until nothing loud was heard for the given time; returns the time of the last loud sample.
    std::optional<Clock::time_point> waitForLoudEnd(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

    // Silent gaps inside sound: runs of at least 2 ms of exact zeros (first channel) with sound on
    // both sides, that ended since the last resetGaps(); and the longest of them in milliseconds.
    void resetGaps() { m_gapsReset = true; }
    int gaps() const { return m_gaps.load(); }
    double longestGapMs() const { return m_longestGapFrames.load() * 1000.0 / 48000; }

    // Keeps what the monitor delivers from now on (interleaved stereo at 48 kHz, bit-exact) until
    // takeRecording(), which returns it.
    void startRecording();
    std::vector<float> takeRecording();

private:
    bool pactl(const QStringList& arguments);
    bool startMonitor();
    void readMonitor(int fd);

    QString m_folder;
    QString m_server;
    QProcess m_daemon;
    pid_t m_monitorPid = -1;
    std::thread m_reader;
    std::atomic<bool> m_quit { false };
    std::atomic<std::int64_t> m_lastSoundNs { 0 }; // Clock time of the latest loud sample
    std::atomic<std::int64_t> m_lastReadNs { 0 }; // Clock time of the latest read
    std::atomic<float> m_loudThreshold { 0.25f };
    std::atomic<std::int64_t> m_lastLoudNs { 0 }; // Clock time of the latest loud sample
    std::atomic<std::int64_t> m_loudSinceNs { 0 }; // Clock time of the first loud sample of the present run
    std::atomic<bool> m_gapsReset { false };
    std::atomic<int> m_gaps { 0 };
    std::atomic<std::int64_t> m_longestGapFrames { 0 };
    std::mutex m_recordingMutex;
    bool m_recording = false; // m_recordingMutex
    std::vector<float> m_recorded; // m_recordingMutex
};

} // namespace quillmere::bench
