#include "platform/TaskRunner.h"

#include "platform/BackgroundPriority.h"

namespace quillmere {
namespace {

// Two at a time: a second request need not wait for an older one the generation counters will drop anyway.
constexpr int kThreads = 2;

} // namespace

ThreadPoolTaskRunner::ThreadPoolTaskRunner()
{
    m_pool.setMaxThreadCount(kThreads);
    m_pool.setThreadPriority(QThread::LowPriority);
    m_pool.setObjectName(QStringLiteral("TaskRunner"));
}

ThreadPoolTaskRunner::~ThreadPoolTaskRunner()
{
    m_pool.waitForDone();
}

void ThreadPoolTaskRunner::start(std::function<void()> task)
{
    m_pool.start([task = std::move(task)] {
        lowerThreadToBackground();
        task();
    });
}

} // namespace quillmere
