#include "player/ToggleSwitch.h"

#include "theme/AppTheme.h"
#include "theme/FocusRing.h"
#include "theme/Shapes.h"

#include <QPainter>

namespace quillmere {

namespace {

constexpr qreal kKnobInset = 2;
// The white knob stands out on a track at least as dark as the default mint
// accent (1.47 : 1); on a lighter track (a custom white or pale accent) the
// knob is dark.
constexpr qreal kWhiteKnobMinimumContrast = 1.4;

bool takesWhiteKnob(const QColor& track)
{
    return AppTheme::contrastRatio(Qt::white, track) >= kWhiteKnobMinimumContrast;
}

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
    const QColor fill = isChecked() ? AppTheme::shownAccent() : QColor(255, 255, 255, 46);
    painter.fillPath(capsule, fill);
    if (hasFocus()) { // reached with the keyboard; the knob lies over the ring
        FocusRing::paint(
            painter, [&](qreal inset) { return Shapes::capsule(track.adjusted(inset, inset, -inset, -inset)); });
    }
    const qreal knob = kHeight - 2 * kKnobInset;
    const qreal x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    painter.setPen(Qt::NoPen);
    // The faint off track lies on the dark window: only an accent can be too light for white.
    if (!isChecked() || takesWhiteKnob(fill))
        painter.setBrush(isDown() ? QColor(225, 225, 225) : QColor(Qt::white));
    else
        painter.setBrush(isDown() ? QColor(70, 72, 76) : QColor(34, 36, 39));
    painter.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));
}

} // namespace quillmere
