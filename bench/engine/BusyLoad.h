#pragma once

// Busy processes for measuring under load: each child spins at normal
// priority, in the benchmark's own session, until it is killed when this
// object goes, or by itself after a time limit should the benchmark die first.
//
// Thread: main thread.

#include <sys/types.h>

#include <vector>

namespace quillmere::bench {

class BusyLoad {
public:
    // processes spinning children, each ending itself after at most limitSeconds.
    BusyLoad(int processes, int limitSeconds);
    ~BusyLoad();
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    int processCount() const { return static_cast<int>(m_children.size()); }

    // The one-minute load average of the machine.
    static double loadAverage();

private:
    std::vector<pid_t> m_children;
};

} // namespace quillmere::bench
