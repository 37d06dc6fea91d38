// The play queue: which entry is current and whether a file is the one playing.

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"

namespace quillmere {

void LibraryViewModel::appendToQueue(QList<QueueItem> entries)
{
    m_queue.append(std::move(entries));
    Q_EMIT playlistChanged();
}

std::optional<QueueItem> LibraryViewModel::currentTrack() const
{
    if (const QueueItem* current = m_queue.current())
        return *current;
    if (m_queue.isEmpty())
        return std::nullopt;
    return m_queue.at(0);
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
    const std::optional<qsizetype> index = m_queue.currentIndex();
    if (!path || !index || !m_queue.at(*index).sourceURL())
        return false;
    return textEquals(m_queue.pathAt(*index), *path);
}

} // namespace quillmere
