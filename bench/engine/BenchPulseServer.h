#pragma once

// A throw-away PulseAudio server for the benchmark: one float32 stereo 48 kHz
// null sink, armed the way the test server is (a low-latency reader on its
// monitor and one suspend and resume), on a socket in the run's scratch
// folder. A thread of its own reads the monitor all the time, so that what the
// sink plays is seen the moment it arrives, never from a backlog.
//
// Thread: the public functions on the main thread; the monitor is read on the
// reader thread, which shares only atomics with them.

#include <QProcess>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

namespace quillmere::bench {

class BenchPulseServer {
public:
    BenchPulseServer() = default;
    ~BenchPulseServer();
    BenchPulseServer(const BenchPulseServer&) = delete;
    BenchPulseServer& operator=(const BenchPulseServer&) = delete;

    // Starts the server and its monitor reader; false (with a message on stderr) when it cannot.
    bool start();
    // The address for PulseConnection: "unix:<folder>/native".
    QString serverString() const { return m_server; }

    using Clock = std::chrono::steady_clock;

    // Waits until the sink has played nothing but silence for the given time.
    bool waitForSilence(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);
    // Waits until the sink plays a sample that is not zero and arrived at the
    // reader after since; returns when it arrived, or none after the timeout.
    std::optional<Clock::time_point> waitForSound(Clock::time_point since, std::chrono::milliseconds timeout);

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
};

} // namespace quillmere::bench
