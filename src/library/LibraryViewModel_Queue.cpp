// The play queue: which entry is current, playing a collection or one library
// track, moving entries, and the jumps from what plays to the browser.

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"

#include <algorithm>

namespace quillmere {
namespace {

// A new queue entry for a library track with a file (a fresh id, the quality from the format).
QueueItem queueEntryFor(const Track& track)
{
    // Each call makes a new id, so one track queued twice gives two entries that are told apart by
    // id.
    return QueueItem::fromTrack(track, QUuid::createUuid());
}

} // namespace

void LibraryViewModel::appendToQueue(QList<QueueItem> entries, QStringList paths)
{
    m_queue.append(std::move(entries), std::move(paths));
    Q_EMIT playlistChanged();
}

// Falls back to the first entry when none is current; nullopt only for an empty queue.
std::optional<QueueItem> LibraryViewModel::currentTrack() const
{
    if (const QueueItem* current = m_queue.current())
        return *current;
    if (m_queue.isEmpty())
        return std::nullopt;
    return m_queue.at(0);
}

// The album of the current (or first) entry, found by its group key; when the library holds no
// such album, the selected one.
std::optional<Album> LibraryViewModel::currentArtworkAlbum() const
{
    if (const std::optional<QueueItem> current = currentTrack()) {
        const QString id = albumGroupKey(current->album, current->artist, resolvedLanguage()).id;
        if (std::optional<Album> album = albumWithID(id))
            return album;
    }
    return selectedAlbum();
}

// Reports whether the path is the current entry, not whether sound is playing: a paused current
// entry gives true.
bool LibraryViewModel::isTrackPlaying(const std::optional<QString>& path) const
{
    const std::optional<qsizetype> index = m_queue.currentIndex();
    if (!path || !index || !m_queue.at(*index).sourceURL())
        return false;
    return pathEquals(m_queue.pathAt(*index), *path);
}

void LibraryViewModel::playCollection(
    const QList<Track>& tracks, const Track& start, const std::optional<QString>& context)
{
    QList<QueueItem> entries;
    entries.reserve(tracks.size());
    // An index into entries, not into tracks, since entries skips tracks without a file and
    // repeated paths: for tracks [A without a file, B, B, C] starting at C, entries is [B, C] and
    // startIndex is 1.
    std::optional<qsizetype> startIndex;
    const std::optional<QString> startPath
        = start.sourceURL() ? std::optional(trackPath(*start.sourceURL())) : std::nullopt;
    // One entry per file, where it first comes (a stored playlist may list a path twice).
    QSet<QString> queued;
    queued.reserve(tracks.size());
    for (const Track& track : tracks) {
        if (!track.sourceURL())
            continue;
        const QString path = trackPath(*track.sourceURL());
        if (queued.contains(pathKey(path)))
            continue;
        queued.insert(pathKey(path));
        if (!startIndex && startPath && pathEquals(path, *startPath))
            startIndex = entries.size();
        entries.append(queueEntryFor(track));
    }
    if (entries.isEmpty()) {
        showStatus(L10n::text(L10nKey::nothingToPlay, resolvedLanguage()), true);
        return;
    }
    setQueueSourceLabel(context);
    setPlaylist(std::move(entries));
    // The played marks of the old queue say nothing about the new one, so the shuffle starts a
    // fresh cycle.
    m_queue.clearPlayed();
    // Index 0 when the start track has no file or its path was not queued.
    playItemAt(startIndex.value_or(0), true);
    // The old queue is gone: when the new one did not start, the old file must not sound on without an entry.
    if (!m_queue.currentIndex() && (m_isPlaying || m_audio->hasLoadedFile()))
        stopPlayer(true);
}

void LibraryViewModel::playAlbum(const QString& albumID)
{
    const ResolvedLanguage language = resolvedLanguage();
    // The rows' album ids are worked out once per change of the library, in canonical form too, and the
    // rows of one album share their id's text: each shared text is compared once.
    const QStringList& ids = libraryIndex().canonicalAlbumIDs(language);
    const QString wanted = canonicalText(albumID);
    QList<Track> albumTracks;
    const Track* start = nullptr;
    const QChar* comparedText = nullptr;
    qsizetype comparedSize = -1;
    bool same = false;
    for (qsizetype row = 0; row < ids.size(); ++row) {
        const QString& id = ids[row];
        // Pointer and size only skip repeated comparisons; a row whose text is stored apart is
        // compared in full, so the result does not depend on the sharing.
        if (id.constData() != comparedText || id.size() != comparedSize) {
            comparedText = id.constData();
            comparedSize = id.size();
            same = id == wanted;
        }
        if (!same)
            continue;
        // Const access keeps m_tracks from detaching, and start points into it.
        const Track& track = std::as_const(m_tracks)[row];
        albumTracks.append(track);
        // The album's unavailable tracks are queued too; playback starts at the first available
        // one in library order.
        if (!start && availabilityState(track) == TrackAvailabilityState::available)
            start = &track;
    }
    if (!start) {
        showStatus(L10n::text(L10nKey::nothingToPlay, language), true);
        return;
    }
    // Copied so that the calls below do not read through a pointer into m_tracks.
    const Track startTrack = *start;
    setSelectedAlbumID(albumID);
    const QueueItem* current = m_queue.current();
    // When that file is already the current entry the queue is left as it is, and it only resumes
    // if paused.
    if (current && current->sourceURL()
        && pathEquals(m_queue.pathAt(*m_queue.currentIndex()), trackPath(*startTrack.sourceURL()))) {
        if (!m_isPlaying)
            togglePlayback();
        return;
    }
    const std::optional<Album> album = albumWithID(albumID);
    // The queue's source label is the album title, or none when no album has this id.
    playCollection(albumTracks, startTrack, album ? std::optional(album->title()) : std::nullopt);
}

void LibraryViewModel::playArtist(const QString& artist)
{
    QList<Track> artistTracks;
    std::optional<Track> start;
    for (const Track& track : m_tracks) {
        if (!textEquals(track.artist, artist))
            continue;
        artistTracks.append(track);
        if (!start && availabilityState(track) == TrackAvailabilityState::available)
            start = track;
    }
    if (!start) {
        showStatus(L10n::text(L10nKey::nothingToPlay, resolvedLanguage()), true);
        return;
    }
    setFocusedArtist(artist);
    playCollection(artistTracks, *start, artist);
}

void LibraryViewModel::playPlaylist(const QUuid& playlistID)
{
    const auto playlist
        = std::find_if(m_playlists.cbegin(), m_playlists.cend(), [&](const Playlist& p) { return p.id == playlistID; });
    if (playlist == m_playlists.cend())
        return;
    const Playlist chosen = *playlist;
    // The start is the first available track in the playlist's order; earlier unavailable ones
    // stay in the queue before it.
    const QList<Track> tracks = orderedTracks(chosen);
    const auto start = std::find_if(tracks.cbegin(), tracks.cend(),
        [&](const Track& track) { return availabilityState(track) == TrackAvailabilityState::available; });
    if (start == tracks.cend()) {
        showStatus(L10n::text(L10nKey::nothingToPlay, resolvedLanguage()), true);
        return;
    }
    setSelectedPlaylistID(playlistID);
    playCollection(tracks, *start, chosen.name);
}

void LibraryViewModel::playTrack(const QUuid& trackID)
{
    const auto track
        = std::find_if(m_tracks.cbegin(), m_tracks.cend(), [&](const Track& t) { return t.id() == trackID; });
    if (track == m_tracks.cend())
        return;
    if (!track->sourceURL()) {
        showStatus(L10n::text(L10nKey::nothingToPlay, resolvedLanguage()), true);
        return;
    }
    // A file already in the queue is played from its existing entry; only a file not yet queued is
    // appended at the end and started.
    if (const std::optional<qsizetype> index = m_queue.indexOfPath(trackPath(*track->sourceURL()))) {
        playItemAt(*index, true);
        return;
    }
    appendToQueue({ queueEntryFor(*track) });
    persistImportedAudio();
    playItemAt(m_queue.size() - 1, true);
}

void LibraryViewModel::moveQueueItem(const QUuid& id, const QUuid& targetID)
{
    // Moving an entry onto itself changes nothing and announces nothing.
    if (id == targetID)
        return;
    const std::optional<qsizetype> from = m_queue.indexOf(id);
    const std::optional<qsizetype> to = m_queue.indexOf(targetID);
    if (!from || !to)
        return;
    m_queue.move(*from, *to);
    Q_EMIT playlistChanged();
    refreshGaplessPreschedule(); // the entry after the current one may have changed
}

void LibraryViewModel::jumpToArtist(const QString& artist)
{
    showInBrowser(LibraryMode::artists, SidebarItem::artists);
    setFocusedArtist(artist);
}

void LibraryViewModel::jumpToAlbum(const QueueItem& item)
{
    showInBrowser(LibraryMode::albums, SidebarItem::albums);
    const QString id = albumGroupKey(item.album, item.artist, resolvedLanguage()).id;
    // When the library holds no album for this entry, the albums view opens without changing the
    // selection.
    if (albumWithID(id))
        setSelectedAlbumID(id);
}

void LibraryViewModel::showInBrowser(LibraryMode mode, SidebarItem sidebar)
{
    // Leaves the full player and drops the playlist selection and the loved-only filter, so the
    // chosen view is not filtered.
    setShowFullPlayer(false);
    setSelectedPlaylistID(std::nullopt);
    setShowLovedOnly(false);
    setMode(mode);
    setSelectedSidebar(sidebar);
}

void LibraryViewModel::selectAlbum(const QueueItem& item)
{
    const ResolvedLanguage language = resolvedLanguage();
    const QString id = albumGroupKey(item.album, item.artist, language).id;
    if (const std::optional<Album> album = albumWithID(id)) {
        setSelectedAlbumID(album->id());
        return;
    }
    // A file without an artist tag or a usable folder name is filed under "Local File": its title decides.
    const bool anyArtist = item.artist == L10n::text(L10nKey::localFile, language);
    const auto sameText = [](const QString& a, const QString& b) {
        // Canonical forms compared without regard to case, so two spellings that reduce to the
        // same canonical text match.
        return canonicalText(a).compare(canonicalText(b), Qt::CaseInsensitive) == 0;
    };
    // The first album in m_albums order that matches wins; with none, the selection is left as it
    // was.
    for (const Album& album : m_albums) {
        if (sameText(album.title(), item.album) && (anyArtist || sameText(album.artist(), item.artist))) {
            setSelectedAlbumID(album.id());
            return;
        }
    }
}

} // namespace quillmere
