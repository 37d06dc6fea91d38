/*
 * Turns a column spec and an available width into a column count and a tile width, then answers
 * geometry questions from those fields: a tile's rectangle, the tile under a point, and the tiles
 * in a vertical band. make sets tileHeight after the columns, so every query depends on both
 * steps.
 */
#include "browser/TileGridLayout.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

TileGridLayout TileGridLayout::makeColumns(const Columns& spec, qreal rowSpacing, qreal width, int count)
{
    TileGridLayout layout;
    layout.columnSpacing = spec.spacing;
    layout.rowSpacing = rowSpacing;
    layout.count = std::max(0, count);
    // A column more fits when it and its gap to the one before do; one column always shows.
    const qreal pitch = spec.minimumWidth + spec.spacing;
    // Example: minimum 100, spacing 10, width 325 gives 335 / 110 ≈ 3.05, so 3 columns. The
    // epsilon keeps an exact fit such as width 320 (330 / 110 = 3) from flooring to 2 through
    // rounding.
    layout.columns = std::max(1, int(std::floor((width + spec.spacing) / pitch + 1e-9)));
    // With that example each column gets (325 − 20) / 3 ≈ 101.7; then the maximum caps it if one
    // is set.
    const qreal shared = (width - spec.spacing * (layout.columns - 1)) / layout.columns;
    layout.tileWidth = std::max(0.0, spec.maximumWidth ? std::min(shared, *spec.maximumWidth) : shared);
    return layout;
}

qreal TileGridLayout::height() const
{
    const int rowCount = rows();
    return rowCount == 0 ? 0 : rowCount * tileHeight + (rowCount - 1) * rowSpacing;
}

QRectF TileGridLayout::tileRect(int index) const
{
    const int row = index / columns;
    const int column = index % columns;
    // There is no range check here; callers pass an index below count.
    return { column * (tileWidth + columnSpacing), row * (tileHeight + rowSpacing), tileWidth, tileHeight };
}

std::optional<int> TileGridLayout::tileAt(const QPointF& point) const
{
    if (count == 0 || point.x() < 0 || point.y() < 0)
        return std::nullopt;
    // Truncation finds the pitch a point falls in; the contains test below rejects points in the
    // gap after a tile.
    const int column = int(point.x() / (tileWidth + columnSpacing));
    const int row = int(point.y() / (tileHeight + rowSpacing));
    if (column >= columns)
        return std::nullopt;
    const int index = row * columns + column;
    if (index >= count || !tileRect(index).contains(point))
        return std::nullopt;
    return index;
}

std::pair<int, int> TileGridLayout::tilesBetween(qreal top, qreal bottom) const
{
    // { 0, -1 } is the empty range that callers detect with first > last.
    if (count == 0 || bottom < 0 || top > height())
        return { 0, -1 };
    const qreal pitch = tileHeight + rowSpacing;
    const int firstRow = std::max(0, int(std::floor(top / pitch)));
    const int lastRow = std::min(rows() - 1, int(std::floor(bottom / pitch)));
    // Whole rows are returned, so the range covers every tile of each row the band touches; it is
    // clamped to count − 1 for a short last row.
    return { firstRow * columns, std::min(count - 1, (lastRow + 1) * columns - 1) };
}

} // namespace quillmere
