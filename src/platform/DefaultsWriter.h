#pragma once

// The worker that writes snapshots of the user defaults to their file.
//
// Thread: submit() and waitUntilIdle() are called from the store's thread (the
// main thread); the file is serialized and written on the writer's own thread,
// which sleeps while there is nothing to write. A snapshot submitted while an
// earlier one is still waiting replaces it (the newest content wins; an
// intermediate state may never reach the disk). Snapshots are immutable
// values shared with the store, so the writer reads them without a lock.
//
// Locking: one mutex guards the pending snapshot, the values to free and the
// busy flag; it is never held while serializing, writing or freeing.

#include "platform/DefaultsFile.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillmere {

class DefaultsWriter {
public:
    // `written` runs on the writer thread after each write, with whether the file was written.
    explicit DefaultsWriter(QString path, std::function<void(bool written)> written = {});
    ~DefaultsWriter(); // writes what is still pending, then stops the thread

    DefaultsWriter(const DefaultsWriter&) = delete;
    DefaultsWriter& operator=(const DefaultsWriter&) = delete;

    void submit(DefaultsFile::Contents snapshot);
    // Frees the value on the writer thread: a replaced table of tens of
    // thousands of entries costs the main thread nothing to let go of.
    void release(DefaultsValue value);
    // Blocks until every submitted snapshot has been written (or has failed).
    void waitUntilIdle();

    // Number of finished file writes, successful or not; for tests.
    int writeCount() const;

private:
    void run();

    const QString m_path;
    const std::function<void(bool)> m_written;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<DefaultsFile::Contents> m_pending;
    std::vector<DefaultsValue> m_garbage;
    bool m_busy = false;
    bool m_stopping = false;
    int m_writeCount = 0;
    std::thread m_thread;
};

} // namespace quillmere
