/*
 * Sizes and paints a time button. The size hint is the text's width with tabular digits, never
 * below "0:00", and one line tall. Painting right-aligns the text, fitted to the current width,
 * and dims it to 0.6 while the button is down.
 */
#include "player/TimeButton.h"

#include "theme/TextFit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmere {

TimeButton::TimeButton(const QFont& font, ThemeColor color, QWidget* parent)
    : QAbstractButton(parent)
    , m_font(font)
    , m_color(color)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TimeButton::sizeHint() const
{
    // Tabular digits give every digit one width, so "0:00" is a fixed floor that any shorter time
    // stays at.
    const qreal shortest = TextFit::naturalWidth(QStringLiteral("0:00"), m_font, true);
    const qreal width = std::max(TextFit::naturalWidth(text(), m_font, true), shortest);
    return { int(std::ceil(width)), int(std::ceil(TextFit::linesHeight(m_font, 1))) };
}

void TimeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (isDown())
        painter.setOpacity(0.6);
    painter.setPen(m_color.value());
    const TextFit::Fitted fitted = TextFit::fit(text(), m_font, width(), { .tabularDigits = true });
    // With right alignment, a change in the time's length moves its left end and leaves the right
    // end in place.
    TextFit::draw(painter, QRectF(rect()), fitted, m_font, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace quillmere
