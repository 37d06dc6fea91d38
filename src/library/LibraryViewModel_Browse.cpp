// Browsing: the selected and the focused album.

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"

namespace quillmere {

std::optional<Album> LibraryViewModel::albumWithID(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    for (const Album& album : m_albums) {
        if (textEquals(album.id(), *id))
            return album;
    }
    return std::nullopt;
}

std::optional<Album> LibraryViewModel::selectedAlbum() const
{
    if (std::optional<Album> album = albumWithID(m_selectedAlbumID))
        return album;
    if (m_albums.isEmpty())
        return std::nullopt;
    return m_albums.first();
}

std::optional<Album> LibraryViewModel::focusedAlbum() const
{
    if (m_mode != LibraryMode::albums)
        return std::nullopt;
    return albumWithID(m_selectedAlbumID);
}

} // namespace quillmere
