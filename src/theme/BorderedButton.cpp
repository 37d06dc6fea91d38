/*
 * A hand-drawn button in two styles: prominent, a tint-filled rounded rectangle whose content is
 * contentOn's black or white, or otherwise a faint white fill and hairline with content in the
 * tint. sizeHint measures symbol, text and padding, and paintEvent centres that same content
 * width, truncating the text when the button is narrower. Hover only brightens the fill, while
 * pressed and disabled dim everything through painter opacity.
 */
#include "theme/BorderedButton.h"

#include "theme/FocusRing.h"
#include "theme/Glyphs.h"
#include "theme/PaintBands.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

// setLarge switches both sizeHint and paintEvent between the normal and the large padding.
constexpr qreal kPaddingX = 10;
constexpr qreal kPaddingY = 5;
constexpr qreal kLargePaddingX = 16;
constexpr qreal kLargePaddingY = 8;
constexpr qreal kSymbolSpacing = 5;
constexpr qreal kCornerRadius = 6;
constexpr qreal kPressedOpacity = 0.7;
constexpr qreal kDisabledOpacity = 0.4;
constexpr qreal kProminentContentOpacity = 0.84;

} // namespace

BorderedButton::BorderedButton(
    const QString& text, const QString& symbol, ThemeColor tint, Style style, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tint(tint)
    , m_style(style)
    , m_font(ThemeFonts::font(12, FontWeight::semibold))
{
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
}

void BorderedButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void BorderedButton::setLabelFont(const QFont& font)
{
    m_font = font;
    updateGeometry();
    update();
}

void BorderedButton::setLarge(bool large)
{
    m_large = large;
    updateGeometry();
    update();
}

QSize BorderedButton::sizeHint() const
{
    const qreal padX = m_large ? kLargePaddingX : kPaddingX;
    const qreal padY = m_large ? kLargePaddingY : kPaddingY;
    // A font sized in points reports a pixel size of -1, so 12 stands in when sizing the glyph
    // box.
    const int textSize = m_font.pixelSize() > 0 ? m_font.pixelSize() : 12;
    qreal width = TextFit::naturalWidth(text(), m_font);
    if (!m_symbol.isEmpty())
        width += Glyphs::boxSide(textSize) + kSymbolSpacing;
    // The taller of one text line and the glyph box; with no symbol the box counts as 0.
    const qreal height
        = std::max(TextFit::linesHeight(m_font, 1), m_symbol.isEmpty() ? 0.0 : Glyphs::boxSide(textSize));
    return { int(std::ceil(width + 2 * padX)), int(std::ceil(height + 2 * padY)) };
}

void BorderedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled is checked first, so a disabled button that is down shows 0.4, not 0.7.
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    else if (isDown())
        painter.setOpacity(kPressedOpacity);

    const QColor tint = m_tint.value();
    // Half a pixel in, so the 1 px hairline centred on the path stays inside the widget.
    const QRectF bezel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Shapes::continuousRoundedRect(bezel, kCornerRadius);
    QColor foreground;
    if (m_style == Style::prominent) {
        // lighter(108) raises the tint's value by 8 % on hover; the content colour below is chosen
        // against the plain tint.
        fillInBands(painter, shape, m_hovering && isEnabled() ? tint.lighter(108) : tint);
        foreground = withOpacity(AppTheme::contentOn(tint), kProminentContentOpacity);
    } else {
        fillInBands(painter, shape, QColor(255, 255, 255, m_hovering && isEnabled() ? 36 : 24));
        strokeInBands(painter, shape, QPen(QColor(255, 255, 255, 30), 1));
        foreground = tint;
    }

    if (hasFocus()) { // reached with the keyboard
        // The ring asks for its shape at an inset; the radius shrinks with the inset and never
        // drops below 0.
        FocusRing::paint(painter, [&](qreal inset) {
            return Shapes::continuousRoundedRect(
                bezel.adjusted(inset, inset, -inset, -inset), std::max(0.0, kCornerRadius - inset));
        });
    }

    const int textSize = m_font.pixelSize() > 0 ? m_font.pixelSize() : 12;
    // Content centred; offered less than its ideal width, the text is truncated.
    const qreal padX = m_large ? kLargePaddingX : kPaddingX;
    // The content width sizeHint measured: in a 100-wide button with 60 of content and padding 10,
    // left is 20; in a 70-wide one, left clamps to 10 and the text gets 50, less than it needs, so
    // it is truncated.
    const qreal contentWidth = sizeHint().width() - 2 * padX;
    qreal left = std::max(padX, (width() - contentWidth) / 2);
    const qreal right = width() - padX;
    if (!m_symbol.isEmpty()) {
        const qreal side = Glyphs::boxSide(textSize);
        Glyphs::draw(painter, QRectF(left, (height() - side) / 2, side, side), m_symbol, textSize, foreground);
        left += side + kSymbolSpacing;
    }
    const QRectF textRect(left, 0, std::max(0.0, right - left), height());
    painter.setPen(foreground);
    TextFit::draw(
        painter, textRect, TextFit::fit(text(), m_font, textRect.width()), m_font, Qt::AlignLeft | Qt::AlignVCenter);
}

void BorderedButton::enterEvent(QEnterEvent* event)
{
    // Only paintEvent reads the flag; the base class still gets the event afterwards.
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BorderedButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quillmere
