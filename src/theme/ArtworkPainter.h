#pragma once

// Painting album artwork and its placeholder, for the AlbumArtwork and
// ArtworkPlaceholder views and for delegates that draw tiles themselves
// (grids, queue rows).
//
// An artwork tile is the album's cover scaled to fill the square (its lower
// half darkened toward the bottom edge), or, without a cover, a gradient of
// the album's colours under a conic sheen with the artist's initials at the
// top and the title at the bottom; clipped to a rounded square with a light
// hairline border. Its drop shadow is painted separately, since it reaches
// beyond the square.
//
// Finished tiles are cached by what they show (the cover's source key, or
// the colours, initials and title), their pixel size, corner radius and pixel
// ratio, so a repaint is two image blits. Thread: main thread.

#include "model/Models.h"

#include <QMarginsF>
#include <QRectF>
#include <QString>

class QPainter;

namespace quillmere::ArtworkPainter {

// The artist's first two user-perceived characters in upper case, whatever
// they are (digits, spaces and punctuation included).
QString initials(const QString& artist);

// The largest square that fits `area`, centred in it.
QRectF fittedSquare(const QRectF& area);

// How a tile whose cover is not decoded yet gets it.
enum class CoverDecoding {
    now, // decoded here, before the tile is painted
    inBackground, // asked of the cover cache's workers; the placeholder painted until it lands
};

// The album's tile in `square` (logical coordinates), without the shadow.
// False when the placeholder stands in for a cover still decoding.
bool paintAlbumArtwork(QPainter& painter, const QRectF& square, const Album& album, qreal cornerRadius,
    CoverDecoding decoding = CoverDecoding::now);

// Whether the album's cover at `pixels` is still decoding in the background.
bool isCoverPending(const Album& album, int pixels);
// Asks the cover cache's workers for the album's cover at `pixels` after those in view.
void prefetchCover(const Album& album, int pixels);

// The tile's drop shadow: black at opacity 0.28, blur radius 18, 10 down.
void paintAlbumArtworkShadow(QPainter& painter, const QRectF& square, qreal cornerRadius);

// How far the drop shadow reaches beyond the square on each side.
QMarginsF shadowMargins();

// The placeholder tile: a dark gradient with a music note, clipped and bordered.
void paintPlaceholder(QPainter& painter, const QRectF& rect, qreal cornerRadius);

// Drops every cached tile, background and sheen (the cover cache is separate).
void clearCaches();

} // namespace quillmere::ArtworkPainter
