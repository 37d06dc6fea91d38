#include "theme/PaintBands.h"

#include "theme/Shapes.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillmere {
namespace {

QPen edgePen(qreal width, const QBrush& brush)
{
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// The radius of the outline the pen follows: the outer edge's less half the pen.
qreal insetRadius(qreal cornerRadius, qreal width)
{
    return std::max<qreal>(0, cornerRadius - width / 2);
}

// Device pixel rows in a band across the corners, and across the straight
// sides between them: at most three spans a side in each row keeps a band
// below the 96 spans from which the engine splits a fill over its threads.
constexpr int kCornerBandRows = 4;
constexpr int kSideBandRows = 15;

// Calls `band` with each band of `rows` rows down `area`, the last one shorter.
void forEachBand(const QRect& area, int rows, const std::function<void(const QRect&)>& band)
{
    for (int top = area.top(); top <= area.bottom(); top += rows)
        band(QRect(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top)));
}

// What to fill in place of a stroke of `path` with `pen`. The engine draws a
// pen of at most one device pixel one span per pixel along the line, and a
// long line's thousands of spans go to its worker threads; the outline's
// straight runs are one span a row. None for a wider pen or a transformed
// painter, which are stroked as they are.
std::optional<QPainterPath> thinStrokeOutline(const QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (pen.widthF() * Shapes::pixelRatio(painter) > 1 || !painter.worldTransform().isIdentity())
        return std::nullopt;
    return QPainterPathStroker(pen).createStroke(path);
}

// painter.strokePath(path, pen), a thin pen filled as its outline.
void strokeFilled(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (const std::optional<QPainterPath> outline = thinStrokeOutline(painter, path, pen))
        painter.fillPath(*outline, pen.brush());
    else
        painter.strokePath(path, pen);
}

// Calls `paint` once for each band of kSmallShapeBandRows device rows across
// `bounds` (and what antialiasing and a pen of `reach` add), the painter's
// clip narrowed to the band.
void inSmallBands(QPainter& painter, const QRectF& bounds, qreal reach, const std::function<void()>& paint)
{
    const QRect area = bounds.adjusted(-reach - 1, -reach - 1, reach + 1, reach + 1).toAlignedRect();
    const int rows = std::max(1, int(std::floor(kSmallShapeBandRows / Shapes::pixelRatio(painter))));
    forEachBand(area, rows, [&](const QRect& band) {
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        paint();
        painter.restore();
    });
}

} // namespace

void paintInBands(QPainter& painter, const QRect& area, const std::function<void()>& paint)
{
    if (area.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int rows = std::max(1, int(std::floor(kPaintBandRows / ratio)));
    painter.save();
    forEachBand(area, rows, [&](const QRect& band) {
        painter.setClipRect(band);
        paint();
    });
    painter.restore();
}

void paintDeviceInBands(QPainter& painter, const std::function<void()>& paint)
{
    const QTransform transform = painter.worldTransform();
    const int width = painter.device()->width();
    const int height = painter.device()->height();
    for (int top = 0; top < height; top += kPaintBandRows) {
        painter.resetTransform();
        painter.setClipRect(QRect(0, top, width, std::min(kPaintBandRows, height - top)));
        painter.setWorldTransform(transform);
        paint();
    }
    painter.setClipping(false);
}

void paintInBands(QPainter& painter, const QRegion& region, const std::function<void()>& paint)
{
    for (const QRect& rect : region)
        paintInBands(painter, rect, paint);
}

void fillInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush)
{
    if (!painter.worldTransform().isIdentity()) {
        painter.fillPath(path, brush);
        return;
    }
    inSmallBands(painter, path.controlPointRect(), 0, [&] { painter.fillPath(path, brush); });
}

void strokeInBands(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (!painter.worldTransform().isIdentity()) {
        painter.strokePath(path, pen);
        return;
    }
    const std::optional<QPainterPath> outline = thinStrokeOutline(painter, path, pen);
    inSmallBands(painter, path.controlPointRect(), pen.widthF(), [&] {
        if (outline)
            painter.fillPath(*outline, pen.brush());
        else
            painter.strokePath(path, pen);
    });
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal width, qreal cornerRadius, const QBrush& brush)
{
    strokeFilled(painter,
        Shapes::continuousRoundedRect(Shapes::strokeInset(rect, width), insetRadius(cornerRadius, width)),
        edgePen(width, brush));
}

