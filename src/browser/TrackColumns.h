#pragma once

// The column grid the track table's heading row and its track rows share:
// Title takes what the fixed columns leave. The Quality heading is narrower
// than the quality cells, so the Album and Quality headings begin further
// right than the cells below them while Title and Time line up.
//
// Where a row is too narrow to leave the title its least width, Album and
// Quality give way, each in proportion to what it can give, down to their
// least widths (their texts are then cut, or shrink first, as each column
// says); the heading's columns narrow by as much as the cells below them.
//
// Logical pixels.

#include <QRectF>

#include <algorithm>

namespace quillmere::TrackColumns {

inline constexpr qreal kInsetX = 12;
inline constexpr qreal kInsetY = 9;
inline constexpr qreal kSpacing = 12;
inline constexpr qreal kAlbumWidth = 200;
inline constexpr qreal kQualityHeadingWidth = 150;
inline constexpr qreal kQualityCellWidth = 170;
inline constexpr qreal kTimeWidth = 58;
inline constexpr qreal kTitleLeastWidth = 120;
inline constexpr qreal kAlbumLeastWidth = 80;
inline constexpr qreal kQualityCellLeastWidth = 110;

// The least width of a row that keeps every column at its least.
inline constexpr qreal kRowLeastWidth = 2 * kInsetX + kTitleLeastWidth + kAlbumLeastWidth + kQualityCellLeastWidth
    + kTimeWidth + 3 * kSpacing;

struct Cells {
    QRectF title;
    QRectF album;
    QRectF quality;
    QRectF time;
};

// The four cells of a row whose outer rectangle is `row`, with quality cells
// `qualityWidth` wide where the row has room (kQualityCellWidth for the
// rows, kQualityHeadingWidth for the heading).
inline Cells cells(const QRectF& row, qreal qualityWidth)
{
    const QRectF inner = row.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    // What the title lacks of its least, taken from Album and Quality alike in the rows and the heading.
    const qreal albumGive = kAlbumWidth - kAlbumLeastWidth;
    const qreal qualityGive = kQualityCellWidth - kQualityCellLeastWidth;
    const qreal roomy = kTitleLeastWidth + kAlbumWidth + kQualityCellWidth + kTimeWidth + 3 * kSpacing;
    const qreal lack = std::clamp(roomy - inner.width(), 0.0, albumGive + qualityGive);
    const qreal albumWidth = kAlbumWidth - lack * albumGive / (albumGive + qualityGive);
    const qreal qualityNarrowing = lack * qualityGive / (albumGive + qualityGive);

    Cells result;
    result.time = QRectF(inner.right() - kTimeWidth, inner.top(), kTimeWidth, inner.height());
    result.quality = QRectF(result.time.left() - kSpacing - (qualityWidth - qualityNarrowing), inner.top(),
        qualityWidth - qualityNarrowing, inner.height());
    result.album = QRectF(result.quality.left() - kSpacing - albumWidth, inner.top(), albumWidth, inner.height());
    const qreal titleWidth = std::max(0.0, result.album.left() - kSpacing - inner.left());
    result.title = QRectF(inner.left(), inner.top(), titleWidth, inner.height());
    return result;
}

} // namespace quillmere::TrackColumns
