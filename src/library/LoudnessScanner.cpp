#include "library/LoudnessScanner.h"

#include "platform/BackgroundPriority.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace quillmere {

// What the pool threads of one scan share with the main thread.
struct LoudnessScanner::Scan {
    QList<File> files; // read only while measurements are left; let go by the thread that measured the last
    qsizetype count = 0;
    std::atomic<qsizetype> next { 0 }; // the next file to take up
    std::atomic<bool> cancelled { false };
    std::atomic<qsizetype> remaining { 0 };
    QMutex mutex; // guards ready
    QList<Result> ready;
};

LoudnessScanner::LoudnessScanner(Measure measure, Deliver deliver, int threads, QObject* parent)
    : QObject(parent)
    , m_measure(std::move(measure))
    , m_deliver(std::move(deliver))
{
    m_pool.setMaxThreadCount(threads > 0 ? threads : std::max(1, QThread::idealThreadCount() - 1));
    m_pool.setThreadPriority(QThread::LowPriority);
    m_batchTimer.setInterval(kBatchInterval);
    connect(&m_batchTimer, &QTimer::timeout, this, &LoudnessScanner::flush);
}

LoudnessScanner::~LoudnessScanner()
{
    cancel();
    m_pool.waitForDone();
}

void LoudnessScanner::scan(QList<File> files)
{
    cancel();
    if (files.isEmpty())
        return;
    auto scan = std::make_shared<Scan>();
    scan->count = files.size();
    scan->remaining = files.size();
    scan->files = std::move(files);
    m_scan = scan;
    m_batchTimer.start();
    // A few workers take the files up in order, one at a time: a scan of a large library hands the pool
    // no task per file, and a cancel has none to throw away.
    const qsizetype workers = std::min<qsizetype>(m_pool.maxThreadCount(), scan->count);
    for (qsizetype worker = 0; worker < workers; ++worker) {
        m_pool.start([this, scan, measure = m_measure] {
            lowerThreadToBackground();
            while (!scan->cancelled.load()) {
                const qsizetype index = scan->next.fetch_add(1);
                if (index >= scan->count)
                    return;
                const File& file = std::as_const(scan->files).at(index);
                if (const std::optional<LoudnessAnalyzer::Measurement> measurement = measure(file.url)) {
                    const QMutexLocker lock(&scan->mutex);
                    scan->ready.append({ file.path, *measurement });
                }
                if (scan->remaining.fetch_sub(1) != 1)
                    continue;
                // Every file is measured and no thread reads the list any more.
                QList<File>().swap(scan->files);
                // The last file delivers at once instead of waiting for the timer. The destructor waits
                // for the pool, so this object is still there.
                if (!scan->cancelled.load())
                    QMetaObject::invokeMethod(this, &LoudnessScanner::flush, Qt::QueuedConnection);
            }
        });
    }
}

void LoudnessScanner::cancel()
{
    if (!m_scan)
        return;
    m_scan->cancelled = true; // files not started yet are never measured
    m_scan.reset();
    m_batchTimer.stop();
}

void LoudnessScanner::flush()
{
    if (!m_scan)
        return;
    const std::shared_ptr<Scan> scan = m_scan;
    QList<Result> batch;
    {
        const QMutexLocker lock(&scan->mutex);
        batch.swap(scan->ready);
    }
    if (scan->remaining.load() == 0) {
        m_scan.reset();
        m_batchTimer.stop();
    }
    if (!batch.isEmpty())
        m_deliver(batch);
}

} // namespace quillmere
