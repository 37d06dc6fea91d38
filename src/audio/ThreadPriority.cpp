/*
 * Tries SCHED_RR with the reset-on-fork flag for the calling thread, then a negative nice value,
 * then gives up, and returns which of these held. An environment switch instead puts the thread
 * back at SCHED_OTHER and nice 0. On Linux, setpriority given a thread id from SYS_gettid changes
 * only that thread, which is why 0 is not passed there. Only the first call in the process that
 * gets past the switch logs its outcome.
 */
#include "audio/ThreadPriority.h"

#include "platform/Logging.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef SCHED_RESET_ON_FORK
#define SCHED_RESET_ON_FORK 0x40000000
#endif

namespace quillmere {
namespace {

std::atomic<bool> g_logged { false };

// What the first thread raised obtained; the others fare alike.
void logOnce(ThreadPriority priority, int value, int error)
{
    // The exchange tests and sets the flag in one step, so two threads raising themselves at the
    // same moment still log only once.
    if (g_logged.exchange(true))
        return;
    switch (priority) {
    case ThreadPriority::Realtime:
        qCInfo(lcAudio, "the audio threads run at real-time priority %d", value);
        break;
    case ThreadPriority::Raised:
        qCInfo(lcAudio, "real-time scheduling is not permitted (%s); the audio threads run at nice %d",
            std::strerror(error), value);
        break;
    case ThreadPriority::Normal:
        qCInfo(lcAudio,
            "neither real-time scheduling nor a raised priority is permitted (%s); the audio threads "
            "run at normal priority",
            std::strerror(error));
        break;
    }
}

} // namespace

ThreadPriority raiseThreadPriority(int realtimePriority)
{
    if (const char* asked = std::getenv("QUILLMERE_AUDIO_PRIORITY"); asked && std::strcmp(asked, "normal") == 0) {
        // Also where an earlier call raised this thread: back to what every program gets.
        sched_param normal {};
        (void)sched_setscheduler(0, SCHED_OTHER, &normal);
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 0);
        return ThreadPriority::Normal;
    }
    sched_param parameter {};
    parameter.sched_priority = realtimePriority;
    // pid 0: the calling thread.
    if (sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &parameter) == 0) {
        logOnce(ThreadPriority::Realtime, realtimePriority, 0);
        return ThreadPriority::Realtime;
    }
    const int realtimeError = errno;

    // RLIMIT_NICE's soft limit r permits nice values down to 20 - r.
    rlimit limit {};
    int lowest = 0;
    if (getrlimit(RLIMIT_NICE, &limit) == 0) {
        if (limit.rlim_cur == RLIM_INFINITY)
            lowest = kRaisedNice;
        else
            lowest = 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
    }
    const int nice = std::max(kRaisedNice, lowest);
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    // With CAP_SYS_NICE any value is permitted, whatever the limit says.
    for (const int value : { kRaisedNice, nice }) {
        // Zero or a positive value would not raise anything, so it is not tried.
        if (value < 0 && setpriority(PRIO_PROCESS, thread, value) == 0) {
            logOnce(ThreadPriority::Raised, value, realtimeError);
            return ThreadPriority::Raised;
        }
    }
    logOnce(ThreadPriority::Normal, 0, realtimeError);
    return ThreadPriority::Normal;
}

} // namespace quillmere
