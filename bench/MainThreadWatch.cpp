/*
 * Measures how long the main thread stays away from its event loop after an action, and when the
 * windows have settled. CountingTaskRunner counts tasks in flight through a shared atomic counter.
 * A zero-interval timer's tick records the longest gap between returns to the loop. An
 * application-wide event filter stamps paints. measure combines these with the `done` predicate
 * and the pools' activity to decide when the result was shown and when everything settled.
 */
#include "MainThreadWatch.h"

#include "library/LibraryWorkPool.h"
#include "platform/WorkPool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

#include <algorithm>

namespace quillmere::bench {
namespace {

// Nothing painted for this long after the result: the windows show it.
constexpr qint64 kQuietNs = 200'000'000;
// After 120 s measure stops and `settled` stays false.
constexpr qint64 kLimitNs = 120'000'000'000;

bool poolsIdle()
{
    return QThreadPool::globalInstance()->activeThreadCount() == 0 && workPool().activeThreadCount() == 0
        && libraryWorkPool().activeThreadCount() == 0;
}

} // namespace

void CountingTaskRunner::start(std::function<void()> task)
{
    // Raised before handing off, so isIdle is false even before the pool starts the task.
    ++*m_running;
    // The lambda holds its own shared_ptr, so the counter outlives the runner if the task finishes
    // later.
    m_pool.start([task = std::move(task), running = m_running] {
        task();
        --*running;
    });
}

MainThreadWatch::MainThreadWatch(const CountingTaskRunner& tasks)
    : m_tasks(tasks)
{
    m_clock.start();
    m_ticker.setInterval(0);
    connect(&m_ticker, &QTimer::timeout, this, &MainThreadWatch::tick);
    // Installed on the application, it sees paint events for every widget.
    QCoreApplication::instance()->installEventFilter(this);
}

MainThreadWatch::~MainThreadWatch()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool MainThreadWatch::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        m_lastPaintNs = m_clock.nsecsElapsed();
    return false;
}

void MainThreadWatch::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    // With ticks at 10 ms and 45 ms the gap is 35 ms.
    m_longestNs = std::max(m_longestNs, now - m_lastTickNs);
    m_lastTickNs = now;
}

MainThreadWatch::Result MainThreadWatch::measure(const std::function<void()>& action, const std::function<bool()>& done)
{
    const qint64 start = m_clock.nsecsElapsed();
    // Resetting at the start keeps gaps and paints from earlier calls out of this measurement.
    m_lastTickNs = start;
    m_lastPaintNs = start;
    m_longestNs = 0;
    m_ticker.start();
    action();
    qint64 doneAt = -1;
    qint64 resultAt = -1;
    bool shown = false;
    Result result;
    while (m_clock.nsecsElapsed() - start < kLimitNs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 now = m_clock.nsecsElapsed();
        const bool there = done();
        if (there && resultAt < 0)
            resultAt = now;
        // Result at 300 ms, last paint at 420 ms: once now reaches 620 ms, shownMs is 420.
        if (resultAt >= 0 && !shown && now - std::max(resultAt, m_lastPaintNs) >= kQuietNs) {
            shown = true;
            result.shownMs = static_cast<double>(std::max(resultAt, m_lastPaintNs) - start) / 1e6;
        }
        // Any busy source resets doneAt, so the quiet time starts over.
        if (!there || !m_tasks.isIdle() || !poolsIdle()) {
            doneAt = -1;
            continue;
        }
        if (doneAt < 0)
            doneAt = now;
        if (now - std::max(doneAt, m_lastPaintNs) >= kQuietNs && shown) {
            result.settled = true;
            break;
        }
    }
    // Counts the gap since the last timer tick as well.
    tick();
    m_ticker.stop();
    result.longestBlockMs = static_cast<double>(m_longestNs) / 1e6;
    return result;
}

bool MainThreadWatch::settle(const std::function<bool()>& done)
{
    // An empty `done` is replaced by one that always holds.
    return measure([] {}, done ? done : [] { return true; }).settled;
}

} // namespace quillmere::bench
