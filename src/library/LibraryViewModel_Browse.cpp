// Browsing: the sidebar rows and browse tabs, the selected and the focused
// album, and the lists the browser shows under the selection and the search.
//
// The lists are worked out on every read, from an index of the library made
// once per change of it (LibraryIndex): the folded search texts, the track
// paths, the album ids and the artists. A keystroke in the search field costs
// one scan of the folded texts.

#include "library/LibraryViewModel.h"

#include "library/BackgroundTask.h"
#include "model/TextCompare.h"

#include <algorithm>

namespace quillmere {

// Finds the album whose id has the same canonical form as the given one. The lookup table is built
// lazily inside this const method and reused until the albums' revision moves on.
std::optional<Album> LibraryViewModel::albumWithID(const std::optional<QString>& id) const
{
    // An absent id never builds the table.
    if (!id)
        return std::nullopt;
    // Texts are the same text exactly when their canonical forms are equal. Made once per change of the albums.
    if (!m_albumIndex || m_albumIndexRevision != m_albumsRevision) {
        QHash<QString, qsizetype> index;
        index.reserve(m_albums.size());
        // With ids [x, y, x], the loop stores x→2 and then x→0, so a lookup of x yields row 0.
        for (qsizetype i = m_albums.size() - 1; i >= 0; --i)
            index.insert(canonicalText(m_albums[i].id()), i); // the first of equal ids is put last, and stays
        m_albumIndex = std::move(index);
        // Records the revision the table was built for, so later calls skip the rebuild until the
        // albums change.
        m_albumIndexRevision = m_albumsRevision;
    }
    if (const auto found = m_albumIndex->constFind(canonicalText(*id)); found != m_albumIndex->cend())
        return m_albums[*found];
    return std::nullopt;
}

// Falls back to the first album when no album is selected or the selected id names none; it is
// empty only while there are no albums.
std::optional<Album> LibraryViewModel::selectedAlbum() const
{
    if (std::optional<Album> album = albumWithID(m_selectedAlbumID))
        return album;
    if (m_albums.isEmpty())
        return std::nullopt;
    return m_albums.first();
}

// Unlike selectedAlbum, this has no fallback to the first album and is empty outside the albums
// mode. So browsedRows narrows to an album only after one is explicitly selected.
std::optional<Album> LibraryViewModel::focusedAlbum() const
{
    if (m_mode != LibraryMode::albums)
        return std::nullopt;
    return albumWithID(m_selectedAlbumID);
}

// The sidebar row follows the mode, with songs mapping to the tracks row; the playlist and the
// loved filter are dropped, so the chosen tab shows its whole list.
void LibraryViewModel::selectBrowseMode(LibraryMode mode)
{
    setSelectedPlaylistID(std::nullopt);
    setShowLovedOnly(false);
    setMode(mode);
    switch (mode) {
    case LibraryMode::albums:
        setSelectedSidebar(SidebarItem::albums);
        break;
    case LibraryMode::songs:
        setSelectedSidebar(SidebarItem::tracks);
        break;
    case LibraryMode::artists:
        setSelectedSidebar(SidebarItem::artists);
        break;
    }
}

// Tracks and loved share the songs mode and differ only through showLovedOnly. The library row
// returns early because goHome sets the filter and the sidebar itself.
void LibraryViewModel::selectSidebarItem(SidebarItem item)
{
    setSelectedPlaylistID(std::nullopt);
    switch (item) {
    case SidebarItem::library:
        goHome();
        return;
    case SidebarItem::albums:
        setMode(LibraryMode::albums);
        break;
    case SidebarItem::artists:
        setMode(LibraryMode::artists);
        break;
    case SidebarItem::tracks:
    case SidebarItem::loved:
        setMode(LibraryMode::songs);
        break;
    }
    setShowLovedOnly(item == SidebarItem::loved);
    setSelectedSidebar(item);
}

// Resets the selected album and the focused artist as well, so the albums mode opens on the full
// album grid.
void LibraryViewModel::goHome()
{
    setSelectedSidebar(SidebarItem::library);
    setMode(LibraryMode::albums);
    setSelectedAlbumID(std::nullopt);
    setFocusedArtist(std::nullopt);
    setShowLovedOnly(false);
    setSelectedPlaylistID(std::nullopt);
}

const LibraryIndex& LibraryViewModel::libraryIndex() const
{
    // A new index replaces the old one when the tracks' revision differs, and the old one is
    // handed to releaseInBackground. A reference from an earlier call must not be kept past a
    // change of the tracks.
    if (!m_libraryIndex || m_libraryIndex->revision() != m_tracksRevision) {
        releaseInBackground(std::exchange(m_libraryIndex, std::make_unique<LibraryIndex>(m_tracks, m_tracksRevision)));
    }
    return *m_libraryIndex;
}

// The first filter that applies wins: playlist, loved, focused album, then focused artist. An
// empty list means the filter matched nothing, while nullopt means no filter applies.
std::optional<QList<qsizetype>> LibraryViewModel::browsedRows() const
{
    const LibraryIndex& index = libraryIndex();
    QList<qsizetype> rows;
    if (const std::optional<Playlist> playlist = selectedPlaylist()) {
        rows.reserve(playlist->trackPaths.size());
        for (const QString& path : playlist->trackPaths) {
            // Playlist paths missing from the library are skipped; the playlist's order is kept,
            // and a path listed twice gives its row twice.
            if (const std::optional<qsizetype> row = index.rowOfPath(path))
                rows.append(*row);
        }
        return rows;
    }
    if (m_showLovedOnly)
        return lovedRows();
    if (const std::optional<Album> album = focusedAlbum()) {
        // Album ids depend on the resolved language, so the index's ids are built for the same
        // language as the albums.
        const QStringList& ids = index.albumIDs(resolvedLanguage());
        for (qsizetype row = 0; row < ids.size(); ++row) {
            if (textEquals(ids[row], album->id()))
                rows.append(row);
        }
        return rows;
    }
    // The artists mode narrows only once an artist is focused; otherwise it falls through to the
    // whole library.
    if (m_mode == LibraryMode::artists && m_focusedArtist) {
        for (qsizetype row = 0; row < m_tracks.size(); ++row) {
            if (textEquals(m_tracks[row].artist, *m_focusedArtist))
                rows.append(row);
        }
        return rows;
    }
    return std::nullopt;
}

TrackRows LibraryViewModel::visibleTracks() const
{
    std::optional<QList<qsizetype>> rows = browsedRows();
    if (!isSearchActive(m_searchText))
        return rows ? TrackRows(m_tracks, std::move(*rows)) : TrackRows(m_tracks);
    // Holds one flag per track row, indexed by row, which is why the rows from browsedRows can
    // index it directly.
    const std::vector<bool> passed = libraryIndex().searchTexts().matches(m_searchText);
    const auto passes = [&](qsizetype row) { return passed[static_cast<std::size_t>(row)]; };
    QList<qsizetype> visible;
    if (rows) {
        // Keeps the browse order, such as a playlist's.
        for (const qsizetype row : std::as_const(*rows)) {
            if (passes(row))
                visible.append(row);
        }
    } else {
        // A search every row passes (the first letters typed, often) shows the library as it is.
        if (std::find(passed.cbegin(), passed.cend(), false) == passed.cend())
            return TrackRows(m_tracks);
        for (qsizetype row = 0; row < m_tracks.size(); ++row) {
            if (passes(row))
                visible.append(row);
        }
    }
    return TrackRows(m_tracks, std::move(visible));
}

QList<Album> LibraryViewModel::visibleAlbums() const
{
    if (!isSearchActive(m_searchText))
        return m_albums;
    // The album search texts are cached per albums revision, like the id table in albumWithID.
    if (!m_albumSearchTexts || m_albumSearchRevision != m_albumsRevision) {
        SearchTexts texts;
        // This is a capacity hint only; matching does not depend on it.
        texts.reserve(m_albums.size(), m_albums.size() * 40);
        for (const Album& album : m_albums)
            texts.append({ album.title(), album.artist(), album.genre() });
        m_albumSearchTexts = std::move(texts);
        m_albumSearchRevision = m_albumsRevision;
    }
    const std::vector<bool> passed = m_albumSearchTexts->matches(m_searchText);
    // When every album passes, the cached list is returned as it is, without building a new one.
    if (std::find(passed.cbegin(), passed.cend(), false) == passed.cend())
        return m_albums;
    QList<Album> visible;
    for (qsizetype i = 0; i < m_albums.size(); ++i) {
        if (passed[static_cast<std::size_t>(i)])
            visible.append(m_albums[i]);
    }
    return visible;
}

QStringList LibraryViewModel::visibleArtists() const
{
    const LibraryIndex& index = libraryIndex();
    if (!isSearchActive(m_searchText))
        return index.artists();
    // These flags run parallel to index.artists(), one per artist.
    const std::vector<bool> passed = index.artistSearchTexts().matches(m_searchText);
    QStringList visible;
    for (qsizetype i = 0; i < index.artists().size(); ++i) {
        if (passed[static_cast<std::size_t>(i)])
            visible.append(index.artists()[i]);
    }
    return visible;
}

LibraryIndex::ArtistCounts LibraryViewModel::artistCounts(const QString& artist) const
{
    // May rebuild the index first, like every read through libraryIndex.
    return libraryIndex().artistCounts(artist);
}

} // namespace quillmere
