#include "app/ChassisBezel.h"

#include "theme/PaintBands.h"
#include "theme/Motion.h"
#include "theme/Shapes.h"
#include "theme/ThemeColor.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace quillmere {

namespace {

constexpr std::chrono::milliseconds kTintFade(1600);

QColor clearOf(QColor color)
{
    color.setAlpha(0);
    return color;
}

constexpr qreal kTopLeftGlow = 0.1;
constexpr qreal kBottomRightGlow = 0.07;
constexpr qreal kDarkEdgeWidth = 1.5;

// The part of `rect` a glow from `centre` covers.
QRectF glowArea(const QRectF& rect, const QPointF& centre)
{
    const qreal r = ChassisBezel::kGlowRadius;
    return rect.intersected(QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)));
}

void paintGlow(QPainter& painter, const QRectF& rect, const QPointF& centre, const QColor& tint, qreal opacity)
{
    QRadialGradient glow(centre, ChassisBezel::kGlowRadius);
    glow.setColorAt(0, withOpacity(tint, opacity));
    glow.setColorAt(1, clearOf(tint));
    painter.fillRect(glowArea(rect, centre), glow);
}

// The glow where it meets `region`, in bands: a translucent gradient over
// hundreds of rows would otherwise be split over the painting threads, and
// waking them costs more than the fill.
void paintGlowIn(QPainter& painter, const QRectF& rect, const QPointF& centre, const QColor& tint, qreal opacity,
    const QRegion& region)
{
    const QRegion reached = region & glowArea(rect, centre).toAlignedRect();
    if (!reached.isEmpty())
        paintInBands(painter, reached, [&] { paintGlow(painter, rect, centre, tint, opacity); });
}

QPen edgePen(qreal width, const QBrush& brush)
{
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

qreal edgeRadius(qreal width)
{
    return std::max<qreal>(0, ChassisBezel::kCornerRadius - width / 2);
}

// An inset stroke: the whole line lies inside `rect`.
void strokeInside(QPainter& painter, const QRectF& rect, qreal width, const QBrush& brush)
{
    painter.setPen(edgePen(width, brush));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Shapes::continuousRoundedRect(Shapes::strokeInset(rect, width), edgeRadius(width)));
}

// Device pixel rows in a band across the corners, and across the straight
// sides between them: at most three spans a side in each row keeps a band
// below the 96 spans from which the engine splits a fill over its threads.
constexpr int kCornerBandRows = 4;
constexpr int kSideBandRows = 15;

// The same pixels as strokeInside() with a solid brush, drawn in bands of a
// few rows (a gradient's would shift a little, see paint()). A stroke
// around the whole window makes thousands of spans, which the raster engine
// hands to its worker threads in large batches; waking them costs far more
// than the drawing. A band cannot just clip the whole stroke: the engine
// still rasterizes all of it for every band. So each band strokes only a
// stand-in with the same segments across its rows: the part of the outline
// with the top or bottom corners, or the two straight sides.
void strokeInsideInBands(QPainter& painter, const QRectF& rect, qreal width, const QBrush& brush)
{
    const qreal ratio = Shapes::pixelRatio(painter);
    const QRectF path = Shapes::strokeInset(rect, width);
    const qreal radius = edgeRadius(width);
    const qreal reach = Shapes::cornerReach(path, radius);
    const int top = int(std::floor(rect.top() * ratio));
    const int bottom = int(std::ceil(rect.bottom() * ratio));
    // The rows past the corners (and their joins and antialiasing) that only
    // the straight sides cross.
    const int sidesTop = int(std::ceil((path.top() + reach + width) * ratio)) + 1;
    const int sidesBottom = int(std::floor((path.bottom() - reach - width) * ratio)) - 1;
    if (!painter.worldTransform().isIdentity() || sidesTop >= sidesBottom) {
        strokeInside(painter, rect, width, brush);
        return;
    }
    const QPen pen = edgePen(width, brush);
    const auto row = [ratio](int deviceRow) { return deviceRow / ratio; };
    const auto strokeBand = [&](int from, int to, const QPainterPath& stand) {
        painter.save();
        painter.setClipRect(QRectF(rect.left(), row(from), rect.width(), row(to) - row(from)), Qt::IntersectClip);
        painter.strokePath(stand, pen);
        painter.restore();
    };
    const QPainterPath topCorners
        = Shapes::continuousRoundedRectPart(path, radius, path.top() - 1, row(sidesTop + 4));
    for (int y = top; y < sidesTop; y += kCornerBandRows)
        strokeBand(y, std::min(sidesTop, y + kCornerBandRows), topCorners);
    const QPainterPath bottomCorners
        = Shapes::continuousRoundedRectPart(path, radius, row(sidesBottom - 4), path.bottom() + 1);
    for (int y = sidesBottom; y < bottom; y += kCornerBandRows)
        strokeBand(y, std::min(bottom, y + kCornerBandRows), bottomCorners);
    for (int y = sidesTop; y < sidesBottom; y += kSideBandRows) {
        const int end = std::min(sidesBottom, y + kSideBandRows);
        // Each side in the outline's direction, with a bend-free middle
        // point past the band: a path of bare two-point lines would be
        // rasterized as separate lines, with other pixels.
        QPainterPath sides;
        sides.moveTo(path.right(), row(y - 2));
        sides.lineTo(path.right(), row(end + 1));
        sides.lineTo(path.right(), row(end + 2));
        sides.moveTo(path.left(), row(end + 2));
        sides.lineTo(path.left(), row(y - 1));
        sides.lineTo(path.left(), row(y - 2));
        strokeBand(y, end, sides);
    }
}

