/*
 * Lowers the calling thread's scheduling priority to kBackgroundNice at most once per thread,
 * keeps that outcome in a thread-local, and logs a refusal only the first time any thread meets
 * one.
 */
#include "platform/BackgroundPriority.h"

#include "platform/Logging.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace quillmere {
namespace {

std::atomic<bool> g_failureLogged { false };

bool lowerCallingThread()
{
    // Under Linux, PRIO_PROCESS with a thread id sets that one thread's nice value.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    // getpriority can return -1 as a real nice value, so only a cleared errno tells failure apart.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    // A thread already at kBackgroundNice or nicer is left alone rather than having its nice value
    // lowered again.
    if (errno == 0 && current >= kBackgroundNice)
        return true;
    if (setpriority(PRIO_PROCESS, thread, kBackgroundNice) == 0)
        return true;
    const int error = errno;
    // exchange lets only one thread, the first to fail, log the warning.
    if (!g_failureLogged.exchange(true))
        qCWarning(lcPlatform, "background threads keep their priority: nice %d was refused (%s)", kBackgroundNice,
            std::strerror(error));
    return false;
}

} // namespace

bool lowerThreadToBackground()
{
    // Initialised on each thread's first call; later calls return the stored result.
    thread_local const bool lowered = lowerCallingThread();
    return lowered;
}

} // namespace quillmere
