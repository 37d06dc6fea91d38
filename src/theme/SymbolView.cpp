/*
 * Paints one glyph through Glyphs::draw over the whole widget, antialiased, in its theme colour;
 * the setters store the new symbol or colour and repaint. Mouse events pass through it, and its
 * fixed size hint is the glyph's box side for its size, rounded up.
 */
#include "theme/SymbolView.h"

#include "theme/Glyphs.h"

#include <QPainter>

#include <cmath>

namespace quillmere {

SymbolView::SymbolView(const QString& symbol, int size, ThemeColor color, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_size(size)
    , m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolView::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    const int side = int(std::ceil(Glyphs::boxSide(m_size)));
    return { side, side };
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Glyphs::draw(painter, QRectF(rect()), m_symbol, m_size, m_color.value());
}

} // namespace quillmere
