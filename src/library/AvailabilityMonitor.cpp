/*
 * Runs file-availability scans off the main thread and drives the download poll. scan() raises the
 * generation and hands the path checks to the task runner; the result comes back through a queued
 * call to scanFinished(), which applies it only if invalidate() or cancel() has not raised the
 * generation since, then starts the one rescan asked for meanwhile. pollTimeout() re-arms the
 * single-shot timer for as long as the view model's check says to go on.
 */
#include "library/AvailabilityMonitor.h"

#include <QCoreApplication>
#include <QPointer>

namespace quillmere {

AvailabilityMonitor::AvailabilityMonitor(
    QObject* context, Scheduler& scheduler, TaskRunner& tasks, std::shared_ptr<const FileProbes> probes, Hooks hooks)
    : m_context(context)
    , m_tasks(tasks)
    , m_probes(std::move(probes))
    , m_hooks(std::move(hooks))
    , m_pollTimer(scheduler.makeTimer(TimerKind::singleShot, [this] { pollTimeout(); }))
{
}

AvailabilityMonitor::~AvailabilityMonitor() = default;

void AvailabilityMonitor::scan(QList<QueueItem> entries)
{
    if (m_scanning) {
        m_rescanQueued = true;
        return;
    }
    m_scanning = true;
    // Each scan takes its own number, so scanFinished() can tell whether a later change made its
    // result stale.
    const quint64 generation = ++m_generation;
    // The context owns this object: while the guard holds, so does this object.
    m_tasks.start([context = QPointer(m_context), monitor = this, generation, entries = std::move(entries),
                      probes = m_probes]() mutable {
        Scan result = check(pathsOf(entries), *probes);
        entries = {};
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context = std::move(context), monitor, generation, result = std::move(result)]() mutable {
                // The guard is null once the context is destroyed, and the context owns the
                // monitor, so `monitor` is dereferenced only while it is still alive.
                if (context)
                    monitor->scanFinished(generation, std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void AvailabilityMonitor::invalidate()
{
    ++m_generation;
}

void AvailabilityMonitor::cancel()
{
    ++m_generation;
    m_rescanQueued = false;
}

void AvailabilityMonitor::scanFinished(quint64 generation, Scan result)
{
    // Cleared even for a stale result, so the next refresh starts a scan instead of queuing one.
    m_scanning = false;
    if (generation == m_generation)
        m_hooks.apply(std::move(result));
    if (m_rescanQueued) {
        m_rescanQueued = false;
        m_hooks.rescan();
    }
}

QStringList AvailabilityMonitor::pathsOf(const QList<QueueItem>& entries)
{
    QStringList paths;
    paths.reserve(entries.size());
    for (const QueueItem& entry : entries) {
        if (const std::optional<QUrl>& url = entry.sourceURL())
            paths.append(trackPath(*url));
    }
    return paths;
}

AvailabilityMonitor::Scan AvailabilityMonitor::check(const QStringList& paths, const FileProbes& probes)
{
    Scan result;
    for (const QString& path : paths) {
        // Cloud eviction is tested first, so a path lands in at most one of the two sets.
        if (isCloudEvicted(probes, path))
            result.cloudPending.insert(path);
        else if (!probes.isReadable(path))
            result.unavailable.insert(path);
    }
    return result;
}

void AvailabilityMonitor::startPoll()
{
    m_pollCounter = 0;
    m_pollTimer->start(kFastPollInterval);
}

bool AvailabilityMonitor::isPolling() const
{
    return m_pollTimer->isActive();
}

void AvailabilityMonitor::pollTimeout()
{
    // The counter runs from 0, so the check with counter 209 is the 210th and last.
    if (!m_hooks.pollCheck(m_pollCounter == kPollChecks - 1))
        return;
    // Checks made at counter 0 to 28 re-arm at 2 s, so checks 2 to 30 follow 2 s apart; from
    // counter 29 on, the wait is 10 s.
    m_pollTimer->start(m_pollCounter < kFastPollChecks - 1 ? kFastPollInterval : kSlowPollInterval);
    ++m_pollCounter;
}

} // namespace quillmere
