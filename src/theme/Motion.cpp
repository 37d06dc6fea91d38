/*
 * Holds one process-wide switch for transitions and the shared easing curve, and drives ColorFade:
 * each setTarget stops the running animation, records the colour shown now as the start, and runs
 * an eased value from 0 to 1 whose every step mixes start and target and calls the owner's
 * callback. With transitions off, finish() jumps straight to the target.
 */
#include "theme/Motion.h"

#include <QPointF>
#include <QVariantAnimation>

namespace quillmere {

namespace Motion {

namespace {

bool& enabledFlag()
{
    // Starts true and lives for the whole process; every caller shares it.
    static bool flag = true;
    return flag;
}

} // namespace

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The start point (0,0) is implicit; the end point (1,1) closes the curve.
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

bool enabled()
{
    return enabledFlag();
}

void setEnabled(bool enabled)
{
    enabledFlag() = enabled;
}

std::chrono::milliseconds duration(std::chrono::milliseconds duration)
{
    return enabled() ? duration : std::chrono::milliseconds(0);
}

} // namespace Motion

namespace {

QColor mix(const QColor& from, const QColor& to, qreal t)
{
    // Straight interpolation of each channel, alpha included: from black to white at t 0.5 gives
    // mid grey 0.5.
    const auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
        lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

ColorFade::ColorFade(
    const QColor& initial, std::chrono::milliseconds duration, std::function<void()> changed, QObject* parent)
    : QObject(parent)
    , m_current(initial)
    , m_target(initial)
    , m_changed(std::move(changed))
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(int(duration.count()));
    m_animation->setEasingCurve(Motion::easeInOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_current = mix(m_from, m_target, value.toReal());
        m_changed();
    });
}

bool ColorFade::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ColorFade::setTarget(const QColor& target)
{
    if (target == m_target)
        return;
    m_animation->stop();
    m_from = m_current;
    m_target = target;
    if (!Motion::enabled()) {
        finish();
        return;
    }
    m_animation->start();
}

void ColorFade::finish()
{
    m_animation->stop();
    m_current = m_target;
    m_changed();
}

} // namespace quillmere
