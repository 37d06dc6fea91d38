#pragma once

// How long the main thread stays away from its event loop, and when the
// windows have settled after an action.
//
// A zero-interval timer stamps every return to the event loop; the longest
// time between two stamps is the longest the loop could not have served a
// key, a click or a paint. Paint events of every widget are stamped too, and
// the window counts as settled once the action's result is there, no work of
// the tasks handed in or of the thread pools is running, and nothing has been
// painted for a while.
//
// Thread: main thread.

#include "platform/TaskRunner.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace quillmere::bench {

// A thread pool task runner (the application's kind) that knows whether any of its tasks runs.
class CountingTaskRunner final : public TaskRunner {
public:
    void start(std::function<void()> task) override;
    bool isIdle() const { return m_running->load() == 0; }

private:
    ThreadPoolTaskRunner m_pool;
    std::shared_ptr<std::atomic<int>> m_running = std::make_shared<std::atomic<int>>(0);
};

class MainThreadWatch : public QObject {
public:
    struct Result {
        double longestBlockMs = 0; // from the action's start until settled
        // From the action's start until its result is shown: the result is there and the paints that
        // followed it have stopped (later paints of background work done meanwhile, such as a recount
        // of the library's size, are not waited for).
        double shownMs = 0;
        bool settled = false; // false: the result did not come within the time allowed
    };

    explicit MainThreadWatch(const CountingTaskRunner& tasks);
    ~MainThreadWatch() override;

    // Runs `action` on the main thread, then the event loop until `done` holds and the windows settled.
    Result measure(const std::function<void()>& action, const std::function<bool()>& done);
    // Runs the event loop until the windows settled (nothing measured).
    bool settle(const std::function<bool()>& done = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();

    const CountingTaskRunner& m_tasks;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_lastTickNs = 0;
    qint64 m_lastPaintNs = 0;
    qint64 m_longestNs = 0;
};

} // namespace quillmere::bench
