/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit of the application. The handler writes the signal
 * number to one end of a non-blocking socket pair, and a socket notifier on the main thread reads
 * the other end and quits.
 */
#include "platform/TerminationSignals.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillmere::TerminationSignals {

namespace {

int s_pipe[2] = { -1, -1 };

void onSignal(int signal)
{
    const char byte = char(signal);
    // Nothing else is safe in a signal handler; a full pipe already carries a request.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &byte, 1);
}

} // namespace

bool install()
{
    // A second call keeps the first installation.
    if (s_pipe[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pipe) != 0) {
        qCWarning(lcPlatform) << "termination signals: no socket pair; a signal ends the process at once";
        return false;
    }
    auto* notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        // Drains every pending byte, so several signals give one log line, which names the last of
        // them.
        while (::read(s_pipe[1], &byte, 1) > 0) { }
        qCInfo(lcPlatform) << "termination signal" << int(byte) << ": quitting";
        QCoreApplication::quit();
    });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
    return true;
}

} // namespace quillmere::TerminationSignals
