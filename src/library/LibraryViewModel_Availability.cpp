// Availability of the library's files: what can play, what waits for a
// download, what is missing. The two sets describe the files of the play
// queue only; a background scan (AvailabilityMonitor) replaces them as a
// whole, single changes between scans (a failed playback, a start, a removal)
// invalidate the scan under way so that it cannot undo them.
//
// Cloud drives: a file whose placeholder (".<name>.icloud") lies beside it
// counts as not downloaded. A download the drive refuses (here, with no cloud
// drive service, every one) is reported as an error and not watched; the poll
// runs only for downloads that started, until they arrive or it gives up.

#include "library/LibraryViewModel.h"

#include "model/Localization.h"

#include <algorithm>

namespace quillmere {
namespace {

// The cloud test comes first: a file can be in both sets while a download runs.
LibraryViewModel::TrackAvailabilityState stateOf(
    const std::optional<QUrl>& url, const QSet<QString>& cloudPending, const QSet<QString>& unavailable)
{
    using State = LibraryViewModel::TrackAvailabilityState;
    if (!url)
        return State::missing;
    if (cloudPending.isEmpty() && unavailable.isEmpty())
        return State::available; // rows ask on every repaint; most libraries have nothing missing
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

void LibraryViewModel::refreshAvailability()
{
    // The scan works the paths out on its thread, from a shared copy of the entries: nothing is copied here.
    const QList<QueueItem>& entries = m_queue.entries();
    const bool anyFile = std::any_of(
        entries.cbegin(), entries.cend(), [](const QueueItem& entry) { return entry.sourceURL().has_value(); });
    if (!anyFile) {
        m_availability->cancel();
        if (!m_unavailablePaths.isEmpty())
            setUnavailablePaths({});
        if (!m_cloudPendingPaths.isEmpty())
            setCloudPendingPaths({});
        return;
    }
    m_availability->scan(entries);
}

void LibraryViewModel::applyAvailabilityScan(AvailabilityMonitor::Scan scan)
{
    // Assigned only when changed: an unchanged library redraws nothing.
    if (scan.unavailable != m_unavailablePaths)
        setUnavailablePaths(std::move(scan.unavailable));
    const bool nothingPending = scan.cloudPending.isEmpty();
    if (scan.cloudPending != m_cloudPendingPaths)
        setCloudPendingPaths(std::move(scan.cloudPending));
    if (nothingPending)
        setCloudDownloadInFlight(false);
    healIncompleteMetadata();
}

void LibraryViewModel::invalidateAvailabilityScan()
{
    m_availability->invalidate();
}

bool LibraryViewModel::isCloudEvicted(const QString& path) const
{
    return quillmere::isCloudEvicted(m_availability->probes(), path);
}

// Changed in place, then announced: a run of failing files would otherwise copy the growing set once per file.
void LibraryViewModel::markUnavailable(const QString& path)
{
    invalidateAvailabilityScan();
    if (isCloudEvicted(path)) {
        m_cloudPendingPaths.insert(path);
        Q_EMIT cloudPendingPathsChanged();
    } else {
        m_unavailablePaths.insert(path);
        Q_EMIT unavailablePathsChanged();
    }
}

qsizetype LibraryViewModel::startCloudDownloads(const QSet<QString>& paths)
{
    qsizetype started = 0;
    for (const QString& path : paths) {
        if (m_availability->probes().requestDownload(path)) {
            m_cloudDownloadsStarted.insert(path);
            ++started;
        }
    }
    if (started > 0) {
        setCloudDownloadInFlight(true);
        m_availability->startPoll();
    }
    return started;
}

bool LibraryViewModel::checkCloudDownloads(bool last)
{
    refreshAvailability();
    // The outcome of the scans applied so far; the one just asked for reports at a later check.
    const bool waiting = m_cloudDownloadsStarted.intersects(m_cloudPendingPaths);
    if (!waiting || last) {
        m_cloudDownloadsStarted.clear();
        setCloudDownloadInFlight(false);
        return false;
    }
    return true;
}

void LibraryViewModel::downloadAllCloudTracks()
{
    if (m_cloudPendingPaths.isEmpty())
        return;
    const qsizetype count = m_cloudPendingPaths.size();
    const qsizetype started = startCloudDownloads(m_cloudPendingPaths);
    if (started < count)
        showStatus(L10n::cloudDownloadsRefused(count - started, resolvedLanguage()), true);
    else
        showStatus(L10n::cloudDownloadStarted(count, resolvedLanguage()), false);
}

} // namespace quillmere
