#pragma once

// The column grid the track table's heading row and its track rows share:
// Title takes what the fixed columns leave. The Quality heading is narrower
// than the quality cells, so the Album and Quality headings begin further
// right than the cells below them while Title and Time line up.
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

struct Cells {
    QRectF title;
    QRectF album;
    QRectF quality;
    QRectF time;
};

// The four cells of a row whose outer rectangle is `row`, with quality cells `qualityWidth` wide.
inline Cells cells(const QRectF& row, qreal qualityWidth)
{
    const QRectF inner = row.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    Cells result;
    result.time = QRectF(inner.right() - kTimeWidth, inner.top(), kTimeWidth, inner.height());
    result.quality = QRectF(result.time.left() - kSpacing - qualityWidth, inner.top(), qualityWidth, inner.height());
    result.album = QRectF(result.quality.left() - kSpacing - kAlbumWidth, inner.top(), kAlbumWidth, inner.height());
    const qreal titleWidth = std::max(0.0, result.album.left() - kSpacing - inner.left());
    result.title = QRectF(inner.left(), inner.top(), titleWidth, inner.height());
    return result;
}

} // namespace quillmere::TrackColumns
