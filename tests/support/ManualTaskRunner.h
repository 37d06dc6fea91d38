#pragma once

// A task runner that keeps every task until the test runs it, on the test's
// own thread, in the order the test chooses; the results the tasks hand back
// with queued calls arrive when the test then processes events. Header only.
//
// Thread: the test's thread.

#include "platform/TaskRunner.h"

#include <QCoreApplication>

#include <deque>

namespace quillmere::test {

class ManualTaskRunner final : public TaskRunner {
public:
    void start(std::function<void()> task) override { m_tasks.push_back(std::move(task)); }

    int pendingCount() const { return static_cast<int>(m_tasks.size()); }

    // Runs the task started index-th among those still waiting (0 the oldest), then delivers what it handed back.
    void run(int index)
    {
        const std::function<void()> task = std::move(m_tasks.at(static_cast<std::size_t>(index)));
        m_tasks.erase(m_tasks.begin() + index);
        task();
        QCoreApplication::processEvents();
    }

    // Runs every waiting task, oldest first, and those they start in turn.
    void runAll()
    {
        while (!m_tasks.empty())
            run(0);
    }

private:
    std::deque<std::function<void()>> m_tasks;
};

} // namespace quillmere::test
