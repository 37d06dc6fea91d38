// What keeps the library across launches: the stored track paths, the
// bookmarks of the granted roots and the metadata cache (LibraryPersistence).

#include "library/LibraryViewModel.h"

#include "library/LibraryIndex.h"
#include "library/LibraryPersistence.h"
#include "library/SaveRetry.h"

namespace quillmere {

void LibraryViewModel::persistImportedAudio()
{
    // The index's paths, when it has made them, are the texts the stored list shares.
    std::optional<QStringList> composedPaths;
    if (m_libraryIndex && m_libraryIndex->revision() == m_tracksRevision)
        composedPaths = m_libraryIndex->madePaths();
    m_persistence->storeImportedPaths(m_tracks, std::move(composedPaths));
    persistMetadataCache();
}

void LibraryViewModel::persistMetadataCache()
{
    // Each save writes the whole cache, so a retry after a failure (a full disk) takes the library as it is then.
    m_persistence->saveMetadataCache(
        m_tracks, this, [this](bool written) { finishStoredSave(*m_cacheRetry, written); });
}

void LibraryViewModel::persistBookmarks(const QList<QUrl>& roots)
{
    m_persistence->persistBookmarks(roots);
}

void LibraryViewModel::restoreBookmarkAccess()
{
    m_persistence->restoreBookmarkAccess();
}

} // namespace quillmere
