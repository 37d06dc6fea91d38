/*
 * Runs a private audio session in a temporary folder: a dbus-daemon, pipewire, wireplumber and
 * pipewire-pulse, all given home, runtime, config, state and data folders inside it. start writes
 * a configuration with two null sinks and starts the bus. It then starts each server that has no
 * pid recorded, so after kill() only the pulse server is started again. waitForSinks polls pactl
 * until both sinks are listed and a default is named. stop ends the servers in the reverse of
 * their start order, and startOrSkip wraps start for a gtest test.
 */
#include "PrivatePipeWire.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillmere::test {
namespace {

// Two null sinks of PipeWire's own, as the PulseAudio test servers have them.
constexpr char kSinks[] = R"(context.objects = [
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = "speakers_a"
            node.description = "Speakers A"
            media.class = "Audio/Sink"
            audio.format = "F32"
            audio.rate = 48000
            audio.channels = 2
            audio.position = [ FL FR ]
            monitor.channel-volumes = true
        }
    }
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = "headphones_b"
            node.description = "Headphones B"
            media.class = "Audio/Sink"
            audio.format = "F32"
            audio.rate = 48000
            audio.channels = 2
            audio.position = [ FL FR ]
            monitor.channel-volumes = true
        }
    }
]
)";

} // namespace

PrivatePipeWire::PrivatePipeWire() = default;

PrivatePipeWire::~PrivatePipeWire()
{
    stop();
}

bool PrivatePipeWire::available(QString* missing)
{
    // Names the first program not found on PATH, so the skip message can say which is missing.
    for (const QString& program :
        { QStringLiteral("pipewire"), QStringLiteral("wireplumber"), QStringLiteral("pipewire-pulse") }) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            if (missing)
                *missing = program;
            return false;
        }
    }
    return true;
}

QString PrivatePipeWire::serverString() const
{
    // The pulse server's socket under the private runtime folder, which XDG_RUNTIME_DIR points to
    // in each child.
    return QStringLiteral("unix:") + m_folder.filePath(QStringLiteral("runtime/pulse/native"));
}

pid_t PrivatePipeWire::spawn(const char* program, QString* error)
{
    const QByteArray folder = QFile::encodeName(m_folder.path());
    const QByteArray log = folder + "/" + program + ".log";
    // Everything the child needs is prepared before fork(): after it only exec is safe.
    QList<QByteArray> environment;
    // Inherited variables that would point a child at the user's own session are dropped, every
    // PIPEWIRE_ one included, before the private values are appended.
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray line(*entry);
        static const char* const kOwn[] = { "HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "XDG_STATE_HOME=",
            "XDG_DATA_HOME=", "PULSE_SERVER=", "PULSE_RUNTIME_PATH=", "DBUS_SESSION_BUS_ADDRESS=", "PIPEWIRE_" };
        if (std::none_of(std::begin(kOwn), std::end(kOwn), [&line](const char* own) { return line.startsWith(own); }))
            environment.append(line);
    }
    environment.append("HOME=" + folder);
    environment.append("XDG_RUNTIME_DIR=" + folder + "/runtime");
    environment.append("XDG_CONFIG_HOME=" + folder + "/config");
    environment.append("XDG_STATE_HOME=" + folder + "/state");
    environment.append("XDG_DATA_HOME=" + folder + "/data");
    environment.append("DBUS_SESSION_BUS_ADDRESS=" + m_busAddress.toUtf8());
    // envp points into the QByteArrays of environment, which stay alive in this frame until the
    // child execs.
    std::vector<char*> envp;
    for (QByteArray& line : environment)
        envp.push_back(line.data());
    envp.push_back(nullptr);
    const char* const argv[] = { program, nullptr };

    const pid_t pid = fork();
    if (pid < 0) {
        if (error)
            *error = QStringLiteral("fork failed");
        return -1;
    }
    if (pid == 0) {
        // A session of its own keeps the child out of the test's process group and terminal.
        setsid();
        // One log for each program, appended to across restarts; if it cannot be opened the child
        // keeps the test's output.
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execvpe(program, const_cast<char* const*>(argv), envp.data());
        // _exit rather than exit, so a child whose exec failed runs none of the parent's atexit
        // handlers or stdio flushes.
        _exit(127);
    }
    return pid;
}

