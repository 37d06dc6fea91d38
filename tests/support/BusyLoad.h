#pragma once

// Processes that keep the cores busy, as other programs do on a busy desktop:
// each child spins at normal priority until this object goes, or ends itself
// after a time limit should the test or benchmark that made it die first.
// Shared by the engine's click tests and its under-load benchmark figures.
//
// Thread: main thread.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace quillmere::test {

class BusyLoad {
public:
    // processes spinning children, each ending itself after at most limitSeconds.
    BusyLoad(int processes, int limitSeconds)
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

    ~BusyLoad()
    {
        for (const pid_t pid : m_children)
            kill(pid, SIGKILL);
        for (const pid_t pid : m_children)
            waitpid(pid, nullptr, 0);
    }

    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    int processCount() const { return static_cast<int>(m_children.size()); }

    // The one-minute load average of the machine, or -1 where it cannot be read.
    static double loadAverage()
    {
        double load = -1;
        if (FILE* file = std::fopen("/proc/loadavg", "r")) {
            if (std::fscanf(file, "%lf", &load) != 1)
                load = -1;
            std::fclose(file);
        }
        return load;
    }

private:
    std::vector<pid_t> m_children;
};

} // namespace quillmere::test
