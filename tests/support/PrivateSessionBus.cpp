/*
 * Starts a dbus-daemon that forks itself, reads back the address and process id it prints, and
 * runs command-line tools against it. start() waits for the launching process to finish and parses
 * the two lines it printed; the destructor sends SIGTERM to the printed id. run() hands a child
 * this bus as its session bus and waits through waitUntil, so that the event loop keeps going and
 * a player in this process can answer.
 */
#include "PrivateSessionBus.h"

#include "TestSupport.h"

#include <QProcess>

#include <csignal>

namespace quillmere::test {

PrivateSessionBus::PrivateSessionBus() = default;

PrivateSessionBus::~PrivateSessionBus()
{
    // The daemon is signalled by the id it printed, without waiting for it to end.
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
}

bool PrivateSessionBus::start(QString* error)
{
    if (!m_folder.isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder");
        return false;
    }
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"),
            QStringLiteral("--address=unix:path=") + m_folder.filePath(QStringLiteral("bus")), QStringLiteral("--fork"),
            QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1") });
    // The launcher finishes once the daemon has forked off; a non-zero exit code, or no finish
    // within 10 s, counts as a failure.
    if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0) {
        if (error)
            *error
                = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(daemon.readAllStandardError());
        return false;
    }
    // Both options print to standard output; the code takes the first line as the address and the
    // second as the process id.
    const QStringList lines = QString::fromLocal8Bit(daemon.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() < 2) {
        if (error)
            *error = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    m_address = lines.at(0).trimmed();
    // A line that does not parse gives 0, and the destructor then sends no signal.
    m_pid = pid_t(lines.at(1).trimmed().toLongLong());
    return true;
}

QDBusConnection PrivateSessionBus::connect(const QString& connectionName) const
{
    return QDBusConnection::connectToBus(m_address, connectionName);
}

QString PrivateSessionBus::playerctl(const QStringList& arguments, int* exitCode) const
{
    return run(QStringLiteral("playerctl"), QStringList { QStringLiteral("--player=quillmere") } + arguments, exitCode);
}

QString PrivateSessionBus::run(
    const QString& program, const QStringList& arguments, int* exitCode, QString* errors) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // finished is false when the tool does not start within 10 s or does not end within 30 s.
    const bool finished = process.waitForStarted(10000)
        && waitUntil([&process] { return process.state() == QProcess::NotRunning; }, 30000);
    // A tool still running after the deadline is killed, so that it does not outlive the call.
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (exitCode)
        *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace quillmere::test
