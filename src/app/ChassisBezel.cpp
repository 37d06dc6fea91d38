#include "app/ChassisBezel.h"

#include "theme/Motion.h"
#include "theme/Shapes.h"
#include "theme/ThemeColor.h"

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

void paintGlow(QPainter& painter, const QRectF& rect, const QPointF& centre, const QColor& tint, qreal opacity)
{
    QRadialGradient glow(centre, ChassisBezel::kGlowRadius);
    glow.setColorAt(0, withOpacity(tint, opacity));
    glow.setColorAt(1, clearOf(tint));
    const qreal r = ChassisBezel::kGlowRadius;
    painter.fillRect(rect.intersected(QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r))), glow);
}

// An inset stroke: the whole line lies inside `rect`.
void strokeInside(QPainter& painter, const QRectF& rect, qreal width, const QBrush& brush)
{
    const qreal inset = width / 2;
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Shapes::continuousRoundedRect(
        Shapes::strokeInset(rect, width), std::max<qreal>(0, ChassisBezel::kCornerRadius - inset)));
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
    paintGlow(painter, rect, rect.topLeft(), tint, 0.1);
    paintGlow(painter, rect, rect.bottomRight(), tint, 0.07);
    strokeInside(painter, rect, 1.5, withOpacity(Qt::black, 0.5));
    QLinearGradient edge(rect.topLeft(), rect.bottomRight());
    edge.setColorAt(0, withOpacity(tint, 0.55));
    edge.setColorAt(0.5, withOpacity(tint, 0.12));
    edge.setColorAt(1, withOpacity(tint, 0.3));
    strokeInside(painter, rect, 1, edge);
    painter.restore();
}

void ChassisBezel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_tint->current());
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
