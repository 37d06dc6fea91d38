#include "player/PlayerSlider.h"

#include <QMouseEvent>
#include <QProxyStyle>
#include <QSignalBlocker>

#include <cmath>

namespace quillmere {
namespace {

// The application's style, but a left click puts the thumb where it lands.
class JumpingSliderStyle : public QProxyStyle {
public:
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
    if (event->button() == Qt::LeftButton && isEnabled())
        setEditing(true);
    QSlider::mousePressEvent(event);
}

void PlayerSlider::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        setEditing(false);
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
