/*
 * A button that paints only its text: each paint and isTruncated() fit it to the current width on
 * one line, cut in the middle, through TextFit. A hover flag, set on enter and cleared on leave,
 * hide or disable, turns the pen to the accent and underlines the font; clicks reach the stored
 * action through the clicked signal.
 */
#include "theme/LinkText.h"

#include "theme/TextFit.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace quillmere {

LinkText::LinkText(
    const QString& text, const QFont& font, ThemeColor color, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_font(font)
    , m_color(color)
    , m_action(std::move(action))
{
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty action is skipped, so a link built without one, or cleared by setAction, does
        // nothing when clicked.
        if (m_action)
            m_action();
    });
}

void LinkText::setLinkFont(const QFont& font)
{
    m_font = font;
    updateGeometry();
    update();
}

void LinkText::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

void LinkText::setAction(std::function<void()> action)
{
    m_action = std::move(action);
}

void LinkText::setTextAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped; paintEvent always adds AlignVCenter.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

bool LinkText::isTruncated() const
{
    return TextFit::fit(text(), m_font, width(), { .truncation = Qt::ElideMiddle }).truncated;
}

QSize LinkText::sizeHint() const
{
    return { int(std::ceil(TextFit::naturalWidth(text(), m_font))), int(std::ceil(TextFit::linesHeight(m_font, 1))) };
}

QSize LinkText::minimumSizeHint() const
{
    // At least one character wide and one line high, so the layout never shrinks it to nothing.
    return { int(std::ceil(TextFit::naturalWidth(QStringLiteral("\u2026"), m_font))),
        int(std::ceil(TextFit::linesHeight(m_font, 1))) };
}

void LinkText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = m_font;
    font.setUnderline(m_hovering);
    // Fitted with the underlined font while hovered, with the same rules isTruncated() uses.
    const TextFit::Fitted fitted = TextFit::fit(text(), font, width(), { .truncation = Qt::ElideMiddle });
    painter.setPen(m_hovering ? AppTheme::shownAccent() : m_color.value());
    TextFit::draw(painter, QRectF(rect()), fitted, font, m_alignment | Qt::AlignVCenter);
}

void LinkText::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LinkText::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LinkText::changeEvent(QEvent* event)
{
    // Disabled under the pointer: the pointer no longer counts as over the link.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hovering = false;
    QAbstractButton::changeEvent(event);
}

void LinkText::hideEvent(QHideEvent* event)
{
    // Cleared on hide so the link is not drawn hovered when shown again away from the pointer.
    m_hovering = false;
    QAbstractButton::hideEvent(event);
}

} // namespace quillmere
