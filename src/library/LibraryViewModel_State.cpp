// Browse, window and playback state: announced, not persisted. The behaviour
// that drives these values (playing, browsing, availability) lives in the
// part files of those features; here they are stored and announced.

#include "library/LibraryViewModel.h"

#include "library/BackgroundTask.h"
#include "library/LibrarySizeCounter.h"

namespace quillmere {

void LibraryViewModel::setSelectedSidebar(SidebarItem item)
{
    assign(m_selectedSidebar, item, &LibraryViewModel::selectedSidebarChanged);
}

void LibraryViewModel::setMode(LibraryMode mode)
{
    assign(m_mode, mode, &LibraryViewModel::modeChanged);
}

void LibraryViewModel::setSearchText(const QString& text)
{
    assign(m_searchText, text, &LibraryViewModel::searchTextChanged);
}

void LibraryViewModel::setShowFullPlayer(bool show)
{
    assign(m_showFullPlayer, show, &LibraryViewModel::showFullPlayerChanged);
}

void LibraryViewModel::setSearchFieldFocused(bool focused)
{
    assign(m_isSearchFieldFocused, focused, &LibraryViewModel::isSearchFieldFocusedChanged);
}

void LibraryViewModel::setSearchFocusRequest(int request)
{
    assign(m_searchFocusRequest, request, &LibraryViewModel::searchFocusRequestChanged);
}

void LibraryViewModel::setMiniPlayerOpen(bool open)
{
    assign(m_isMiniPlayerOpen, open, &LibraryViewModel::isMiniPlayerOpenChanged);
}

void LibraryViewModel::setFocusedArtist(const std::optional<QString>& artist)
{
    assign(m_focusedArtist, artist, &LibraryViewModel::focusedArtistChanged);
}

void LibraryViewModel::setSelectedAlbumID(const std::optional<QString>& albumID)
{
    m_selectedAlbumID = albumID;
    followSelectedAlbumArtwork();
    Q_EMIT selectedAlbumIDChanged();
}

void LibraryViewModel::setPlaying(bool playing)
{
    assign(m_isPlaying, playing, &LibraryViewModel::isPlayingChanged);
}

void LibraryViewModel::setProgress(double progress)
{
    assign(m_progress, progress, &LibraryViewModel::progressChanged);
}

void LibraryViewModel::setElapsedTime(const QString& text)
{
    assign(m_elapsedTime, text, &LibraryViewModel::elapsedTimeChanged);
}

void LibraryViewModel::setOutputDeviceName(const QString& name)
{
    assign(m_outputDeviceName, name, &LibraryViewModel::outputDeviceNameChanged);
}

void LibraryViewModel::setAvailableOutputDevices(QList<AudioOutput::OutputDevice> devices)
{
    assign(m_availableOutputDevices, std::move(devices), &LibraryViewModel::availableOutputDevicesChanged);
}

void LibraryViewModel::setPlaylist(QList<QueueItem> queue)
{
    // The entries replaced (a whole library's, often) and their paths are let go off the main thread.
    releaseInBackground(m_queue.replace(std::move(queue)));
    Q_EMIT playlistChanged();
}

void LibraryViewModel::setTracks(QList<Track> tracks)
{
    assignTracks(std::move(tracks), nullptr);
}

void LibraryViewModel::assignTracks(
    QList<Track> tracks, std::unique_ptr<LibraryIndex> index, std::optional<QList<qsizetype>> lovedRows)
{
    ++m_tracksRevision;
    // The index of the library as it was goes off the main thread (freeing it takes as long as making
    // parts of it), and so does one handed in for another library.
    releaseInBackground(std::move(m_libraryIndex));
    if (index && index->revision() == m_tracksRevision)
        m_libraryIndex = std::move(index);
    else
        releaseInBackground(std::move(index));
    // In place before the change is announced: the sidebar counts them at once.
    if (lovedRows)
        m_lovedRows = LovedRows { m_tracksRevision, m_lovedRevision, std::move(*lovedRows) };
    QList<Track> replaced = std::exchange(m_tracks, std::move(tracks));
    Q_EMIT tracksChanged();
    m_sizeCounter->count(m_tracks);
    // The rows as they were stay with the views that show them until they have read the new ones (their
    // refreshes are queued by now); then they are let go off the main thread.
    QMetaObject::invokeMethod(
        this, [replaced = std::move(replaced)]() mutable { releaseInBackground(std::move(replaced)); },
        Qt::QueuedConnection);
}

void LibraryViewModel::setAlbums(QList<Album> albums)
{
    ++m_albumsRevision;
    m_albumsBuiltFor.reset();
    QList<Album> replaced = std::exchange(m_albums, std::move(albums));
    Q_EMIT albumsChanged();
    // As with the rows: the albums as they were stay with the views until they have reloaded, then go off the
    // main thread.
    QMetaObject::invokeMethod(
        this, [replaced = std::move(replaced)]() mutable { releaseInBackground(std::move(replaced)); },
        Qt::QueuedConnection);
}

void LibraryViewModel::setQueueSourceLabel(const std::optional<QString>& label)
{
    assign(m_queueSourceLabel, label, &LibraryViewModel::queueSourceLabelChanged);
}

void LibraryViewModel::setUnavailablePaths(QSet<QString> paths)
{
    assign(m_unavailablePaths, std::move(paths), &LibraryViewModel::unavailablePathsChanged);
}

void LibraryViewModel::setCloudPendingPaths(QSet<QString> paths)
{
    assign(m_cloudPendingPaths, std::move(paths), &LibraryViewModel::cloudPendingPathsChanged);
}

void LibraryViewModel::setShowMaintenance(bool show)
{
    assign(m_showMaintenance, show, &LibraryViewModel::showMaintenanceChanged);
}

void LibraryViewModel::setQuitting(bool quitting)
{
    // What is stored at quit is the library without the files a removal still being made lets go.
    if (quitting)
        settlePendingRemoval();
    // Music playing on to the end of the process would stop there at full level: it goes out over a pause's
    // fade first, heard before anything closes.
    if (quitting && !m_isQuitting)
        m_audio->fadeOutBeforeQuit();
    assign(m_isQuitting, quitting, &LibraryViewModel::isQuittingChanged);
}

void LibraryViewModel::setCloudDownloadInFlight(bool inFlight)
{
    assign(m_cloudDownloadInFlight, inFlight, &LibraryViewModel::cloudDownloadInFlightChanged);
}

void LibraryViewModel::setDuplicateGroupCount(int count)
{
    assign(m_duplicateGroupCount, count, &LibraryViewModel::duplicateGroupCountChanged);
}

} // namespace quillmere
