#pragma once

// The album section of the library browser in the albums browse mode: the
// header, a no-results panel while no album passes the search, and the
// albums as artwork tiles in an adaptive grid (as many columns as fit, each
// 158 to 190 wide, 16 apart), painted only where they show.
//
// A click selects the album (the selection lives in the view model and is
// never cleared here); a double click, or the tile's menu, plays it; the
// tile's tool tip says so, with the format line whole below where the tile
// cuts it. Covers are decoded once at the tile's size, off the main thread
// (CoverCache's workers), and the finished artwork kept: a tile shows the
// placeholder until its cover lands and then only its artwork paints again;
// the rows about to scroll in are fetched ahead.
//
// Thread: main thread.

#include "browser/GridSection.h"
#include "model/Models.h"

#include <functional>

namespace quillmere {

class AlbumGridView : public GridSection {
    Q_OBJECT

public:
    // Column widths of the grid: as many columns as fit, each 158 to 190 wide, 16 apart.
    static constexpr int kMinimumColumnWidth = 158;
    static constexpr int kMaximumColumnWidth = 190;
    static constexpr int kColumnSpacing = 16;
    static constexpr int kRowSpacing = 18;
    static constexpr int kTilePadding = 8;
    static constexpr int kArtworkCornerRadius = 10;

    explicit AlbumGridView(LibraryViewModel& library, QWidget* parent = nullptr);

    // The albums the grid shows, as last read.
    const QList<Album>& albums() const { return m_albums; }
    // Where the list comes from: the view model's visible albums unless set.
    void setSource(std::function<QList<Album>()> source);

    // The line under the artist: "2019 - FLAC", or the quality alone without a year.
    static QString detailLine(const Album& album);

protected:
    void reload() override;

private:
    std::function<QList<Album>()> m_source;
    QList<Album> m_albums;
};

} // namespace quillmere
