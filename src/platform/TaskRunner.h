#pragma once

// Work that must not hold up the main thread (decoding artwork for its colour,
// later the availability scan and the loudness measurement) is handed to a
// TaskRunner, which the application builds: a thread pool of its own at low
// priority. Tests hand in one that keeps each task until the test runs it, in
// the order the test chooses.
//
// Thread: start() on the main thread. A task runs on another thread (or, in
// tests, wherever the test runs it), touches only what it was given, and hands
// its result back to the main thread with a queued call guarded by a QPointer
// and the generation counter of its kind of work.

#include <QThreadPool>

#include <functional>

namespace quillmere {

class TaskRunner {
public:
    virtual ~TaskRunner() = default;

    // Runs the task soon, elsewhere; returns at once.
    virtual void start(std::function<void()> task) = 0;
};

// Tasks on a thread pool of their own, at low priority (each pool thread
// lowers itself to kBackgroundNice, platform/BackgroundPriority.h), so they
// never compete with the render thread or the windows. The destructor waits
// for the tasks that run.
class ThreadPoolTaskRunner final : public TaskRunner {
public:
    ThreadPoolTaskRunner();
    ~ThreadPoolTaskRunner() override;

    void start(std::function<void()> task) override;

private:
    QThreadPool m_pool;
};

} // namespace quillmere
