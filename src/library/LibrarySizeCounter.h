#pragma once

// The total size of the library's files, counted off the main thread, so that
// the library summary never asks the file system for 50,000 sizes while the
// window draws. One count runs at a time; asking again while one runs counts
// once more when it ends, with the newest library. `counted` runs on the main
// thread after each count, never once the counter is gone.
//
// Thread: main thread; the count runs on the work pool (WorkPool.h) on a copy of
// the library.

#include "model/Models.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace quillmere {

class LibrarySizeCounter : public QObject {
    Q_OBJECT

public:
    explicit LibrarySizeCounter(std::function<void(qint64 bytes)> counted, QObject* parent = nullptr);

    void count(QList<Track> library);
    bool isCounting() const { return m_running; }

    // The sizes of the rows' files in bytes; a file whose size cannot be read
    // adds nothing. Blocks.
    static qint64 totalSize(const QList<Track>& library);
    // The size of one row's file, as totalSize() adds it.
    static qint64 fileSize(const Track& track);

private:
    void start(QList<Track> library);

    std::function<void(qint64)> m_counted;
    bool m_running = false;
    std::optional<QList<Track>> m_next;
};

} // namespace quillmere
