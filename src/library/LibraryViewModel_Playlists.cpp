// User playlists: named lists of track paths. Every assignment of the list,
// whatever changed, stores it again as a compact JSON array.

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"
#include "platform/Defaults.h"

#include <algorithm>

namespace quillmere {
namespace {

// Returns a pointer into the caller's own copy of the list, or null for an unknown id; each caller
// edits that copy and then hands it whole to setPlaylists, so the pointer must not be used after
// the list is moved.
Playlist* findPlaylist(QList<Playlist>& playlists, const QUuid& id)
{
    const auto it
        = std::find_if(playlists.begin(), playlists.end(), [&](const Playlist& playlist) { return playlist.id == id; });
    return it == playlists.end() ? nullptr : &*it;
}

} // namespace

// Stores and announces on every call, whether or not the list differs from the one it replaces.
void LibraryViewModel::setPlaylists(QList<Playlist> playlists)
{
    m_playlists = std::move(playlists);
    persistPlaylists();
    Q_EMIT playlistsChanged();
}

void LibraryViewModel::setSelectedPlaylistID(const std::optional<QUuid>& id)
{
    assign(m_selectedPlaylistID, id, &LibraryViewModel::selectedPlaylistIDChanged);
}

// Returns a copy; nullopt both when nothing is selected and when the selected id is no longer in
// the list.
std::optional<Playlist> LibraryViewModel::selectedPlaylist() const
{
    if (!m_selectedPlaylistID)
        return std::nullopt;
    for (const Playlist& playlist : m_playlists) {
        if (playlist.id == *m_selectedPlaylistID)
            return playlist;
    }
    return std::nullopt;
}

void LibraryViewModel::persistPlaylists()
{
    m_defaults.set(DefaultsKeys::playlists, DefaultsValue::bytes(Playlist::encodeList(m_playlists)));
}

std::optional<QUuid> LibraryViewModel::createPlaylist(const QString& name)
{
    // Only the trimmed name is kept; a blank one creates nothing and returns nullopt, while a name
    // already in use is accepted, since playlists are told apart by id.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUuid id = QUuid::createUuid();
    QList<Playlist> playlists = m_playlists;
    playlists.append(Playlist { id, trimmed, {} });
    setPlaylists(std::move(playlists));
    return id;
}

void LibraryViewModel::renamePlaylist(const QUuid& id, const QString& name)
{
    const QString trimmed = name.trimmed();
    // A blank name or an unknown id leaves the list as it is and stores nothing.
    if (trimmed.isEmpty())
        return;
    QList<Playlist> playlists = m_playlists;
    Playlist* playlist = findPlaylist(playlists, id);
    if (!playlist)
        return;
    playlist->name = trimmed;
    setPlaylists(std::move(playlists));
}

void LibraryViewModel::deletePlaylist(const QUuid& id)
{
    QList<Playlist> playlists = m_playlists;
    playlists.removeIf([&](const Playlist& playlist) { return playlist.id == id; });
    setPlaylists(std::move(playlists)); // stored even when nothing was removed
    // Cleared only after the new list is stored, so the selection never names a playlist that has
    // gone.
    if (m_selectedPlaylistID == id)
        setSelectedPlaylistID(std::nullopt);
}

void LibraryViewModel::addTrackPaths(const QStringList& paths, const QUuid& playlistID)
{
    QList<Playlist> playlists = m_playlists;
    Playlist* playlist = findPlaylist(playlists, playlistID);
    // An unknown playlist id stores nothing; new paths go to the end, in the order given.
    if (!playlist)
        return;
    // A path given twice is appended once, so adding keeps the playlist's paths unique.
    PathSet held = PathSet::fromList(playlist->trackPaths);
    for (const QString& path : paths) {
        // The set also holds the paths added earlier in this call, so ["a", "b", "a"] onto ["b"]
        // appends only "a".
        if (held.contains(path))
            continue;
        held.insert(path);
        playlist->trackPaths.append(path);
    }
    setPlaylists(std::move(playlists));
}

void LibraryViewModel::removeTrackPath(const QString& path, const QUuid& playlistID)
{
    QList<Playlist> playlists = m_playlists;
    Playlist* playlist = findPlaylist(playlists, playlistID);
    if (!playlist)
        return;
    // Every entry equal to the path is removed, so a path listed twice goes entirely.
    playlist->trackPaths.removeIf([&](const QString& held) { return pathEquals(held, path); });
    setPlaylists(std::move(playlists));
}

} // namespace quillmere
