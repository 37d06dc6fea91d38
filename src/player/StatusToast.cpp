/*
 * Sizes and paints the toast. sizeForWidth, lines and paintEvent all fit the message with the same
 * font and rules, so the measured lines are the drawn ones. bodyRect is the widget's rect minus
 * shadowMargins, and paintEvent draws the shadow, panel, hairline, symbol and text inside it.
 */
#include "player/StatusToast.h"

#include "theme/AppTheme.h"
#include "theme/Glyphs.h"
#include "theme/Shadows.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

constexpr int kSymbolSize = 11;
constexpr qreal kSpacing = 8;
constexpr qreal kPaddingX = 12;
constexpr qreal kPaddingY = 9;
constexpr qreal kStrokeOpacity = 0.35;
constexpr qreal kShadowOpacity = 0.35;
constexpr qreal kShadowRadius = 12;
constexpr qreal kShadowDrop = 4;

QFont messageFont()
{
    return ThemeFonts::font(11, FontWeight::semibold);
}

TextFit::Rules messageRules()
{
    return { .maxLines = 2, .truncation = Qt::ElideMiddle };
}

// The width left for the text after the padding on both sides, the symbol box and the gap. It is
// clamped at zero so a narrow toast never asks for a negative width.
qreal textRoom(int maximumBodyWidth)
{
    return std::max(0.0, maximumBodyWidth - 2 * kPaddingX - Glyphs::boxSide(kSymbolSize) - kSpacing);
}

} // namespace

StatusToast::StatusToast(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusToast::setMessage(const QString& text, bool isError)
{
    m_text = text;
    m_isError = isError;
    // Painted, not a label: the name is what screen readers read.
    setAccessibleName(text);
    update();
}

QMargins StatusToast::shadowMargins()
{
    // The blur is taken to spread 1.5 times its radius: ceil(12·1.5) = 18 on each side, and 22 at
    // the bottom for the 4-pixel drop.
    const int reach = int(std::ceil(kShadowRadius * 1.5));
    return { reach, reach, reach, reach + int(kShadowDrop) };
}

QStringList StatusToast::lines(int maximumBodyWidth) const
{
    return TextFit::fit(m_text, messageFont(), textRoom(maximumBodyWidth), messageRules()).lines;
}

QSize StatusToast::sizeForWidth(int maximumBodyWidth) const
{
    const TextFit::Fitted fitted = TextFit::fit(m_text, messageFont(), textRoom(maximumBodyWidth), messageRules());
    const qreal symbol = Glyphs::boxSide(kSymbolSize);
    const qreal width = 2 * kPaddingX + symbol + kSpacing + fitted.size.width();
    const qreal height = 2 * kPaddingY + std::max(symbol, fitted.size.height());
    const QMargins margins = shadowMargins();
    // The body is capped at maximumBodyWidth even if the symbol and text measure wider. The shadow
    // margins are added outside that cap.
    return { int(std::ceil(std::min<qreal>(width, maximumBodyWidth))) + margins.left() + margins.right(),
        int(std::ceil(height)) + margins.top() + margins.bottom() };
}

QRect StatusToast::bodyRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

void StatusToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF body(bodyRect());
    const qreal radius = AppTheme::radiusMedium();
    // One tint colours the hairline, the symbol and the text: the warm accent for an error, the
    // accent otherwise.
    const QColor tint = m_isError ? AppTheme::warmAccent() : AppTheme::shownAccent();

    // The shadow is painted first so that the panel fill covers its inner part.
    Shadows::paintRoundedRectShadow(
        painter, body, radius, kShadowRadius, QColor::fromRgbF(0, 0, 0, kShadowOpacity), QPointF(0, kShadowDrop));
    const QPainterPath shape = Shapes::continuousRoundedRect(body, radius);
    painter.fillPath(shape, AppTheme::panelRaised());
    QColor stroke = tint;
    stroke.setAlphaF(float(kStrokeOpacity));
    painter.strokePath(shape, QPen(stroke, 1));

    const QRectF content = body.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    const qreal symbol = Glyphs::boxSide(kSymbolSize);
    Glyphs::draw(painter, QRectF(content.left(), content.top(), symbol, content.height()),
        m_isError ? u"exclamationmark.triangle.fill" : u"info.circle.fill", kSymbolSize, tint);
    // The text is fitted again to the width actually shown, after the symbol and the gap.
    const QRectF text = content.adjusted(symbol + kSpacing, 0, 0, 0);
    painter.setPen(tint);
    TextFit::draw(painter, text, TextFit::fit(m_text, messageFont(), text.width(), messageRules()), messageFont(),
        Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace quillmere
