/*
 * Forks the given number of children, each spinning in an empty loop until killed; the destructor
 * sends every recorded child SIGKILL and then reaps each one. A failed fork ends the loop early,
 * leaving fewer children.
 */
#include "BusyLoad.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace quillmere::bench {

BusyLoad::BusyLoad(int processes, int limitSeconds)
{
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            break;
        }
        if (pid == 0) {
            // Only what is safe after fork() in a threaded program: no allocation, no locks.
            alarm(static_cast<unsigned>(limitSeconds));
            for (;;)
                asm volatile("" ::: "memory");
        }
        m_children.push_back(pid);
    }
}

BusyLoad::~BusyLoad()
{
    for (const pid_t pid : m_children)
        kill(pid, SIGKILL);
    for (const pid_t pid : m_children)
        waitpid(pid, nullptr, 0);
}

double BusyLoad::loadAverage()
{
    // Stays -1 when /proc/loadavg cannot be opened or its first field cannot be read.
    double load = -1;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1;
        std::fclose(file);
    }
    return load;
}

} // namespace quillmere::bench
