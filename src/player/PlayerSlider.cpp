#include "player/PlayerSlider.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

// The knob's diameter, and the smaller one of a mini slider.
constexpr qreal kKnobDiameter = 14;
constexpr qreal kMiniKnobDiameter = 10;

// The application's style, but a left click puts the thumb where it lands and
// the thumb is a round light knob with a faint edge and shadow.
class JumpingSliderStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget) const override
    {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_Slider || !slider || !(slider->subControls & SC_SliderHandle)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionSlider groove(*slider);
        groove.subControls &= ~SC_SliderHandle;
        QProxyStyle::drawComplexControl(control, &groove, painter, widget);

        const QRectF handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
        const bool mini = widget && widget->testAttribute(Qt::WA_MacMiniSize);
        const qreal diameter
            = std::min({ mini ? kMiniKnobDiameter : kKnobDiameter, handle.width(), handle.height() }) - 1;
        const QRectF knob(handle.center() - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter));
        const bool enabled = slider->state & State_Enabled;
        const bool pressed = (slider->activeSubControls & SC_SliderHandle) && (slider->state & State_Sunken);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 70));
        painter->drawEllipse(knob.translated(0, 0.75).adjusted(-0.5, -0.5, 0.5, 0.5));
        painter->setBrush(!enabled ? QColor(150, 150, 150) : pressed ? QColor(214, 214, 214) : QColor(240, 240, 240));
        painter->setPen(QPen(QColor(0, 0, 0, 56), 0.5));
        painter->drawEllipse(knob);
        painter->restore();
    }

    int styleHint(
        StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

PlayerSlider::PlayerSlider(Qt::Orientation orientation, int steps, QWidget* parent)
    : QSlider(orientation, parent)
{
    auto* style = new JumpingSliderStyle;
    style->setParent(this);
    setStyle(style);
    setRange(0, std::max(1, steps));
    setSingleStep(1);
    setPageStep(std::max(1, steps / 10));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractSlider::actionTriggered, this, &PlayerSlider::actionTaken);
}

double PlayerSlider::fraction() const
{
    return double(value() - minimum()) / double(maximum() - minimum());
}

void PlayerSlider::setFraction(double fraction)
{
    if (m_editing)
        return;
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const QSignalBlocker blocker(this);
    setValue(minimum() + int(std::lround(clamped * (maximum() - minimum()))));
}

void PlayerSlider::setPreferredLength(int length)
{
    m_preferredLength = length;
    updateGeometry();
}

QSize PlayerSlider::sizeHint() const
{
    QSize hint = QSlider::sizeHint();
    if (m_preferredLength > 0) {
        if (orientation() == Qt::Horizontal)
            hint.setWidth(m_preferredLength);
        else
            hint.setHeight(m_preferredLength);
    }
    return hint;
}

void PlayerSlider::actionTaken()
{
    // The slider position already holds the new place; the value follows after this signal.
    const int position = sliderPosition();
    const bool wrapped = !m_editing;
    if (wrapped)
        setEditing(true);
    if (position != m_lastEdited) { // a release where the thumb already is repeats nothing
        m_lastEdited = position;
        Q_EMIT edited(double(position - minimum()) / double(maximum() - minimum()));
    }
    if (wrapped)
        setEditing(false);
}

void PlayerSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled() && !m_pressed) {
        m_pressed = true;
        setEditing(true);
        // Escape ends the drag wherever the keyboard focus is.
        qApp->installEventFilter(this);
    }
    QSlider::mousePressEvent(event);
}

void PlayerSlider::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        endPress();
}

void PlayerSlider::endPress()
{
    if (!m_pressed)
        return;
    m_pressed = false;
    qApp->removeEventFilter(this);
    // The slider lets go of its thumb; a button still held moves nothing from now on.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QSlider::mouseReleaseEvent(&release);
    setEditing(false);
}

void PlayerSlider::hideEvent(QHideEvent* event)
{
    endPress();
    QSlider::hideEvent(event);
}

// The window losing the focus ends the drag: the release may never come here.
bool PlayerSlider::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        endPress();
    return QSlider::event(event);
}

bool PlayerSlider::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pressed && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        endPress(); // the key goes on to whatever else it does
    return QSlider::eventFilter(watched, event);
}

// The wheel scrolls the panel the slider sits in, never the value by accident.
void PlayerSlider::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void PlayerSlider::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    if (editing)
        m_lastEdited.reset();
    Q_EMIT editingChanged(editing);
}

} // namespace quillmere
