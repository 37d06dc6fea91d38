#include "theme/Shapes.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmere::Shapes {

namespace {

// One corner of the continuous rounded rectangle, from the end of the top
// edge to the start of the right edge, in units of the radius and measured
// from the top-right corner: x to the left, y downward. Each row is the end
// point of a segment; rows with control points are cubic curves.
struct CornerSegment {
    bool curve;
    QPointF control1;
    QPointF control2;
    QPointF end;
};

constexpr qreal kCornerExtent = 1.52866483;

const CornerSegment kCorner[] = {
    { true, { 1.08849323, 0.0 }, { 0.86840689, 0.0 }, { 0.66993427, 0.06549600 } },
    { false, {}, {}, { 0.63149399, 0.07491100 } },
    { true, { 0.37282392, 0.16905899 }, { 0.16906013, 0.37282401 }, { 0.07491176, 0.63149399 } },
    { false, {}, {}, { 0.06549569, 0.66993493 } },
    { true, { 0.0, 0.86840701 }, { 0.0, 1.08849299 }, { 0.0, kCornerExtent } },
};

// Maps a corner offset to a point of one of the four corners. `corner` is the
// corner's position; `alongX`/`alongY` the signs that point into the rectangle.
QPointF place(const QPointF& corner, qreal alongX, qreal alongY, const QPointF& unit, qreal radius, bool swap)
{
    const QPointF offset = swap ? QPointF(unit.y(), unit.x()) : unit;
    return { corner.x() + alongX * offset.x() * radius, corner.y() + alongY * offset.y() * radius };
}

void addCorner(QPainterPath& path, const QPointF& corner, qreal alongX, qreal alongY, qreal radius, bool swap)
{
    for (const CornerSegment& segment : kCorner) {
        const QPointF end = place(corner, alongX, alongY, segment.end, radius, swap);
        if (segment.curve) {
            path.cubicTo(place(corner, alongX, alongY, segment.control1, radius, swap),
                place(corner, alongX, alongY, segment.control2, radius, swap), end);
        } else {
            path.lineTo(end);
        }
    }
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    if (r.isEmpty())
        return path;
    const qreal limited = std::min(radius, std::min(r.width(), r.height()) / 2.0 / kCornerExtent);
    if (limited <= 0) {
        path.addRect(r);
        return path;
    }
    const qreal extent = limited * kCornerExtent;
    // Clockwise from the top edge; the corner table runs along the edge first,
    // so every other corner swaps the roles of x and y.
    path.moveTo(r.left() + extent, r.top());
    path.lineTo(r.right() - extent, r.top());
    addCorner(path, r.topRight(), -1, +1, limited, false);
    path.lineTo(r.right(), r.bottom() - extent);
    addCorner(path, r.bottomRight(), -1, -1, limited, true);
    path.lineTo(r.left() + extent, r.bottom());
    addCorner(path, r.bottomLeft(), +1, -1, limited, false);
    path.lineTo(r.left(), r.top() + extent);
    addCorner(path, r.topLeft(), +1, +1, limited, true);
    path.closeSubpath();
    return path;
}

qreal cornerReach(const QRectF& rect, qreal radius)
{
    const QRectF r = rect.normalized();
    return std::max<qreal>(0, std::min(radius, std::min(r.width(), r.height()) / 2.0 / kCornerExtent)) * kCornerExtent;
}

QPainterPath continuousRoundedRectPart(const QRectF& rect, qreal radius, qreal top, qreal bottom)
{
    const QRectF r = rect.normalized();
    const qreal limited = std::min(radius, std::min(r.width(), r.height()) / 2.0 / kCornerExtent);
    const qreal extent = limited * kCornerExtent;
    const bool withTop = top < r.top() + extent;
    const bool withBottom = bottom > r.bottom() - extent;
    if (r.isEmpty() || limited <= 0 || (withTop && withBottom))
        return continuousRoundedRect(rect, radius);
    // The whole outline's segments in its order and directions (clockwise
    // from the top edge), so that a stroke offsets and joins them alike.
    QPainterPath path;
    if (withTop) {
        path.moveTo(r.left() + extent, r.top());
        path.lineTo(r.right() - extent, r.top());
        addCorner(path, r.topRight(), -1, +1, limited, false);
    } else {
        path.moveTo(r.right(), top);
    }
    if (withBottom) {
        path.lineTo(r.right(), r.bottom() - extent);
        addCorner(path, r.bottomRight(), -1, -1, limited, true);
        path.lineTo(r.left() + extent, r.bottom());
        addCorner(path, r.bottomLeft(), +1, -1, limited, false);
    } else {
        path.lineTo(r.right(), bottom);
        path.lineTo(r.left(), bottom);
    }
    if (withTop) {
        path.lineTo(r.left(), r.top() + extent);
        addCorner(path, r.topLeft(), +1, +1, limited, true);
    } else {
        path.lineTo(r.left(), top);
    }
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    if (r.isEmpty())
        return path;
    const qreal radius = std::min(r.width(), r.height()) / 2.0;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QRectF strokeInset(const QRectF& rect, qreal width)
{
    const qreal half = width / 2.0;
    return rect.adjusted(half, half, -half, -half);
}

QRegion insetStrokeReach(const QRectF& rect, qreal radius, qreal width)
{
    const QRect outer = rect.normalized().toAlignedRect();
    if (outer.isEmpty())
        return {};
    // One pixel more than the stroke for the antialiased edge.
    const int band = int(std::ceil(std::max<qreal>(0, width))) + 1;
    const int corner = int(std::ceil(kCornerExtent * std::max<qreal>(0, radius) + std::max<qreal>(0, width))) + 1;
    QRegion reach = QRegion(outer).subtracted(QRegion(outer.adjusted(band, band, -band, -band)));
    const QSize square(corner, corner);
    reach += QRegion(QRect(outer.topLeft(), square)) & outer;
    reach += QRegion(QRect(QPoint(outer.right() - corner + 1, outer.top()), square)) & outer;
    reach += QRegion(QRect(QPoint(outer.left(), outer.bottom() - corner + 1), square)) & outer;
    reach += QRegion(QRect(QPoint(outer.right() - corner + 1, outer.bottom() - corner + 1), square)) & outer;
    return reach;
}

qreal pixelRatio(const QPainter& painter)
{
    const QTransform transform = painter.deviceTransform();
    if (transform.type() <= QTransform::TxScale && transform.m11() > 0
        && std::abs(transform.m11() - transform.m22()) < 1e-6)
        return transform.m11();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace quillmere::Shapes
