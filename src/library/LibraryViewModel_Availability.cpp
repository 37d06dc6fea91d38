// Availability of the library's files: what can play, what waits for a
// download, what is missing.

#include "library/LibraryViewModel.h"

#include <QDir>
#include <QFileInfo>

namespace quillmere {
namespace {

// The cloud test comes first: a file can be in both sets while a download runs.
LibraryViewModel::TrackAvailabilityState stateOf(
    const std::optional<QUrl>& url, const QSet<QString>& cloudPending, const QSet<QString>& unavailable)
{
    using State = LibraryViewModel::TrackAvailabilityState;
    if (!url)
        return State::missing;
    const QString path = trackPath(*url);
    if (cloudPending.contains(path))
        return State::cloudPending;
    if (unavailable.contains(path))
        return State::missing;
    return State::available;
}

} // namespace

LibraryViewModel::TrackAvailabilityState LibraryViewModel::availabilityState(const QueueItem& item) const
{
    return stateOf(item.sourceURL(), m_cloudPendingPaths, m_unavailablePaths);
}

LibraryViewModel::TrackAvailabilityState LibraryViewModel::availabilityState(const Track& track) const
{
    return stateOf(track.sourceURL(), m_cloudPendingPaths, m_unavailablePaths);
}

bool LibraryViewModel::isPlayable(const QueueItem& item) const
{
    return availabilityState(item) == TrackAvailabilityState::available;
}

// No file here reports a cloud status of its own; a cloud drive leaves a
// placeholder beside the file it has not downloaded: ".<name>.icloud".
bool LibraryViewModel::isCloudEvicted(const QString& path) const
{
    const QFileInfo file(path);
    return QFileInfo::exists(file.dir().filePath(QLatin1Char('.') + file.fileName() + QStringLiteral(".icloud")));
}

// Changed in place, then announced: a run of failing files would otherwise copy the growing set once per file.
void LibraryViewModel::markUnavailable(const QString& path)
{
    ++m_availabilityGeneration;
    if (isCloudEvicted(path)) {
        m_cloudPendingPaths.insert(path);
        Q_EMIT cloudPendingPathsChanged();
    } else {
        m_unavailablePaths.insert(path);
        Q_EMIT unavailablePathsChanged();
    }
}

} // namespace quillmere
