#pragma once

// Painting a large area in short horizontal bands. Qt's raster engine hands a
// draw that covers many rows (an image blit, a blend, a gradient or a
// transformed image) to its worker threads; for a window repainted 30 times
// a second, waking them costs more CPU time than the drawing itself. A band
// of a few dozen pixel rows is drawn on the calling thread.
//
// Thread: the painter's.

#include <QRect>
#include <QRectF>

#include <functional>

class QBrush;
class QPainter;
class QPainterPath;
class QPen;
class QRegion;

namespace quillmere {

// Device pixel rows in one band.
inline constexpr int kPaintBandRows = 32;
// Device pixel rows in one band of a small antialiased shape (a chip, a
// button's outline), whose curves make many spans in each row.
inline constexpr int kSmallShapeBandRows = 8;

// Calls `paint` once for each band of `area` (logical coordinates of the
// painter, which must not be transformed), with the painter clipped to the
// band, and restores the painter's clip afterwards.
void paintInBands(QPainter& painter, const QRect& area, const std::function<void()>& paint);
// The same for each rectangle of `region`.
void paintInBands(QPainter& painter, const QRegion& region, const std::function<void()>& paint);
// Calls `paint` once for each band of the painter's whole device (an image of
// pixel ratio 1, not clipped), the painter clipped to the band in device
// pixels whatever its transform; unclipped afterwards.
void paintDeviceInBands(QPainter& painter, const std::function<void()>& paint);

// painter.fillPath(path, brush) and painter.strokePath(path, pen) for a small
// shape, a few device rows at a time: the curves of even a chip make so many
// spans that the engine would split them over its worker threads. A pen of at
// most one device pixel is filled as the outline of its stroke: the engine
// would draw it one span per pixel along the line.
void fillInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush);
void strokeInBands(QPainter& painter, const QPainterPath& path, const QPen& pen);

// A stroke of `width` with `brush` that lies wholly inside `rect`, along the
// outline of a continuous rounded rectangle whose outer edge has the corner
// radius `cornerRadius` (flat caps, mitred joins), antialiased.
void strokeInside(QPainter& painter, const QRectF& rect, qreal width, qreal cornerRadius, const QBrush& brush);
// The same pixels where `region` lies (the painter is clipped to it), drawn in
// bands of a few device rows, leaving out the bands that miss `region`.
void strokeInsideInBands(
    QPainter& painter, const QRectF& rect, qreal width, qreal cornerRadius, const QBrush& brush, const QRegion& region);

} // namespace quillmere
