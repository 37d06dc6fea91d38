#include "audio/RenderControls.h"

#include <thread>

namespace quillmere {

void RenderControls::setTap(AudioTap* tap)
{
    AudioTap* previous = m_tap.exchange(tap, std::memory_order_seq_cst);
    // The render thread announces a tap before it uses it and checks that it is
    // still the current one; once it is no longer announced, it is out of use.
    while (previous && previous != tap && m_tapInUse.load(std::memory_order_seq_cst) == previous)
        std::this_thread::yield();
}

AudioTap* RenderControls::acquireTap()
{
    AudioTap* tap = nullptr;
    do {
        tap = m_tap.load(std::memory_order_seq_cst);
        m_tapInUse.store(tap, std::memory_order_seq_cst);
    } while (tap != m_tap.load(std::memory_order_seq_cst));
    return tap;
}

} // namespace quillmere
