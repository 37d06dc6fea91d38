#include "audio/RenderThread.h"

#include "audio/SpscRing.h"
#include "audio/ThreadPriority.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace quillmere {

RenderThread::RenderThread(RenderControls& controls, SegmentEndListener segmentEnded, WriteListener wrote)
    : m_graph(controls)
    , m_segmentEnded(std::move(segmentEnded))
    , m_wrote(std::move(wrote))
{
    sem_init(&m_wake, 0, 0);
    m_thread = std::thread([this] { loop(); });
}

RenderThread::~RenderThread()
{
    m_quit.store(true);
    wake();
    m_thread.join();
    sem_destroy(&m_wake);
}

void RenderThread::run(const std::function<void()>& function)
{
    m_function = &function;
    const std::uint32_t ticket = m_posted.fetch_add(1, std::memory_order_acq_rel) + 1;
    wake();
    for (std::uint32_t done = m_done.load(std::memory_order_acquire); done != ticket;
         done = m_done.load(std::memory_order_acquire))
        m_done.wait(done, std::memory_order_acquire);
    m_function = nullptr;
}

void RenderThread::runPendingFunction()
{
    const std::uint32_t posted = m_posted.load(std::memory_order_acquire);
    if (posted == m_done.load(std::memory_order_relaxed))
        return;
    (*m_function)();
    m_done.store(posted, std::memory_order_release);
    m_done.notify_all();
}

void RenderThread::setRing(SpscRing* ring, int fillFrames)
{
    m_ring = ring;
    m_fillFrames = fillFrames;
}

void RenderThread::beginGeneration(std::uint64_t generation)
{
    m_generation = generation;
    m_startGeneration.store(0, std::memory_order_release);
}

void RenderThread::setOutputRunning(bool running)
{
    m_outputRunning.store(running, std::memory_order_release);
    wake();
}

void RenderThread::wake()
{
    sem_post(&m_wake);
}

std::optional<std::int64_t> RenderThread::playerStartFrame(std::uint64_t generation) const
{
    const std::uint64_t before = m_startGeneration.load(std::memory_order_acquire);
    const std::int64_t frame = m_startFrame.load(std::memory_order_acquire);
    const std::uint64_t after = m_startGeneration.load(std::memory_order_acquire);
    if (before != after || before != generation || generation == 0)
        return std::nullopt;
    return frame;
}

double RenderThread::cpuSeconds() const
{
    clockid_t clock {};
    timespec time {};
    if (pthread_getcpuclockid(const_cast<std::thread&>(m_thread).native_handle(), &clock) != 0
        || clock_gettime(clock, &time) != 0)
        return 0.0;
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

void RenderThread::loop()
{
    pthread_setname_np(pthread_self(), "quillmere-rend");
    // Its work per wake is bounded: it may outrank the programs that merely compute.
    raiseThreadPriority();
#if defined(__SSE__)
    // Filter memories decaying towards zero must not fall into slow denormal arithmetic.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    for (;;) {
        runPendingFunction();
        if (m_quit.load(std::memory_order_acquire))
            return;
        const bool canProduce = !m_halted && m_ring && m_outputRunning.load(std::memory_order_acquire)
            && m_ring->readableFrames() < m_fillFrames && m_ring->writableFrames() >= m_graph.maxOutputFrames();
        if (canProduce) {
            renderBlock();
            continue;
        }
        while (sem_wait(&m_wake) != 0 && errno == EINTR) { }
    }
}

void RenderThread::renderBlock()
{
    const std::int64_t before = m_ring->writePosition();
    const RenderGraph::Block block = m_graph.render();
    if (block.playerStarted) {
        m_startGeneration.store(0, std::memory_order_release);
        m_startFrame.store(before + block.playerStartOffset, std::memory_order_release);
        m_startGeneration.store(m_generation, std::memory_order_release);
    }
    m_ring->write(block.output, block.frames);
    for (int i = 0; i < block.endCount; ++i)
        m_segmentEnded(block.ends[i].generation, before + block.ends[i].offset, block.ends[i].fileFrame);
    if (m_wrote)
        m_wrote();
}

} // namespace quillmere
