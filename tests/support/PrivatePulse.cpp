/*
 * Runs a private pulseaudio daemon as a child process and drives it from the test thread. start()
 * has a shell helper write the configuration into the temporary folder, forks and execs the daemon
 * with a trimmed environment, then polls pactl info until the daemon answers or exits; when armed,
 * arm() attaches parec readers to both sink monitors and suspends and resumes each sink once.
 * stop() and kill() both disarm first and then reap the child, which also removes the socket, so a
 * later start() brings back the same address. hold() and release() freeze and resume the process
 * with SIGSTOP and SIGCONT.
 */
#include "PrivatePulse.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillmere::test {

PrivatePulse::PrivatePulse(bool armSinks, Sinks sinks)
    : m_armSinks(armSinks)
    , m_sinks(sinks)
{
}

PrivatePulse::~PrivatePulse()
{
    stop();
}

QString PrivatePulse::serverString() const
{
    // PULSE_RUNTIME_PATH points the daemon at this folder, so its socket lies directly in it; the
    // address stays the same across restarts because the folder lives as long as the object.
    return QStringLiteral("unix:") + m_folder.filePath(QStringLiteral("native"));
}

bool PrivatePulse::start(QString* error)
{
    // An already running daemon is left alone and is not armed a second time.
    if (m_pid > 0)
        return true;
    if (!m_folder.isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder");
        return false;
    }

    // The same configuration scripts/test gives the shared server.
    const ProcessResult config = runProcess(QStringLiteral("bash"),
        { QStringLiteral("-c"), QStringLiteral("source \"$1\" && write_pulse_config \"$2\" \"$3\""),
            QStringLiteral("bash"), sourcePath(QStringLiteral("scripts/lib/services.sh")), m_folder.path(),
            m_sinks == Sinks::rewinding ? QStringLiteral("rewinds") : QString() });
    // The helper's output becomes the reason.
    if (config.exitCode != 0) {
        if (error)
            *error = QString::fromUtf8(config.output);
        return false;
    }

    const QByteArray folder = QFile::encodeName(m_folder.path());
    const QByteArray script = folder + "/quillmere.pa";
    const QByteArray logTarget = "--log-target=file:" + folder + "/pulse.log";

    // Everything the child needs is prepared before fork(): after it only exec is safe.
    QList<QByteArray> environment;
    // Copies the environment except the four variables that would point the daemon at the user's
    // home, runtime folder, server or bus; each is set again below.
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray line(*entry);
        if (!line.startsWith("HOME=") && !line.startsWith("PULSE_RUNTIME_PATH=") && !line.startsWith("PULSE_SERVER=")
            && !line.startsWith("DBUS_SESSION_BUS_ADDRESS="))
            environment.append(line);
    }
    environment.append("HOME=" + folder);
    environment.append("PULSE_RUNTIME_PATH=" + folder);
    // Off the session bus: two daemons there would fight over the name org.PulseAudio1, and the second one quits.
    environment.append("DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/no-bus");
    std::vector<char*> envp;
    // envp holds pointers into the buffers of environment, so environment must not change after
    // this.
    for (QByteArray& line : environment)
        envp.push_back(line.data());
    envp.push_back(nullptr);
    // The daemon flags scripts/test gives the shared server.
    const char* const argv[] = { "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n", "-F",
        script.constData(), "--use-pid-file=no", "--disable-shm=yes", logTarget.constData(), nullptr };

    const pid_t pid = fork();
    if (pid < 0) {
        if (error)
            *error = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        // The daemon gets its own session and process group, so signals sent to the test's process
        // group do not reach it.
        setsid();
        execvpe("pulseaudio", const_cast<char* const*>(argv), envp.data());
        // Reached only when exec fails; the parent sees the exit in the polling loop below.
        _exit(127);
    }
    m_pid = pid;

    QDeadlineTimer deadline(10000);
    // Polls every 20 ms for up to 10 s; each pactl call may take up to 2 s of that.
    while (!deadline.hasExpired()) {
        if (runProcess(QStringLiteral("pactl"), { QStringLiteral("-s"), serverString(), QStringLiteral("info") }, 2000)
                .exitCode
            == 0)
            return !m_armSinks || arm(error);
        int status = 0;
        // The child has already exited, for example because exec failed or the configuration was
        // rejected, so waiting longer is pointless and the log gives the reason.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        QThread::msleep(20);
    }
    if (error) {
        QFile log(m_folder.filePath(QStringLiteral("pulse.log")));
        *error = QStringLiteral("the private PulseAudio did not start: ")
            + QString::fromUtf8(log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray());
    }
    // The daemon is alive but never answered in time; it is killed so that no stray daemon
    // remains.
    if (m_pid > 0)
        reap(SIGKILL);
    return false;
}

void PrivatePulse::stop()
{
    disarm();
    if (m_pid > 0)
        reap(SIGTERM);
}

void PrivatePulse::kill()
{
    disarm();
    if (m_pid > 0)
        reap(SIGKILL);
}

void PrivatePulse::hold()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGSTOP);
}

void PrivatePulse::release()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGCONT);
}

bool PrivatePulse::arm(QString* error)
{
    const QString sinks[] = { QStringLiteral("speakers_a"), QStringLiteral("headphones_b") };
    for (const QString& sink : sinks) {
        // Output is discarded: only the readers' connections matter, keeping each monitor read at
        // 10 ms latency.
        auto reader = std::make_unique<QProcess>();
        reader->setStandardOutputFile(QProcess::nullDevice());
        reader->setStandardErrorFile(QProcess::nullDevice());
        reader->start(QStringLiteral("parec"),
            { QStringLiteral("--server=") + serverString(), QStringLiteral("--latency-msec=10"),
                QStringLiteral("--device=") + sink + QStringLiteral(".monitor") });
        m_armers.push_back(std::move(reader));
    }
    QDeadlineTimer deadline(5000);
    for (;;) {
        const ProcessResult outputs = runProcess(QStringLiteral("pactl"),
            { QStringLiteral("-s"), serverString(), QStringLiteral("list"), QStringLiteral("short"),
                QStringLiteral("source-outputs") },
            2000);
        // pactl list short prints one line per source output, so two lines mean both readers are
        // connected.
        if (outputs.output.count('\n') >= 2)
            break;
        if (deadline.hasExpired()) {
            if (error)
                *error = QStringLiteral("the monitor readers did not connect");
            return false;
        }
        QThread::msleep(20);
    }
    for (const QString& sink : sinks) {
        // Suspends ("1") and then resumes ("0") each sink once; the exit codes are not checked.
        for (const char* state : { "1", "0" })
            runProcess(QStringLiteral("pactl"),
                { QStringLiteral("-s"), serverString(), QStringLiteral("suspend-sink"), sink,
                    QString::fromLatin1(state) });
    }
    return true;
}

void PrivatePulse::disarm()
{
    for (auto& reader : m_armers) {
        // Each reader is killed and then given up to 2 s to end before the list is emptied.
        reader->kill();
        reader->waitForFinished(2000);
    }
    m_armers.clear();
}

void PrivatePulse::reap(int signal)
{
    ::kill(m_pid, signal);
    QDeadlineTimer deadline(5000);
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child lives; after 5 s the signal escalates to
    // SIGKILL and a blocking wait.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        QThread::msleep(10);
    }
    // A killed daemon leaves its socket behind; a clean stop removes it.
    QFile::remove(m_folder.filePath(QStringLiteral("native")));
    // From here isRunning() is false and start() forks a new daemon.
    m_pid = -1;
}

} // namespace quillmere::test
