#pragma once

// Hands the newest value of a small record from one writer thread to one
// reader thread without locks: the writer fills its own slot and swaps it in
// with one atomic exchange; the reader swaps the newest slot out when there is
// one. Values the reader had no time to take are replaced by newer ones.
//
// Thread: write() on one thread, read() on one other thread.

#include <array>
#include <atomic>

namespace quillmere {

template <typename T> class TripleBuffer {
public:
    // Publishes a value; the reader sees it on its next read().
    void write(const T& value)
    {
        m_slots[m_back] = value;
        m_back = m_middle.exchange(m_back | kFresh, std::memory_order_acq_rel) & kIndexMask;
    }

    // Copies the newest value into *value if one arrived since the last read.
    bool read(T* value)
    {
        if (!(m_middle.load(std::memory_order_relaxed) & kFresh))
            return false;
        m_front = m_middle.exchange(m_front, std::memory_order_acq_rel) & kIndexMask;
        *value = m_slots[m_front];
        return true;
    }

private:
    static constexpr unsigned kFresh = 4;
    static constexpr unsigned kIndexMask = 3;
    std::array<T, 3> m_slots {};
    unsigned m_back = 0; // writer's slot
    unsigned m_front = 1; // reader's slot
    std::atomic<unsigned> m_middle { 2 };
};

} // namespace quillmere
