// The play queue: which entry is current and whether a file is the one playing.

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"

namespace quillmere {

std::optional<qsizetype> LibraryViewModel::playingIndex() const
{
    for (qsizetype index = 0; index < m_playlist.size(); ++index) {
        if (m_playlist[index].isPlaying)
            return index;
    }
    return std::nullopt;
}

std::optional<QueueItem> LibraryViewModel::currentTrack() const
{
    if (const std::optional<qsizetype> index = playingIndex())
        return m_playlist[*index];
    if (m_playlist.isEmpty())
        return std::nullopt;
    return m_playlist.first();
}

std::optional<Album> LibraryViewModel::currentArtworkAlbum() const
{
    if (const std::optional<QueueItem> current = currentTrack()) {
        const QString id = albumGroupKey(current->album, current->artist, resolvedLanguage()).id;
        if (std::optional<Album> album = albumWithID(id))
            return album;
    }
    return selectedAlbum();
}

bool LibraryViewModel::isTrackPlaying(const std::optional<QString>& path) const
{
    const std::optional<qsizetype> index = playingIndex();
    if (!path || !index)
        return false;
    const std::optional<QUrl>& url = m_playlist[*index].sourceURL();
    return url && textEquals(trackPath(*url), *path);
}

} // namespace quillmere
