/*
 * Sums the on-disk sizes of a library's local files on a background task and hands the total to
 * the callback. count() keeps at most one waiting library while a count runs, always the newest.
 */
#include "library/LibrarySizeCounter.h"

#include "platform/FileStatus.h"

#include "library/BackgroundTask.h"

namespace quillmere {

LibrarySizeCounter::LibrarySizeCounter(std::function<void(qint64)> counted, QObject* parent)
    : QObject(parent)
    , m_counted(std::move(counted))
{
}

void LibrarySizeCounter::count(QList<Track> library)
{
    // A request during a running count replaces any waiting one: three requests during one count
    // lead to one more count, of the third library.
    if (m_running)
        m_next = std::move(library);
    else
        start(std::move(library));
}

void LibrarySizeCounter::start(QList<Track> library)
{
    m_running = true;
    runInBackground(
        this, [library = std::move(library)] { return totalSize(library); },
        [this](qint64 bytes) {
            // Cleared before the follow-up starts, since start() sets it again.
            m_running = false;
            if (m_next) {
                QList<Track> next = std::move(*m_next);
                m_next.reset();
                start(std::move(next));
            }
            // The finished count is still reported after the follow-up has started, so a newer
            // total follows it.
            m_counted(bytes);
        });
}

qint64 LibrarySizeCounter::totalSize(const QList<Track>& library)
{
    qint64 total = 0;
    for (const Track& track : library)
        total += fileSize(track);
    return total;
}

qint64 LibrarySizeCounter::fileSize(const Track& track)
{
    // A row without a URL or with a non-local one adds 0.
    if (!track.sourceURL() || !track.sourceURL()->isLocalFile())
        return 0;
    const FileStatus status = fileStatus(track.sourceURL()->toLocalFile());
    // A missing file, a directory, or a size of 0 or less adds 0.
    return status.exists && !status.isDirectory && status.size > 0 ? status.size : 0;
}

} // namespace quillmere
