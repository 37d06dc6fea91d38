// Albums: the key that groups tracks into albums, building the album list from
// the library, and a playlist's library tracks.

#include "library/LibraryViewModel.h"

#include "library/AlbumBuilder.h"
#include "library/PlaylistTrackMap.h"
#include "model/TextCompare.h"

namespace quillmere {

bool operator==(const LibraryViewModel::AlbumGroupKey& a, const LibraryViewModel::AlbumGroupKey& b)
{
    return textEquals(a.id, b.id) && textEquals(a.title, b.title) && textEquals(a.artist, b.artist);
}

LibraryViewModel::AlbumGroupKey LibraryViewModel::albumGroupKey(
    const QString& title, const QString& artist, ResolvedLanguage language)
{
    AlbumBuilder::GroupKey key = AlbumBuilder::groupKey(title, artist, language);
    return { std::move(key.id), std::move(key.title), std::move(key.artist) };
}

QList<QColor> LibraryViewModel::albumColors(const QString& title, const QString& artist)
{
    return AlbumBuilder::albumColors(title, artist);
}

void LibraryViewModel::rebuildImportedAlbums()
{
    applyAlbums(AlbumBuilder::buildAlbums(m_tracks, resolvedLanguage()));
}

void LibraryViewModel::applyAlbums(QList<Album> albums)
{
    setAlbums(std::move(albums));
    m_albumsBuiltFor = std::pair(m_tracksRevision, resolvedLanguage());
    // Assigned again even when it still names an album: its handler follows the selection.
    if (m_selectedAlbumID)
        setSelectedAlbumID(albumWithID(m_selectedAlbumID) ? m_selectedAlbumID : std::nullopt);
}

QList<Track> LibraryViewModel::orderedTracks(const Playlist& playlist) const
{
    return quillmere::orderedTracks(m_tracks, playlist.trackPaths);
}

} // namespace quillmere
