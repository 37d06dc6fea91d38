/*
 * Caches, per folder, the artwork search result, including its absence. The search runs without
 * the lock, and the later insert overwrites whatever a concurrent search stored.
 */
#include "model/FolderArtworkLookup.h"

#include "model/TrackMetadataLoader.h"

#include <QMutexLocker>

namespace quillmere {

std::optional<QUrl> FolderArtworkLookup::artworkURL(const QUrl& fileURL)
{
    const QString folder = TrackMetadataLoader::folderOf(fileURL);
    {
        QMutexLocker lock(&m_mutex);
        if (const auto known = m_folders.constFind(folder); known != m_folders.constEnd())
            return *known;
    }
    const std::optional<QUrl> found = TrackMetadataLoader::artworkURLInFolder(folder);
    QMutexLocker lock(&m_mutex);
    m_folders.insert(folder, found);
    return found;
}

} // namespace quillmere