bool PrivatePipeWire::start(QString* error)
{
    if (!m_folder.isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder");
        return false;
    }
    // The folders, the configuration and the bus are made only once; a restart after kill() reuses
    // them.
    if (m_bus < 0) {
        for (const char* sub : { "runtime", "config/pipewire/pipewire.conf.d", "state", "data" })
            QDir(m_folder.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(m_folder.filePath(QStringLiteral("runtime")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile sinks(m_folder.filePath(QStringLiteral("config/pipewire/pipewire.conf.d/quillmere.conf")));
        if (!sinks.open(QIODevice::WriteOnly) || sinks.write(kSinks) < 0) {
            if (error)
                *error = QStringLiteral("could not write PipeWire's configuration");
            return false;
        }
        sinks.close();
        // With --fork the daemon detaches, and the two --print options write its address, then its
        // pid, on standard output, one line each.
        const ProcessResult bus = runProcess(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"),
                QStringLiteral("--address=unix:path=") + m_folder.filePath(QStringLiteral("bus")),
                QStringLiteral("--fork"), QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1") },
            10000);
        const QList<QByteArray> lines = bus.output.split('\n');
        if (bus.exitCode != 0 || lines.size() < 2) {
            if (error)
                *error = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(bus.output);
            return false;
        }
        m_busAddress = QString::fromUtf8(lines.at(0).trimmed());
        m_bus = static_cast<pid_t>(lines.at(1).trimmed().toLongLong());
    }
    if (m_pipewire < 0) {
        m_pipewire = spawn("pipewire", error);
        if (m_pipewire < 0)
            return false;
        // The session manager and the pulse server connect to PipeWire's socket: there once it is.
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(m_folder.filePath(QStringLiteral("runtime/pipewire-0"))) && !deadline.hasExpired())
            QThread::msleep(10);
    }
    // The pid is assigned inside the condition; a failed spawn leaves it at -1, with the reason
    // already in error.
    if (m_wireplumber < 0 && (m_wireplumber = spawn("wireplumber", error)) < 0)
        return false;
    if (m_pulse < 0 && (m_pulse = spawn("pipewire-pulse", error)) < 0)
        return false;
    return waitForSinks(error);
}

bool PrivatePipeWire::waitForSinks(QString* error)
{
    // Every pactl call goes to the private server, never the user's.
    const QStringList server { QStringLiteral("-s"), serverString() };
    QDeadlineTimer deadline(15000);
    QByteArray sinks;
    QByteArray told; // what the server answered when told its default
    while (!deadline.hasExpired()) {
        const ProcessResult listed = runProcess(QStringLiteral("pactl"),
            server + QStringList { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks") }, 2000);
        sinks = listed.output;
        if (listed.exitCode == 0 && sinks.contains("speakers_a") && sinks.contains("headphones_b")) {
            // Ready once the server names its default: speakers_a at the first start, and whichever it was told
            // since after a restart of the pulse server (the session manager keeps it). The session manager takes
            // a while after the sinks appear before it keeps a default: until then the server has none, and
            // refuses to be told one.
            const QByteArray named
                = runProcess(QStringLiteral("pactl"), server + QStringList { QStringLiteral("get-default-sink") })
                      .output.trimmed();
            // headphones_b counts only after the first success, when a test may have made it the
            // default before restarting the pulse server.
            if (named == "speakers_a" || (m_defaultSet && named == "headphones_b")) {
                m_defaultSet = true;
                return true;
            }
            // Told only before the first success; its answer is kept so a refusal can be shown in
            // the error.
            if (!m_defaultSet)
                told = runProcess(QStringLiteral("pactl"),
                    server + QStringList { QStringLiteral("set-default-sink"), QStringLiteral("speakers_a") })
                           .output;
        }
        QThread::msleep(20);
    }
    // The reason carries the last sink list, the server's last answer and the pulse server's log.
    if (error) {
        QFile log(m_folder.filePath(QStringLiteral("pipewire-pulse.log")));
        *error = QStringLiteral("the private PipeWire session did not offer its sinks with speakers_a the default (")
            + QString::fromUtf8(sinks) + QStringLiteral("; ") + QString::fromUtf8(told) + QStringLiteral("): ")
            + QString::fromUtf8(log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray());
    }
    return false;
}

void PrivatePipeWire::kill()
{
    // Only the pulse server, and abruptly; pipewire and wireplumber keep running, so start()
    // brings back just this one.
    reap(&m_pulse, SIGKILL);
}

void PrivatePipeWire::stop()
{
    reap(&m_pulse, SIGTERM);
    reap(&m_wireplumber, SIGTERM);
    reap(&m_pipewire, SIGTERM);
    if (m_bus > 0) {
        ::kill(m_bus, SIGTERM);
        m_bus = -1;
    }
}

void PrivatePipeWire::reap(pid_t* pid, int signal)
{
    if (*pid <= 0)
        return;
    ::kill(*pid, signal);
    QDeadlineTimer deadline(5000);
    int status = 0;
    // Polls for up to five seconds, then sends SIGKILL and waits without a limit, so no zombie is
    // left behind.
    while (waitpid(*pid, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(*pid, SIGKILL);
            waitpid(*pid, &status, 0);
            break;
        }
        QThread::msleep(10);
    }
    *pid = -1;
}

// GTEST_SKIP and ASSERT_TRUE return only from this function, so *started tells the caller whether
// the test should go on.
void startOrSkip(PrivatePipeWire& session, bool* started)
{
    *started = false;
    QString missing;
    if (!PrivatePipeWire::available(&missing))
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    QString error;
    ASSERT_TRUE(session.start(&error)) << error.toStdString();
    *started = true;
}

} // namespace quillmere::test
