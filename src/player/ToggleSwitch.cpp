#include "player/ToggleSwitch.h"

#include "theme/AppTheme.h"
#include "theme/FocusRing.h"
#include "theme/Shapes.h"

#include <QPainter>

namespace quillmere {

namespace {

constexpr qreal kKnobInset = 2;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QRectF track = QRectF(0, (height() - kHeight) / 2.0, kWidth, kHeight);
    const QPainterPath capsule = Shapes::capsule(track);
    painter.fillPath(capsule, isChecked() ? AppTheme::accent() : QColor(255, 255, 255, 46));
    if (hasFocus()) { // reached with the keyboard; the knob lies over the ring
        FocusRing::paint(
            painter, [&](qreal inset) { return Shapes::capsule(track.adjusted(inset, inset, -inset, -inset)); });
    }
    const qreal knob = kHeight - 2 * kKnobInset;
    const qreal x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? QColor(225, 225, 225) : QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));
}

} // namespace quillmere
