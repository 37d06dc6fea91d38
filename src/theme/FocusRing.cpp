/*
 * Paints the two focus bands as even-odd rings between successive insets of a caller-given
 * outline, each filled through fillInBands in its own colour.
 */
#include "theme/FocusRing.h"

#include "theme/AppTheme.h"
#include "theme/PaintBands.h"

#include <QPainter>

namespace quillmere::FocusRing {
namespace {

// The part of `outer` that `inner` leaves.
QPainterPath band(const QPainterPath& outer, const QPainterPath& inner)
{
    QPainterPath ring = outer;
    ring.addPath(inner);
    // Odd-even fill leaves the inner path's area empty, so only the band between the two outlines
    // is painted.
    ring.setFillRule(Qt::OddEvenFill);
    return ring;
}

} // namespace

QColor outerColor()
{
    return AppTheme::primaryText();
}

QColor innerColor()
{
    return QColor(0, 0, 0, 200);
}

void paint(QPainter& painter, const std::function<QPainterPath(qreal inset)>& shape)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath edge = shape(0);
    const QPainterPath between = shape(kOuterWidth);
    fillInBands(painter, band(edge, between), outerColor());
    fillInBands(painter, band(between, shape(kReach)), innerColor());
    painter.restore();
}

} // namespace quillmere::FocusRing