QLinearGradient edgeGradient(const QRectF& rect, const QColor& tint)
{
    QLinearGradient edge(rect.topLeft(), rect.bottomRight());
    edge.setColorAt(0, withOpacity(tint, 0.55));
    edge.setColorAt(0.5, withOpacity(tint, 0.12));
    edge.setColorAt(1, withOpacity(tint, 0.3));
    return edge;
}

} // namespace

ChassisBezel::ChassisBezel(const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_tint(new ColorFade(
          tint, kTintFade, [this] { updateTintedParts(); }, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

QColor ChassisBezel::tint() const
{
    return m_tint->target();
}

void ChassisBezel::setTint(const QColor& tint)
{
    m_tint->setTarget(tint);
}

void ChassisBezel::finishTransition()
{
    m_tint->finish();
}

void ChassisBezel::paint(QPainter& painter, const QRectF& rect, const QColor& tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlow(painter, rect, rect.topLeft(), tint, kTopLeftGlow);
    paintGlow(painter, rect, rect.bottomRight(), tint, kBottomRightGlow);
    paintEdge(painter, rect, tint);
    painter.restore();
}

void ChassisBezel::paint(QPainter& painter, const QRect& rect, const QColor& tint, const QRegion& region)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlowIn(painter, rect, rect.topLeft(), tint, kTopLeftGlow, region);
    paintGlowIn(painter, rect, QRectF(rect).bottomRight(), tint, kBottomRightGlow, region);
    if (region.intersects(Shapes::insetStrokeReach(rect, kCornerRadius, kDarkEdgeWidth))) {
        // The dark line in bands; the tinted one stays one stroke: a
        // gradient's colours along a run of spans are stepped from where the
        // engine's batch of spans starts, and bands would move those starts.
        strokeInsideInBands(painter, rect, kDarkEdgeWidth, withOpacity(Qt::black, 0.5));
        strokeInside(painter, rect, 1, edgeGradient(rect, tint));
    }
    painter.restore();
}

void ChassisBezel::paintEdge(QPainter& painter, const QRectF& rect, const QColor& tint)
{
    strokeInside(painter, rect, kDarkEdgeWidth, withOpacity(Qt::black, 0.5));
    strokeInside(painter, rect, 1, edgeGradient(rect, tint));
}

void ChassisBezel::paintEvent(QPaintEvent* event)
{
    // A widget below that repaints a small part repaints the frame over it;
    // only what reaches that part is drawn.
    QPainter painter(this);
    paint(painter, rect(), m_tint->current(), event->region());
}

void ChassisBezel::updateTintedParts()
{
    // Only the glows and the edge change with the tint; the middle of a
    // large window stays as it is.
    const int glow = int(std::ceil(kGlowRadius));
    QRegion region(0, 0, glow, glow);
    region += QRect(width() - glow, height() - glow, glow, glow);
    const int edge = 2 + int(kCornerRadius);
    region += QRect(0, 0, width(), edge);
    region += QRect(0, height() - edge, width(), edge);
    region += QRect(0, 0, edge, height());
    region += QRect(width() - edge, 0, edge, height());
    update(region);
}

} // namespace quillmere
