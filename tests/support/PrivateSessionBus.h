#pragma once

// A throw-away session bus of a test's own: a dbus-daemon on a socket in a
// private temporary folder, so that names owned on it (the running instance,
// the media player) never meet those of tests running beside it. Stopped by
// process id when the object goes.
//
// Main thread.

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

namespace quillmere::test {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts the daemon; false with a reason otherwise.
    bool start(QString* error = nullptr);

    // The address for DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return m_address; }

    // A new connection of this process to the bus, under its own name.
    QDBusConnection connect(const QString& connectionName) const;

    // Runs playerctl on this bus against the player "quillmere", as desktop
    // panels drive it, keeping this thread's event loop going meanwhile (a
    // player of this process answers from it); its output, trimmed.
    QString playerctl(const QStringList& arguments, int* exitCode = nullptr) const;

    // Runs a command-line tool (busctl, gdbus) with this bus as the session bus, keeping this
    // thread's event loop going meanwhile; its standard output and, into `errors`, its error
    // output, trimmed. The exit code is -1 when it did not start or end within 30 s.
    QString run(
        const QString& program, const QStringList& arguments, int* exitCode = nullptr, QString* errors = nullptr) const;

private:
    QTemporaryDir m_folder;
    QString m_address;
    pid_t m_pid = -1;
};

} // namespace quillmere::test
