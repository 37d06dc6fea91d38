#pragma once

// A throw-away PulseAudio daemon for a test that has to stop, kill or restart
// its server: the same two null sinks as the shared test server ("Speakers A",
// the default, and "Headphones B"), on a socket in a private temporary folder.
// Main thread.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <sys/types.h>

namespace quillmere::test {

class PrivatePulse {
public:
    // Whether the null sinks rewind, as the sinks of sound cards do, or not, as the shared server's.
    enum class Sinks { noRewinds, rewinding };

    // armSinks: keep a low-latency reader on each sink's monitor and suspend
    // and resume each sink once after every start, as scripts/test does for the
    // shared server, so that a new stream starts at once instead of up to 2 s
    // late (a null sink otherwise sleeps as long as its latency allows).
    explicit PrivatePulse(bool armSinks = false, Sinks sinks = Sinks::noRewinds);
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    // Starts the daemon and waits until it answers; false with a reason otherwise.
    // May be called again after stop() to bring the same server address back.
    bool start(QString* error = nullptr);

    // Asks the daemon to quit and waits until its socket is gone.
    void stop();

    // Kills the daemon outright, as a crash would.
    void kill();

    // Stops the daemon where it is, answering nothing, as a machine that holds it back does; and lets it go on.
    void hold();
    void release();

    bool isRunning() const { return m_pid > 0; }

    // The server address for PULSE_SERVER or pa_context_connect, "unix:<folder>/native".
    QString serverString() const;

private:
    void reap(int signal);
    bool arm(QString* error);
    void disarm();

    QTemporaryDir m_folder;
    pid_t m_pid = -1;
    bool m_armSinks = false;
    Sinks m_sinks = Sinks::noRewinds;
    std::vector<std::unique_ptr<QProcess>> m_armers;
};

} // namespace quillmere::test
