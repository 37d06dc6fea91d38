/*
 * Paints a small two-line tile: a bold caption above a semibold value, inset by fixed padding on a
 * rounded raised panel. setTexts stores the texts and asks for a new layout and a repaint only
 * when either text changed. sizeHint asks for the wider of the two natural text widths, while
 * paintEvent fits each text into the width the tile actually got.
 */
#include "browser/MetricPill.h"

#include "theme/AppTheme.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

constexpr qreal kPaddingX = 11;
constexpr qreal kPaddingY = 8;
constexpr qreal kLineSpacing = 2;
// The value may shrink to this fraction of its size before it is cut; the caption is fitted
// without this option.
constexpr qreal kValueMinimumScale = 0.78;

const QFont& labelFont()
{
    // Built once on first use, so sizeHint and paintEvent measure with the same font.
    static const QFont font = ThemeFonts::font(10, FontWeight::bold);
    return font;
}

const QFont& valueFont()
{
    static const QFont font = ThemeFonts::font(12, FontWeight::semibold);
    return font;
}

} // namespace

MetricPill::MetricPill(QWidget* parent)
    : QWidget(parent)
{
    // Maximum horizontally: the pill may be squeezed below its natural width but never stretched
    // past it; its height is fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void MetricPill::setTexts(const QString& label, const QString& value)
{
    if (label == m_label && value == m_value)
        return;
    m_label = label;
    m_value = value;
    updateGeometry();
    update();
}

QSize MetricPill::sizeHint() const
{
    // Example: a caption 40 wide and a value 70 wide give 70, and so a hint of 70 + 2 × 11 = 92
    // pixels.
    const qreal textWidth
        = std::max(TextFit::naturalWidth(m_label, labelFont()), TextFit::naturalWidth(m_value, valueFont()));
    const qreal height = TextFit::linesHeight(labelFont(), 1) + kLineSpacing + TextFit::linesHeight(valueFont(), 1);
    return { int(std::ceil(textWidth + 2 * kPaddingX)), int(std::ceil(height + 2 * kPaddingY)) };
}

QSize MetricPill::minimumSizeHint() const
{
    // Any width down to the bare padding is accepted, because paintEvent fits the texts into what
    // remains.
    return { int(2 * kPaddingX), sizeHint().height() };
}

void MetricPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), AppTheme::radiusSmall()), AppTheme::panelRaised());

    // Clamped at zero so a pill narrower than its padding fits its texts into no width rather than
    // a negative one.
    const qreal textWidth = std::max(0.0, width() - 2 * kPaddingX);
    const qreal labelHeight = TextFit::linesHeight(labelFont(), 1);
    painter.setPen(AppTheme::tertiaryText());
    TextFit::draw(painter, QRectF(kPaddingX, kPaddingY, textWidth, labelHeight),
        TextFit::fit(m_label, labelFont(), textWidth), labelFont());
    painter.setPen(AppTheme::primaryText());
    TextFit::draw(painter,
        QRectF(kPaddingX, kPaddingY + labelHeight + kLineSpacing, textWidth, TextFit::linesHeight(valueFont(), 1)),
        TextFit::fit(m_value, valueFont(), textWidth, { .minimumScale = kValueMinimumScale }), valueFont());
}

} // namespace quillmere
