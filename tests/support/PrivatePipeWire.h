#pragma once

// A throw-away PipeWire session for a test: pipewire, wireplumber and
// pipewire-pulse (PipeWire's PulseAudio server, which the program speaks to)
// with a session bus, a runtime folder and a configuration of their own, and
// the same two sinks as the PulseAudio test servers: "Speakers A" (the
// default) and "Headphones B", null sinks at float32 stereo 48 kHz. The sinks
// belong to PipeWire itself, so they outlive a restart of its pulse server,
// as a desktop's sinks do. Main thread.

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace quillmere::test {

class PrivatePipeWire {
public:
    PrivatePipeWire();
    ~PrivatePipeWire();
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

    // Whether the three programs are installed; where not, the missing one in *missing.
    static bool available(QString* missing = nullptr);

    // Starts whatever of the session is not running and waits until the pulse server answers with both
    // sinks and names its default (speakers_a at first; after kill(), the one it had); false with a reason
    // otherwise. After kill() it brings the pulse server back at the same address, as a desktop's session does.
    bool start(QString* error = nullptr);

    // Ends the whole session.
    void stop();

    // Kills the pulse server outright, as a crash or a restart of the desktop's sound service does; PipeWire
    // and its sinks stay.
    void kill();

    bool isRunning() const { return m_pulse > 0; }

    // The pulse server's address, for PULSE_SERVER or pa_context_connect: "unix:<folder>/runtime/pulse/native".
    QString serverString() const;

private:
    pid_t spawn(const char* program, QString* error);
    bool waitForSinks(QString* error);
    static void reap(pid_t* pid, int signal);

    QTemporaryDir m_folder;
    QString m_busAddress;
    pid_t m_bus = -1;
    pid_t m_pipewire = -1;
    pid_t m_wireplumber = -1;
    pid_t m_pulse = -1;
    bool m_defaultSet = false;
};

// Starts the session for a test and tells whether it runs: where PipeWire is not installed the test is marked
// skipped, where the session does not start it fails; the test returns then.
void startOrSkip(PrivatePipeWire& session, bool* started);

} // namespace quillmere::test
