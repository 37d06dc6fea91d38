#pragma once

// Painting a large area in short horizontal bands. Qt's raster engine hands a
// draw that covers many rows (an image blit, a blend, a gradient or a
// transformed image) to its worker threads; for a window repainted 30 times
// a second, waking them costs more CPU time than the drawing itself. A band
// of a few dozen pixel rows is drawn on the calling thread.
//
// Thread: the painter's.

#include <QRect>

#include <functional>

class QPainter;
class QRegion;

namespace quillmere {

// Device pixel rows in one band.
inline constexpr int kPaintBandRows = 32;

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

} // namespace quillmere
