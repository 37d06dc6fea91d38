/*
 * Paints a button that is only a symbol: an optional filled circle centred in the widget, then the
 * glyph drawn through Glyphs::draw, with the opacity lowered while disabled or held down. Each
 * setter stores its value and repaints. Those that change the size also call updateGeometry, so
 * layouts ask sizeHint again; it uses the frame side when that is positive and otherwise the
 * glyph's box side, rounded up.
 */
#include "theme/SymbolButton.h"

#include "theme/Glyphs.h"

#include <QPainter>

#include <cmath>

namespace quillmere {

namespace {

constexpr qreal kPressedOpacity = 0.6;
constexpr qreal kDisabledOpacity = 0.4;

} // namespace

SymbolButton::SymbolButton(const QString& symbol, int size, ThemeColor color, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_size(size)
    , m_color(color)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolButton::setSymbolSize(int size)
{
    m_size = size;
    updateGeometry();
    update();
}

void SymbolButton::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

void SymbolButton::setCircle(std::optional<ThemeColor> fill)
{
    m_circle = fill;
    update();
}

void SymbolButton::setFrameSide(qreal side)
{
    m_frameSide = side;
    updateGeometry();
    update();
}

QSize SymbolButton::sizeHint() const
{
    const int side = int(std::ceil(m_frameSide > 0 ? m_frameSide : Glyphs::boxSide(m_size)));
    return { side, side };
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled is checked first, so a disabled button stays at 0.4 even while it is down.
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    else if (isDown())
        painter.setOpacity(kPressedOpacity);
    const QRectF area(rect());
    if (m_circle) {
        // The shorter side keeps the circle round and centred: a 42 by 30 area gets a circle 30
        // across.
        const qreal side = std::min(area.width(), area.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_circle->value());
        painter.drawEllipse(QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side));
    }
    Glyphs::draw(painter, area, m_symbol, m_size, m_color.value());
}

} // namespace quillmere
