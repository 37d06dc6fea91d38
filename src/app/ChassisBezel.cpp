#include "app/ChassisBezel.h"

#include "theme/AppTheme.h"
#include "theme/Motion.h"
#include "theme/PaintBands.h"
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
        strokeInsideInBands(painter, rect, kDarkEdgeWidth, kCornerRadius, withOpacity(Qt::black, 0.5), region);
        strokeInsideInBands(painter, rect, 1, kCornerRadius, edgeGradient(rect, tint), region);
    }
    painter.restore();
}

void ChassisBezel::paintEdge(QPainter& painter, const QRectF& rect, const QColor& tint)
{
    strokeInside(painter, rect, kDarkEdgeWidth, kCornerRadius, withOpacity(Qt::black, 0.5));
    strokeInside(painter, rect, 1, kCornerRadius, edgeGradient(rect, tint));
}

void ChassisBezel::paintEvent(QPaintEvent* event)
{
    // A widget below that repaints a small part repaints the frame over it;
    // only what reaches that part is drawn.
    QPainter painter(this);
    // The tint may be a colour the user chose, or the accent, too dark for the dark window.
    paint(painter, rect(), AppTheme::shownOnDark(m_tint->current()), event->region());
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
