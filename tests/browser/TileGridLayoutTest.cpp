// Where the tiles of the album and artist grids go: columns by width, the
// column width between its bounds, and hits in the gaps.

#include "browser/TileGridLayout.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(TileGridLayoutTest, FitsAsManyColumnsAsTheMinimumAllowsAndCapsTheirWidth)
{
    const TileGridLayout::Columns albums { .minimumWidth = 158, .maximumWidth = 190, .spacing = 16 };
    const TileGridLayout::Columns artists { .minimumWidth = 230, .maximumWidth = std::nullopt, .spacing = 12 };
    struct Case {
        const char* name;
        TileGridLayout::Columns columns;
        qreal width;
        int expectedColumns;
        qreal tileWidth;
    } const cases[] = {
        { "albums: narrower than one column", albums, 120, 1, 120 },
        { "albums: one column, capped", albums, 331, 1, 190 },
        { "albums: a second column and its gap fit", albums, 332, 2, 158 },
        { "albums: two columns, capped", albums, 400, 2, 190 },
        { "albums: five columns share the width", albums, 1000, 5, 187.2 },
        { "artists: one column takes the width", artists, 471, 1, 471 },
        { "artists: two columns", artists, 472, 2, 230 },
        { "artists: three columns share the width", artists, 900, 3, 292 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TileGridLayout grid = TileGridLayout::make(c.columns, 18, c.width, 10, [](qreal w) { return w + 60; });
        EXPECT_EQ(grid.columns, c.expectedColumns);
        EXPECT_NEAR(grid.tileWidth, c.tileWidth, 1e-6);
        EXPECT_NEAR(grid.tileHeight, c.tileWidth + 60, 1e-6);
    }
}

TEST(TileGridLayoutTest, PlacesTilesRowByRowAndFindsThemOutsideTheGaps)
{
    // Three columns of 100 x 50, 10 apart, rows 20 apart; seven tiles.
    const TileGridLayout grid = TileGridLayout::make(
        { .minimumWidth = 100, .maximumWidth = 100, .spacing = 10 }, 20, 330, 7, [](qreal) { return 50.0; });
    ASSERT_EQ(grid.columns, 3);
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_DOUBLE_EQ(grid.height(), 3 * 50 + 2 * 20);
    EXPECT_EQ(grid.tileRect(4), QRectF(110, 70, 100, 50));

    EXPECT_EQ(grid.tileAt({ 115, 75 }), 4);
    EXPECT_EQ(grid.tileAt({ 105, 75 }), std::nullopt); // between columns
    EXPECT_EQ(grid.tileAt({ 115, 60 }), std::nullopt); // between rows
    EXPECT_EQ(grid.tileAt({ 115, 145 }), std::nullopt); // where the eighth tile would be
    EXPECT_EQ(grid.tileAt({ 325, 5 }), std::nullopt); // right of the last column

    // The band of the second row and the top of the third.
    EXPECT_EQ(grid.tilesBetween(75, 145), std::make_pair(3, 6));
    const auto [first, last] = grid.tilesBetween(400, 500);
    EXPECT_GT(first, last);
}

} // namespace
} // namespace quillmere
