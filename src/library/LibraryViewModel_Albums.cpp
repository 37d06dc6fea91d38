// Album keys: how library tracks are grouped into albums.

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"

namespace quillmere {

bool operator==(const LibraryViewModel::AlbumGroupKey& a, const LibraryViewModel::AlbumGroupKey& b)
{
    return textEquals(a.id, b.id) && textEquals(a.title, b.title) && textEquals(a.artist, b.artist);
}

LibraryViewModel::AlbumGroupKey LibraryViewModel::albumGroupKey(
    const QString& title, const QString& artist, ResolvedLanguage language)
{
    QString keyTitle = title.trimmed();
    if (keyTitle.isEmpty())
        keyTitle = L10n::text(L10nKey::unknownAlbum, language);
    QString keyArtist = artist.trimmed();
    if (keyArtist.isEmpty())
        keyArtist = L10n::text(L10nKey::unknownArtist, language);
    return { Album::makeID(keyTitle, keyArtist, QStringLiteral("local")), keyTitle, keyArtist };
}

} // namespace quillmere
