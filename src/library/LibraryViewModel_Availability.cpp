// Availability of the library's files: what can play, what waits for a
// download, what is missing.

#include "library/LibraryViewModel.h"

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

} // namespace quillmere
