#pragma once

// Where the tiles of an adaptive grid go: as many columns as fit the width,
// each at least the minimum wide, the width shared out equally and capped at
// the maximum (the columns then keep to the leading edge); rows of equal
// height. Positions in logical pixels from the grid's top left corner.
//
// Thread: any (plain values).

#include <QRectF>

#include <optional>
#include <utility>

namespace quillmere {

struct TileGridLayout {
    struct Columns {
        qreal minimumWidth = 0;
        std::optional<qreal> maximumWidth; // none: the columns share the whole width
        qreal spacing = 0;
    };

    int columns = 1;
    qreal tileWidth = 0;
    qreal tileHeight = 0;
    qreal columnSpacing = 0;
    qreal rowSpacing = 0;
    int count = 0;

    // The grid of `count` tiles in `width`; `tileHeight` is that of a tile of the resulting width.
    template <typename TileHeight>
    static TileGridLayout make(const Columns& spec, qreal rowSpacing, qreal width, int count, TileHeight tileHeight)
    {
        TileGridLayout layout = makeColumns(spec, rowSpacing, width, count);
        layout.tileHeight = tileHeight(layout.tileWidth);
        return layout;
    }

    int rows() const { return count == 0 ? 0 : (count + columns - 1) / columns; }
    qreal height() const;
    QRectF tileRect(int index) const;
    // The tile under a point; none in the gaps and past the last tile.
    std::optional<int> tileAt(const QPointF& point) const;
    // The first and last index of the tiles whose rectangles meet the band from `top` to `bottom`; empty when
    // first > last.
    std::pair<int, int> tilesBetween(qreal top, qreal bottom) const;

private:
    static TileGridLayout makeColumns(const Columns& spec, qreal rowSpacing, qreal width, int count);
};

} // namespace quillmere
