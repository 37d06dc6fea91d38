// What keeps the library across launches: the stored track paths, the
// bookmarks of the granted roots and the metadata cache (LibraryPersistence).

#include "library/LibraryViewModel.h"

#include "library/LibraryPersistence.h"

namespace quillmere {

void LibraryViewModel::persistImportedAudio()
{
    m_persistence->storeImportedPaths(m_tracks);
    persistMetadataCache();
}

void LibraryViewModel::persistMetadataCache()
{
    LibraryPersistence::saveMetadataCache(m_tracks);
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