// A stroke around a whole window or panel makes thousands of spans, which
// the raster engine hands to its worker threads in large batches; waking them
// costs far more than the drawing. A band cannot just clip the whole stroke:
// the engine still rasterizes all of it for every band. So each band strokes
// only a stand-in with the same segments across its rows: the part of the
// outline with the top or bottom corners, or the two straight sides.
void strokeInsideInBands(
    QPainter& painter, const QRectF& rect, qreal width, qreal cornerRadius, const QBrush& brush, const QRegion& region)
{
    const qreal ratio = Shapes::pixelRatio(painter);
    const QRectF path = Shapes::strokeInset(rect, width);
    const qreal radius = insetRadius(cornerRadius, width);
    const qreal reach = Shapes::cornerReach(path, radius);
    const int top = int(std::floor(rect.top() * ratio));
    const int bottom = int(std::ceil(rect.bottom() * ratio));
    // The rows past the corners (and their joins and antialiasing) that only
    // the straight sides cross.
    const int sidesTop = int(std::ceil((path.top() + reach + width) * ratio)) + 1;
    const int sidesBottom = int(std::floor((path.bottom() - reach - width) * ratio)) - 1;
    if (!painter.worldTransform().isIdentity() || sidesTop >= sidesBottom) {
        strokeInside(painter, rect, width, cornerRadius, brush);
        return;
    }
    const QPen pen = edgePen(width, brush);
    const auto row = [ratio](int deviceRow) { return deviceRow / ratio; };
    // A thin pen's outline is made once for each stand-in (see thinStrokeOutline()).
    const auto strokeBand
        = [&](int from, int to, const QPainterPath& stand, const std::optional<QPainterPath>& outline) {
              const QRectF band(rect.left(), row(from), rect.width(), row(to) - row(from));
              if (!region.intersects(band.toAlignedRect()))
                  return;
              painter.save();
              painter.setClipRect(band, Qt::IntersectClip);
              if (outline)
                  painter.fillPath(*outline, pen.brush());
              else
                  painter.strokePath(stand, pen);
              painter.restore();
          };
    const auto outlineOf = [&](const QPainterPath& stand) { return thinStrokeOutline(painter, stand, pen); };
    // Only the bands across the rows of `region`: a panel can be far taller
    // than the part of it on screen.
    const QRect reached = region.boundingRect();
    const int firstRow = int(std::floor(reached.top() * ratio));
    const int endRow = int(std::ceil((reached.bottom() + 1) * ratio));
    const auto firstBand
        = [firstRow](int from, int rows) { return from + std::max(0, (firstRow - from) / rows) * rows; };
    if (firstRow < sidesTop) {
        const QPainterPath topCorners
            = Shapes::continuousRoundedRectPart(path, radius, path.top() - 1, row(sidesTop + 4));
        const std::optional<QPainterPath> outline = outlineOf(topCorners);
        for (int y = firstBand(top, kCornerBandRows); y < std::min(sidesTop, endRow); y += kCornerBandRows)
            strokeBand(y, std::min(sidesTop, y + kCornerBandRows), topCorners, outline);
    }
    if (endRow > sidesBottom) {
        const QPainterPath bottomCorners
            = Shapes::continuousRoundedRectPart(path, radius, row(sidesBottom - 4), path.bottom() + 1);
        const std::optional<QPainterPath> outline = outlineOf(bottomCorners);
        for (int y = firstBand(sidesBottom, kCornerBandRows); y < std::min(bottom, endRow); y += kCornerBandRows)
            strokeBand(y, std::min(bottom, y + kCornerBandRows), bottomCorners, outline);
    }
    // Each side in the outline's direction across one band, with a bend-free
    // middle point past it: a path of bare two-point lines would be
    // rasterized as separate lines, with other pixels. The bands below the
    // first take the same stand-in moved down by whole device rows.
    const int sidesFrom = firstBand(sidesTop, kSideBandRows);
    QPainterPath sides;
    sides.moveTo(path.right(), row(sidesFrom - 2));
    sides.lineTo(path.right(), row(sidesFrom + kSideBandRows + 1));
    sides.lineTo(path.right(), row(sidesFrom + kSideBandRows + 2));
    sides.moveTo(path.left(), row(sidesFrom + kSideBandRows + 2));
    sides.lineTo(path.left(), row(sidesFrom - 1));
    sides.lineTo(path.left(), row(sidesFrom - 2));
    const std::optional<QPainterPath> outline = outlineOf(sides);
    for (int y = sidesFrom; y < std::min(sidesBottom, endRow); y += kSideBandRows) {
        const qreal down = row(y) - row(sidesFrom);
        strokeBand(y, std::min(sidesBottom, y + kSideBandRows), sides.translated(0, down),
            outline ? std::optional(outline->translated(0, down)) : std::nullopt);
    }
}

} // namespace quillmere
