/*
 * Paints a one-line status strip: a rounded fill and a hairline in the style colour, a symbol at
 * the left, and the message fitted into the remaining width. setStatus stores the message and the
 * error flag, renames the widget for screen readers and asks for a repaint. styleColor and symbol
 * choose between the two looks from that flag, and every paint reads them again. The height is
 * fixed by the padding and the content; the width is left to the layout.
 */
#include "browser/ImportStatusView.h"

#include "theme/AppTheme.h"
#include "theme/Glyphs.h"
#include "theme/PaintBands.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeColor.h"
#include "theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

constexpr qreal kPaddingX = 14;
constexpr qreal kPaddingY = 10;
constexpr qreal kSpacing = 10;
constexpr int kTextSize = 13;
constexpr qreal kMinimumScale = 0.88;
constexpr qreal kFillOpacity = 0.12;
constexpr qreal kStrokeOpacity = 0.28;

QFont messageFont()
{
    return ThemeFonts::font(kTextSize, FontWeight::semibold);
}

qreal contentHeight()
{
    // The inner height is the taller of one line of the message font and the glyph's box, so
    // neither is clipped.
    return std::max(TextFit::linesHeight(messageFont(), 1), Glyphs::boxSide(kTextSize));
}

} // namespace

ImportStatusView::ImportStatusView(const QString& message, bool isError, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isError(isError)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(message);
}

void ImportStatusView::setStatus(const QString& message, bool isError)
{
    m_message = message;
    m_isError = isError;
    // Painted, not a label: the name is what screen readers read.
    setAccessibleName(message);
    update();
}

QColor ImportStatusView::styleColor() const
{
    return m_isError ? AppTheme::warmAccent() : AppTheme::shownAccent();
}

QString ImportStatusView::symbol() const
{
    return m_isError ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill");
}

QSize ImportStatusView::sizeHint() const
{
    // A width of 0 leaves the width to the Expanding policy; the height is rounded up so the
    // fractional part of the text height is not cut off.
    return { 0, int(std::ceil(2 * kPaddingY + contentHeight())) };
}

QSize ImportStatusView::minimumSizeHint() const
{
    return sizeHint();
}

void ImportStatusView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor style = styleColor();
    const QRectF bounds(rect());
    const qreal radius = AppTheme::radiusMedium();
    fillInBands(painter, Shapes::continuousRoundedRect(bounds, radius), withOpacity(style, kFillOpacity));
    // The stroke's rect is inset so the 1 px pen lies inside the widget rather than half outside
    // it.
    strokeInBands(painter, Shapes::continuousRoundedRect(Shapes::strokeInset(bounds, 1), radius),
        QPen(withOpacity(style, kStrokeOpacity), 1));

    const qreal side = Glyphs::boxSide(kTextSize);
    const qreal centerY = bounds.center().y();
    Glyphs::draw(painter, QRectF(kPaddingX, centerY - side / 2, side, side), symbol(), kTextSize, style);
    const qreal left = kPaddingX + side + kSpacing;
    // The text starts after the padding, the glyph and the spacing, and it keeps kPaddingX free on
    // the right. With a 16 px glyph box and a 300 px banner: left = 14+16+10 = 40, width =
    // 300−14−40 = 246.
    const QRectF textRect(left, kPaddingY, std::max(0.0, bounds.width() - kPaddingX - left), contentHeight());
    const QFont font = messageFont();
    painter.setPen(AppTheme::primaryText());
    TextFit::draw(painter, textRect, TextFit::fit(m_message, font, textRect.width(), { .minimumScale = kMinimumScale }),
        font, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace quillmere
