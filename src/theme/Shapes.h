#pragma once

// Outlines shared by every view: the rounded rectangle with continuous
// (smoothly curved) corners that frames artwork, panels and tiles, and the
// capsule of chips and badges. Coordinates and radii in logical pixels.

#include <QPainterPath>
#include <QRectF>
#include <QRegion>

class QPainter;

namespace quillmere::Shapes {

// A rounded rectangle whose corners ease into the straight edges instead of
// meeting them at a circular arc's tangent point. A corner reaches 1.53 times
// the radius along each edge; radii too large for the rectangle are reduced
// so that two corners never overlap. A radius of 0 or less gives the plain
// rectangle.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// How far along each edge a corner of continuousRoundedRect(rect, radius)
// reaches, after the radius is reduced to fit.
qreal cornerReach(const QRectF& rect, qreal radius);

// The part of continuousRoundedRect(rect, radius) between the heights `top`
// and `bottom`, closed by straight lines across at those heights. Between
// them it has the whole outline's segments, in the same order and direction,
// so a stroke of it draws the same pixels there as a stroke of the whole
// outline, except within the pen's reach of the cuts. A `top` above the lower
// end of the top corners keeps them whole, and so does a `bottom` below the
// upper end of the bottom ones.
QPainterPath continuousRoundedRectPart(const QRectF& rect, qreal radius, qreal top, qreal bottom);

// A rectangle whose short sides are half circles.
QPainterPath capsule(const QRectF& rect);

// A stroke of `width` centred on the outline of a shape drawn in `rect` sits
// half outside it; this is the rectangle whose outline puts the whole stroke
// inside `rect`.
QRectF strokeInset(const QRectF& rect, qreal width);

// The pixels that a stroke of `width` inside `rect` (on the outline of
// continuousRoundedRect(strokeInset(rect, width), r) with r at most `radius`)
// can touch, antialiasing included: a band along each edge and a square in
// each corner. A repaint whose region misses it need not draw the stroke.
QRegion insetStrokeReach(const QRectF& rect, qreal radius, qreal width);

// Device pixels per logical pixel of what `painter` paints now: the screen's
// pixel ratio, or the scale of a painter redirected into a denser image.
// Cached images are made at this ratio so they are blitted pixel for pixel.
qreal pixelRatio(const QPainter& painter);

} // namespace quillmere::Shapes
