#pragma once

// The machinery behind the availability sets of the view model: the
// generation that tells a scan's result whether it still fits, the one scan
// in flight, the rescan asked for meanwhile, and the schedule of the download
// poll. The sets themselves, and what a result or a poll check changes, stay
// with the view model, which this object calls back.
//
// One scan at a time. At 50,000 files a scan can take longer than the poll's
// interval; were each refresh to start a scan that drops the one before, no
// result would ever apply. So a refresh asked for while a scan runs waits for
// it, and however many were asked meanwhile, one rescan follows, started from
// the queue as it is then. The running scan's result still applies, unless a
// change of the sets made outside a scan (a failed playback, a start, a
// removal) invalidated it, as such a change must not be undone.
//
// The poll checks 2 s after it starts, every 2 s up to the 30th check, then
// every 10 s, at most 210 times; the view model's check decides whether it
// goes on. Timers come from the scheduler, so tests drive the poll by hand.
//
// Thread: main thread. The checks of a scan run on the task runner (the
// application's low-priority pool) on a shared copy of the queue's entries,
// whose track paths are worked out there, through the file probes; the result comes back to the main thread with a queued call and is
// dropped when the context object is gone.

#include "model/Models.h"
#include "platform/FileProbes.h"
#include "platform/Scheduler.h"
#include "platform/TaskRunner.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace quillmere {

class AvailabilityMonitor {
public:
    struct Scan {
        QSet<QString> cloudPending; // cloud items not downloaded
        QSet<QString> unavailable; // missing or unreadable; never also cloud-pending
    };

    struct Hooks {
        // A scan's result that still fits: the sets are to become these.
        std::function<void(Scan)> apply;
        // A refresh asked for while the last scan ran is due now.
        std::function<void()> rescan;
        // One check of the poll; `last` for the final one. Returns whether the poll goes on.
        std::function<bool(bool last)> pollCheck;
    };

    static constexpr int kPollChecks = 210;
    static constexpr int kFastPollChecks = 30; // checks 1 to 30 come every 2 s
    static constexpr std::chrono::milliseconds kFastPollInterval { 2000 };
    static constexpr std::chrono::milliseconds kSlowPollInterval { 10000 };

    // `context` owns this object and receives the scans' results.
    AvailabilityMonitor(QObject* context, Scheduler& scheduler, TaskRunner& tasks,
        std::shared_ptr<const FileProbes> probes, Hooks hooks);
    ~AvailabilityMonitor();

    // Checks the files of the entries off the main thread; while a scan runs,
    // asks for one rescan after it instead.
    void scan(QList<QueueItem> entries);
    // A change of the sets outside a scan: the running scan's result will not apply.
    void invalidate();
    // The queue holds no file: the running scan's result will not apply and no rescan follows.
    void cancel();
    bool isScanning() const { return m_scanning; }

    // Starts the poll again from its first check.
    void startPoll();
    bool isPolling() const;

    // The checks of one scan; what the background half runs.
    static Scan check(const QStringList& paths, const FileProbes& probes);
    // The track path of each entry with a file, in queue order (as PlayQueue::pathAt() gives them).
    static QStringList pathsOf(const QList<QueueItem>& entries);
    const FileProbes& probes() const { return *m_probes; }
    const std::shared_ptr<const FileProbes>& sharedProbes() const { return m_probes; }

private:
    void scanFinished(quint64 generation, Scan result);
    void pollTimeout();

    QObject* m_context;
    TaskRunner& m_tasks;
    std::shared_ptr<const FileProbes> m_probes;
    Hooks m_hooks;
    quint64 m_generation = 0;
    bool m_scanning = false;
    bool m_rescanQueued = false;
    std::unique_ptr<Timer> m_pollTimer;
    int m_pollCounter = 0; // checks done in this poll, less one, as the poll counts them
};

} // namespace quillmere
